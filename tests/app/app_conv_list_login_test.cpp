// Pins end to end: the login manager signs the real libplugin.so in to the
// in-process test peer; the conversation list pins and unpins through
// settop.do, follows the server's answer, restores the core's list when the
// server refuses (a code other than 1, an HTTP failure), and reshapes its
// pinned block when another device changes the list ("updatetop").
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <string>
#include <vector>

#include "conversations/im_msg_entity.h"
#include "conversations/im_session_list_manager.h"
#include "core/im_ui_interface.h"
#include "demo_groups.h"
#include "im_server.h"
#include "support/bridge_peer.h"
#include "support/im_harness.h"
#include "support/qstring_print.h"
#include "test_peer.h"
#include "user_service.h"

namespace {

constexpr int kMessageStored = 100008;
constexpr int kHistoryDone = 100013;
const char* const kOther = "20003@vorda.test";

ImSessionListManager* List() { return ImSessionListManager::instance(); }

// The settop.do bodies the peer received, from the index'th on.
std::vector<QJsonObject> TopBodies(TOnlineAccount& online) {
  std::vector<QJsonObject> bodies;
  for (const TPeerRequest& request : online.peer().http().Requests())
    if (request.path == TPeerUserService::kSetTopPath)
      bodies.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object());
  return bodies;
}

bool Pinned(const char* account) {
  ImMsgEntity* row = List()->getSession(account);
  return row && row->topFlag();
}

TEST(ConvListOnline, PinsFollowTheServerAndItsRefusals) {
  TOnlineAccount online;
  ASSERT_TRUE(online.SignIn()) << online.Seen();
  // The list reloads itself at the history's end; that reload must not land
  // between a pin and its answer.
  ASSERT_TRUE(online.WaitFor(kHistoryDone)) << online.Seen();
  for (const char* from : {kPeerDemoFriend, kOther}) {
    online.im().SendChatPush(online.im().NextChat(from, kPeerDemoUser, "msg", "hello"));
    ASSERT_TRUE(online.WaitFor(kMessageStored, [&](const TDelivery& d) { return d.text.contains(from); }))
        << online.Seen();
  }
  // A stored conversation with the own account is never shown.
  ASSERT_TRUE(ImUiInterface::instance()->execSql(
      QString("insert into vd_messagenew(account,fromuser,touser,totype,crtime) values('%1','%1','%1',0,'2030-01-01 00:00:00')")
          .arg(kPeerDemoUser)));
  auto watch = WatchModel(List());
  List()->initData();
  ASSERT_TRUE(List()->containsSession(kPeerDemoFriend) && List()->containsSession(kOther)) << List()->itemCount();
  EXPECT_FALSE(List()->containsSession(kPeerDemoUser));
  EXPECT_EQ(List()->toppedSessionCount(), 0);

  // Accepted: the body names the account, the count follows the answer.
  List()->setTop(kPeerDemoFriend);
  EXPECT_EQ(RowIds(*List(), "account").first(), kPeerDemoFriend);
  ASSERT_TRUE(RunEventsUntil([&] { return online.users().TopList().size() == 1; }));
  const std::vector<QJsonObject> bodies = TopBodies(online);
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(bodies[0].value("adduser").toString(), kPeerDemoFriend);
  EXPECT_FALSE(bodies[0].value("transid").toString().isEmpty());
  EXPECT_EQ(bodies[0].size(), 2);
  ASSERT_TRUE(RunEventsUntil([] { return QString(ImUiInterface::instance()->GetMyTop()) == kPeerDemoFriend; }));
  ASSERT_TRUE(RunEventsUntil([&] { return TopBodies(online).size() == 1 && List()->toppedSessionCount() == 1; }))
      << List()->toppedSessionCount();

  // Refused by code, then by an HTTP failure: the core's list comes back.
  struct Refusal {
    const char* what;
    TPeerReply reply;
  };
  const std::vector<Refusal> refusals = {{"code 0", TPeerReply{200, "application/json", {}, "{\"code\":0}"}},
                                         {"HTTP 500", TPeerReply{500, "application/json", {}, "{}"}}};
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.what);
    online.peer().http().SetReply(TPeerUserService::kSetTopPath, refusal.reply);
    List()->setTop(kOther);
    List()->cancelTop(kPeerDemoFriend);
    EXPECT_TRUE(Pinned(kOther));
    EXPECT_FALSE(Pinned(kPeerDemoFriend));
    ASSERT_TRUE(RunEventsUntil([] { return Pinned(kPeerDemoFriend) && !Pinned(kOther); }));
    EXPECT_EQ(List()->toppedSessionCount(), 1);
    EXPECT_EQ(RowIds(*List(), "account").first(), kPeerDemoFriend);
  }
  const std::vector<QJsonObject> all = TopBodies(online);
  EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](const QJsonObject& body) {
    return body.value("deluser").toString() == kPeerDemoFriend;
  }));

  // Another device pins both: the block takes them.
  online.im().SendPush(kPeerDemoUser, "sys",
                       PeerSysParams({"updatetop", std::string(kOther) + "," + kPeerDemoFriend, "", "", ""}));
  ASSERT_TRUE(RunEventsUntil([] { return Pinned(kOther) && Pinned(kPeerDemoFriend); })) << online.Seen();
  EXPECT_EQ(List()->toppedSessionCount(), 2);
}

}  // namespace
