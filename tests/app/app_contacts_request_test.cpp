// The contacts manager's answers and events fed as the hub delivers them,
// against the real libplugin.so for the dialog ids: result codes, the
// detail card, the own profile, muting; and the contacts-file reader with
// its worker thread.
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QUrl>
#include <sys/stat.h>

#include <atomic>
#include <thread>

#include "contacts/im_contacts_manager.h"
#include "contacts/im_contacts_thread.h"
#include "contacts/im_search_user_manager.h"
#include "contacts/vcard.h"
#include "conversations/im_msg_entity.h"
#include "conversations/im_session_list_manager.h"
#include "conversations/im_session_manager.h"
#include "core/h_config.h"
#include "core/h_translator.h"
#include "core/im_ui_interface.h"
#include "core/singletons.h"
#include "core/ui_message.h"
#include "support/bridge_peer.h"
#include "support/qstring_print.h"
#include "support/temp_dir.h"

namespace {

// The muting and own-profile tests log in under this account. The JSON of the pushed profiles
// spells the same address out, so the two have to change together.
constexpr const char* kOwn = "10001@vorda.test";

ImUiInterface* bridge() { return ImUiInterface::instance(); }
ImContactsManager* contacts() { return ImContactsManager::instance(); }

// One peer serves the whole program. It has to be running before initInterface() and must not stop
// until releaseInterface() has returned.
TBridgePeer g_peer;

// Brings up the peer and the bridge once for all tests, so the singletons keep their state from
// one test to the next. Tests that touch a shared singleton therefore either restore it or set the
// values they rely on.
class CoreEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(g_peer.Start(false));
    bridge()->initInterface();
  }
  void TearDown() override {
    HSingletons::DeleteAll();
    bridge()->releaseInterface();
    g_peer.Stop();
  }
};
// The pointer is never read. Its initializer registers the environment before main() runs, and
// gtest takes ownership of the object and deletes it.
[[maybe_unused]] const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new CoreEnvironment);

// Runs a request and gives the dialog id it took (the core counts them up).
template <class Request>
int DialogOf(Request request) {
  // This call uses up an id itself, so the request gets the next one: if it returns 41, the
  // request holds 42. That is right only if the request's own id is the first one drawn after this
  // line.
  const int before = bridge()->CreateDialogID();
  request();
  return before + 1;
}

// Calls onNotify() directly on the test's thread with a message that lives only for this call, so
// tests can read spies and getters straight afterwards. Events that answer no request are
// delivered with dialog id 0.
void Deliver(int method, int did, const QString& text, int status = 0) {
  UIMessage message;
  message.m_Method = method;
  message.m_nDialogID = did;
  message.m_nStatus = status;
  message.m_Arg1 = text;
  contacts()->onNotify(&message);
}

QList<int> Ints(const QSignalSpy& spy) {
  QList<int> values;
  // Takes the first argument of each emission in order, so the signal needs at least one. A value
  // that does not convert also reads as 0, which looks the same as a success result.
  for (const QList<QVariant>& call : spy) values << call.at(0).toInt();
  return values;
}

// ---- Answers with a result code ----

struct TCodeCase {
  int method;
  const char* text;
  int status;
  // The values expected from the signal, in order. An empty list means that it must not be emitted
  // at all.
  QList<int> results;
};

TEST(ContactsAnswers, ResultCodeAnswersAlwaysReachThePage) {
  // The text decides here, not the status: code 1 gives 0 even with status 4. Another code, an
  // empty text, broken JSON or a missing code gives -999. The last row carries a matching dialog
  // id under a different method, and nothing is emitted.
  const TCodeCase cases[] = {
      {200102, R"({"code":1})", 0, {0}},
      {200101, R"({"code":1})", 0, {0}},
      {200102, R"({"code":1})", 4, {0}},
      {200102, R"({"code":3})", 0, {-999}},
      {200102, "", 7, {-999}},  // a failed transfer leaves no text
      {200102, "not json", 0, {-999}},
      {200102, "{}", 0, {-999}},
      {200301, R"({"code":1})", 0, {}},
  };
  for (const TCodeCase& c : cases) {
    // Each row makes its own request and, below, its own spy, so no row depends on what an earlier
    // answer left behind.
    const int did = DialogOf([] { contacts()->addBlack("20001@vorda.test"); });
    QSignalSpy added(contacts(), &ImContactsManager::addBlackResult);
    Deliver(c.method, did, c.text, c.status);
    EXPECT_EQ(Ints(added), c.results) << c.method << " " << c.text << " status " << c.status;
  }
}

TEST(ContactsAnswers, OnlyTheLatestRequestOfAKindIsAnswered) {
  const int first = DialogOf([] { contacts()->setRemark("20001@vorda.test", "a"); });
  // The second request of the same kind replaces the remembered dialog id, which is why the answer
  // to the first one below is dropped.
  const int second = DialogOf([] { contacts()->setRemark("20001@vorda.test", "b"); });
  QSignalSpy remark(contacts(), &ImContactsManager::setRemarkResult);
  // Nothing in these tests calls removeBlack(), which keeps this kind in its never-requested
  // state. A test that did so earlier would take away the point of the check with id 0.
  QSignalSpy removed(contacts(), &ImContactsManager::removeBlackResult);
  Deliver(200102, first, R"({"code":1})");
  Deliver(200102, 0, R"({"code":1})");
  EXPECT_EQ(remark.count(), 0);
  EXPECT_EQ(removed.count(), 0) << "a kind never requested holds no dialog id that 0 could match";
  Deliver(200102, second, R"({"code":1})");
  EXPECT_EQ(Ints(remark), QList<int>{0});
}

TEST(ContactsAnswers, SearchAddsOnlyAFoundAccount) {
  struct {
    const char* text;
    QList<int> results;
    // Rows in the search list after the answer. The found account comes first on purpose: the
    // zeros that follow also show that its row does not survive the next search.
    int rows;
  } cases[] = {
      {R"({"code":1,"result":{"account":"20007@vorda.test","name":"Zed"}})", {1}, 1},
      {R"({"code":1,"result":{"account":"","name":"nobody"}})", {1}, 0},
      {R"({"code":-5})", {-5}, 0},
      {"", {-999}, 0},
  };
  for (const auto& c : cases) {
    const int did = DialogOf([] { contacts()->searchAccount("138"); });
    QSignalSpy result(contacts(), &ImContactsManager::searchAccountResult);
    Deliver(200102, did, c.text);
    // Unlike the blacklist answer, where code 1 becomes 0, a search passes its code on: 1 stays 1
    // and -5 stays -5. Only an unreadable answer becomes -999. A result of 1 with an empty account
    // still adds no row.
    EXPECT_EQ(Ints(result), c.results) << c.text;
    EXPECT_EQ(ImSearchUserManager::instance()->rowCount(), c.rows) << c.text;
  }
}

TEST(ContactsAnswers, FriendAnswersAndEvents) {
  const int did = DialogOf([] { contacts()->getFriendNotifyList(20, 0); });
  QSignalSpy list(contacts(), &ImContactsManager::getFriendNotifyListResult);
  // The blanks, the line break and the order of the keys are deliberate. The signal carries the
  // JSON written anew, compact and with "code" before "result", not the text as received.
  Deliver(200102, did, "{ \"result\" : { \"count\" : 0 },\n \"code\" : 1 }");
  ASSERT_EQ(list.count(), 1);
  EXPECT_EQ(list.at(0).at(0).toString(), R"({"code":1,"result":{"count":0}})");

  const int hasNew = DialogOf([] { contacts()->hasNewFriend(); });
  Deliver(200102, hasNew, R"({"code":1,"result":{"result":2}})");
  EXPECT_TRUE(contacts()->hasNewFriendReq());
  // The same dialog id is accepted a second time, so an answer does not use it up. Without an
  // inner result the flag falls back to false, which the spy below needs as its starting point.
  Deliver(200102, hasNew, R"({"code":1})");
  EXPECT_FALSE(contacts()->hasNewFriendReq());
  QSignalSpy changed(contacts(), &ImContactsManager::hasNewFriendReqChanged);
  // The pushed event raises the flag without any text. The second one finds it already true, so
  // the change signal comes once for two events.
  Deliver(100029, 0, "");
  Deliver(100029, 0, "");
  EXPECT_TRUE(contacts()->hasNewFriendReq());
  EXPECT_EQ(changed.count(), 1);
}

TEST(ContactsAnswers, GroupCommandAnswers) {
  const int check = DialogOf([] { contacts()->checkMoreMembers("1@group.vorda.test", {"20001@vorda.test"}); });
  QSignalSpy checked(contacts(), &ImContactsManager::checkMoreMembersResult);
  Deliver(200301, check, R"({"code":1,"result":{"cmd":"OK"}})");
  // On a failed transfer the status itself becomes the result, so 12 arrives as 12, while the
  // success above arrives as 0.
  Deliver(200301, check, "", 12);
  EXPECT_EQ(Ints(checked), (QList<int>{0, 12})) << "with or without a list, success or not";

  const int joint = DialogOf([] { contacts()->getCommonGroups("20001@vorda.test"); });
  QSignalSpy counted(contacts(), &ImContactsManager::getCommonGroupsResult);
  QSignalSpy groups(contacts(), &ImContactsManager::commonGroupsChanged);
  // Two groups, the second without an "info", so the count signal carries 2.
  Deliver(200301, joint, R"({"code":1,"result":{"group":[{"groupid":"1@g","info":"hi"},{"groupid":"2@g"}]}})");
  EXPECT_EQ(contacts()->commonGroups().value(0).toMap().value("info").toString(), "hi");
  // Success alone does not replace the groups: this answer has no list, and the next one has an
  // empty list but status 4. Only an empty list with status 0, further down, clears them. So two
  // of the four answers emit, with 2 and then 0.
  Deliver(200301, joint, R"({"code":1,"result":{"cmd":"OK"}})");
  Deliver(200301, joint, R"({"code":1,"result":{"group":[]}})", 4);
  EXPECT_EQ(contacts()->commonGroups().size(), 2) << "no list, or a failure, leaves the groups";
  Deliver(200301, joint, R"({"code":1,"result":{"group":[]}})");
  EXPECT_TRUE(contacts()->commonGroups().isEmpty());
  EXPECT_EQ(Ints(counted), (QList<int>{2, 0}));
  EXPECT_EQ(groups.count(), 2);
}

// A load of the conversation list starts the unread total again from 0.
TEST(ContactsAnswers, FriendNoticesLoadTheConversationListOnce) {
  ImSessionManager* session = ImSessionManager::instance();
  // The 5 is only a marker: if it is still there after a notice, no load took place.
  session->setUnReadMsgCount(5);
  Deliver(100010, 0, "", 3);
  EXPECT_EQ(session->unReadMsgCount(), 5) << "a failed notice loads nothing";
  // This must be the first successful 100010 of the process. One delivered by an earlier test
  // would use up the single load, and the 5 would stay.
  Deliver(100010, 0, "");
  EXPECT_EQ(session->unReadMsgCount(), 0);
  session->setUnReadMsgCount(5);
  Deliver(100010, 0, "");
  EXPECT_EQ(session->unReadMsgCount(), 5) << "loaded once";
}

TEST(ContactsAnswers, ProfileCommandAnswers) {
  // This setting shares its success signal with updateUserInfo(), but only a failed
  // updateUserInfo() emits the failure signal. These answers carry no text, so the status alone
  // decides.
  const int unjoin = DialogOf([] { contacts()->setUnjoingroup(1); });
  QSignalSpy success(contacts(), &ImContactsManager::updateUserInfoSuccess);
  QSignalSpy failure(contacts(), &ImContactsManager::updateUserInfoFailure);
  Deliver(200302, unjoin, "", 5);
  EXPECT_EQ(success.count() + failure.count(), 0) << "a failed setting reports nothing";
  Deliver(200302, unjoin, "");
  EXPECT_EQ(success.count(), 1);
  const int update = DialogOf([] { contacts()->updateUserInfo("n", "s", "", ""); });
  Deliver(200302, update, "", 11);
  EXPECT_EQ(failure.count(), 1);
  // An id that no request holds. The success count stays at the 1 left by the setting above.
  Deliver(200302, update + 1000, "");
  EXPECT_EQ(success.count(), 1) << "another dialog";
}

// ---- The detail card ----

class DetailTest : public ::testing::Test {
 protected:
  // An answer is matched against the open conversation, so one has to be open before a card can
  // fill.
  void SetUp() override { ImSessionManager::instance()->setCurrentSessionId("123@d"); }
  // The session manager outlives the test, and an id left here would still be open in the tests
  // that follow.
  void TearDown() override { ImSessionManager::instance()->setCurrentSessionId(QString()); }

  // Requests and answers a complete card for 123@d. The champflag is a text and the userid is left
  // out on purpose, because the first test checks how both are read.
  void Fill() {
    const int did = DialogOf([] { contacts()->getDetail("123@d"); });
    // The request itself resets the finished mark, which makes the check after the answer
    // meaningful on a second Fill() too.
    EXPECT_FALSE(contacts()->updateFinished());
    Deliver(200102, did,
            R"({"code":1,"msg":"ok","result":{"account":"123@d","name":"Ann","logo":"a.png","champflag":"6",)"
            R"("legalizetag":"tag","summary":"s","crowntype":2,"authtype":3}})");
    // A failed ASSERT leaves only this function; the calling test goes on with its own checks.
    ASSERT_TRUE(contacts()->updateFinished());
  }
};

TEST_F(DetailTest, AnswerForTheOpenConversationFillsTheCard) {
  QSignalSpy result(contacts(), &ImContactsManager::getDetailResult);
  Fill();
  EXPECT_EQ(contacts()->account(), "123@d");
  EXPECT_EQ(contacts()->name(), "Ann");
  EXPECT_EQ(contacts()->champflag(), 6);
  EXPECT_EQ(contacts()->legalizetag(), "tag");
  EXPECT_EQ(contacts()->userid(), 123) << "no userid: the number before @";
  EXPECT_EQ(contacts()->crownType(), 2);
  EXPECT_EQ(contacts()->authType(), 3);
  ASSERT_EQ(result.count(), 1);
  EXPECT_TRUE(result.at(0).at(0).toString().contains(R"("name":"Ann")"));

  const int did = DialogOf([] { contacts()->getDetail("123@d"); });
  // Here "msg" is "OK" where Fill() sends "ok", and both are accepted. The userid given as the
  // text "77" wins over the 123 in the account, and the missing legalizetag empties the old one.
  Deliver(200102, did, R"({"code":1,"msg":"OK","result":{"account":"123@d","champflag":6,"userid":"77"}})");
  EXPECT_EQ(contacts()->champflag(), 0) << "a number where a text is expected reads as 0";
  EXPECT_EQ(contacts()->legalizetag(), "");
  EXPECT_EQ(contacts()->userid(), 77);
}

TEST_F(DetailTest, AFailedAnswerClearsOnlyTheRequestedUsersCard) {
  struct {
    const char* requested;
    const char* text;
    // Whether the card of 123@d must be emptied. The first row shows that code 1 is not enough:
    // with the msg "fine" the answer counts as failed.
    bool cleared;
  } cases[] = {
      {"123@d", R"({"code":1,"msg":"fine"})", true},
      {"123", "", true},  // the search page asks by number
      {"12", R"({"code":0})", false},  // another user whose number begins alike
      {"999@d", "not json", false},
  };
  for (const auto& c : cases) {
    // The card is filled again for each row, since the rows that expect it to be kept would
    // otherwise start from one already cleared.
    Fill();
    const QString requested = c.requested;
    const int did = DialogOf([&] { contacts()->getDetail(requested); });
    // Created after Fill(), whose own answer also emits this signal and would make the count 2.
    QSignalSpy result(contacts(), &ImContactsManager::getDetailResult);
    Deliver(200102, did, c.text);
    EXPECT_EQ(contacts()->name().isEmpty(), c.cleared) << c.requested;
    // -1 is the cleared value of the crown type, which keeps it apart from a real 0.
    EXPECT_EQ(contacts()->crownType() == -1, c.cleared) << c.requested;
    EXPECT_EQ(contacts()->account(), "123@d") << "the account stays";
    ASSERT_EQ(result.count(), 1);
    EXPECT_EQ(result.at(0).at(0).toString(), "");
  }
}

TEST_F(DetailTest, AnAnswerWithoutAccountFillsTheCardOfNoConversation) {
  // With no conversation open the current id is empty, and so is the account missing from the
  // answer. The two match, and the card fills.
  ImSessionManager::instance()->setCurrentSessionId(QString());
  const int did = DialogOf([] { contacts()->getDetail(""); });
  Deliver(200102, did, R"({"code":1,"msg":"OK","result":{"name":"Nobody"}})");
  EXPECT_EQ(contacts()->name(), "Nobody");
  EXPECT_TRUE(contacts()->updateFinished());

  ImSessionManager::instance()->setCurrentSessionId("abc@d");
  const int named = DialogOf([] { contacts()->getDetail("abc@d"); });
  Deliver(200102, named, R"({"code":1,"msg":"OK","result":{"account":"abc@d"}})");
  EXPECT_EQ(contacts()->userid(), 0) << "no number before @";
}

// ---- The pages' small caches ----

TEST(ContactsCaches, AcceptedAccountsAndRequestMarks) {
  contacts()->acceptFriend("20005@vorda.test", "Eve");
  // The second call leaves the name to its default, which overwrites "Eve" instead of keeping it.
  contacts()->acceptFriend("20005@vorda.test");
  EXPECT_EQ(contacts()->cacheAcceptFriendAccount(), "20005@vorda.test");
  EXPECT_EQ(contacts()->cacheAcceptFriendName(), "") << "the latest call's name, also when it gave none";
  contacts()->cacheRequestAccounts("20006@vorda.test");
  // Marked twice, yet one clear below removes it. The lookup in between compares letter case
  // exactly.
  contacts()->cacheRequestAccounts("20006@vorda.test");
  EXPECT_TRUE(contacts()->cacheRequestAccountsContains("20006@vorda.test"));
  EXPECT_FALSE(contacts()->cacheRequestAccountsContains("20006@VORDA.test"));
  contacts()->cacheRequestAccountsClear();
  EXPECT_FALSE(contacts()->cacheRequestAccountsContains("20006@vorda.test"));
  HConfig::instance()->setValue("LastloginAccount", kOwn);
  // An empty account counts as not muted, also with an own account configured.
  EXPECT_FALSE(contacts()->checkMute(""));
}

// ---- Muting ----

TEST(ContactsMute, TheUnreadTotalIsTheSumOfTheRowsNotMuted) {
  HConfig::instance()->setValue("LastloginAccount", kOwn);
  ImSessionListManager* list = ImSessionListManager::instance();
  // Each update creates a row that getSession() then finds by the other side's account. The rows
  // have to exist before their unread counts can be set.
  list->updateData({{"fromuser", "20001@vorda.test"}, {"touser", kOwn}, {"totype", 0}});
  list->updateData({{"fromuser", "20002@vorda.test"}, {"touser", kOwn}, {"totype", 0}});
  list->getSession("20001@vorda.test")->setUnReadMsgCount(3);
  list->getSession("20002@vorda.test")->setUnReadMsgCount(4);
  ImSessionManager* session = ImSessionManager::instance();
  // Of 3 + 4 = 7 unread, muting the first row leaves 4. Muting it again must not take off another
  // 3 and give 1, and unmuting brings back 7.
  contacts()->muteNotifications("20001@vorda.test", true);
  EXPECT_EQ(session->unReadMsgCount(), 4);
  EXPECT_TRUE(contacts()->checkMute("20001@vorda.test"));
  contacts()->muteNotifications("20001@vorda.test", true);
  EXPECT_EQ(session->unReadMsgCount(), 4) << "muting twice takes the count off once";
  contacts()->muteNotifications("20001@vorda.test", false);
  EXPECT_EQ(session->unReadMsgCount(), 7);
  EXPECT_FALSE(contacts()->checkMute("20001@vorda.test"));
  // Removes both rows, so that their 3 and 4 do not count in later totals. The checks above are
  // all EXPECTs, so this line is reached even when one fails.
  list->wipeData();
}

// ---- The own profile pushed ----

TEST(ContactsOwnProfile, PushedDetailChangesOnlyTheOwnSettingsItCarries) {
  HConfig* config = HConfig::instance();
  config->setValue("LastloginAccount", kOwn);
  config->setValue("MY_ACCOUNT", kOwn);
  config->setValue("MY_NAME", "old");
  config->setValue("MY_SUMMARY", "same");
  // The rows share one configuration and their order matters. The first three must leave "old" in
  // place: another account, a failed status, and a text that is not JSON. Only the last one
  // changes the name, so it cannot move up.
  struct {
    const char* text;
    int status;
    const char* name;
  } cases[] = {
      {R"({"account":"20001@vorda.test","name":"x"})", 0, "old"},
      {R"({"account":"10001@vorda.test","name":"x"})", 1, "old"},
      {"account=10001@vorda.test", 0, "old"},
      {R"({"account":"10001@vorda.test","name":"新名字"})", 0, "新名字"},
  };
  for (const auto& c : cases) {
    // None of the texts carries a summary, so neither its value nor its change signal may move,
    // even in the row that does update the name.
    QSignalSpy summary(config, &HConfig::currentUserSummaryChanged);
    Deliver(100021, 0, c.text, c.status);
    EXPECT_EQ(config->currentUserName(), c.name) << c.text;
    EXPECT_EQ(config->currentUserSummary(), "same");
    EXPECT_EQ(summary.count(), 0);
  }
}

// ---- Contacts files ----

QStringList Mobiles(const QByteArray& text) {
  TempDir dir;
  QFile file(QString::fromStdString(dir.File("c.vcf")));
  // An EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a value.
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text);
  // Closing writes out QFile's buffer before the reader opens the file by name. The directory
  // object lives until the result has been built.
  file.close();
  return ContactsWorker::readMobiles(file.fileName());
}

TEST(ContactsFile, OneNumberPerCardWithAValidFirstTelephoneLine) {
  struct {
    const char* name;
    QByteArray text;
    // One entry for each card that counts. In "spaces" the blanks inside the number go too, while
    // the dash stays. In "empty value" the card still yields an empty entry. A second line with
    // other parameters is ignored, but one with the same parameters replaces the first, giving
    // "2". A card without its END yields nothing.
    QStringList mobiles;
  } cases[] = {
      {"template, CRLF", "BEGIN:VCARD\r\nVERSION:3.0\r\nTEL;CELL:13800000001\r\nEND:VCARD\r\n"
                         "BEGIN:VCARD\r\nVERSION:3.0\r\nTEL;CELL:13800000002\r\nEND:VCARD\r\n",
       {"13800000001", "13800000002"}},
      {"template, LF", "BEGIN:VCARD\nVERSION:3.0\nTEL;CELL:1\nEND:VCARD\nBEGIN:VCARD\nTEL;CELL:2\nEND:VCARD\n",
       {"1", "2"}},
      {"no parameter", "BEGIN:VCARD\nTEL:13800000001\nEND:VCARD\n", {}},
      {"TYPE=CELL", "BEGIN:VCARD\nTEL;TYPE=CELL:5\nEND:VCARD\n", {"5"}},
      {"empty TYPE", "BEGIN:VCARD\nTEL;TYPE=:5\nEND:VCARD\n", {}},
      {"spaces", "BEGIN:VCARD\nTEL;CELL:  +86 138   0000-0001 \nEND:VCARD\n", {"+861380000-0001"}},
      {"empty value", "BEGIN:VCARD\nTEL;CELL:\nEND:VCARD\n", {""}},
      {"semicolon", "BEGIN:VCARD\nTEL;CELL:1;2\nEND:VCARD\n", {"1;2"}},
      {"outside cards", "TEL;CELL:0\nBEGIN:VCARD\nTEL;CELL:1\nEND:VCARD\nTEL;CELL:2\nBEGIN:VCARD\nTEL;CELL:3\n", {"1"}},
      {"two lines", "BEGIN:VCARD\nTEL;CELL:1\nTEL;HOME:2\nEND:VCARD\n", {"1"}},
      {"same parameters", "BEGIN:VCARD\nTEL;CELL:1\nTEL;CELL:2\nEND:VCARD\n", {"2"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Mobiles(c.text), c.mobiles) << c.name;
}

TEST(ContactsFile, FieldsAndParameters) {
  // If parsing gave no card, value(0) returns a default-constructed one, and the checks below fail
  // instead of reading past the end of the list.
  const vCard card = vCard::parseCards(
                         "BEGIN:VCARD\nURL;WORK:http://a.test/x\nNOTE;X:a:b\n"
                         "TEL;TYPE=CELL,VOICE;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:1\nEND:VCARD\n")
                         .value(0);
  // The URL keeps the colon after "http", whereas the NOTE value "a:b" ends at its colon.
  EXPECT_EQ(card.findField("URL").joinedValue(), "http://a.test/x");
  EXPECT_EQ(card.findField("NOTE").joinedValue(), "a") << "cut at the first colon";
  const vCardFieldParamList params = card.findField("TEL").params();
  // Each parameter is a pair of its kind and its value: 0 for TYPE, 1 for ENCODING and 2 for
  // CHARSET. The comma in "CELL,VOICE" gives two entries of kind 0.
  EXPECT_EQ(params, (vCardFieldParamList{{0, "CELL"}, {0, "VOICE"}, {1, "QUOTED-PRINTABLE"}, {2, "UTF-8"}}));
  EXPECT_TRUE(card.findField("TEL", {{0, "VOICE"}}).isValid());
  // With the strict flag the given parameters must be the whole set. VOICE alone is one of four,
  // so it matches loosely but not strictly.
  EXPECT_FALSE(card.findField("TEL", {{0, "VOICE"}}, true).isValid());
  EXPECT_FALSE(card.findField("FN").isValid());
}

TEST(ContactsFile, AFileUrlWithABlankNamesTheLocalFile) {
  TempDir dir;
  const QString path = QString::fromStdString(dir.File("my contacts.vcf"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("BEGIN:VCARD\nTEL;CELL:7\nEND:VCARD\n");
  file.close();
  EXPECT_EQ(ContactsWorker::readMobiles(QUrl::fromLocalFile(path).toString()), QStringList{"7"});
  EXPECT_EQ(ContactsWorker::readMobiles("file://" + path), QStringList{"7"});
  // A missing file reads as an empty list, the same as a file without cards.
  EXPECT_EQ(ContactsWorker::readMobiles(path + ".missing"), QStringList{});
}

// The worker's result comes back to the manager on the GUI thread. A file
// that cannot be read, is no contacts file or holds no number is refused
// with its own result at once, and nothing is sent (numbers that go out are
// shown against the service in app_contacts_request_login_test).
TEST(ContactsFile, AFileWithoutNumbersIsRefusedOnTheGuiThread) {
  struct {
    const char* name;
    QByteArray text;  // null: the file does not exist
  } cases[] = {
      {"missing file", QByteArray()},
      {"not a contacts file", "\x89PNG\r\n\x1a\nTEL;CELL:1\n"},
      {"card without end or number", "BEGIN:VCARD\nFN:Li\n"},
      {"empty number", "BEGIN:VCARD\nTEL;CELL:\nEND:VCARD\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const QString path = QString::fromStdString(dir.File("contacts.vcf"));
    // Tests for null, not for empty: only the first row leaves the file out. The QFile closes at
    // the end of this block, so the content is on disk before batchInvite() starts.
    if (!c.text.isNull()) {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(c.text);
    }
    QList<bool> onGuiThread;
    QList<int> results;
    // Declared after the two lists, so it is destroyed first and the connection ends before the
    // lambda's references do.
    QObject receiver;
    QObject::connect(contacts(), &ImContactsManager::batchInviteComplete, &receiver, [&](int result) {
      // With a direct connection the lambda runs on whichever thread emits, so this compares the
      // real emitting thread. A queued delivery would move the call to the receiver's thread and
      // make the check pass regardless.
      onGuiThread << (QThread::currentThread() == receiver.thread());
      results << result;
    }, Qt::DirectConnection);
    const int before = bridge()->CreateDialogID();
    contacts()->batchInvite(QUrl::fromLocalFile(path).toString());
    // Waiting runs the event loop, which the worker's result needs in order to reach the GUI
    // thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !results.isEmpty(); }, 60000)) << c.name;
    EXPECT_EQ(onGuiThread, QList<bool>{true}) << c.name;
    EXPECT_EQ(results, QList<int>{ImContactsManager::kUnreadableContactsFile}) << c.name;
    // The two calls draw neighbouring ids only if batchInvite() took none in between.
    EXPECT_EQ(bridge()->CreateDialogID(), before + 1) << c.name << ": nothing sent";
  }
}

// The manager is deleted while its worker is in the middle of a file of
// 100,000 cards (a pipe that a writer fills): the worker finishes, and its
// numbers reach no one and send nothing.
TEST(ContactsFile, TheManagerDeletedMidReadSendsNothing) {
  TempDir dir;
  const std::string fifo = dir.File("many.vcf");
  // Opening a pipe for writing blocks until someone opens it for reading, so the writer starts
  // only once the worker has the file open. That ties the progress of the two threads together.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::atomic<int> written{0};
  std::thread writer([&] {
    QFile pipe(QString::fromStdString(fifo));
    if (!pipe.open(QIODevice::WriteOnly)) return;
    for (int i = 0; i < 100000; ++i) {
      pipe.write("BEGIN:VCARD\nTEL;CELL:" + QByteArray::number(i) + "\nEND:VCARD\n");
      if (i % 1000 == 0) pipe.flush();
      // Counts cards handed to QFile. The reader can be behind by what the buffer and the pipe
      // hold.
      written = i + 1;
    }
  });
  // Joins the writer on each way out, including the return of a failed ASSERT, since destroying a
  // joinable std::thread ends the process. It is declared after the thread, the counter and the
  // path, so the join comes before any of them is destroyed.
  struct Join {
    std::thread& thread;
    ~Join() { thread.join(); }
  } join{writer};
  contacts()->batchInvite(QString::fromStdString(fifo));
  // At 50,000 of 100,000 cards the writer still has up to half the file to go, so the worker has
  // not met the end of it when the wait succeeds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return written >= 50000; }, 60000));
  const int before = bridge()->CreateDialogID();
  // Deletes the manager together with the other singletons. The bridge is released only in the
  // environment's teardown, so it can still give out the id checked below.
  HSingletons::DeleteAll();
  // Gives anything already queued for the GUI thread its chance to run before the check that no
  // request was made.
  QCoreApplication::processEvents();
  EXPECT_EQ(bridge()->CreateDialogID(), before + 1) << "no request took a dialog id";
}
}  // namespace
