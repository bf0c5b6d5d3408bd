// The history browser end to end: the login manager signs the real
// libplugin.so in to the in-process test peer, whose history service keeps
// a group of 300 messages, 90 of them from one member. The group's newest
// 100 before the login are none of the member's; the member's newest 30
// arrive as pushes. With the group open in the chat, the browser shows the
// member's stored messages, asks the server for older ones page by page
// and loads each stored page, down to the first message; the member's new
// messages join at the top. The selection is forwarded and deleted through
// the open conversation.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <type_traits>

#include "conversations/im_history_manager.h"
#include "conversations/im_msg_entity.h"
#include "conversations/im_session_manager.h"
#include "core/im_ui_interface.h"
#include "demo_groups.h"
#include "history_service.h"
#include "im_server.h"
#include "message_service.h"
#include "support/bridge_peer.h"
#include "support/im_harness.h"
#include "support/qstring_print.h"

namespace {

constexpr int kNewMessage = 100008;
constexpr int kHistoryDone = 100013;
constexpr int kSpecialHistory = 200402;
constexpr int kServerMessages = 270;  // before the login; 30 more are pushed
constexpr int64_t kFirstId = 7001;
const char* const kGroup = "3@group.vorda.test";
const char* const kMember = "20005@vorda.test";
const char* const kSilent = "20006@vorda.test";

std::string Time(int second) {
  char text[32];
  std::snprintf(text, sizeof text, "2026-03-01 %02d:%02d:%02d", 8 + second / 3600, second / 60 % 60, second % 60);
  return text;
}

// One sign-in for the binary: the account, the peer's history and message
// services, the group seeded and the member's newest 30 pushed.
class HistoryOnline : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    online_ = new TOnlineAccount;
    me_ = online_->account().account;
    AddPeerDemoGroups(online_->users());
    history_ = new TPeerHistoryService(online_->peer().http(), me_, online_->account().accessToken);
    history_->SetSpecifiedOlder(true);
    messages_ = new TPeerMessageService(online_->peer().http(), online_->account().accessToken);
    // The member's first 60 among the oldest 120; the newest 100 are the
    // others' only, so the login stores none of the member's.
    int member = 0;
    for (int i = 0; i < kServerMessages; ++i) {
      const bool byMember = i < 120 && i % 2 == 0;
      history_->Add(GroupMessage(i, byMember ? kMember : kPeerDemoFriend,
                                 byMember ? "m" + std::to_string(member++) : "g" + std::to_string(i)));
    }
    ASSERT_TRUE(online_->SignIn()) << online_->Seen();
    ASSERT_TRUE(online_->WaitFor(kHistoryDone)) << online_->Seen();
    const TDbReader reader(online_->databasePath());
    ASSERT_EQ(Stored(reader, kMember), 0) << "the login's group pages hold none of the member's";
    for (int k = 60; k < 90; ++k) Push(kServerMessages + k - 60, kMember, "m" + std::to_string(k));
    ASSERT_TRUE(RunEventsUntil([&] { return Stored(reader, kMember) == 30; })) << online_->Seen();
  }
  static void TearDownTestSuite() {
    delete messages_;
    delete history_;
    delete online_;
    messages_ = nullptr;
    history_ = nullptr;
    online_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(online_);
    chat_ = ImSessionManager::instance();
    chat_->entrySession(kGroup, 1);
    model_ = ImHistoryManager::instance();
    watch_ = WatchModel(model_);
  }
  void TearDown() override {
    watch_.reset();
    model_->reselect();
    model_->resetStatus();
  }

  static TPeerHistoryMessage GroupMessage(int i, const std::string& from, const std::string& content) {
    TPeerHistoryMessage m;
    m.id = kFirstId + i;
    m.fromuser = from;
    m.fromgroup = kGroup;
    m.touser = kGroup;
    m.content = content;
    m.curtime = Time(i);
    return m;
  }
  // The message the IM server relays as the i'th of the group; the history
  // service knows it from then on.
  static void Push(int i, const std::string& from, const std::string& content) {
    history_->Add(GroupMessage(i, from, content));
    PeerChatPush push = online_->im().NextChat(from, kGroup, "msg", content);
    push.id = std::to_string(kFirstId + i);
    push.curtime = Time(i);
    online_->im().SendChatPush(push);
  }
  static int Stored(const TDbReader& reader, const char* from) {
    return reader.Value("select count(*) from vd_message where fromuser=?1 and touser=?2", {QString(from), kGroup})
        .toInt();
  }
  // The member's rows as a plain select orders them.
  static QStringList PlainIds(const TDbReader& reader) {
    QStringList ids;
    for (const QVariantList& row :
         reader.Rows("select id from vd_message where fromuser=?1 and touser=?2 and deleted=0 "
                     "order by sendtime desc, id desc",
                     {QString(kMember), kGroup}))
      ids << row.at(0).toString();
    return ids;
  }
  int OldestMsgid() const {
    return model_->rowCount() ? qobject_cast<ImMsgEntity*>(model_->get(model_->rowCount() - 1))->msgid() : -1;
  }
  // The member's messages mFrom..mTo, newest first.
  static QStringList Contents(int from, int to) {
    QStringList out;
    for (int k = from; k >= to; --k) out << QString("m%1").arg(k);
    return out;
  }

  static TOnlineAccount* online_;
  static TPeerHistoryService* history_;
  static TPeerMessageService* messages_;
  static std::string me_;
  ImSessionManager* chat_ = nullptr;
  ImHistoryManager* model_ = nullptr;
  std::unique_ptr<QAbstractItemModelTester> watch_;
};

TOnlineAccount* HistoryOnline::online_ = nullptr;
TPeerHistoryService* HistoryOnline::history_ = nullptr;
TPeerMessageService* HistoryOnline::messages_ = nullptr;
std::string HistoryOnline::me_;

TEST_F(HistoryOnline, PagesTheMembersHistoryFromTheServerAndReceives) {
  const TDbReader reader(online_->databasePath());
  QSignalSpy finished(model_, &ImHistoryManager::grepMoreHistoryFinished);

  // A member without messages: nothing stored, the newest server page
  // asked for, and the server has none.
  model_->resetStatus();
  model_->grepSession(kGroup, kSilent, 1);
  EXPECT_EQ(model_->rowCount(), 0);
  ASSERT_TRUE(RunEventsUntil([&] { return finished.count() == 1; })) << online_->Seen();
  EXPECT_TRUE(model_->noMoreMsg());
  Json::Value asked = history_->Bodies(TPeerHistoryService::kSpecifiedIds).back();
  EXPECT_EQ(asked["useraccount"].asString(), kSilent);
  EXPECT_EQ(asked["lastid"].asInt(), -1);
  EXPECT_EQ(online_->deliveries().of(kSpecialHistory).back().status, 1) << "no ids is a failed fetch";

  // The member: the stored newest 30, then one server page per reply. The
  // opening asks the server at once, so the counts are taken before it.
  int replies = finished.count();
  int requestsBefore = static_cast<int>(history_->Bodies(TPeerHistoryService::kSpecifiedIds).size());
  model_->resetStatus();
  model_->grepSession(kGroup, kMember, 1);
  EXPECT_EQ(RowIds(*model_, "content"), Contents(89, 60));
  int oldest = OldestMsgid();
  for (int page = 0;; ++page) {
    ASSERT_LT(page, 6);
    ASSERT_TRUE(RunEventsUntil([&] { return finished.count() > replies; })) << online_->Seen();
    replies = finished.count();
    const std::vector<Json::Value> bodies = history_->Bodies(TPeerHistoryService::kSpecifiedIds);
    ASSERT_GT(static_cast<int>(bodies.size()), requestsBefore);
    asked = bodies[requestsBefore];
    EXPECT_EQ(asked["groupaccount"].asString(), kGroup);
    EXPECT_EQ(asked["useraccount"].asString(), kMember);
    EXPECT_EQ(asked["lastid"].asInt(), oldest) << "from the oldest row shown";
    EXPECT_EQ(asked["pagesize"].asInt(), 60);
    if (model_->noMoreMsg()) break;
    requestsBefore = static_cast<int>(bodies.size());
    oldest = OldestMsgid();
    model_->grepMoreMsg();
  }
  EXPECT_EQ(RowIds(*model_, "content"), Contents(89, 0)) << "every message once, newest first";
  EXPECT_EQ(RowIds(*model_, "id"), PlainIds(reader));
  EXPECT_EQ(Stored(reader, kMember), 90);
  EXPECT_EQ(online_->deliveries().of(kSpecialHistory).back().status, 1) << "the server had no more";

  // The member's new message joins at the top; another member's does not.
  Push(kServerMessages + 30, kMember, "m90");
  ASSERT_TRUE(RunEventsUntil([&] { return model_->rowCount() == 91; })) << online_->Seen();
  EXPECT_EQ(qobject_cast<ImMsgEntity*>(model_->get(0))->content(), "m90");
  Push(kServerMessages + 31, kPeerDemoFriend, "late");
  ASSERT_TRUE(RunEventsUntil([&] {
    return chat_->rowCount() > 0 && qobject_cast<ImMsgEntity*>(chat_->get(0))->content() == "late";
  })) << online_->Seen();
  EXPECT_EQ(model_->rowCount(), 91);
  EXPECT_EQ(qobject_cast<ImMsgEntity*>(model_->get(0))->content(), "m90");
}

// Forwarding two old rows to a friend and deleting one, through the open
// conversation's own operations.
TEST_F(HistoryOnline, DeleteAndForward) {
  const TDbReader reader(online_->databasePath());
  QSignalSpy finished(model_, &ImHistoryManager::grepMoreHistoryFinished);
  model_->resetStatus();
  model_->grepSession(kGroup, kMember, 1);
  ASSERT_TRUE(RunEventsUntil([&] { return finished.count() == 1; })) << online_->Seen();
  ASSERT_EQ(model_->rowCount(), 60);
  auto* oldest = qobject_cast<ImMsgEntity*>(model_->get(59));
  auto* older = qobject_cast<ImMsgEntity*>(model_->get(58));
  const int oldestId = oldest->id();
  const QString oldestContent = oldest->content();
  const QString olderContent = older->content();
  EXPECT_FALSE(chat_->getMsgEntity(oldestId)) << "a row the chat has not loaded";

  const size_t sendsBefore = messages_->Sent().size();
  model_->setSelected(oldestId, true);
  model_->setSelected(older->id(), true);
  model_->forwardOneByOne({QString(kPeerDemoFriend)}, 0);
  EXPECT_TRUE(oldest->selected()) << "forwarding keeps the selection";
  ASSERT_TRUE(RunEventsUntil([&] { return messages_->Sent().size() >= sendsBefore + 2; })) << online_->Seen();
  const std::vector<TPeerSentMessage> sent = messages_->Sent();
  ASSERT_EQ(sent.size(), sendsBefore + 2);
  std::set<std::string> contents;
  for (size_t i = sendsBefore; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i].path, TPeerMessageService::kUserSend);
    EXPECT_EQ(sent[i].touser, kPeerDemoFriend);
    contents.insert(sent[i].content);
  }
  EXPECT_EQ(contents.size(), 2u);
  for (const QString& c : {oldestContent, olderContent})
    EXPECT_TRUE(std::any_of(contents.begin(), contents.end(),
                            [&](const std::string& s) { return s.find(c.toStdString()) != std::string::npos; }))
        << c.toStdString();

  model_->reselect();
  model_->setSelected(oldestId, true);
  model_->removeSelectedMsg();
  EXPECT_EQ(model_->rowCount(), 59);
  EXPECT_EQ(RowIds(*model_, "id").indexOf(QString::number(oldestId)), -1);
  EXPECT_EQ(reader.Value("select deleted from vd_message where id=?", {oldestId}).toInt(), 1);
  ASSERT_TRUE(RunEventsUntil([&] { return !messages_->Bodies(TPeerMessageService::kDeleteMsg).empty(); }))
      << online_->Seen();
}

}  // namespace
