// The group manager's requests end to end: the demo user signs the real
// libplugin.so in to the test peer, and every request builder is checked by
// the body the group server received (members and their JSON types), by
// the request it left pending, and, when it refuses, by its 9999 signal and
// the silence at the server. Muting is checked at setblack.do, on the group,
// on its conversation row and in the unread total; leaving the selection by
// the one "leave" it sends first.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <functional>
#include <memory>
#include <vector>

#include "contacts/im_contacts_manager.h"
#include "conversations/im_msg_entity.h"
#include "conversations/im_session_list_manager.h"
#include "conversations/im_session_manager.h"
#include "core/h_translator.h"
#include "core/im_ui_interface.h"
#include "demo_groups.h"
#include "groups/im_group_entity.h"
#include "groups/im_group_manager.h"
#include "support/bridge_peer.h"
#include "support/im_harness.h"
#include "support/png_bytes.h"
#include "support/qstring_print.h"
#include "support/temp_dir.h"
#include "user_service.h"

namespace {

// SetUp waits for one of these whose text has "status" under "notify", and other notices with the
// same code are passed over.
constexpr int kGroupNotice = 100009;
constexpr int kHistoryDone = 100013;
constexpr const char* kGroup = "2@group.vorda.test";
constexpr const char* kAnn = "20001@vorda.test";
constexpr const char* kBo = "20002@vorda.test";

ImGroupManager* groups() { return ImGroupManager::instance(); }
// A live reference, not a snapshot: it changes with each request sent and each reply handled, so a
// test that compares before and after has to copy it first.
const ImGroupPending& pending() { return groups()->pendingRequests(); }

// Null until SetUp runs and again after TearDown. The helpers below dereference it unchecked, so
// they may be called only while a test runs.
TOnlineAccount* g_online = nullptr;

// Signs the demo user in once for the whole binary.
class SignedIn : public ::testing::Environment {
 public:
  // The peer's data is put in place before SignIn. A fatal failure here makes GoogleTest skip the
  // tests, so they can rely on a signed-in account and a listed group without checking for them.
  void SetUp() override {
    g_online = new TOnlineAccount;
    // The logo upload goes to the peer's file storage.
    g_online->account().upServer = "127.0.0.1:" + std::to_string(g_online->peer().storage().TrackerPort());
    AddPeerDemoGroups(g_online->users());
    // The joinGroup row expects "abc", the value of "key" in this link, so the two must change
    // together.
    g_online->users().Groups().EditGroup(kGroup, [](TPeerGroup& g) { g.surl = "http://127.0.0.1/join?key=abc"; });
    ASSERT_TRUE(g_online->SignIn()) << g_online->Seen();
    ASSERT_TRUE(g_online->WaitFor(kGroupNotice, [](const TDelivery& d) {
      return ImUiInterface::convJsonToVariantMap(d.text).value("notify") == "status";
    })) << g_online->Seen();
    // The conversation list reloads itself, replacing its rows, when the
    // history has come: the tests start after that.
    ASSERT_TRUE(g_online->WaitFor(kHistoryDone)) << g_online->Seen();
    // Fills the manager's group list, which the next line and every later getGroupEntity call rely
    // on.
    groups()->initData();
    ASSERT_NE(groups()->getGroupEntity(kGroup), nullptr);
  }
  // GoogleTest calls this even when SetUp stopped at a failed assertion, so it has to cope with a
  // half-finished sign-in. Deleting a null pointer would do nothing.
  void TearDown() override {
    delete g_online;
    g_online = nullptr;
  }
};

// The initializer registers the environment during static initialization, before the tests are
// started. GoogleTest owns the object from then on, so nothing here may delete it.
const ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new SignedIn);

// A body that is not a JSON object gives an empty object, whose "cmd" reads as an empty text and
// so matches no command word the tests ask for.
QJsonObject BodyOf(const TPeerRequest& request) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
}

// The bodies of the group commands of one "cmd" the server received, oldest
// first; the core's own group requests share the path.
std::vector<QJsonObject> Received(const QString& cmd) {
  // The peer's whole record is read and parsed again on each call, so the count covers all earlier
  // tests too. Callers take the size before they act and look for that size plus one.
  std::vector<QJsonObject> bodies;
  for (const TPeerRequest& r : g_online->peer().RequestsOf(TPeerUserService::kGroupProcessPath)) {
    const QJsonObject body = BodyOf(r);
    if (body.value("cmd").toString() == cmd) bodies.push_back(body);
  }
  return bodies;
}

// The raw bodies of one "cmd", oldest first.
std::vector<std::string> RawBodies(const QString& cmd) {
  // The filter is the same as in Received, so entry n here is the unparsed text of entry n there.
  std::vector<std::string> bodies;
  for (const TPeerRequest& r : g_online->peer().RequestsOf(TPeerUserService::kGroupProcessPath))
    if (BodyOf(r).value("cmd").toString() == cmd) bodies.push_back(r.body);
  return bodies;
}

// Waits until the server has received `count` commands of the word; the last.
QJsonObject WaitForCommand(const QString& cmd, size_t count) {
  // An empty object means the wait timed out. Received is asked again on each turn because the
  // request arrives while events are processed.
  if (!RunEventsUntil([&] { return Received(cmd).size() >= count; })) return {};
  // `count` has to be at least 1: with 0 the wait would pass at once and back() could be called on
  // an empty vector. If more than `count` have arrived, the newest is returned, not the one at
  // that position.
  return Received(cmd).back();
}

QJsonArray IdArray(const QStringList& accounts) {
  QJsonArray list;
  for (const QString& account : accounts) list.append(QJsonObject{{"id", account}});
  return list;
}

// One builder call and what the server must receive for it.
struct BuilderCase {
  // Shown by SCOPED_TRACE when a check fails, as all rows run inside one test and would otherwise
  // be hard to tell apart.
  const char* name;
  std::function<void()> call;
  QString cmd;
  // The members besides "transid", "cmd", "language" and "groupid", with
  // their JSON types (a number is not a text).
  QJsonObject members;
  // Members that must not be sent.
  QStringList absent;
  // Many rows write true or false here, which convert to 1 and 0. With -1 neither check in the
  // loop applies, and a row that names another group lists it under `members`.
  int groupid = 1;                               // 1: "groupid" is the group's; 0: absent; -1: the core's own
  const char* language = "zh-CN";                // null: no "language"
  // A pointer to a data member: the test reads the id as pending().*slot, so one loop can serve
  // every dedicated slot. Rows for the shared slot pass nullptr here and then name a kind.
  int ImGroupPending::*slot = nullptr;           // the dedicated slot; null: the shared one
  // Rows with a dedicated slot leave this at kGroupOpNone, and the test then expects the pending
  // request to carry that kind as well.
  GroupOpKind kind = kGroupOpNone;               // the shared slot's kind
  // Text the raw body must hold (a member the core also sends re-encoded).
  const char* raw = nullptr;
};

// Marks a row whose "language" is the interface's current language.
constexpr const char* kCurrentLanguage = "current";

// The language is looked up when the row is checked, not when the table is built. The caller
// handles a null `language` first, so none reaches this comparison.
QString ExpectedLanguage(const char* language) {
  return QString(language) == kCurrentLanguage ? HTranslator::instance()->currentLanguageString() : language;
}

// Building the table sends nothing: each row only stores its call. The lambdas capture by copy, so
// they stay valid after this function has returned its locals.
std::vector<BuilderCase> BuilderCases() {
  ImGroupManager* g = groups();
  const QString id = kGroup;
  const char* current = kCurrentLanguage;
  // The rows fix how texts turn into JSON. A switch given as "1" is sent as the number 1, an empty
  // one is left out, and a "pic" of "x", which is no number, goes out as 0. An empty account list
  // is still sent, as []. A "childid" list of "a" and "b" is joined to the text "a,b", while
  // createGroup keeps its type "2" as a text.
  return {
      {"createGroup", [=] { g->createGroup("", "新群", "2", {kAnn, kBo}); }, "create",
       QJsonObject{{"groupname", "新群"}, {"type", "2"}, {"parentid", ""}, {"user", IdArray({kAnn, kBo})}}, {},
       -1, "zh-CN", &ImGroupPending::m_nCreateGroupDid},
      {"setGroupPassword", [=] { g->setGroupPassword(id, "1234"); }, "setcode", QJsonObject{{"code", "1234"}}, {},
       true, "zh-CN", &ImGroupPending::m_nSetCodeDid},
      {"getGroupByPassword without a reason", [=] { g->getGroupByPassword("4321"); }, "getbycode",
       QJsonObject{{"code", "4321"}}, {"reason"}, false, "zh-CN", &ImGroupPending::m_nGetByCodeDid},
      {"getGroupByPassword with a reason", [=] { g->getGroupByPassword("4321", "hello"); }, "getbycode",
       QJsonObject{{"code", "4321"}, {"reason", "hello"}}, {}, false, "zh-CN", &ImGroupPending::m_nGetByCodeDid},
      {"addGroupMembers", [=] { g->addGroupMembers(id, {kAnn}); }, "adduser", QJsonObject{{"user", IdArray({kAnn})}},
       {}, true, "zh-CN", &ImGroupPending::m_nAddMemberDid},
      {"banuser isAll 1 and url 0", [=] { g->banuser(id, "1", "0", "", {kAnn}, {}); }, "banuser",
       QJsonObject{{"all", 1}, {"ban", IdArray({kAnn})}, {"allow", QJsonArray()}}, {"url", "pic"}, true, "zh-CN",
       &ImGroupPending::m_nBanUserDid},
      {"banuser pic only, not a number", [=] { g->banuser(id, "", "", "x", {}, {kBo}); }, "banuser",
       QJsonObject{{"pic", 0}, {"ban", QJsonArray()}, {"allow", IdArray({kBo})}}, {"all", "url"}, true, "zh-CN",
       &ImGroupPending::m_nBanUserDid},
      {"banuser with no switch", [=] { g->banuser(id, "", "", ""); }, "banuser",
       QJsonObject{{"ban", QJsonArray()}, {"allow", QJsonArray()}}, {"all", "url", "pic"}, true, "zh-CN",
       &ImGroupPending::m_nBanUserDid},
      {"banChat", [=] { g->banChat(id, "1"); }, "banuser", QJsonObject{{"chat", 1}}, {"ban", "allow"}, true, "zh-CN",
       &ImGroupPending::m_nBanUserDid},
      {"banChat empty", [=] { g->banChat(id, ""); }, "banuser", QJsonObject{}, {"chat", "ban", "allow"}, true,
       "zh-CN", &ImGroupPending::m_nBanUserDid},
      {"banScreenshot", [=] { g->banScreenshot(id, "0"); }, "banuser", QJsonObject{{"screenshot", 0}}, {"chat"}, true,
       "zh-CN", &ImGroupPending::m_nBanUserDid},
      {"setUsersBan ban", [=] { g->setUsersBan(id, {kAnn}); }, "banuser", QJsonObject{{"ban", IdArray({kAnn})}},
       {"allow"}, true, "zh-CN", &ImGroupPending::m_nUsersBanDid},
      {"setUsersBan allow, empty list", [=] { g->setUsersBan(id, {}, false); }, "banuser",
       QJsonObject{{"allow", QJsonArray()}}, {"ban"}, true, "zh-CN", &ImGroupPending::m_nUsersBanDid},
      {"joinGroup: the key of the listed group's link", [=] { g->joinGroup(id, "我"); }, "join",
       QJsonObject{{"surl", "abc"}, {"nick", "我"}}, {}, true, "zh-CN", &ImGroupPending::m_nJoinDid},
      {"joinGroup: a group not listed has no link", [=] { g->joinGroup("77@group.vorda.test", "me"); }, "join",
       QJsonObject{{"groupid", "77@group.vorda.test"}, {"nick", "me"}}, {"surl"}, -1, "zh-CN",
       &ImGroupPending::m_nJoinDid},
      {"getGroupVersion", [=] { g->getGroupVersion(id); }, "getversion", QJsonObject{}, {}, true, "zh-CN",
       &ImGroupPending::m_nGetVersionDid},
      {"loadMoreMembers", [=] { g->loadMoreMembers(id, 40); }, "getuser", QJsonObject{{"fromid", 40}}, {}, true,
       "zh-CN", &ImGroupPending::m_nGetUserDid},
      {"searchMembers", [=] { g->searchMembers(id, "An", 0, true); }, "search",
       QJsonObject{{"nick", "An"}, {"fromid", 0}, {"num", 20}, {"ban", 1}}, {}, true, nullptr,
       &ImGroupPending::m_nSearchDid},
      {"setGrantInfo admins only", [=] { g->setGrantInfo(id, {}, {kAnn}, {}); }, "grantuser",
       QJsonObject{{"admin", IdArray({kAnn})}}, {"owner", "member"}, true, "zh-CN", &ImGroupPending::m_nGrantUserDid},
      {"getChildGroups", [=] { g->getChildGroups(id, 50); }, "getchild", QJsonObject{{"fromid", 50}, {"num", 50}}, {},
       true, "zh-CN", &ImGroupPending::m_nGetChildDid},
      {"releaseGroup", [=] { g->releaseGroup(id, "1@group.vorda.test", {"a", "b"}); }, "release",
       QJsonObject{{"parentid", "1@group.vorda.test"}, {"childid", "a,b"}}, {}, true, "zh-CN",
       &ImGroupPending::m_nReleaseDid},
      {"destroyGroup", [=] { g->destroyGroup(id); }, "destroy", QJsonObject{}, {}, true, "zh-CN",
       &ImGroupPending::m_nDestroyDid},
      {"getBanUsers", [=] { g->getBanUsers(id); }, "getban", QJsonObject{{"fromid", 0}}, {}, true, "zh-CN",
       &ImGroupPending::m_nGetBanDid},
      {"noLongerAcceptGroupMember", [=] { g->noLongerAcceptGroupMember(id, {kBo}); }, "deny",
       QJsonObject{{"hour", 876000}, {"user", IdArray({kBo})}}, {}, true, "zh-CN", &ImGroupPending::m_nDenyDid},
      {"setGroupInfoName", [=] { g->setGroupInfoName(id, "改名"); }, "set", QJsonObject{{"groupname", "改名"}}, {},
       true, "zh-CN", nullptr, kGroupOpName},
      {"setGroupInfoInfo", [=] { g->setGroupInfoInfo(id, "about"); }, "set", QJsonObject{{"info", "about"}}, {}, true,
       "zh-CN", nullptr, kGroupOpInfo},
      {"setGroupInfoType", [=] { g->setGroupInfoType(id, 2); }, "set", QJsonObject{{"type", 2}}, {}, true, "zh-CN",
       nullptr, kGroupOpType},
      {"setGroupInfoCoinname", [=] { g->setGroupInfoCoinname(id, "BTC"); }, "set", QJsonObject{{"coinname", "BTC"}},
       {}, true, "zh-CN", nullptr, kGroupOpCoinName},
      {"approve", [=] { g->approve("77", "1"); }, "approve",
       QJsonObject{{"approval", QJsonArray{QJsonObject{{"id", "77"}, {"status", "1"}}}}}, {}, false, "zh-CN", nullptr,
       kGroupOpApproval},
      {"setGroupInfoCode of any length", [=] { g->setGroupInfoCode(id, "123456"); }, "setcode",
       QJsonObject{{"code", "123456"}}, {}, true, "zh-CN", nullptr, kGroupOpJoinCode},
      {"requestGroupInfoCode", [=] { g->requestGroupInfoCode(id); }, "getcode", QJsonObject{}, {}, true, "zh-CN",
       nullptr, kGroupOpJoinCode},
      {"removeGroupInfoCode", [=] { g->removeGroupInfoCode(id); }, "removecode", QJsonObject{}, {}, true, "zh-CN",
       nullptr, kGroupOpJoinCode},
      {"setGroupInfoTopmsg", [=] { g->setGroupInfoTopmsg(id, 9, "置顶 & more"); }, "set", QJsonObject{}, {"id"},
       true, "zh-CN", nullptr, kGroupOpPinnedMessage, "\"topmsg\": \"置顶 & more\""},
      {"removeGroupInfoTopmsg", [=] { g->removeGroupInfoTopmsg(id); }, "set", QJsonObject{}, {}, true, "zh-CN",
       nullptr, kGroupOpPinnedMessage, "\"topmsg\": \"\""},
      {"addGroupAdmins", [=] { g->addGroupAdmins(id, {kAnn, kBo}); }, "grantuser",
       QJsonObject{{"admin", IdArray({kAnn, kBo})}}, {"owner", "member"}, true, "zh-CN", nullptr, kGroupOpAddAdmins},
      {"delGroupAdmins", [=] { g->delGroupAdmins(id, {kAnn}); }, "grantuser", QJsonObject{{"member", IdArray({kAnn})}},
       {"owner", "admin"}, true, "zh-CN", nullptr, kGroupOpRemoveAdmins},
      {"deduplicate", [=] { g->deduplicate(id, {kAnn}); }, "deduplicate",
       QJsonObject{{"remove", true}, {"deduplicate", IdArray({kAnn})}}, {}, true, current, nullptr,
       kGroupOpDeduplicate},
      {"getDeduplicate", [=] { g->getDeduplicate(id); }, "getdeduplicate", QJsonObject{}, {}, true, current, nullptr,
       kGroupOpDeduplicateQuery},
      {"getUserInfo", [=] { g->getUserInfo(id, kAnn); }, "getuserinfo", QJsonObject{{"userid", kAnn}}, {}, true,
       current, nullptr, kGroupOpMemberInfo},
      {"getInactiveMembers", [=] { g->getInactiveMembers(id); }, "getunactive",
       QJsonObject{{"days", 14}, {"num", 40}, {"fromid", 0}}, {}, true, current, nullptr, kGroupOpInactiveMembers},
      {"getInfoByCode", [=] { g->getInfoByCode("8888"); }, "getinfobycode", QJsonObject{{"code", "8888"}}, {}, false,
       current, nullptr, kGroupOpGroupByCode},
  };
}

// Each builder's body at the server, and the request it left pending under
// the dialog id of its slot.
TEST(GroupCommandsOnline, EveryBuilderSendsItsMembersWithTheirTypesAndLeavesItsRequestPending) {
  // The rows run in order against one server and one manager, so a row sees what earlier rows
  // changed there.
  for (const BuilderCase& c : BuilderCases()) {
    SCOPED_TRACE(c.name);
    // Counted per row because several rows share a word, such as "banuser" or "set". Without it
    // the wait could return at once with an earlier row's body.
    const size_t before = Received(c.cmd).size();
    c.call();
    // Read before the reply, which ends the wait, can arrive.
    const int did = c.slot ? pending().*c.slot : pending().m_nSharedDid;
    // A request in flight has a nonzero dialog id. Stopping here keeps the lookup and the
    // dereference below from working on nothing.
    ASSERT_NE(did, 0);
    ASSERT_NE(pending().find(did), nullptr);
    // A copy, since find() points into the pending requests and the entry is taken out once its
    // reply is handled, which can happen during the wait below. The shared kind is copied for the
    // same reason.
    const ImGroupRequest request = *pending().find(did);
    const GroupOpKind sharedKind = pending().m_nOpKind;
    const QJsonObject body = WaitForCommand(c.cmd, before + 1);
    ASSERT_FALSE(body.isEmpty()) << g_online->Seen();

    // The value differs from request to request, so only its type and that it is not empty can be
    // checked.
    EXPECT_TRUE(body.value("transid").isString());
    EXPECT_FALSE(body.value("transid").toString().isEmpty());
    if (c.language) {
      // Compared as a QJsonValue, so a missing or non-text "language" fails instead of being
      // converted to an empty string.
      EXPECT_EQ(body.value("language"), QJsonValue(ExpectedLanguage(c.language)));
    } else {
      EXPECT_FALSE(body.contains("language"));
    }
    if (c.groupid == 1) {
      EXPECT_EQ(body.value("groupid"), QJsonValue(kGroup));
    }
    if (c.groupid == 0) {
      EXPECT_FALSE(body.contains("groupid"));
    }
    if (c.raw) {
      // Looks at the unparsed text, because parsing keeps only one value for a key that occurs
      // twice.
      EXPECT_NE(RawBodies(c.cmd).back().find(c.raw), std::string::npos) << RawBodies(c.cmd).back();
    }
    // QJsonValue compares type and value: 1 does not equal "1", and a missing member reads as
    // undefined, which equals none of the expected values. Members not listed in the row go
    // unnoticed unless they are in `absent`.
    for (auto it = c.members.begin(); it != c.members.end(); ++it)
      EXPECT_EQ(body.value(it.key()), it.value()) << it.key().toStdString();
    for (const QString& member : c.absent) EXPECT_FALSE(body.contains(member)) << member.toStdString();

    // The stored word is what a later reply is matched with, so it has to agree with the word the
    // server saw.
    EXPECT_EQ(request.cmd, c.cmd);
    EXPECT_EQ(request.opKind, c.kind);
    // For a row with a dedicated slot the shared kind may still be that of an earlier row, so it
    // is compared only when this row used the shared slot.
    if (!c.slot) {
      EXPECT_EQ(sharedKind, c.kind);
    }
    // The group the request named ("create" names none: the core adds the new one's).
    EXPECT_EQ(request.groupid, c.cmd == "create" ? QString() : body.value("groupid").toString());
  }
}

// "create" names the creator as the core knows the own account.
TEST(GroupCommandsOnline, CreateCarriesTheOwnNameAsNick) {
  const size_t before = Received("create").size();
  groups()->createGroup("", "G", "0", {kAnn});
  const QJsonObject body = WaitForCommand("create", before + 1);
  EXPECT_EQ(body.value("nick").toString(), QString::fromUtf8(ImUiInterface::instance()->GetMyName()));
  // Keeps the comparison above from passing with two empty names.
  EXPECT_FALSE(body.value("nick").toString().isEmpty());
}

// A board with a quote, a backslash and a line break is one valid inner
// JSON text whose "content" is the board as typed.
TEST(GroupCommandsOnline, ABoardWithQuotesBackslashesAndLineBreaksParsesBack) {
  // After C++ unescaping the text holds quotes around hi, then a backslash followed by the letter
  // n, then a real line break. The backslash and n must not come back as a second line break.
  const QString board = "say \"hi\"\\n\nsecond line, 第二行";
  const size_t before = Received("set").size();
  groups()->setGroupInfoBoard(kGroup, board);
  const QJsonObject body = WaitForCommand("set", before + 1);
  // "groupboard" is a text that itself holds JSON, so it is parsed a second time. toString() would
  // give an empty text if the board were sent as an object.
  const QString inner = body.value("groupboard").toString();
  EXPECT_TRUE(inner.startsWith("{\"content\":\"")) << "written compactly: " << inner.toStdString();
  QJsonParseError error{};
  const QJsonDocument parsed = QJsonDocument::fromJson(inner.toUtf8(), &error);
  ASSERT_EQ(error.error, QJsonParseError::NoError) << inner.toStdString();
  // Exactly one key: a quote in the board that ended the text early could otherwise add members of
  // its own.
  EXPECT_EQ(parsed.object().keys(), QStringList{"content"});
  EXPECT_EQ(parsed.object().value("content").toString(), board);
  EXPECT_EQ(pending().m_nOpKind, kGroupOpBoard);
}

// A local file URL keeps its root: the logo goes out as an absolute path.
TEST(GroupCommandsOnline, ALogoGivenAsFileUrlIsSentAsItsAbsolutePath) {
  // Has to live until the test ends, as the picture must still be on disk while the request is
  // being processed.
  TempDir dir;
  const QString path = QString::fromStdString(dir.path()) + "/a.png";
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(PngBytes(4, 4));
  // Writes out the buffered bytes, so the file is complete before the manager is given its path.
  file.close();
  const size_t before = Received("set").size();
  groups()->setGroupInfoLogo(kGroup, "file://" + path);
  const QJsonObject body = WaitForCommand("set", before + 1);
  ASSERT_FALSE(body.isEmpty()) << g_online->Seen();
  EXPECT_EQ(body.value("logopath").toString(), path);
  // Confirms the premise of the test, since a relative path could not show whether the root was
  // kept.
  EXPECT_TRUE(path.startsWith('/'));
  EXPECT_EQ(pending().m_nOpKind, kGroupOpLogo);
}

// Removing with noLongerAccept sends "remove", then "deny" with its own slot.
TEST(GroupCommandsOnline, RemovingForGoodSendsRemoveThenDeny) {
  // The two words are counted separately because one call to deleteGroupMember produces one
  // request of each.
  const size_t removes = Received("remove").size();
  const size_t denies = Received("deny").size();
  groups()->deleteGroupMember(kGroup, {kAnn}, true);
  // Both lookups are made before any events are processed, while neither request can have been
  // answered. The found entries are dereferenced directly, so this has to stay ahead of the waits.
  EXPECT_EQ(pending().find(pending().m_nRemoveMemberDid)->cmd, "remove");
  EXPECT_EQ(pending().find(pending().m_nDenyDid)->cmd, "deny");
  const QJsonObject remove = WaitForCommand("remove", removes + 1);
  EXPECT_EQ(remove.value("user"), QJsonValue(IdArray({kAnn})));
  // Without a reason given, the member is still sent as an empty text. A missing member would be
  // undefined and fail here.
  EXPECT_EQ(remove.value("reason"), QJsonValue(""));
  const QJsonObject deny = WaitForCommand("deny", denies + 1);
  // The hours and the accounts are the same as those of a direct noLongerAcceptGroupMember call in
  // the builder table.
  EXPECT_EQ(deny.value("hour"), QJsonValue(876000));
  EXPECT_EQ(deny.value("user"), QJsonValue(IdArray({kAnn})));
}

// Two settings requests in a row: the shared slot names the second, and
// the first stays pending under its own id, so its reply is still matched.
TEST(GroupCommandsOnline, TwoSharedRequestsInARowBothStayPending) {
  groups()->setGroupInfoName(kGroup, "First");
  // Copied now, because the next call overwrites the shared slot with its own id. No events run
  // between the two calls, so the first request cannot be answered in the meantime.
  const int first = pending().m_nSharedDid;
  groups()->getUserInfo(kGroup, kAnn);
  const int second = pending().m_nSharedDid;
  ASSERT_NE(first, second);
  EXPECT_EQ(pending().m_nOpKind, kGroupOpMemberInfo);
  ASSERT_NE(pending().find(first), nullptr);
  EXPECT_EQ(pending().find(first)->opKind, kGroupOpName);
  EXPECT_EQ(pending().find(second)->opKind, kGroupOpMemberInfo);
  // Takes the request out as the reply handler would, so the lookup after it finds nothing. The
  // second request is left alone.
  const std::optional<ImGroupRequest> taken = groups()->takeGroupRequest(first);
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(taken->opKind, kGroupOpName);
  EXPECT_EQ(pending().find(first), nullptr) << "a reply is matched once";
  // An id of 0 belongs to no request, so it yields an empty optional and not some entry of the
  // list.
  EXPECT_FALSE(groups()->takeGroupRequest(0).has_value());
}

// The transfer makes the new owner the owner before any reply, and keeps
// the previous one with the request.
TEST(GroupCommandsOnline, TransferChangesTheOwnerAtOnceAndKeepsThePreviousOne) {
  // Gives the manager a known owner, so the change and the stored previous owner can both be
  // compared with a fixed account.
  groups()->setOwner(kPeerDemoUser);
  const size_t before = Received("grantuser").size();
  groups()->transferGroup(kGroup, kAnn);
  // Checked before events are processed, so it is the call itself and not the server's answer that
  // made the change.
  EXPECT_EQ(groups()->owner(), kAnn);
  EXPECT_FALSE(groups()->getIsOwner(kPeerDemoUser));
  // This pointer may be used only until the wait below, during which the reply can remove the
  // entry.
  const ImGroupRequest* request = pending().find(pending().m_nSharedDid);
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->opKind, kGroupOpTransferOwner);
  EXPECT_EQ(request->previousOwner, kPeerDemoUser);
  const QJsonObject body = WaitForCommand("grantuser", before + 1);
  // The new owner is sent as a list of one, in the same form as the admins and members of the
  // other "grantuser" requests.
  EXPECT_EQ(body.value("owner"), QJsonValue(IdArray({kAnn})));
  EXPECT_FALSE(body.contains("admin"));
}

// "getinfo" from the information page always goes out; a background one
// waits while one for the group is pending, and goes again once the reply
// has arrived.
TEST(GroupCommandsOnline, ABackgroundInfoRequestWaitsForThePendingOne) {
  const size_t before = Received("getinfo").size();
  groups()->getGroupInfo(kGroup, true);
  // The id is kept by value to tell later whether the slot still names this request and when it
  // has been answered.
  const int page = pending().m_nGetInfoDid;
  EXPECT_TRUE(pending().m_bFromInfoPage);
  EXPECT_TRUE(pending().find(page)->fromInfoPage);
  // Dropped, because a request for the same group is pending. This holds only as long as no events
  // have run since the page's request.
  groups()->getGroupInfo(kGroup, false);
  EXPECT_EQ(pending().m_nGetInfoDid, page) << "the page's request keeps the slot";
  EXPECT_TRUE(pending().m_bFromInfoPage);
  groups()->getGroupInfo("3@group.vorda.test", false);
  EXPECT_NE(pending().m_nGetInfoDid, page) << "another group is asked for";
  // The flag goes with the request now in the slot, so the other group's background request clears
  // it, while the page's own entry keeps its mark.
  EXPECT_FALSE(pending().m_bFromInfoPage);
  // The reply ends the wait; then a background request goes out.
  ASSERT_TRUE(RunEventsUntil([&] { return pending().find(page) == nullptr; })) << g_online->Seen();
  groups()->getGroupInfo(kGroup, false);
  EXPECT_FALSE(pending().find(pending().m_nGetInfoDid)->fromInfoPage);
  // Four calls were made and three requests are due: the page's, the other group's and the last
  // background one. The second call adds none.
  ASSERT_FALSE(WaitForCommand("getinfo", before + 3).isEmpty()) << g_online->Seen();
  // The other group's request may still be on its way when the background
  // one leaves, so the order they arrive in says nothing.
  const std::vector<QJsonObject> sent = Received("getinfo");
  // The wait is satisfied by three or more, so the exact size is what shows that the dropped call
  // sent nothing.
  ASSERT_EQ(sent.size(), before + 3);
  int forGroup = 0;
  // Starts at `before` to skip the requests of earlier tests. Each comparison adds 1 or 0.
  for (size_t i = before; i < sent.size(); ++i) forGroup += sent[i].value("groupid") == QJsonValue(kGroup);
  EXPECT_EQ(forGroup, 2) << "the page's request and the background one";
}

// ---- Refusals ----

struct RefusalCase {
  const char* name;
  std::function<void()> call;
  // Written with SIGNAL(), so one table can hold signals with different parameters and QSignalSpy
  // can attach to each by its text.
  const char* signal;  // the result signal's signature; null: a silent refusal
  QList<QVariant> arguments;
  // The word the call would have sent. Its count at the server has to be the same before and
  // after.
  QString cmd;
};

// Each case takes a snapshot, makes the call, compares the signal and the manager's state at once,
// and then sends a harmless "getversion" to learn whether anything reached the server.
TEST(GroupCommandsOnline, RefusedRequestsEmit9999WhereTheyHaveASignalAndSendNothing) {
  ImGroupManager* g = groups();
  const QString id = kGroup;
  // The expected arguments include those that follow the 9999: addGroupMemResult also gives two
  // zeros and an empty text, getGroupByPasswordResult an empty text.
  const std::vector<RefusalCase> cases = {
      {"five-character password", [=] { g->setGroupPassword(id, "12345"); }, SIGNAL(setGroupPasswordResult(int)),
       {9999}, "setcode"},
      {"password without a group", [=] { g->setGroupPassword("", "1234"); }, SIGNAL(setGroupPasswordResult(int)),
       {9999}, "setcode"},
      {"three-character code", [=] { g->getGroupByPassword("123"); },
       SIGNAL(getGroupByPasswordResult(int, QString)), {9999, QString()}, "getbycode"},
      {"remove nobody", [=] { g->deleteGroupMember(id, {}, true); }, SIGNAL(delGroupMemResult(int)), {9999},
       "remove"},
      {"deny without a group", [=] { g->noLongerAcceptGroupMember("", {kAnn}); },
       SIGNAL(noLongerAcceptGroupMemberResult(int)), {9999}, "deny"},
      {"add nobody", [=] { g->addGroupMembers(id, {}); }, SIGNAL(addGroupMemResult(int, int, int, QString)),
       {9999, 0, 0, QString()}, "adduser"},
      {"banuser without a group", [=] { g->banuser("", "1", "", ""); }, SIGNAL(banuserResult(int)), {9999},
       "banuser"},
      {"banChat without a group", [=] { g->banChat("", "1"); }, SIGNAL(banuserResult(int)), {9999}, "banuser"},
      {"banScreenshot without a group", [=] { g->banScreenshot("", "1"); }, SIGNAL(banuserResult(int)), {9999},
       "banuser"},
      {"setUsersBan without a group", [=] { g->setUsersBan("", {kAnn}); }, SIGNAL(setUsersBanResult(int)), {9999},
       "banuser"},
      {"setGrantInfo without a group", [=] { g->setGrantInfo("", {kAnn}); }, SIGNAL(setGrantInfoResult(int)),
       {9999}, "grantuser"},
      {"name without a name", [=] { g->setGroupInfoName(id, ""); }, nullptr, {}, "set"},
      {"logo without a path", [=] { g->setGroupInfoLogo(id, ""); }, nullptr, {}, "set"},
      {"board without a group", [=] { g->setGroupInfoBoard("", "b"); }, nullptr, {}, "set"},
      {"approve without a status", [=] { g->approve("77", ""); }, nullptr, {}, "approve"},
      {"transfer without a group", [=] { g->transferGroup("", kAnn); }, nullptr, {}, "grantuser"},
      {"no admins to add", [=] { g->addGroupAdmins(id, {}); }, nullptr, {}, "grantuser"},
      {"member info without an account", [=] { g->getUserInfo(id, ""); }, nullptr, {}, "getuserinfo"},
      {"code lookup without a code", [=] { g->getInfoByCode(""); }, nullptr, {}, "getinfobycode"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = Received(c.cmd).size();
    // A copy is needed here: pending() returns the live object, which would always equal itself.
    const ImGroupPending earlier = pending();
    const QString ownerBefore = g->owner();
    // Attached before the call, as the signal is emitted during it and a later spy would miss it.
    // Cases without a signal get no spy and are judged by the state and the server alone.
    std::unique_ptr<QSignalSpy> spy;
    if (c.signal) spy = std::make_unique<QSignalSpy>(g, c.signal);
    c.call();
    if (spy) {
      // No events have been processed yet, so the signal has to come from within the call, and
      // exactly once. Stopping on a mismatch keeps first() from reading an empty list.
      ASSERT_EQ(spy->size(), 1);
      EXPECT_EQ(spy->first(), c.arguments);
    }
    // Comparing sizes works because no reply can be handled between the snapshot and this line, so
    // no older request can have left the list.
    EXPECT_EQ(pending().size(), earlier.size()) << "nothing is pending";
    EXPECT_EQ(pending().m_nSharedDid, earlier.m_nSharedDid);
    // Matters for the refused transfer, since an accepted one changes the owner before any reply.
    EXPECT_EQ(g->owner(), ownerBefore);
    // A request sent after the refusal arrives; the refused one never went out.
    const size_t versions = Received("getversion").size();
    // Silence cannot be waited for directly. Once this later request has arrived, a request sent
    // by the refused call would be expected to be there too.
    g->getGroupVersion(id);
    WaitForCommand("getversion", versions + 1);
    EXPECT_EQ(Received(c.cmd).size(), before);
  }
}

// The raw test command goes out exactly as typed under its own dialog id.
TEST(GroupCommandsOnline, TheTestCommandIsSentAsTyped) {
  const size_t before = Received("getversion").size();
  // Only the change is compared, as the value before the first test command is not fixed here.
  const int last = ImGroupManager::testCommandDid();
  // "probe" is a member none of the builders in the table sends, so finding it at the server,
  // still as a number, shows that the text was passed on and not rebuilt.
  groups()->testGroupCommand(QString("{\"cmd\":\"getversion\",\"groupid\":\"%1\",\"probe\":7}").arg(kGroup));
  const QJsonObject body = WaitForCommand("getversion", before + 1);
  EXPECT_EQ(body.value("probe"), QJsonValue(7));
  EXPECT_NE(ImGroupManager::testCommandDid(), last);
  EXPECT_NE(ImGroupManager::testCommandDid(), 0);
}

// ---- The server's answers as the program receives them ----

// The "result" of the 200301 answer to a dialog id.
QJsonObject AnswerTo(int did) {
  // Answers to all group commands come under the same code, so the dialog id is what picks out the
  // right one.
  const std::optional<TDelivery> answer =
      g_online->WaitFor(200301, [did](const TDelivery& d) { return d.dialogID == did; });
  // No answer in time and an answer without a "result" both give an empty object, which the caller
  // treats as a failure.
  if (!answer) return {};
  return QJsonDocument::fromJson(answer->text.toUtf8()).object().value("result").toObject();
}

// Each answer carries the command's group and the members the pages read.
TEST(GroupCommandsOnline, TheServerAnswersEachCommandWithItsGroupAndItsMembers) {
  const QString id = "3@group.vorda.test";
  ImGroupManager* g = groups();
  // The order matters: the code set first is the one looked up next and then removed, and the
  // account added by "adduser" is the one "getuserinfo" asks about.
  const struct {
    const char* name;
    std::function<void()> call;
    // A function and not a number, because the dialog id exists only once the command has been
    // sent.
    std::function<int()> did;
    std::function<void(const QJsonObject&)> check;
  } cases[] = {
      {"setcode", [=] { g->setGroupInfoCode(id, "2468"); }, [] { return pending().m_nSharedDid; },
       [](const QJsonObject& r) {
         EXPECT_EQ(r.value("code"), QJsonValue("2468"));
         EXPECT_GT(r.value("countdown").toInt(), 0);
       }},
      {"getinfobycode", [=] { g->getInfoByCode("2468"); }, [] { return pending().m_nSharedDid; },
       [=](const QJsonObject& r) {
         // The request carried only the code, so the group in the answer comes from the server's
         // lookup of "2468".
         EXPECT_EQ(r.value("groupid"), QJsonValue(id));
         EXPECT_FALSE(r.value("groupname").toString().isEmpty());
         EXPECT_TRUE(r.value("membercount").isDouble());
       }},
      {"removecode", [=] { g->removeGroupInfoCode(id); }, [] { return pending().m_nSharedDid; },
       [](const QJsonObject& r) {
         EXPECT_FALSE(r.contains("code"));
         EXPECT_FALSE(r.contains("countdown"));
       }},
      {"adduser", [=] { g->addGroupMembers(id, {kAnn, kPeerDemoUser}); }, [] { return pending().m_nAddMemberDid; },
       [](const QJsonObject& r) {
         const QJsonArray users = r.value("user").toArray();
         // Guards the two accesses below. A failed ASSERT inside a lambda leaves only the lambda,
         // so the loop goes on with the next command.
         ASSERT_EQ(users.size(), 2);
         EXPECT_EQ(users[0].toObject().value("status"), QJsonValue(1)) << "added";
         // The statuses follow the order of the accounts in the request: kAnn is new to this
         // group, the demo user is already a member.
         EXPECT_EQ(users[1].toObject().value("status"), QJsonValue(2)) << "already in";
         EXPECT_TRUE(r.value("membercount").isDouble());
       }},
      {"getuser", [=] { g->loadMoreMembers(id, 0); }, [] { return pending().m_nGetUserDid; },
       [](const QJsonObject& r) {
         const QJsonArray members = r.value("member").toArray();
         ASSERT_FALSE(members.isEmpty());
         const QJsonObject first = members[0].toObject();
         for (const char* key : {"account", "name", "logo", "nick", "role", "crowntype", "authtype"})
           EXPECT_TRUE(first.contains(key)) << key;
         // These two have to be texts, while for the keys in the loop above being present is
         // enough.
         EXPECT_TRUE(first.value("userid").isString());
         EXPECT_TRUE(first.value("champflag").isString());
         // The number 0, not a missing member, tells that no further page follows.
         EXPECT_EQ(r.value("endid"), QJsonValue(0)) << "one page";
       }},
      {"getuserinfo", [=] { g->getUserInfo(id, kAnn); }, [] { return pending().m_nSharedDid; },
       [](const QJsonObject& r) {
         EXPECT_EQ(r.value("account"), QJsonValue(kAnn));
         EXPECT_TRUE(r.contains("banuser"));
       }},
      {"getinfo", [=] { g->getGroupInfo(id, true); }, [] { return pending().m_nGetInfoDid; },
       [](const QJsonObject& r) {
         const QJsonArray owners = r.value("owner").toArray();
         ASSERT_EQ(owners.size(), 1);
         // Each owner entry holds the account and nothing else, unlike the member entries of
         // "getuser".
         EXPECT_EQ(owners[0].toObject().keys(), QStringList{"account"});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.call();
    // The id is read directly after the call, before another request can take over the slot.
    const QJsonObject result = AnswerTo(c.did());
    ASSERT_FALSE(result.isEmpty()) << g_online->Seen();
    EXPECT_EQ(result.value("groupid"), QJsonValue(id));
    c.check(result);
  }
}

// ---- Muting and leaving ----

// The black list as the core holds it, entry by entry.
bool CoreMutes(const QString& groupid) {
  return QString::fromUtf8(ImUiInterface::instance()->GetBlackList()).split(',').contains(groupid);
}

// Follows one group through muting and unmuting: first the local marks, which change within the
// call, then the core's list, which changes only after the server has answered.
TEST(GroupCommandsOnline, MutingPostsSetblackMarksTheGroupAndItsRowAndTheCoreListsItOnceAnswered) {
  const QString id = "3@group.vorda.test";
  ASSERT_FALSE(CoreMutes(id));
  // The references to the group and to its row are held through the whole test, so neither object
  // may be replaced while events are processed.
  ImGroupEntity& group = *groups()->getGroupEntity(id);
  ASSERT_FALSE(group.isMute());
  ASSERT_FALSE(groups()->checkMute(id));
  ImSessionListManager* list = ImSessionListManager::instance();
  // A message from another user to the group gives it a conversation row, without which getSession
  // would have nothing to return below.
  list->updateData({{"fromgroup", id}, {"fromuser", "20009@vorda.test"}, {"touser", id}, {"totype", 1}});
  ImMsgEntity& row = *list->getSession(id);
  // The group is not muted yet, so these three count in the unread total until the next call.
  row.setUnReadMsgCount(3);
  const size_t before = g_online->peer().RequestsOf(TPeerUserService::kSetBlackPath).size();

  groups()->muteNotifications(id, true);
  EXPECT_TRUE(group.isMute());
  EXPECT_TRUE(row.isMute());
  // The total drops from 3 to 0 although the row keeps its own count. The exact numbers hold only
  // while no other unmuted row has unread messages.
  EXPECT_EQ(ImSessionManager::instance()->unReadMsgCount(), 0);
  ASSERT_TRUE(RunEventsUntil([&] { return CoreMutes(id); })) << ImUiInterface::instance()->GetBlackList();
  EXPECT_TRUE(groups()->checkMute(id));
  std::vector<TPeerRequest> posts = g_online->peer().RequestsOf(TPeerUserService::kSetBlackPath);
  // One call, one post: the size is compared exactly because the wait above looked only at the
  // core's list.
  ASSERT_EQ(posts.size(), before + 1);
  QJsonObject body = BodyOf(posts.back());
  EXPECT_EQ(body.value("adduser"), QJsonValue(id));
  EXPECT_TRUE(body.value("transid").isString());
  // This is not a group command, so it lacks the "cmd" and "language" members those carry. The
  // direction is told by which of "adduser" and "deluser" is present.
  EXPECT_FALSE(body.contains("cmd"));
  EXPECT_FALSE(body.contains("language"));
  EXPECT_FALSE(body.contains("deluser"));

  groups()->muteNotifications(id, false);
  // The repeated call still posts, but must not add the row's messages again: the total returns to
  // 3, not 6.
  groups()->muteNotifications(id, false);
  EXPECT_FALSE(group.isMute());
  EXPECT_FALSE(row.isMute());
  EXPECT_EQ(ImSessionManager::instance()->unReadMsgCount(), 3) << "unmuted twice, counted once";
  // One post for muting and two for unmuting make three. The list is part of the condition too,
  // because a post can arrive before the core has handled its answer.
  ASSERT_TRUE(RunEventsUntil([&] {
    return g_online->peer().RequestsOf(TPeerUserService::kSetBlackPath).size() == before + 3 && !CoreMutes(id);
  }));
  posts = g_online->peer().RequestsOf(TPeerUserService::kSetBlackPath);
  body = BodyOf(posts.back());
  EXPECT_EQ(body.value("deluser"), QJsonValue(id));
  EXPECT_FALSE(body.contains("adduser"));
  EXPECT_FALSE(groups()->checkMute(id));
  // Takes the three messages out of the shared unread total again, as the row outlives this test.
  row.setUnReadMsgCount(0);
}

// The groups are left one at a time: the first goes out at once and the others wait, and
// cancelling drops those that wait.
TEST(GroupCommandsOnline, LeavingThreeSelectedGroupsSendsOneLeaveForTheLowestId) {
  // The lowest id is in the middle, so neither the first nor the last group selected would pass
  // for it.
  const QStringList selected = {"3@group.vorda.test", "1@group.vorda.test", "2@group.vorda.test"};
  for (const QString& id : selected) groups()->getGroupEntity(id)->setSelected(true);
  const size_t before = Received("leave").size();
  groups()->leaveSelectedGroups();
  // Three selected less the one already being left gives two. This is read before any events are
  // processed.
  EXPECT_EQ(groups()->leaveSelectedGroupsSize(), 2);
  const QJsonObject body = WaitForCommand("leave", before + 1);
  EXPECT_EQ(body.value("groupid"), QJsonValue("1@group.vorda.test"));
  // The group being left is not part of the waiting count, so its id is kept here until the
  // request is done with.
  EXPECT_EQ(pending().m_sLeavingGroupId, "1@group.vorda.test");
  // Empties the waiting groups, so the answer to the first "leave" has no next one to send.
  groups()->cancelLeaveSelectedGroups();
  EXPECT_EQ(groups()->leaveSelectedGroupsSize(), 0);
  // Nothing else goes out: a later command arrives, no second "leave".
  const size_t versions = Received("getversion").size();
  groups()->getGroupVersion(kGroup);
  WaitForCommand("getversion", versions + 1);
  // The "getversion" sent after the cancel has arrived by now, so a second "leave" sent before it
  // would be expected in this count.
  EXPECT_EQ(Received("leave").size(), before + 1);
  // The selection is stored on the shared group entities and would otherwise carry over into later
  // tests.
  for (const QString& id : selected) groups()->getGroupEntity(id)->setSelected(false);
}

}  // namespace
