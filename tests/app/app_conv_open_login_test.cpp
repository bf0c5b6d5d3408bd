// The open conversation end to end: the login manager signs the real
// libplugin.so in to the in-process test peer, whose history service keeps
// 200 messages with one friend and gives the first login only the newest
// page. The conversation list loads after the friend list; opening the
// conversation shows the stored page, then the server's history is paged in
// down to the first message; messages the IM server pushes join the open
// chat, count as unread on their rows and in the total, stay silent when
// muted, or raise a mention; the peer's read mark clears a row's count.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <string>

#include "conversations/im_msg_entity.h"
#include "conversations/im_session_list_manager.h"
#include "conversations/im_session_manager.h"
#include "core/h_config.h"
#include "core/h_global.h"
#include "core/im_ui_interface.h"
#include "demo_groups.h"
#include "groups/im_group_entity.h"
#include "groups/im_group_manager.h"
#include "history_service.h"
#include "im_server.h"
#include "support/bridge_peer.h"
#include "support/conv_harness.h"
#include "support/im_harness.h"
#include "support/qstring_print.h"

namespace {

constexpr int kNewMessage = 100008;
constexpr int kGroupNotice = 100009;
constexpr int kHistoryMessages = 200;
// Server ids of the friend's history: far from the ids of pushes.
constexpr int64_t kFirstHistoryId = 5001;
const char* const kOther = "10003@vorda.test";
const char* const kGroup = "3@group.vorda.test";

// The first stored delivery of a pushed message with this content.
std::optional<TDelivery> WaitStored(TOnlineAccount& online, const QString& content) {
  return online.WaitFor(kNewMessage, [&](const TDelivery& d) {
    return ImUiInterface::convJsonToVariantMap(d.text).value("content").toString() == content;
  });
}

TEST(OpenConversationOnline, OpensPagesTheHistoryAndReceives) {
  TOnlineAccount online;
  const std::string me = online.account().account;
  AddPeerDemoGroups(online.users());
  TPeerHistoryService history(online.peer().http(), me, online.account().accessToken);
  history.SetUserPageSize(30);
  for (int i = 0; i < kHistoryMessages; ++i) {
    TPeerHistoryMessage m;
    m.id = kFirstHistoryId + i;
    m.fromuser = i % 2 ? me : kPeerDemoFriend;
    m.touser = i % 2 ? kPeerDemoFriend : me;
    m.content = "h" + std::to_string(i);
    m.serialid = i + 1;
    history.Add(m);
  }
  ASSERT_TRUE(online.SignIn()) << online.Seen();
  // The demo groups are stored once the group list has come; the group
  // model loads them, the muted one muted by the account's black list.
  ASSERT_TRUE(online.WaitFor(kGroupNotice, [](const TDelivery& d) {
    return ImUiInterface::convJsonToVariantMap(d.text).value("notify") == "status";
  })) << online.Seen();
  ImGroupManager::instance()->initData();
  ASSERT_TRUE(ImGroupManager::instance()->getGroupEntity(kPeerDemoMutedGroup));
  ASSERT_TRUE(ImGroupManager::instance()->getGroupEntity(kPeerDemoMutedGroup)->isMute());
  ImSessionListManager* list = ImSessionListManager::instance();
  auto watchList = WatchModel(list);
  const QString friendAccount = kPeerDemoFriend;
  const TDbReader reader(online.databasePath());
  const auto storedWithFriend = [&] {
    return reader.Value("select count(*) from vd_message where fromuser=?1 or touser=?1", {friendAccount}).toInt();
  };
  ASSERT_TRUE(RunEventsUntil([&] { return storedWithFriend() >= 30; })) << online.Seen();
  EXPECT_EQ(storedWithFriend(), 30) << "the first login stores the newest page only";
  ASSERT_TRUE(RunEventsUntil([&] { return list->containsSession(friendAccount); }))
      << "the list loads after the friend list";

  ImSessionManager* model = ImSessionManager::instance();
  auto watch = WatchModel(model);
  QSignalSpy replies(model, &ImSessionManager::downloadHistoryFinished);
  model->entrySession(friendAccount, 0);
  QStringList newest;
  for (int i = kHistoryMessages - 1; i >= kHistoryMessages - 30; --i) newest << QString("h%1").arg(i);
  EXPECT_EQ(RowIds(*model, "content"), newest);

  // Each server reply loads the next stored page; the chat page asks again
  // while there is more.
  int requests = 0;
  while (true) {
    ASSERT_TRUE(RunEventsUntil([&] { return replies.count() > requests; })) << online.Seen();
    requests = replies.count();
    if (model->noMoreMsg()) break;
    ASSERT_LT(requests, 10);
    model->loadMoreMsg();
  }
  QStringList all;
  for (int i = kHistoryMessages - 1; i >= 0; --i) all << QString("h%1").arg(i);
  EXPECT_EQ(RowIds(*model, "content"), all) << "every message once, newest first";
  EXPECT_GE(history.RequestCount(TPeerHistoryService::kUserIds), 4);

  // A message in the open chat: the newest row, no count, no alert.
  QSignalSpy toEnd(model, &ImSessionManager::listViewToEnd);
  QSignalSpy alerts(HGlobal::instance(), &HGlobal::messagesReceivedAlert);
  QSignalSpy mentions(model, &ImSessionManager::atMsgNotify);
  const int total = model->unReadMsgCount();
  online.im().SendChatPush(online.im().NextChat(kPeerDemoFriend, me, "msg", "open chat"));
  ASSERT_TRUE(WaitStored(online, "open chat")) << online.Seen();
  ASSERT_TRUE(RunEventsUntil([&] { return model->rowCount() == kHistoryMessages + 1; }));
  EXPECT_EQ(qobject_cast<ImMsgEntity*>(model->get(0))->content(), "open chat");
  EXPECT_EQ(toEnd.count(), 1);
  EXPECT_EQ(model->unReadMsgCount(), total);
  EXPECT_EQ(alerts.count(), 0);

  EXPECT_EQ(list->getSession(friendAccount)->unReadMsgCount(), 0);

  // From another friend: a new row counting one, the total, an alert; not
  // shown.
  const int rows = list->itemCount();
  online.im().SendChatPush(online.im().NextChat(kOther, me, "msg", "other"));
  const std::optional<TDelivery> other = WaitStored(online, "other");
  ASSERT_TRUE(other) << online.Seen();
  ASSERT_TRUE(RunEventsUntil([&] { return alerts.count() == 1 && model->unReadMsgCount() == total + 1; }));
  EXPECT_EQ(list->itemCount(), rows + 1);
  ASSERT_TRUE(list->getSession(kOther));
  EXPECT_EQ(list->getSession(kOther)->unReadMsgCount(), 1);
  EXPECT_EQ(model->rowCount(), kHistoryMessages + 1);

  // A muted group: its row counts, the total does not, no alert.
  online.im().SendChatPush(online.im().NextChat(kPeerDemoFriend, kPeerDemoMutedGroup, "msg", "muted"));
  ASSERT_TRUE(WaitStored(online, "muted")) << online.Seen();
  ASSERT_TRUE(RunEventsUntil([&] {
    ImMsgEntity* row = list->getSession(kPeerDemoMutedGroup);
    return row && row->unReadMsgCount() == 1;
  }));
  EXPECT_EQ(model->unReadMsgCount(), total + 1);
  EXPECT_EQ(alerts.count(), 1);

  // The peer read the other friend's message on another device: the read
  // mark clears its row and the total.
  const int otherId = ImUiInterface::convJsonToVariantMap(other->text).value("id").toInt();
  const qlonglong serial = reader.Value("select serialid from vd_message where id=?", {otherId}).toLongLong();
  online.im().SendPush(me, "im", PeerMaxReadedParams(kOther, serial));
  ASSERT_TRUE(online.WaitFor(100025)) << online.Seen();
  ASSERT_TRUE(RunEventsUntil([&] { return list->getSession(kOther)->unReadMsgCount() == 0; }));
  ASSERT_TRUE(RunEventsUntil([&] { return model->unReadMsgCount() == total; }));

  // A group message naming me.
  PeerChatPush at = online.im().NextChat(kPeerDemoFriend, kGroup, "msg", "look");
  at.remark = R"({"atAll":0,"atUsers":[{"id":")" + me + R"("}]})";
  online.im().SendChatPush(at);
  const std::optional<TDelivery> stored = WaitStored(online, "look");
  ASSERT_TRUE(stored) << online.Seen();
  ASSERT_TRUE(RunEventsUntil([&] { return mentions.count() == 1; }));
  EXPECT_EQ(mentions.at(0).at(0).toString(), QString(kGroup));
  EXPECT_EQ(mentions.at(0).at(3).toInt(), 1);
  const int id = ImUiInterface::convJsonToVariantMap(stored->text).value("id").toInt();
  EXPECT_EQ(reader.Value("select atflag from vd_message where id=?", {id}).toInt(), 1);
  // The row's mark comes from the count worker.
  EXPECT_TRUE(RunEventsUntil([&] {
    ImMsgEntity* row = list->getSession(kGroup);
    return row && row->atflag() == 1;
  })) << "the row shows the mention";
}

}  // namespace
