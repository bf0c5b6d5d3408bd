// A group's life end to end: the login manager signs the real libplugin.so
// in to the in-process test peer, whose group server pushes a notice for
// each change through the IM server. The demo user creates a group with the
// demo friend, opens it, adds a member, sees another join, writes the board,
// bans and lets speak a member from the ban list, and leaves the group after
// one refusal.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <string>
#include <vector>

#include "conversations/im_msg_entity.h"
#include "conversations/im_session_manager.h"
#include "core/im_ui_interface.h"
#include "demo_groups.h"
#include "groups/im_group_admin_manager.h"
#include "groups/im_group_entity.h"
#include "groups/im_group_manager.h"
#include "groups/im_group_member_manager.h"
#include "groups/im_group_single_user_ban_manager.h"
#include "im_server.h"
#include "support/bridge_peer.h"
#include "support/im_harness.h"
#include "support/qstring_print.h"
#include "user_service.h"

namespace {

constexpr int kGroupNotice = 100009;
constexpr int kHistoryDone = 100013;
constexpr const char* kMe = kPeerDemoUser;
constexpr const char* kB = kPeerDemoFriend;
constexpr const char* kC = "20003@vorda.test";
constexpr const char* kD = "20004@vorda.test";
const QString kName = QString::fromUtf8("队 E2E");

QJsonObject BodyOf(const TPeerRequest& request) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
}

// The bodies of the group commands of one "cmd" the server received for a
// group, oldest first.
std::vector<QJsonObject> Received(TOnlineAccount& online, const QString& cmd, const QString& group) {
  std::vector<QJsonObject> bodies;
  for (const TPeerRequest& r : online.peer().RequestsOf(TPeerUserService::kGroupProcessPath)) {
    const QJsonObject body = BodyOf(r);
    if (body.value("cmd").toString() == cmd && body.value("groupid").toString() == group) bodies.push_back(body);
  }
  return bodies;
}

// The group notices of one kind stored in the group's conversation.
int NoticesOf(const TDbReader& reader, const QString& group, const QString& kind) {
  int count = 0;
  for (const QVariantList& row : reader.Rows("select content from vd_message where fromgroup=? and msgtype=6", {group}))
    count += QJsonDocument::fromJson(row.at(0).toString().toUtf8()).object().value("notify").toString() == kind;
  return count;
}

// The core's "groupchange" notices delivered so far: each says that a group
// was added to the store.
int GroupChanges(const TOnlineAccount& online) {
  int count = 0;
  for (const TDelivery& d : online.deliveries().of(kGroupNotice))
    count += ImUiInterface::convJsonToVariantMap(d.text).value("notify") == "groupchange";
  return count;
}

// Whether the open conversation shows a group notice reading `sentence`.
bool HasNotice(ImSessionManager& chat, const QString& sentence) {
  for (int row = 0; row < chat.rowCount(); ++row) {
    const auto* message = qobject_cast<ImMsgEntity*>(chat.get(row));
    if (message && message->msgtype() == 6 && message->content() == sentence) return true;
  }
  return false;
}

// Waits for a spy to have caught `count` emissions.
bool Caught(const QSignalSpy& spy, int count = 1) {
  return RunEventsUntil([&] { return spy.count() >= count; });
}

TEST(GroupEndToEnd, CreateOpenAddJoinBoardBanAndLeave) {
  TOnlineAccount online;
  AddPeerDemoGroups(online.users());
  TPeerGroupService& server = online.users().Groups();
  server.SetImServer(&online.im());
  // The service knows C by name; D it knows by its number only.
  server.SetNames([](const std::string& account) { return account == kC ? std::string("Cy Real") : ""; });
  ASSERT_TRUE(online.SignIn()) << online.Seen();
  ASSERT_TRUE(online.WaitFor(kGroupNotice, [](const TDelivery& d) {
    return ImUiInterface::convJsonToVariantMap(d.text).value("notify") == "status";
  })) << online.Seen();
  // The conversation list reloads itself when the history has come.
  ASSERT_TRUE(online.WaitFor(kHistoryDone)) << online.Seen();
  ImGroupManager* groups = ImGroupManager::instance();
  groups->initData();
  const auto watchGroups = WatchModel(groups);
  const TDbReader reader(online.databasePath());

  // 1. Create: the reply names the new group, the invited friend is kept for
  // the alerts after creating, the core's "groupchange" makes the list
  // reload with the group, owned, and one create notice is stored.
  QSignalSpy created(groups, &ImGroupManager::createGroupResult);
  const int changesBefore = GroupChanges(online);
  groups->createGroup("", kName, "0", {kB});
  ASSERT_TRUE(Caught(created)) << online.Seen();
  const QString g = created.at(0).at(1).toString();
  EXPECT_FALSE(g.isEmpty());
  EXPECT_EQ(created.at(0), (QList<QVariant>{0, g, kName, QString(), 1, QString("OK")}));
  const QVariantList users = groups->createGroupUsers();
  ASSERT_EQ(users.size(), 1);
  EXPECT_EQ(users.at(0).toMap().value("id").toString(), kB);
  ASSERT_TRUE(RunEventsUntil([&] { return GroupChanges(online) > changesBefore; })) << online.Seen();
  ASSERT_TRUE(RunEventsUntil([&] { return groups->getGroupEntity(g) != nullptr; })) << online.Seen();
  EXPECT_EQ(groups->getGroupEntity(g)->role(), 1);
  EXPECT_EQ(NoticesOf(reader, g, "create"), 1);

  // 2. Open it and ask for its information: the own account owns it, the
  // admin list shows the owner, and the child groups are asked for once.
  ImSessionManager* chat = ImSessionManager::instance();
  chat->entrySession(g, 1);
  QSignalSpy info(groups, &ImGroupManager::getGroupInfoResult);
  groups->getGroupInfo(g);
  // A background request for the group (the list's own) may be answered
  // first: the page's is the one whose reply ends its wait.
  const int infoPage = groups->pendingRequests().m_nGetInfoDid;
  ASSERT_NE(groups->pendingRequests().find(infoPage), nullptr);
  ASSERT_TRUE(RunEventsUntil([&] { return groups->pendingRequests().find(infoPage) == nullptr; })) << online.Seen();
  ASSERT_FALSE(info.isEmpty());
  EXPECT_EQ(info.last(), (QList<QVariant>{0, g}));
  EXPECT_TRUE(groups->isOwner());
  EXPECT_TRUE(groups->isSuper());
  EXPECT_EQ(RowIds(*ImGroupAdminManager::instance(), "account"), QStringList{kMe});
  ASSERT_TRUE(RunEventsUntil([&] { return Received(online, "getchild", g).size() == 1; })) << online.Seen();

  // 3. Add a member: the reply reports it added, the pushed "addeduser"
  // counts three, and its sentence and the member list name C as the
  // service knows it.
  QSignalSpy added(groups, &ImGroupManager::addGroupMemResult);
  groups->addGroupMembers(g, {kC});
  ASSERT_TRUE(Caught(added)) << online.Seen();
  EXPECT_EQ(added.at(0).at(0).toInt(), 0);
  EXPECT_EQ(added.at(0).at(1).toInt(), 1);
  EXPECT_EQ(added.at(0).at(2).toInt(), 1);
  ASSERT_TRUE(RunEventsUntil([&] { return groups->memberCount() == 3; })) << online.Seen();
  EXPECT_TRUE(RunEventsUntil([&] { return HasNotice(*chat, QString::fromUtf8("你邀请Cy Real加入该群")); }))
      << "the added member by name in the open conversation";
  QSignalSpy page(groups, &ImGroupManager::loadMoreMembersResult);
  groups->loadMoreMembers(g, 0);
  ASSERT_TRUE(Caught(page)) << online.Seen();
  QStringList names = RowIds(*ImGroupMemberManager::instance(), "name");
  names.sort();
  EXPECT_EQ(names, (QStringList{"Cy Real", QString::fromStdString(online.account().name), "nick 10002"}))
      << "own name, the service's name, else the nick";

  // 4. Another account joins at the server: the notice counts four, on the
  // current group and its entity, and shows in the open conversation.
  QSignalSpy joined(groups, &ImGroupManager::joinGroupNotifyReceived);
  ASSERT_TRUE(server.MemberJoins(g.toStdString(), kD));
  ASSERT_TRUE(Caught(joined)) << online.Seen();
  EXPECT_EQ(joined.at(0).at(0).toString(), g);
  EXPECT_EQ(groups->memberCount(), 4);
  EXPECT_EQ(groups->getGroupEntity(g)->usercount(), 4);
  // The conversation shows the notice as its sentence, which names the nick.
  const QString joinerNick = QString::fromStdString(PeerMemberNick(kD));
  EXPECT_TRUE(RunEventsUntil([&] { return HasNotice(*chat, joinerNick + QString::fromUtf8("加入该群")); }))
      << "the join notice in the open conversation";
  EXPECT_EQ(NoticesOf(reader, g, "join"), 1);


  // 5. The board: the reply confirms it, the current group shows it, and
  // the stored board is JSON whose content is the text as typed.
  const QString board = "Read \"this\"\nfirst";
  QSignalSpy boardSet(groups, &ImGroupManager::setGroupInfoBoardResult);
  groups->setGroupInfoBoard(g, board);
  ASSERT_TRUE(Caught(boardSet)) << online.Seen();
  EXPECT_EQ(boardSet.at(0).at(0).toBool(), true);
  EXPECT_EQ(groups->board(), board);
  ASSERT_TRUE(RunEventsUntil([&] {
    const QString stored = reader.Value("select gboard from vd_group where groupid=?", {g}).toString();
    return QJsonDocument::fromJson(stored.toUtf8()).object().value("content").toString() == board;
  })) << reader.Value("select gboard from vd_group where groupid=?", {g}).toString().toStdString();

  // 6. The ban list: banning C sends its id, the list asks for the banned
  // members again and shows C; lifting the ban removes the row.
  ImGroupSingleUserBanManager* banList = ImGroupSingleUserBanManager::instance();
  const auto watchBans = WatchModel(banList);
  QSignalSpy banResult(groups, &ImGroupManager::setUsersBanResult);
  QSignalSpy banOk(banList, &ImGroupSingleUserBanManager::setUsersBanIsOk);
  const size_t bans = Received(online, "banuser", g).size();
  banList->setUsersBan(g, {kC}, true);
  ASSERT_TRUE(Caught(banOk)) << online.Seen();
  EXPECT_EQ(banResult.at(0).at(0).toInt(), 0);
  EXPECT_TRUE(banOk.at(0).at(0).toBool());
  ASSERT_EQ(Received(online, "banuser", g).size(), bans + 1);
  EXPECT_EQ(Received(online, "banuser", g).back().value("ban"), QJsonValue(QJsonArray{QJsonObject{{"id", kC}}}));
  ASSERT_TRUE(RunEventsUntil([&] { return RowIds(*banList, "account") == QStringList{kC}; })) << online.Seen();
  banList->setUsersBan(g, {kC}, false);
  ASSERT_TRUE(Caught(banOk, 2)) << online.Seen();
  EXPECT_FALSE(banOk.at(1).at(0).toBool());
  EXPECT_EQ(banList->rowCount(), 0);

  // 7. Leaving: refused by the server, the result is its code and nothing
  // else happens; accepted, the group is left in the store too.
  QSignalSpy left(groups, &ImGroupManager::leaveGroupResult);
  QSignalSpy leftNotify(groups, &ImGroupManager::leaveGroupNotify);
  server.SetCommandRefusal("leave", -5);
  groups->leaveGroup(g);
  ASSERT_TRUE(Caught(left)) << online.Seen();
  EXPECT_EQ(left.at(0).at(0).toInt(), -5);
  server.ClearCommandFaults();
  EXPECT_EQ(reader.Value("select groupstate from vd_group where groupid=?", {g}).toInt(), 0);
  groups->leaveGroup(g);
  ASSERT_TRUE(Caught(left, 2)) << online.Seen();
  EXPECT_EQ(left.at(1).at(0).toInt(), 0);
  ASSERT_EQ(leftNotify.count(), 1) << "the refusal told nobody";
  EXPECT_EQ(leftNotify.at(0).at(0).toString(), g);
  EXPECT_EQ(reader.Value("select groupstate from vd_group where groupid=?", {g}).toInt(), 1);
  EXPECT_EQ(reader.Value("select count(*) from vd_groupuser where groupid=? and account=?", {g, QString(kMe)}).toInt(),
            0);
  EXPECT_TRUE(server.Group(g.toStdString())->members.count(kMe) == 0);
}

}  // namespace
