// The message search on an offline account database: the conversation
// search against a plain scan of a seeded fixture, the rules a search text
// follows (the text as typed, ASCII case folded, quotes and wildcards
// inert), one row
// per conversation with its own name and picture, the size of a result, the
// messages of one conversation, and the search thread (same rows, only the
// latest search shown, the model deleted while its search runs).
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <tuple>
#include <vector>

#include "contacts/im_contacts_manager.h"
#include "conversations/im_msg_entity.h"
#include "conversations/im_search_msg_manager.h"
#include "conversations/im_search_msg_thread.h"
#include "core/h_config.h"
#include "core/h_global.h"
#include "core/singletons.h"
#include "groups/im_group_manager.h"
#include "support/im_harness.h"
#include "support/qstring_print.h"

namespace {

const QString kMe = kHarnessAccount;
const QString kBob = "20001@vorda.test";
const QString kCarol = "20002@vorda.test";
const QString kQuoted = "o'neil@vorda.test";
const QString kJoined = "31@group.vorda.test";
const QString kJoined2 = "32@group.vorda.test";
const QString kLeft = "33@group.vorda.test";
const QString kUnlisted = "34@group.vorda.test";

QString Time(int second) {
  return QDateTime(QDate(2026, 1, 1), QTime(10, 0)).addSecs(second).toString("yyyy-MM-dd hh:mm:ss");
}

// One stored message; accountid is the leading number of its conversation's
// account, as the core stores it.
struct TMsg {
  int id;
  QString from;
  QString to;
  int totype;  // 0 one-to-one, 1 group (to is the group then)
  QString content;
  int second;
  int msgtype = 0;
  int deleted = 0;
  int revokeflag = 0;

  QString conversation() const { return totype == 1 ? to : (from == kMe ? to : from); }
};

TTableRows MessageRows(const std::vector<TMsg>& messages) {
  TTableRows rows{"vd_message",
                  {"id", "msgid", "accountid", "msgtype", "fromuser", "fromgroup", "touser", "totype", "content",
                   "sendtime", "deleted", "revokeflag", "sendflag"},
                  {}};
  for (const TMsg& m : messages)
    rows.rows.push_back({m.id, m.id, m.conversation().section('@', 0, 0).toLongLong(), m.msgtype, m.from,
                         m.totype == 1 ? m.to : QString(), m.to, m.totype, m.content, Time(m.second), m.deleted,
                         m.revokeflag, m.from == kMe ? 1 : 0});
  return rows;
}

// The groups: two joined, one left (still listed), none for kUnlisted.
TTableRows GroupRows() {
  return {"vd_group",
          {"groupid", "groupname", "grouplogo", "title", "groupstate"},
          {{kJoined, "Dev", "http://127.0.0.1:9/dev.png", 2, 0},
           {kJoined2, "Ops", "http://127.0.0.1:9/ops.png", 0, 0},
           {kLeft, "Old", "", 0, 1}}};
}

TTableRows FriendRows() {
  return {"vd_contact",
          {"userid", "account", "name", "logo", "isfriend"},
          {{20001, kBob, "Bob", "http://127.0.0.1:9/bob.png", 1},
           {20002, kCarol, "Carol", "http://127.0.0.1:9/carol.png", 1}}};
}

// A result row as compared: conversation, newest match, match count.
using TResult = std::tuple<QString, int, int>;

std::vector<TResult> Results(ImSearchMsgManager* model) {
  std::vector<TResult> rows;
  for (int i = 0; i < model->rowCount(); ++i) {
    auto* row = qobject_cast<ImMsgEntity*>(model->get(i));
    rows.emplace_back(row->account(), row->id(), row->sendMsgCount());
  }
  return rows;
}

// The plain reading of the search: the content holds the key as typed,
// ASCII letters in either case.
bool Matches(const QString& content, const QString& key) {
  if (key.isEmpty()) return false;
  auto fold = [](const QString& text) {
    QString folded = text;
    for (QChar& c : folded)
      if (c.unicode() < 128) c = c.toLower();
    return folded;
  };
  return fold(content).contains(fold(key));
}

// What a conversation search must give, by a plain scan of the messages.
std::vector<TResult> PlainSearch(const std::vector<TMsg>& messages, const QString& key, int size) {
  const QStringList system = {HGlobal::instance()->accountGroupNotify(), HGlobal::instance()->accountOfficialNotify(),
                              HGlobal::instance()->accountSubscriptionNotify(),
                              HGlobal::instance()->accountVordapayNotify()};
  struct TFound {
    int count = 0;
    const TMsg* newest = nullptr;
  };
  std::map<std::pair<int, QString>, TFound> found;
  for (const TMsg& m : messages) {
    if (m.msgtype != 0 || m.deleted || m.revokeflag || system.contains(m.conversation())) continue;
    if (m.totype == 1 && m.to != kJoined && m.to != kJoined2) continue;
    if (m.totype == 0 && m.from == kMe && m.to == kMe) continue;
    if (!Matches(m.content, key)) continue;
    TFound& f = found[{m.totype, m.conversation()}];
    ++f.count;
    if (!f.newest || std::make_pair(m.second, m.id) > std::make_pair(f.newest->second, f.newest->id)) f.newest = &m;
  }
  std::vector<const TFound*> order;
  for (const auto& entry : found) order.push_back(&entry.second);
  std::sort(order.begin(), order.end(), [](const TFound* a, const TFound* b) {
    return std::make_pair(a->newest->second, a->newest->id) > std::make_pair(b->newest->second, b->newest->id);
  });
  std::vector<TResult> rows;
  for (const TFound* f : order) {
    if (static_cast<int>(rows.size()) == (size > 0 ? size : 20)) break;
    rows.emplace_back(f->newest->conversation(), f->newest->id, f->count);
  }
  return rows;
}

class SearchTest : public testing::Test {
 protected:
  // Opens the account with the groups, friends and messages.
  void Open(const std::vector<TMsg>& messages) {
    messages_ = messages;
    account_ = std::make_unique<TOfflineAccount>(QMap<QString, QString>{},
                                                 std::vector<TTableRows>{GroupRows(), FriendRows(), MessageRows(messages)});
    HConfig::instance()->setValue("MY_ACCOUNT", kMe);
    ImGroupManager::instance()->initData();
    ImContactsManager::instance()->initData();
    watch_ = WatchModel(Model());
  }
  void TearDown() override {
    watch_.reset();
    account_.reset();
  }
  static ImSearchMsgManager* Model() { return ImSearchMsgManager::instance(); }
  // grepMsg, waiting for its rows.
  void Grep(const QString& key, int size) {
    QSignalSpy finished(Model(), &ImSearchMsgManager::grepMsgFinished);
    Model()->grepMsg(key, size);
    ASSERT_TRUE(RunEventsUntil([&] { return finished.count() > 0; })) << "the search thread never answered";
  }

  std::vector<TMsg> messages_;
  std::unique_ptr<TOfflineAccount> account_;
  std::unique_ptr<QAbstractItemModelTester> watch_;
};

// Messages in every corner the search rules name.
std::vector<TMsg> RuleFixture() {
  const QString official = HGlobal::instance()->accountOfficialNotify();
  return {
      {1, kBob, kMe, 0, "xa1yb", 10},            // received
      {2, kBob, kMe, 0, "A1B", 20},              // received, other case
      {3, kMe, kBob, 0, "a 1 b!", 30},           // sent: Bob's newest match
      {4, kCarol, kMe, 0, "xab1 report 2024", 25},
      {5, "20003@vorda.test", kJoined, 1, "a1b in Dev", 15},
      {6, "20003@vorda.test", kLeft, 1, "a1b in a left group", 40},
      {7, "20003@vorda.test", kUnlisted, 1, "a1b in an unlisted group", 41},
      {8, official, kMe, 0, "a1b from the system", 42},
      {9, "20004@vorda.test", kMe, 0, "a1b deleted", 43, 0, 1},
      {10, "20005@vorda.test", kMe, 0, "a1b recalled", 44, 0, 0, 1},
      {11, "20006@vorda.test", kMe, 0, "a1b", 45, 2},  // a picture's address
      {12, "20007@vorda.test", kMe, 0, "100%_done' a1b", 5},
      {13, kQuoted, kMe, 0, "quoted a1b", 6},
      {14, kCarol, kMe, 0, QString::fromUtf8("会议 at 10:00 明天"), 8},
      {15, kCarol, kMe, 0, QString::fromUtf8("会 the 议"), 9},
  };
}

TEST_F(SearchTest, ConversationSearchFollowsTheSearchRules) {
  Open(RuleFixture());
  const struct {
    const char* key;
    int size;
    std::vector<TResult> rows;
  } cases[] = {
      // The text as typed, ASCII case folded; a partner's received and
      // sent matches make one row; excluded kinds never show.
      {"a1b", 0, {{kBob, 2, 1}, {kJoined, 5, 1}, {kQuoted, 13, 1}, {"20007@vorda.test", 12, 1}}},
      {"a1b", 3, {{kBob, 2, 1}, {kJoined, 5, 1}, {kQuoted, 13, 1}}},
      {"b", 0, {{kBob, 3, 3}, {kCarol, 4, 1}, {kJoined, 5, 1}, {kQuoted, 13, 1}, {"20007@vorda.test", 12, 1}}},
      {"a 1 b", 0, {{kBob, 3, 1}}},           // blanks are part of the text
      {"ab", 0, {{kCarol, 4, 1}}},            // letters in order but apart do not match
      {"2024", 3, {{kCarol, 4, 1}}},          // digits
      {"10:00", 0, {{kCarol, 14, 1}}},        // punctuation
      {"REPORT", 3, {{kCarol, 4, 1}}},        // ASCII case folded
      {"\u4f1a\u8bae AT", 0, {{kCarol, 14, 1}}},  // ideographs and Latin letters
      {"\u4f1a\u8bae", 0, {{kCarol, 14, 1}}},     // not the ideographs apart
      {"%", 0, {{"20007@vorda.test", 12, 1}}},      // the wildcards are plain characters
      {"_", 0, {{"20007@vorda.test", 12, 1}}},
      {"0%_d", 0, {{"20007@vorda.test", 12, 1}}},
      {"a%b", 0, {}},
      {"a_b", 0, {}},
      {"done' a1", 0, {{"20007@vorda.test", 12, 1}}},  // a quote too
      {"", 0, {}},
      {"zzz", 0, {}},
  };
  for (const auto& c : cases) {
    const QString key = QString::fromUtf8(c.key);
    SCOPED_TRACE(std::string(c.key) + " size " + std::to_string(c.size));
    Model()->filterMsg("a");  // rows to replace
    QSignalSpy finished(Model(), &ImSearchMsgManager::grepMsgFinished);
    Model()->filterMsg(key, c.size);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(Results(Model()), c.rows);
    EXPECT_EQ(Results(Model()), PlainSearch(messages_, key, c.size));
  }
}

TEST_F(SearchTest, ResultRowsShowTheirConversation) {
  Open(RuleFixture());
  Model()->filterMsg("b", 0);
  ASSERT_GE(Model()->rowCount(), 3);
  auto* bob = qobject_cast<ImMsgEntity*>(Model()->get(0));
  EXPECT_EQ(bob->fromuser(), kMe) << "the newest match is the user's own";
  EXPECT_EQ(bob->name(), "Bob");
  EXPECT_EQ(bob->icon(), "http://127.0.0.1:9/bob.png");
  EXPECT_EQ(bob->title(), 0);
  EXPECT_EQ(bob->content(), "a 1 b!");
  auto* dev = qobject_cast<ImMsgEntity*>(Model()->get(2));
  EXPECT_EQ(dev->name(), "Dev");
  EXPECT_EQ(dev->icon(), "http://127.0.0.1:9/dev.png");
  EXPECT_EQ(dev->title(), 2);
  EXPECT_EQ(dev->champflag(), 0);
}

TEST_F(SearchTest, SizeCountsConversationsNewestFirst) {
  std::vector<TMsg> messages;
  for (int i = 0; i < 25; ++i) {
    const QString partner = QString("%1@vorda.test").arg(21000 + i);
    messages.push_back({2 * i + 1, partner, kMe, 0, "hello " + QString::number(i), 100 - i});
    messages.push_back({2 * i + 2, kMe, partner, 0, "hello again", 100 - i});  // same time: the higher id is newer
  }
  Open(messages);
  for (const int size : {3, 0, -1, 25, 30}) {
    SCOPED_TRACE(size);
    Model()->filterMsg("hello", size);
    const std::vector<TResult> rows = Results(Model());
    ASSERT_EQ(rows.size(), size == 3 ? 3u : size <= 0 ? 20u : 25u);
    EXPECT_EQ(rows, PlainSearch(messages_, "hello", size));
    EXPECT_EQ(rows.front(), TResult("21000@vorda.test", 2, 2));
  }
}

// A seeded fixture of conversations, groups in every state and excluded
// messages, searched with many keys at several sizes and compared with the
// plain scan: same conversations, counts, newest ids and order.
TEST_F(SearchTest, ConversationSearchMatchesAPlainScan) {
  std::mt19937 random(4121);
  auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const QStringList parties = {kBob, kCarol, kQuoted, "20003@vorda.test", "20004@vorda.test", "20005@vorda.test",
                               HGlobal::instance()->accountOfficialNotify(), kMe};
  const QStringList groups = {kJoined, kJoined2, kLeft, kUnlisted};
  const QString alphabet = QString::fromUtf8("abcAB1204 x'%_你好");
  std::vector<TMsg> messages;
  for (int id = 1; id <= 800; ++id) {
    QString content;
    for (int n = 3 + pick(10); n > 0; --n) content += alphabet[pick(alphabet.size())];
    TMsg m{id, QString(), QString(), 0, content, pick(300)};
    if (pick(3) == 0) {
      m.totype = 1;
      m.to = groups[pick(groups.size())];
      m.from = pick(4) == 0 ? kMe : parties[pick(6)];
    } else {
      const QString partner = parties[pick(parties.size())];
      const bool sent = pick(2) == 0;
      m.from = sent ? kMe : partner;
      m.to = sent ? partner : kMe;
    }
    m.msgtype = pick(8) == 0 ? 2 : 0;
    m.deleted = pick(12) == 0;
    m.revokeflag = pick(12) == 0;
    messages.push_back(m);
  }
  Open(messages);
  const char* keys[] = {"a", "ab", "A b", "a1", "20", "2014", "你好", "好a", "x'", "%", "_", "%_", "b_", "zz"};
  for (const char* key : keys) {
    for (const int size : {3, 0, 5}) {
      SCOPED_TRACE(std::string(key) + " size " + std::to_string(size));
      Model()->filterMsg(QString::fromUtf8(key), size);
      const std::vector<TResult> expected = PlainSearch(messages_, QString::fromUtf8(key), size);
      EXPECT_EQ(Results(Model()), expected);
      if (size == 0) {
        ASSERT_NO_FATAL_FAILURE(Grep(QString::fromUtf8(key), size));
        EXPECT_EQ(Results(Model()), expected) << "the search thread gives the same rows";
      }
    }
  }
}

TEST_F(SearchTest, MessagesOfOneConversation) {
  std::vector<TMsg> messages = RuleFixture();
  messages.push_back({20, kBob, kMe, 0, "ab again", 30});  // ties the sent one's time: the higher id first
  messages.push_back({21, "20003@vorda.test", kLeft, 1, "ab", 50});
  messages.push_back({22, kQuoted, kMe, 0, "ab from o'neil", 7});
  Open(messages);
  const struct {
    QString key;
    QString account;
    bool isGroup;
    QStringList ids;
  } cases[] = {
      {"b", kBob, false, {"20", "3", "2", "1"}},
      {"ab", kBob, false, {"20"}},           // not the letters apart
      {"a1b", kBob, false, {"2"}},           // ASCII case folded
      {"A 1 B!", kBob, false, {"3"}},        // blanks and punctuation kept
      {"a1b", kJoined, true, {"5"}},
      {"ab", kLeft, true, {}},  // the user is no longer in the group
      {"ab", kQuoted, false, {"22"}},
      {"o'neil", kQuoted, false, {"22"}},
      {"ab", "x' or '1'='1", false, {}},
      {"%", kBob, false, {}},                // wildcards are plain characters
      {"_", kBob, false, {}},
      {"%_'", kBob, false, {}},
      {"\u4f1a\u8bae AT 10:00", kCarol, false, {"14"}},
      {"\u4f1a\u8bae", kCarol, false, {"14"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE((c.key + " in " + c.account).toStdString());
    QSignalSpy finished(Model(), &ImSearchMsgManager::grepMsgFinished);
    Model()->filterMsgByAccount(c.key, c.account, c.isGroup);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(RowIds(*Model(), "id"), c.ids);
  }
  Model()->filterMsgByAccount("b", kBob, false);
  EXPECT_EQ(qobject_cast<ImMsgEntity*>(Model()->get(0))->name(), "Bob") << "each row shows its sender";
  EXPECT_EQ(qobject_cast<ImMsgEntity*>(Model()->get(1))->name(), ImContactsManager::instance()->getName(kMe));
}

TEST_F(SearchTest, OnlyTheLatestSearchIsShown) {
  Open(RuleFixture());
  QSignalSpy finished(Model(), &ImSearchMsgManager::grepMsgFinished);
  Model()->grepMsg("a");
  Model()->grepMsg("a1b", 0);
  Model()->grepMsg("2024");
  ASSERT_TRUE(RunEventsUntil([&] { return finished.count() > 0; }));
  // The worker answers in order, so the earlier answers came before the
  // last one and were dropped.
  EXPECT_EQ(finished.count(), 1);
  EXPECT_EQ(Results(Model()), (std::vector<TResult>{{kCarol, 4, 1}}));

  // A search on the GUI thread supersedes a thread search on its way.
  finished.clear();
  Model()->grepMsg("a1b", 0);
  Model()->filterMsg("report");
  EXPECT_EQ(finished.count(), 1);
  Model()->grepMsg("2024");  // a marker: its answer comes after the dropped one
  ASSERT_TRUE(RunEventsUntil([&] { return finished.count() == 2; }));
  EXPECT_EQ(Results(Model()), (std::vector<TResult>{{kCarol, 4, 1}}));

  // An empty key clears the rows and finishes at once.
  finished.clear();
  Model()->grepMsg("");
  EXPECT_EQ(finished.count(), 1);
  EXPECT_EQ(Model()->rowCount(), 0);
}

TEST_F(SearchTest, DeletingTheModelDuringASearchIsSafe) {
  std::vector<TMsg> messages;
  for (int id = 1; id <= 20000; ++id)
    messages.push_back({id, QString("%1@vorda.test").arg(22000 + id % 400), kMe, 0, "abcabc " + QString::number(id), id});
  Open(messages);
  Model()->grepMsg("abc", 0);
  watch_.reset();
  HSingletons::DeleteAll();  // waits for the search, whose answer goes nowhere
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  SUCCEED();
}

}  // namespace
