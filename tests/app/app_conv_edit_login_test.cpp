// Message edits and translation end to end: the login manager signs the
// real libplugin.so in to the in-process test peer. A message is translated
// through the peer's speech server under a dialog id of its own (refusals,
// HTTP failures and empty texts change nothing; another reply numbered like
// the message is not taken for it); deleting a message, also one only the
// history browser shows, marks it deleted and asks the peer to delete it;
// clearing a conversation deletes its rows and blanks its list row.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <memory>
#include <string>

#include "conversations/im_history_manager.h"
#include "conversations/im_msg_entity.h"
#include "conversations/im_msg_request_register.h"
#include "conversations/im_session_list_manager.h"
#include "conversations/im_session_manager.h"
#include "core/h_translator.h"
#include "core/im_ui_interface.h"
#include "demo_groups.h"
#include "im_server.h"
#include "message_service.h"
#include "speech_service.h"
#include "support/bridge_peer.h"
#include "support/im_harness.h"
#include "support/qstring_print.h"

namespace {

constexpr int kMessageStored = 100008;
constexpr int kHistoryDone = 100013;
constexpr int kPostReply = 200102;
const char* const kOther = "10003@vorda.test";

// One sign-in per process, shared by the tests of the binary.
// The account goes first (core, then peer), so no request reaches a
// service that is gone.
struct TSignedIn {
  std::unique_ptr<TPeerMessageService> messages;
  std::unique_ptr<TPeerSpeechService> speech;
  std::unique_ptr<TOnlineAccount> online = std::make_unique<TOnlineAccount>();
  bool ok = false;
};
TSignedIn* g_signedIn = nullptr;

ImSessionManager* Model() { return ImSessionManager::instance(); }
ImSessionListManager* List() { return ImSessionListManager::instance(); }
void Settle() { QCoreApplication::processEvents(); }

class ConvEditOnline : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_signedIn = new TSignedIn;
    TSignedIn& s = *g_signedIn;
    s.messages = std::make_unique<TPeerMessageService>(s.online->peer().http(), s.online->account().accessToken);
    s.speech = std::make_unique<TPeerSpeechService>(s.online->peer().http());
    // The list reloads itself at the history's end: rows reach it after.
    s.ok = s.online->SignIn() && s.online->WaitFor(kHistoryDone);
  }
  static void TearDownTestSuite() {
    delete g_signedIn;
    g_signedIn = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(g_signedIn->ok) << g_signedIn->online->Seen();
    HTranslator::instance()->setCurrentLanguage(HTranslator::EN_US);
  }
  TOnlineAccount& online() { return *g_signedIn->online; }
  TPeerSpeechService& speech() { return *g_signedIn->speech; }
  TPeerMessageService& messages() { return *g_signedIn->messages; }

  // Pushes a text from `from` to me and waits until the core stored it;
  // its stored map (id, msgid, ...).
  QVariantMap Push(const char* from, const std::string& content) {
    online().im().SendChatPush(online().im().NextChat(from, kPeerDemoUser, "msg", content));
    const std::optional<TDelivery> stored = online().WaitFor(kMessageStored, [&](const TDelivery& d) {
      return ImUiInterface::convJsonToVariantMap(d.text).value("content").toString() == QString::fromStdString(content);
    });
    return stored ? ImUiInterface::convJsonToVariantMap(stored->text) : QVariantMap();
  }
  // Translates message id and waits for the reply to its request.
  void TranslateAndWait(int id, const QString& text) {
    Model()->translate(id, "zh-CN", "en", text);
    const QList<int> dialogs = ImMsgRequestRegister::instance()->translationDialogs(id);
    ASSERT_EQ(dialogs.size(), 1);
    const int dialog = dialogs.first();
    EXPECT_NE(dialog, id);
    ASSERT_TRUE(RunEventsUntil([&] { return online().deliveries().find(kPostReply, dialog) != nullptr; }))
        << online().Seen();
    // The register lets the request go once every model has seen the reply.
    ASSERT_TRUE(RunEventsUntil([&] { return ImMsgRequestRegister::instance()->translationMessage(dialog) == 0; }));
  }
  QString Stored(const char* sql, const QVariantList& values) const {
    const TDbReader reader(g_signedIn->online->databasePath());
    return reader.Value(sql, values).toString();
  }
};

TEST_F(ConvEditOnline, ATranslationReachesTheRowOnlyThroughItsOwnReply) {
  const QVariantMap hello = Push(kPeerDemoFriend, "你好");
  ASSERT_FALSE(hello.isEmpty()) << online().Seen();
  const int id = hello.value("id").toInt();
  auto watch = WatchModel(Model());
  Model()->entrySession(kPeerDemoFriend, 0);
  ImMsgEntity* row = Model()->getMsgEntity(id);
  ASSERT_TRUE(row);
  // The history browser shows the same message.
  ImHistoryManager::instance()->parseData({hello}, false);
  ImMsgEntity* historyRow = ImHistoryManager::instance()->sessionData()->listMap.value(id);
  ASSERT_TRUE(historyRow);

  const struct {
    const char* name;
    bool refuse;
    int status;
    const char* translation;  // of the table; null for the default
  } failures[] = {
      {"code 0 without a result", true, 0, nullptr},
      {"HTTP 500", false, 500, nullptr},
      {"an empty text", false, 0, ""},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.name);
    speech().ScriptRefusal(f.refuse);
    speech().ScriptStatus(f.status);
    if (f.translation) speech().SetTranslation("zh-CN", "en", "空", f.translation);
    TranslateAndWait(id, f.translation ? "空" : "你好");
    EXPECT_EQ(row->translation(), "");
    EXPECT_EQ(historyRow->translation(), "");
  }
  speech().ScriptRefusal(false);
  speech().ScriptStatus(0);

  // While the request is held, a reply to another request numbered like
  // the message (a pin's) is not taken for the translation.
  speech().HoldNext();
  Model()->translate(id, "zh-CN", "en", "你好");
  ASSERT_TRUE(speech().WaitHeld(std::chrono::seconds(30)));
  InjectDelivery(kPostReply, 0, id, R"({"code":1,"result":{"text":"pinned"}})");
  ASSERT_TRUE(RunEventsUntil([&] { return online().deliveries().find(kPostReply, id) != nullptr; }));
  Settle();
  EXPECT_EQ(row->translation(), "");
  speech().ReleaseHeld();
  ASSERT_TRUE(RunEventsUntil([&] { return row->translation() == "[en] 你好"; })) << online().Seen();
  EXPECT_EQ(historyRow->translation(), "[en] 你好") << "every view showing the message";

  const std::vector<Json::Value> bodies = speech().Bodies();
  ASSERT_EQ(bodies.size(), 4u);
  Json::Value last = bodies.back();
  EXPECT_FALSE(last["transid"].asString().empty());
  last.removeMember("transid");
  Json::Value expected;
  expected["cmd"] = "translate";
  expected["from"] = "zh-CN";
  expected["to"] = "en";
  expected["text"] = "你好";
  EXPECT_EQ(last, expected);
  EXPECT_TRUE(speech().Failures().empty()) << speech().Failures().front();
}

TEST_F(ConvEditOnline, DeletesReachThePeerAndClearingBlanksTheConversation) {
  QList<QVariantMap> chat;
  for (const char* text : {"one", "two", "three"}) {
    chat.prepend(Push(kPeerDemoFriend, std::string("del ") + text));
    ASSERT_FALSE(chat.first().isEmpty()) << online().Seen();
  }
  const QVariantMap older = Push(kOther, "held by the history browser");
  ASSERT_FALSE(older.isEmpty());
  ASSERT_TRUE(RunEventsUntil([] { return List()->getSession(kPeerDemoFriend) != nullptr; }));
  auto watch = WatchModel(Model());
  auto watchList = WatchModel(List());
  Model()->entrySession(kPeerDemoFriend, 0);
  ASSERT_TRUE(Model()->getMsgEntity(chat[0].value("id").toInt()));
  ImMsgEntity* session = List()->getSession(kPeerDemoFriend);
  ASSERT_EQ(session->content(), "del three");

  // The newest row: deleted at the peer under its server id, the list
  // shows the one before.
  const auto deletedAtPeer = [&](const QVariantMap& message) {
    for (const Json::Value& body : messages().Bodies(TPeerMessageService::kDeleteMsg))
      if (body["id"].asString() == message.value("msgid").toString().toStdString() ||
          (body["id"].isIntegral() && body["id"].asInt64() == message.value("msgid").toLongLong()))
        return true;
    return false;
  };
  const int newest = chat[0].value("id").toInt();
  Model()->removeMsg(newest);
  EXPECT_EQ(Model()->getMsgEntity(newest), nullptr);
  EXPECT_EQ(session->content(), "del two");
  EXPECT_EQ(Stored("select deleted from vd_message where id=?", {newest}), "1");
  ASSERT_TRUE(RunEventsUntil([&] { return deletedAtPeer(chat[0]); })) << online().Seen();

  // A message only the history browser shows.
  ImHistoryManager::instance()->parseData({older}, false);
  const int olderId = older.value("id").toInt();
  Model()->removeMsg(olderId);
  EXPECT_EQ(Stored("select deleted from vd_message where id=?", {olderId}), "1");
  ASSERT_TRUE(RunEventsUntil([&] { return deletedAtPeer(older); })) << online().Seen();
  EXPECT_TRUE(messages().Failures().empty()) << messages().Failures().front();

  // Clearing: no row left here or in the store, the list row blank.
  Model()->clearMsg(kPeerDemoFriend);
  EXPECT_EQ(Model()->rowCount(), 0);
  EXPECT_EQ(Stored("select count(*) from vd_message where (fromuser=?1 or touser=?1) and deleted=0",
                   {QString(kPeerDemoFriend)}),
            "0");
  EXPECT_EQ(session->content(), "");
  EXPECT_EQ(session->fromName(), "");
  EXPECT_EQ(Stored("select content from vd_messagenew where account=?", {QString(kPeerDemoFriend)}), "");
}

}  // namespace
