// Group and message entities end to end: the demo user signs the real
// libplugin.so in to the test peer, which serves vorda-peer's demo groups;
// the core's synchronisation stores them, entities made from the stored rows
// read the service's values and the mute of the black list, and a message
// the service pushes to a group becomes an entity whose sender is the owner.
#include <gtest/gtest.h>

#include <QStringList>
#include <map>
#include <string>

#include "conversations/im_msg_entity.h"
#include "core/im_ui_interface.h"
#include "demo_groups.h"
#include "groups/im_group_entity.h"
#include "groups/im_group_manager.h"
#include "im_server.h"
#include "support/im_harness.h"
#include "support/qstring_print.h"

namespace {

constexpr int kNewMessage = 100008;
constexpr int kGroupNotice = 100009;

ImUiInterface* core() { return ImUiInterface::instance(); }

// The accounts of a peer group with one role, joined as the core joins them.
QString AccountsWithRole(const TPeerGroup& group, int role) {
  QStringList accounts;
  for (const auto& [account, memberRole] : group.members)
    if (memberRole == role) accounts << QString::fromStdString(account);
  return accounts.join(',');
}

TEST(EntitiesOnline, TheDemoGroupsAndAGroupMessageReadWhatTheServiceSent) {
  TOnlineAccount online;
  ASSERT_EQ(online.account().account, kPeerDemoUser);
  AddPeerDemoGroups(online.users());
  ASSERT_TRUE(online.SignIn()) << online.Seen();

  // The synchronisation stores the groups, then announces them; the black
  // list arrives with the friend list.
  ASSERT_TRUE(online.WaitFor(kGroupNotice, [](const TDelivery& d) {
    return ImUiInterface::convJsonToVariantMap(d.text).value("notify") == "status";
  })) << online.Seen();
  ASSERT_TRUE(RunEventsUntil([] { return QString(core()->GetBlackList()).contains(kPeerDemoMutedGroup); }))
      << core()->GetBlackList();

  const TDbReader reader(online.databasePath());
  const QList<QVariantMap> rows = GroupRowMaps(reader);
  ASSERT_EQ(rows.size(), static_cast<int>(PeerDemoGroups().size()));
  std::map<QString, QVariantMap> byId;
  for (const QVariantMap& row : rows) byId[row.value("groupid").toString()] = row;
  for (const TPeerGroup& sent : PeerDemoGroups()) {
    SCOPED_TRACE(sent.groupId);
    const QString id = QString::fromStdString(sent.groupId);
    ASSERT_EQ(byId.count(id), 1u);
    const ImGroupEntity group(byId[id]);
    EXPECT_EQ(group.groupname(), QString::fromStdString(sent.name));
    EXPECT_EQ(group.groupinfo(), QString::fromStdString(sent.info));
    EXPECT_EQ(group.usercount(), static_cast<int>(sent.members.size()));
    EXPECT_EQ(group.maxmember(), sent.maxmember);
    EXPECT_EQ(group.version(), sent.version);
    EXPECT_EQ(group.groupstate(), 0);
    EXPECT_EQ(group.role(), sent.members.at(kPeerDemoUser));
    EXPECT_EQ(group.ownerId(), AccountsWithRole(sent, 1));
    EXPECT_EQ(group.craccount(), AccountsWithRole(sent, 1));
    EXPECT_EQ(group.admins(), AccountsWithRole(sent, 2));
    EXPECT_EQ(group.isMute(), sent.groupId == kPeerDemoMutedGroup);
  }
  const QString owned = "3@group.vorda.test";
  EXPECT_EQ(ImGroupEntity(byId[owned]).ownerId(), kPeerDemoFriend) << "the demo friend owns one group";
  EXPECT_EQ(ImGroupEntity(byId[owned]).admins(), kPeerDemoUser) << "with the demo user as its admin";

  // A message of the owner, pushed to the group, stored and announced.
  ImGroupManager::instance()->setOwner(kPeerDemoFriend);
  const PeerChatPush push = online.im().NextChat(kPeerDemoFriend, owned.toStdString(), "msg", "大家好");
  online.im().SendChatPush(push);
  const auto stored = online.WaitFor(kNewMessage, [&](const TDelivery& d) {
    return ImUiInterface::convJsonToVariantMap(d.text).value("msgid").toString() == QString::fromStdString(push.id);
  });
  ASSERT_TRUE(stored) << online.Seen();
  const QVariantMap map = ImUiInterface::convJsonToVariantMap(stored->text);
  QStringList keys = map.keys();
  keys.sort();
  EXPECT_EQ(keys, (QStringList{"accountid", "atflag", "content", "device", "fromgroup", "fromuser", "fromver", "id",
                               "msgid", "msgtype", "remark", "revokeflag", "sendflag", "sendtime", "serialid",
                               "totype", "touser"}));

  const ImMsgEntity message(map);
  EXPECT_EQ(message.id(), stored->dialogID);
  EXPECT_EQ(message.msgid(), QString::fromStdString(push.id).toInt());
  EXPECT_EQ(message.fromuser(), kPeerDemoFriend);
  EXPECT_EQ(message.fromgroup(), owned);
  EXPECT_EQ(message.totype(), 1);
  EXPECT_EQ(message.content(), "大家好");
  EXPECT_EQ(message.sendflag(), 0);
  EXPECT_EQ(message.revokeflag(), 0);
  EXPECT_FALSE(message.sendtime().isEmpty());
  // Every member a property reads, read as the row holds it; the others kept.
  for (const char* read : {"id", "msgid", "msgtype", "fromuser", "fromgroup", "fromver", "device", "touser", "totype",
                           "content", "remark", "sendflag", "atflag", "sendtime", "revokeflag"}) {
    SCOPED_TRACE(read);
    QVariant expected = map.value(read);
    ASSERT_TRUE(expected.convert(message.property(read).userType()));
    EXPECT_EQ(message.property(read), expected);
  }
  EXPECT_EQ(message.getData().value("serialid").toString(), QString::fromStdString(push.serialid));
  EXPECT_EQ(message.getData().value("accountid"), map.value("accountid"));
  EXPECT_TRUE(message.isOwner());
  EXPECT_FALSE(message.isAdmin());

  EXPECT_TRUE(online.users().Failures().empty()) << online.users().Failures().front();
  EXPECT_TRUE(online.users().Groups().Failures().empty()) << online.users().Groups().Failures().front();
  EXPECT_TRUE(online.login().Failures().empty()) << online.login().Failures().front();
}

}  // namespace
