// The conversation list on an offline account database: loading and order,
// pinned blocks, applied messages, unread counts and @ marks through the
// count worker, the total, removal, events, and a seeded run of random
// operations against a plain model of the list's rules.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "conversations/im_msg_entity.h"
#include "conversations/im_session_list_manager.h"
#include "conversations/im_session_manager.h"
#include "core/h_config.h"
#include "core/h_global.h"
#include "core/h_translator.h"
#include "core/im_ui_interface.h"
#include "core/sql_literal.h"
#include "core/ui_message.h"
#include "groups/im_group_manager.h"
#include "support/call_record.h"
#include "support/conv_groups.h"
#include "support/conv_harness.h"
#include "support/im_harness.h"
#include "support/qstring_print.h"

namespace {

const QString kMe = kHarnessAccount;

QString Time(int second) {
  return QDateTime(QDate(2026, 1, 1), QTime(10, 0)).addSecs(second).toString("yyyy-MM-dd hh:mm:ss");
}

bool IsGroup(const QString& key) { return key.contains("@group"); }

// One stored conversation of vd_messagenew.
QVariantList Stored(const QString& key, int second, int unread = 0, int msgtype = 0, const QString& content = "hi") {
  const int totype = IsGroup(key) ? 1 : 0;
  return {key, key.section('@', 0, 0).toLongLong(), 1, msgtype, IsGroup(key) ? QString("20009@vorda.test") : key,
          IsGroup(key) ? key : QString(), IsGroup(key) ? key : kMe, totype, content, Time(second), unread, 0};
}

TTableRows Conversations(const std::vector<QVariantList>& rows) {
  return {"vd_messagenew",
          {"account", "accountid", "lastid", "msgtype", "fromuser", "fromgroup", "touser", "totype", "content", "crtime",
           "unread", "sendflag"},
          rows};
}

// A received message of the conversation key as the other models hand it on.
QVariantMap Message(const QString& key, int second, const QString& content = "new") {
  if (IsGroup(key))
    return {{"fromgroup", key}, {"fromuser", "20009@vorda.test"}, {"touser", key}, {"totype", 1},
            {"sendtime", Time(second)}, {"content", content}, {"msgtype", 0}};
  return {{"fromuser", key}, {"touser", kMe}, {"totype", 0}, {"sendflag", 0},
          {"sendtime", Time(second)}, {"content", content}, {"msgtype", 0}};
}

ImSessionListManager* List() { return ImSessionListManager::instance(); }
int Total() { return ImSessionManager::instance()->unReadMsgCount(); }
QStringList Rows() { return RowIds(*List(), "account"); }

void StoreUnread(const QString& key, int unread) {
  ASSERT_TRUE(ImUiInterface::instance()->execSql("update vd_messagenew set unread=" + QString::number(unread) +
                                                 " where account=" + sqlLiteral(key)));
}

// A stored group message with the @ mark.
QVariantList Mention(const QString& group, int atflag, int second) {
  return {group.section('@', 0, 0).toLongLong(), 0, "20009@vorda.test", group, group, 1, atflag, Time(second)};
}

TTableRows Mentions(const std::vector<QVariantList>& rows) {
  return {"vd_message", {"accountid", "msgtype", "fromuser", "fromgroup", "touser", "totype", "atflag", "sendtime"}, rows};
}

// Waits until the worker has answered everything asked before: an @ mark
// asked now (of a group with a stored mention) comes back after every
// earlier request, and results are handled in the order they came. No other
// @ mark of the group may be on its way (an earlier answer would end the
// wait before this one): wait for the loaded list's mark first.
void DrainWorker(const QString& group) {
  List()->resetAtflag(group);
  List()->updateAtFlag(group);
  ASSERT_TRUE(RunEventsUntil([&] { return List()->getSession(group)->atflag() != 0; })) << "the worker never answered";
}

// Hands an event to the list at once, as the hub's queued call would.
void Notify(int method, const QString& text) {
  UIMessage message;
  message.m_Method = method;
  message.m_Arg1 = text;
  List()->onNotify(&message);
}

class ConvListTest : public testing::Test {
 protected:
  void Open(const QString& top, const std::vector<QVariantList>& conversations,
            const std::vector<TTableRows>& more = {}) {
    std::vector<TTableRows> tables = {Conversations(conversations)};
    tables.insert(tables.end(), more.begin(), more.end());
    account_ = std::make_unique<TOfflineAccount>(QMap<QString, QString>{{"TOP", top}}, tables);
    HTranslator::instance()->setCurrentLanguage(HTranslator::EN_US);
    HConfig::instance()->setAutoMoveToTop(true);
    HGlobal::instance()->setActive(false);
    watch_ = WatchModel(List());
  }
  void TearDown() override {
    watch_.reset();
    account_.reset();
  }
  std::unique_ptr<TOfflineAccount> account_;
  std::unique_ptr<QAbstractItemModelTester> watch_;
};

// ---- Loading ----

TEST_F(ConvListTest, LoadsPinnedNewestFirstThenTheRestWithoutHiddenAccounts) {
  const QString domain = "@" + HGlobal::instance()->accountGroupNotify().section('@', 1);
  Open("b@v,,a@v,c@v,", {Stored("a@v", 1), Stored("b@v", 5), Stored("c@v", 3), Stored("d@v", 2), Stored("e@v", 6),
                         Stored("f@v", 4), Stored("4000001" + domain, 0), Stored("4000002" + domain, 0),
                         Stored("4000003" + domain, 9), Stored("4000004" + domain, 9), Stored("4000005" + domain, 9)});
  QSignalSpy complete(List(), &ImSessionListManager::dataComplete);
  List()->initData();
  EXPECT_EQ(complete.size(), 1);
  EXPECT_EQ(Rows(), QStringList({"b@v", "c@v", "a@v", "e@v", "f@v", "d@v", "4000001" + domain, "4000002" + domain}));
  EXPECT_EQ(List()->toppedSessionCount(), 3) << "empty parts of the pinned list are nobody";
  EXPECT_TRUE(List()->getSession("c@v")->topFlag());
  EXPECT_FALSE(List()->getSession("e@v")->topFlag());
  EXPECT_EQ(List()->getSessionIndex("4000003" + domain), -1);
  EXPECT_FALSE(List()->containsSession("4000003" + domain));
  EXPECT_EQ(List()->getSessionAccount(8), "");
  EXPECT_EQ(List()->getSessionTotype(-1), 0);

  // A new conversation goes below the pinned block, by time.
  List()->updateData(Message("g@v", 3));
  EXPECT_EQ(Rows().mid(0, 7), QStringList({"b@v", "c@v", "a@v", "e@v", "f@v", "g@v", "d@v"}));
}

TEST_F(ConvListTest, LoadedContentReadsByMessageType) {
  Open("", {Stored("a@v", 1, 0, 7, "x"), Stored("b@v", 2, 0, 15, "x"), Stored("c@v", 3, 0, 3, "x"),
            Stored("d@v", 4, 0, 0, "plain"), Stored("e@v", 5, 0, -1, "x")});
  List()->initData();
  HTranslator* tr = HTranslator::instance();
  const std::vector<std::pair<QString, QString>> cases = {{"a@v", tr->getString("hint_sdhbqzsjsck")},
                                                          {"b@v", tr->getString("hint_sdxx")},
                                                          {"c@v", tr->getString("hint_wzlxxx")},
                                                          {"d@v", "plain"},
                                                          {"e@v", tr->getString("hint_wzlxxx")}};
  for (const auto& [key, content] : cases) {
    EXPECT_FALSE(content.isEmpty()) << key.toStdString();
    EXPECT_EQ(List()->getSession(key)->content(), content) << key.toStdString();
  }
}

// A load whose query fails after some rows leaves the list empty and
// announces nothing; the next load fills it.
TEST_F(ConvListTest, AQueryFailingPartWayLeavesTheListEmptyAndSilent) {
  Open("", {Stored("a@v", 1), Stored("b@v", 2), Stored("c@v", 3)});
  List()->initData();
  ASSERT_EQ(Rows().size(), 3);
  auto exec = [](const QString& sql) { return ImUiInterface::instance()->execSql(sql); };
  ASSERT_TRUE(exec("alter table vd_messagenew rename to vd_messagenew_rows"));
  // The oldest conversation, read last, cannot be read: its content overflows.
  ASSERT_TRUE(exec("create view vd_messagenew as select msgid, lastid, msgtype, fromuser, fromgroup, fromver, "
                   "device, touser, totype, case when account = 'a@v' then abs(-9223372036854775808) else content "
                   "end as content, remark, localpath, fileurl, sendflag, sendstate, localsend, unread, atflag, "
                   "cancelflag, crtime, deleted, account, revokeflag from vd_messagenew_rows"));
  QSignalSpy complete(List(), &ImSessionListManager::dataComplete);
  List()->initData();
  EXPECT_EQ(Rows(), QStringList());
  EXPECT_EQ(complete.size(), 0);
  ASSERT_TRUE(exec("drop view vd_messagenew"));
  ASSERT_TRUE(exec("alter table vd_messagenew_rows rename to vd_messagenew"));
  List()->initData();
  EXPECT_EQ(Rows(), QStringList({"c@v", "b@v", "a@v"}));
  EXPECT_EQ(complete.size(), 1);
}

// A group conversation shows the core's short record of the group: its name,
// logo, state, title and role, the numbers as the record's JSON text gives
// them, and a text that JSON must escape as stored.
TEST_F(ConvListTest, ALoadedGroupShowsTheCoresRecordOfIt) {
  const QString known = "35@group.vorda.test";
  const QString quoted = "36@group.vorda.test";
  const QString unknown = "37@group.vorda.test";
  Open("", {Stored(known, 1), Stored(quoted, 2), Stored(unknown, 3)},
       {{"vd_group",
         {"groupid", "groupname", "grouplogo", "groupstate", "role", "title"},
         {{known, "Team", "team.png", 0, 2, 1}, {quoted, "a \"b\"\n\\ \u4e2d", "", 1, 0, 0}}}});
  List()->initData();
  const QVariantMap row = List()->getSession(known)->getData();
  EXPECT_EQ(row.value("name"), QVariant(QString("Team")));
  EXPECT_EQ(row.value("icon"), QVariant(QString("team.png")));
  for (const char* key : {"groupstate", "role", "title"})
    EXPECT_EQ(row.value(key).userType(), QMetaType::LongLong) << key;
  EXPECT_EQ(row.value("groupstate").toInt(), 0);
  EXPECT_EQ(row.value("role").toInt(), 2);
  EXPECT_EQ(row.value("title").toInt(), 1);
  EXPECT_EQ(List()->getSession(quoted)->name(), QString("a \"b\"\n\\ \u4e2d"));
  EXPECT_EQ(List()->getSession(quoted)->groupstate(), 1);
  EXPECT_FALSE(ImGroupManager::instance()->pendingRequests().infoPending(known));
  EXPECT_TRUE(ImGroupManager::instance()->pendingRequests().infoPending(unknown));
  EXPECT_FALSE(List()->getSession(unknown)->getData().contains("name"));
}

// Counts are asked only once the history has come; every count is taken,
// 0 included, and the total leaves muted rows out.
TEST_F(ConvListTest, CountsAfterTheHistoryMakeATotalWithoutMutedRows) {
  const QString muted = "31@group.vorda.test";
  const QString mentioned = "32@group.vorda.test";
  Open("", {Stored("a@v", 5, 2), Stored("d@v", 4, 4), Stored(muted, 3, 5), Stored(mentioned, 1, 1)},
       {Mentions({Mention(mentioned, 2, 1), Mention(mentioned, 1, 2), Mention(muted, 2, 1)})});
  GiveGroup(*account_, muted, true, 12, "muted");
  List()->initData();
  ASSERT_TRUE(RunEventsUntil([] { return List()->getSession("32@group.vorda.test")->atflag() == 1; }));
  EXPECT_EQ(List()->unReadMsgCount("a@v"), 0) << "no count before the history has come";
  EXPECT_EQ(List()->getSession(muted)->atflag(), 2) << "a mention of all";
  EXPECT_TRUE(List()->getSession(muted)->isMute());

  InjectDelivery(100013, 0, 0, "");
  ASSERT_TRUE(RunEventsUntil([] { return Total() == 7; })) << Total();
  EXPECT_EQ(List()->unReadMsgCount(muted), 5);
  EXPECT_EQ(List()->getAllUnReadMsgCount(), 7);

  // Read elsewhere: the stored 0 comes back and the total follows.
  StoreUnread("a@v", 0);
  InjectDelivery(100025, 0, 0, "a@v");
  ASSERT_TRUE(RunEventsUntil([] { return List()->unReadMsgCount("a@v") == 0; }));
  EXPECT_EQ(Total(), 5);

  // Unmuting adds the row's count back.
  List()->getSession(muted)->setIsMute(false);
  ASSERT_TRUE(RunEventsUntil([] { return Total() == 10; })) << Total();
  List()->resetUnReadMsgCount(muted);
  EXPECT_EQ(Total(), 5);
  EXPECT_TRUE(tracedCalls().contains("ImSessionManager::setAllMessageRead " + muted + " 1"));
  List()->clearAllUnReadMsgCount();
  EXPECT_EQ(Total(), 0);
  EXPECT_EQ(List()->getNextUnReadIndex(), 0);
}

// The load at the history's end shows each row's stored count with the rows,
// the total published before the worker has answered anything; the open
// conversation of the active window and the group notices keep theirs off
// their rows, as the worker's answers do.
TEST_F(ConvListTest, TheLoadAfterTheHistoryShowsTheStoredCountsWithItsRows) {
  const QString muted = "31@group.vorda.test";
  const QString notices = HGlobal::instance()->accountGroupNotify();
  Open("", {Stored("a@v", 5, 3), Stored("b@v", 4, 2), Stored(muted, 3, 5), Stored(notices, 2, 9)});
  GiveGroup(*account_, muted, true, 12, "muted");
  ImSessionManager::instance()->setCurrentSessionId("a@v");
  HGlobal::instance()->setActive(true);
  QSignalSpy announced(List(), &ImSessionListManager::currentSessionUnReadMsgReceived);
  Notify(100013, "");
  EXPECT_EQ(List()->unReadMsgCount("b@v"), 2);
  EXPECT_EQ(List()->unReadMsgCount(muted), 5);
  EXPECT_EQ(List()->unReadMsgCount("a@v"), 0) << "the conversation being read";
  EXPECT_EQ(List()->unReadMsgCount(notices), 0);
  EXPECT_EQ(Total(), 2) << "published with the rows, without muted rows";
  EXPECT_TRUE(announced.isEmpty());

  ASSERT_TRUE(RunEventsUntil([&] { return announced.size() == 1; })) << "the worker's answer is announced";
  EXPECT_EQ(announced.first().first().toInt(), 3);
  EXPECT_EQ(List()->unReadMsgCount("a@v"), 0);
  EXPECT_EQ(Total(), 2);
  HGlobal::instance()->setActive(false);
  ImSessionManager::instance()->setCurrentSessionId("");
}

// A load asks for many counts at once, which the worker may answer from one
// read of every count; a count asked after that read, and a reload after
// the stored counts changed, read them again.
TEST_F(ConvListTest, ManyCountsAtOnceAndCountsAskedAfterThemReadTheStoreAtTheirTime) {
  constexpr int kConversations = 200;
  std::vector<QVariantList> stored;
  int sum = 0;
  for (int i = 0; i < kConversations; ++i) {
    stored.push_back(Stored(QString("%1@v").arg(1000 + i), i, i % 7));
    sum += i % 7;
  }
  Open("", stored);
  InjectDelivery(100013, 0, 0, "");
  ASSERT_TRUE(RunEventsUntil([&] { return Total() == sum; })) << Total();
  for (int i = 0; i < kConversations; ++i) EXPECT_EQ(List()->unReadMsgCount(QString("%1@v").arg(1000 + i)), i % 7) << i;

  struct Case {
    const char* what;
    bool reload;
  };
  int round = 0;
  for (const Case& c : {Case{"one count asked again", false}, Case{"a reload", true}}) {
    SCOPED_TRACE(c.what);
    ++round;
    const QString changed = QString("%1@v").arg(1000 + 7 * round);
    ASSERT_NO_FATAL_FAILURE(StoreUnread(changed, 40 + round));
    if (c.reload)
      List()->initData();
    else
      InjectDelivery(100025, 0, 0, changed);
    ASSERT_TRUE(RunEventsUntil([&] { return List()->unReadMsgCount(changed) == 40 + round; }))
        << List()->unReadMsgCount(changed);
  }
  ASSERT_TRUE(RunEventsUntil([&] { return Total() == sum + 41 + 42; })) << Total();
}

TEST_F(ConvListTest, ACountAskedBeforeAResetIsDropped) {
  const QString group = "33@group.vorda.test";
  Open("", {Stored("a@v", 5, 0), Stored(group, 1, 0)}, {Mentions({Mention(group, 1, 1)})});
  List()->initData();
  // The load asks the group's @ mark; its answer must not end a drain.
  ASSERT_TRUE(RunEventsUntil([&] { return List()->getSession(group)->atflag() != 0; }));
  StoreUnread("a@v", 7);
  List()->updateMsgCount("a@v", 0);
  List()->resetUnReadMsgCount("a@v");
  DrainWorker(group);
  EXPECT_EQ(List()->unReadMsgCount("a@v"), 0);
  EXPECT_EQ(Total(), 0);

  List()->updateMsgCount("a@v", 0);
  DrainWorker(group);
  EXPECT_EQ(List()->unReadMsgCount("a@v"), 7) << "a count asked after the reset is taken";
  List()->updateMsgCount("a@v", 0);
  List()->clearAllUnReadMsgCount();
  DrainWorker(group);
  EXPECT_EQ(List()->unReadMsgCount("a@v"), 0) << "clearing every count drops the ones on their way";

  // A load after the history asks every count in one call: a row reset
  // before the answers come keeps 0. A count asked after the load answers
  // after all of the load's.
  StoreUnread(group, 4);
  InjectDelivery(100013, 0, 0, "");
  ASSERT_TRUE(RunEventsUntil([&] { return List()->unReadMsgCount(group) == 4; }));
  StoreUnread(group, 6);
  List()->initData();
  List()->resetUnReadMsgCount(group);
  StoreUnread("a@v", 9);
  List()->updateMsgCount("a@v", 0);
  ASSERT_TRUE(RunEventsUntil([&] { return List()->unReadMsgCount("a@v") == 9; })) << List()->unReadMsgCount("a@v");
  EXPECT_EQ(List()->unReadMsgCount(group), 0) << "the load's count of a row reset since is dropped";
  EXPECT_EQ(Total(), 9);
}

TEST_F(ConvListTest, TheOpenConversationInTheActiveWindowOnlyAnnouncesItsCount) {
  Open("", {Stored("a@v", 5, 3), Stored("b@v", 4, 0)});
  List()->initData();
  ImSessionManager::instance()->setCurrentSessionId("a@v");
  QSignalSpy announced(List(), &ImSessionListManager::currentSessionUnReadMsgReceived);
  struct Case {
    bool active;
    int announced;
    int rowCount;
  };
  for (const Case& c : {Case{true, 1, 0}, Case{false, 1, 3}}) {
    HGlobal::instance()->setActive(c.active);
    InjectDelivery(100025, 0, 0, "a@v");
    ASSERT_TRUE(RunEventsUntil([&] { return announced.size() == c.announced && List()->unReadMsgCount("a@v") == c.rowCount; }))
        << c.active << " " << announced.size();
  }
  EXPECT_EQ(announced.first().first().toInt(), 3);
  EXPECT_EQ(Total(), 3);
}

// ---- Applying messages ----

TEST_F(ConvListTest, AppliedMessagesPlaceAndMoveRows) {
  Open("p@v", {});
  List()->initData();
  struct Step {
    const char* what;
    QString key;
    int second;
    bool isEmpty;
    bool autoMove;
    QStringList rows;
    QString content;
  };
  const std::vector<Step> steps = {
      {"first", "x@v", 5, false, true, {"x@v"}, "new"},
      {"older", "y@v", 3, false, true, {"x@v", "y@v"}, "new"},
      {"same time goes above", "z@v", 3, false, true, {"x@v", "z@v", "y@v"}, "new"},
      {"pinned goes on top", "p@v", 1, false, true, {"p@v", "x@v", "z@v", "y@v"}, "new"},
      {"no auto move keeps the place", "y@v", 9, false, false, {"p@v", "x@v", "z@v", "y@v"}, "moved"},
      {"empty (an opening) keeps the preview and the place", "y@v", 20, true, true, {"p@v", "x@v", "z@v", "y@v"},
       "moved"},
      {"auto move to the unpinned top", "z@v", 10, false, true, {"p@v", "z@v", "x@v", "y@v"}, "moved"},
  };
  for (const Step& step : steps) {
    HConfig::instance()->setAutoMoveToTop(step.autoMove);
    QVariantMap map = Message(step.key, step.second, step.content == "moved" ? "moved" : "new");
    map.insert("atflag", 1);
    List()->updateData(map, step.isEmpty);
    EXPECT_EQ(Rows(), step.rows) << step.what;
    EXPECT_EQ(List()->getSession(step.key)->content(), step.content) << step.what;
    EXPECT_EQ(List()->getSession(step.key)->atflag(), 0) << step.what;
  }
  EXPECT_EQ(List()->getSession("y@v")->sendtime(), Time(9)) << "isEmpty keeps the time";
  EXPECT_TRUE(List()->getSession("p@v")->topFlag());
}

TEST_F(ConvListTest, AGroupTheCoreDoesNotKnowIsAskedFor) {
  Open("", {});
  const QString group = "34@group.vorda.test";
  List()->updateData(Message(group, 1));
  EXPECT_TRUE(ImGroupManager::instance()->pendingRequests().infoPending(group));
  EXPECT_FALSE(List()->getSession(group)->isMute());
  EXPECT_EQ(List()->getSession(group)->fromName(), List()->getSession(group)->fromName().trimmed() + " ");
}

// The rows' owner and admin marks follow the group manager 9 s after a
// change, once per group row however the rows came and however often the
// list was loaded; a one-to-one row schedules nothing.
TEST_F(ConvListTest, GroupRowsFollowTheOwnerAndAdminsOncePerRow) {
  TSteppedClock* clock = InstallSteppedClock();
  const QString loaded = "38@group.vorda.test";
  const QString applied = "39@group.vorda.test";
  const QString sender = "20009@vorda.test";
  Open("", {Stored(loaded, 1), Stored("a@v", 2)});
  ImGroupManager* groups = ImGroupManager::instance();
  groups->setOwner("other@v");
  groups->setAdmins("");
  List()->initData();
  List()->initData();
  List()->updateData(Message(applied, 3));
  ASSERT_EQ(Rows(), QStringList({applied, "a@v", loaded}));
  const int before = clock->pending();
  groups->setOwner(sender);
  EXPECT_EQ(clock->pending() - before, 2);
  clock->advance(8999);
  EXPECT_FALSE(List()->getSession(loaded)->isOwner());
  clock->advance(1);
  EXPECT_TRUE(List()->getSession(loaded)->isOwner());
  EXPECT_TRUE(List()->getSession(applied)->isOwner());
  groups->setAdmins(sender);
  EXPECT_EQ(clock->pending() - before, 2);
  clock->advance(9000);
  EXPECT_TRUE(List()->getSession(loaded)->isAdmin());
  EXPECT_TRUE(List()->getSession(applied)->isAdmin());
  EXPECT_FALSE(List()->getSession("a@v")->isOwner());
}

// ---- Pins ----

TEST_F(ConvListTest, PinsStopAtTheLimitEvenForAPinnedAccount) {
  QStringList top;
  for (int i = 1; i <= 19; ++i) top << QString("%1@v").arg(i);
  Open(top.join(','), {Stored("1@v", 1), Stored("x@v", 2), Stored("y@v", 3)});
  List()->initData();
  QSignalSpy exceeded(List(), &ImSessionListManager::setTopSessionExceedAllowMaximum);
  EXPECT_EQ(List()->toppedSessionCount(), 19);
  List()->setTop("x@v");
  EXPECT_EQ(List()->toppedSessionCount(), 20);
  EXPECT_EQ(Rows(), QStringList({"x@v", "1@v", "y@v"}));
  List()->setTop("y@v");
  List()->setTop("1@v");
  EXPECT_EQ(exceeded.size(), 2);
  EXPECT_EQ(Rows(), QStringList({"x@v", "1@v", "y@v"}));

  List()->cancelTop("nobody@v");
  EXPECT_EQ(List()->toppedSessionCount(), 20);
  List()->cancelTop("x@v");
  EXPECT_EQ(List()->toppedSessionCount(), 19);
  EXPECT_EQ(Rows(), QStringList({"1@v", "x@v", "y@v"}));
  EXPECT_FALSE(List()->getSession("x@v")->topFlag());
}

TEST_F(ConvListTest, NoPinsAllowTwentyAndTheCoresListReshapesTheBlock) {
  Open("", {Stored("a@v", 1), Stored("b@v", 2), Stored("c@v", 3)});
  List()->initData();
  EXPECT_EQ(List()->toppedSessionCount(), 0);
  EXPECT_FALSE(List()->checkTop(""));
  QSignalSpy exceeded(List(), &ImSessionListManager::setTopSessionExceedAllowMaximum);
  for (int i = 1; i <= 20; ++i) List()->setTop(QString("%1@v").arg(i));
  EXPECT_EQ(exceeded.size(), 0);
  EXPECT_EQ(List()->toppedSessionCount(), 20);
  List()->updateData(Message("new@v", 0));
  EXPECT_EQ(Rows(), QStringList({"c@v", "b@v", "a@v", "new@v"})) << "pins without rows make no block";

  // The core still holds no pins: its list comes back.
  InjectDelivery(100027, 0, 0, "");
  ASSERT_TRUE(RunEventsUntil([] { return List()->toppedSessionCount() == 0; }));
}

TEST_F(ConvListTest, TheCoresPinnedListReshapesTheBlock) {
  Open("a@v", {Stored("a@v", 1), Stored("b@v", 2), Stored("c@v", 3)});
  List()->initData();
  EXPECT_EQ(Rows(), QStringList({"a@v", "c@v", "b@v"}));
  List()->cancelTop("a@v");
  List()->setTop("b@v");
  EXPECT_EQ(Rows(), QStringList({"b@v", "a@v", "c@v"}));
  InjectDelivery(100027, 0, 0, "a@v");
  ASSERT_TRUE(RunEventsUntil([] { return List()->getSession("a@v")->topFlag(); }));
  EXPECT_EQ(Rows(), QStringList({"a@v", "b@v", "c@v"}));
  EXPECT_FALSE(List()->getSession("b@v")->topFlag());
  EXPECT_EQ(List()->toppedSessionCount(), 1);
}

// ---- Removing and events ----

TEST_F(ConvListTest, RemovingAPinnedGroupDeletesItsStoredConversation) {
  const QString group = "5'1@group.vorda.test";
  TTableRows messages{"vd_message",
                      {"accountid", "msgtype", "fromuser", "fromgroup", "touser", "totype", "sendtime", "seeflag"},
                      {{5, 0, "20009@vorda.test", group, group, 1, Time(1), 0},
                       {7, 0, "7@v", "", kMe, 0, Time(1), 0}}};
  Open(group + ",7@v", {Stored(group, 1, 2), Stored("7@v", 2, 1)}, {messages});
  List()->initData();
  InjectDelivery(100013, 0, 0, "");
  ASSERT_TRUE(RunEventsUntil([] { return Total() == 3; }));
  List()->removeSession(group);
  EXPECT_EQ(Rows(), QStringList({"7@v"}));
  EXPECT_EQ(List()->toppedSessionCount(), 1);
  EXPECT_FALSE(List()->checkTop(group));
  EXPECT_EQ(Total(), 1);
  TDbReader db(account_->databasePath());
  EXPECT_EQ(db.Rows("select account from vd_messagenew").size(), 1u);
  EXPECT_EQ(db.Rows("select deleted, seeflag from vd_message where touser=?", {group}),
            (std::vector<QVariantList>{{1, 1}}));
  EXPECT_EQ(db.Rows("select deleted, seeflag from vd_message where fromuser='7@v'"),
            (std::vector<QVariantList>{{0, 0}}));
  List()->removeSession("");
  List()->removeSession("absent@v");
  EXPECT_EQ(Rows(), QStringList({"7@v"}));
}

TEST_F(ConvListTest, DeletedFriendsAreNamedWithoutEmptyParts) {
  Open("", {});
  QSignalSpy deleted(List(), &ImSessionListManager::delFriendSignal);
  InjectDelivery(100031, 0, 0, "a@v,b@v,");
  ASSERT_TRUE(RunEventsUntil([&] { return deleted.size() == 1; }));
  EXPECT_EQ(deleted.first().first().toStringList(), QStringList({"a@v", "b@v"}));
}

TEST_F(ConvListTest, TheNextUnreadRowCountsPinnedRows) {
  Open("c@v", {Stored("a@v", 5, 0), Stored("b@v", 4, 0), Stored("c@v", 1, 0)});
  List()->initData();
  List()->setTop("b@v");
  List()->setTop("a@v");
  EXPECT_EQ(Rows(), QStringList({"a@v", "b@v", "c@v"}));
  EXPECT_EQ(List()->getNextUnReadIndex(), 0);
  StoreUnread("c@v", 2);
  List()->updateMsgCount("c@v", 0);
  ASSERT_TRUE(RunEventsUntil([] { return List()->unReadMsgCount("c@v") == 2; }));
  EXPECT_EQ(List()->getNextUnReadIndex(), 2);
}

// ---- Random operations against a plain model ----

// The list's rules on plain values: rows in order, pinned lists, counts.
class TPlainList {
 public:
  struct Row {
    QString key;
    QString time;
    bool pinned = false;
    bool mute = false;
    int count = 0;
  };
  explicit TPlainList(QStringList coreTop) : coreTop_(coreTop), top_(coreTop) {}

  void update(const QString& key, const QString& time, bool isEmpty, bool autoMove) {
    const int at = find(key);
    if (at >= 0) {
      if (isEmpty) return;
      rows_[at].time = time;
      if (autoMove) move(at, rows_[at].pinned ? 0 : current_.size());
      return;
    }
    Row row{key, time, top_.contains(key)};
    if (row.pinned) {
      rows_.insert(rows_.begin(), row);
      if (!current_.contains(key)) current_.append(key);
      return;
    }
    // The first unpinned row not newer, by halving as the list does: rows
    // moved up by hand leave the unpinned part unsorted.
    const auto begin = rows_.begin() + std::min<int>(current_.size(), rows_.size());
    rows_.insert(std::partition_point(begin, rows_.end(), [&](const Row& r) { return r.time > time; }), row);
  }
  bool setTop(const QString& key) {
    if (top_.size() >= 20) return false;
    if (!top_.contains(key)) top_.append(key);
    const int at = find(key);
    if (at >= 0) {
      if (!current_.contains(key)) current_.append(key);
      rows_[at].pinned = true;
      move(at, 0);
    }
    return true;
  }
  void cancelTop(const QString& key) {
    top_.removeOne(key);
    current_.removeOne(key);
    const int at = find(key);
    if (at >= 0) {
      rows_[at].pinned = false;
      move(at, current_.size());
    }
  }
  void coreList() {
    top_ = coreTop_;
    for (const QString& key : QStringList(current_)) {
      if (top_.contains(key)) continue;
      current_.removeOne(key);
      const int at = find(key);
      if (at >= 0) {
        rows_[at].pinned = false;
        move(at, current_.size());
      }
    }
    for (const QString& key : QStringList(top_)) {
      const int at = find(key);
      if (at < 0 || current_.contains(key)) continue;
      current_.append(key);
      rows_[at].pinned = true;
      move(at, 0);
    }
  }
  void remove(const QString& key) {
    if (top_.contains(key)) cancelTop(key);
    const int at = find(key);
    if (at < 0) return;
    pending_.erase(key);
    rows_.erase(rows_.begin() + at);
  }
  // A count asked for; it lands on the row there is when it comes back.
  void ask(const QString& key, int stored) { pending_[key] = stored; }
  void reset(const QString& key) {
    const int at = find(key);
    if (at < 0) return;
    rows_[at].count = 0;
    pending_.erase(key);
  }
  void clearAll() {
    for (Row& row : rows_) row.count = 0;
    pending_.clear();
  }
  void mute(const QString& key, bool mute) {
    const int at = find(key);
    if (at >= 0) rows_[at].mute = mute;
  }
  // The counts asked for have come back.
  void arrive() {
    for (const auto& [key, count] : pending_)
      if (find(key) >= 0) rows_[find(key)].count = count;
    pending_.clear();
  }
  int total() const {
    int sum = 0;
    for (const Row& row : rows_)
      if (!row.mute) sum += row.count;
    return sum;
  }
  int find(const QString& key) const {
    for (size_t i = 0; i < rows_.size(); ++i)
      if (rows_[i].key == key) return static_cast<int>(i);
    return -1;
  }
  const std::vector<Row>& rows() const { return rows_; }
  int topSize() const { return top_.size(); }

 private:
  void move(int from, int to) {
    Row row = rows_[from];
    rows_.erase(rows_.begin() + from);
    rows_.insert(rows_.begin() + to, row);
  }
  QStringList coreTop_;
  QStringList top_;
  QStringList current_;
  std::vector<Row> rows_;
  std::map<QString, int> pending_;
};

TEST_F(ConvListTest, RandomOperationsMatchAPlainModel) {
  QStringList keys;
  for (int i = 1; i <= 36; ++i) keys << QString("%1@v").arg(i);
  for (int i = 41; i <= 44; ++i) keys << QString("%1@group.vorda.test").arg(i);
  const QStringList coreTop = {"1@v", "2@v", "41@group.vorda.test", "absent@v"};
  std::vector<QVariantList> stored;
  for (int i = 0; i < 6; ++i) stored.push_back(Stored(keys[i * 6], i * 7));
  Open(coreTop.join(','), stored);
  InjectDelivery(100013, 0, 0, "");
  ASSERT_TRUE(RunEventsUntil([] { return List()->itemCount() == 6; }));

  TPlainList model(coreTop);
  for (int i = 0; i < 6; ++i) model.update(keys[i * 6], Time(i * 7), false, true);
  // The load orders by time, pinned first: replay it as applied messages.
  model.coreList();

  std::mt19937 random(20261213);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  auto check = [&](int step) {
    model.arrive();
    const auto& rows = model.rows();
    QStringList expected;
    for (const auto& row : rows) expected << row.key;
    ASSERT_TRUE(RunEventsUntil([&] {
      for (const auto& row : rows)
        if (List()->unReadMsgCount(row.key) != row.count) return false;
      return Total() == model.total();
    })) << "step " << step << " total " << Total() << " expected " << model.total();
    ASSERT_EQ(Rows(), expected) << "step " << step;
    for (const auto& row : rows) {
      ImMsgEntity* entity = List()->getSession(row.key);
      ASSERT_EQ(entity->topFlag(), row.pinned) << row.key.toStdString() << " step " << step;
      ASSERT_EQ(entity->sendtime(), row.time) << row.key.toStdString() << " step " << step;
    }
    ASSERT_EQ(List()->toppedSessionCount(), model.topSize()) << "step " << step;
    ASSERT_EQ(List()->getAllUnReadMsgCount(), model.total()) << "step " << step;
  };
  for (int step = 0; step < 2000; ++step) {
    const QString key = keys[pick(keys.size())];
    const int kind = pick(100);
    if (kind < 40) {
      const bool isEmpty = pick(5) == 0;
      const bool autoMove = pick(3) != 0;
      const int second = 50 + step / 4 - pick(30);
      HConfig::instance()->setAutoMoveToTop(autoMove);
      List()->updateData(Message(key, second, QString::number(step)), isEmpty);
      model.update(key, Time(second), isEmpty, autoMove);
    } else if (kind < 52) {
      QSignalSpy exceeded(List(), &ImSessionListManager::setTopSessionExceedAllowMaximum);
      List()->setTop(key);
      ASSERT_EQ(exceeded.isEmpty(), model.setTop(key)) << "step " << step;
    } else if (kind < 60) {
      List()->cancelTop(key);
      model.cancelTop(key);
    } else if (kind < 63) {
      Notify(100027, "");
      model.coreList();
    } else if (kind < 67) {
      List()->removeSession(key);
      model.remove(key);
    } else if (kind < 75) {
      const bool mute = pick(2) == 0;
      if (ImMsgEntity* row = List()->getSession(key)) row->setIsMute(mute);
      model.mute(key, mute);
    } else if (kind < 90) {
      const int unread = pick(6);
      ASSERT_TRUE(ImUiInterface::instance()->execSql("insert or replace into vd_messagenew(account, unread) values(" +
                                                     sqlLiteral(key) + ", " + QString::number(unread) + ")"));
      List()->updateMsgCount(key, IsGroup(key) ? 1 : 0);
      model.ask(key, unread);
    } else if (kind < 97) {
      List()->resetUnReadMsgCount(key);
      model.reset(key);
    } else {
      List()->clearAllUnReadMsgCount();
      model.clearAll();
    }
    if (step % 50 == 49) check(step);
    if (HasFatalFailure()) return;
  }
  check(2000);
}

}  // namespace
