// The open conversation on an offline account database: which received
// message joins the open chat, bumps a count or raises a notice; recall
// notices; opening a conversation in one reset; the current group; paging
// through stored rows while messages arrive; reaching the last mention.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <memory>
#include <vector>

#include "contacts/im_contacts_manager.h"
#include "conversations/im_history_manager.h"
#include "conversations/im_msg_entity.h"
#include "conversations/im_session_list_manager.h"
#include "conversations/im_session_manager.h"
#include "core/h_config.h"
#include "core/h_global.h"
#include "core/h_translator.h"
#include "groups/im_group_manager.h"
#include "login/im_login_manager.h"
#include "support/call_record.h"
#include "support/conv_groups.h"
#include "support/conv_harness.h"
#include "support/im_harness.h"
#include "support/qstring_print.h"

namespace {

const QString kMe = kHarnessAccount;
const QString kAnn = "20001@vorda.test";
const QString kBob = "20002@vorda.test";
const QString kCarl = "20003@vorda.test";
const QString kGroup = "30001@group.vorda.test";
const QString kMutedGroup = "30002@group.vorda.test";

QString Time(int second) {
  return QDateTime(QDate(2026, 1, 1), QTime(10, 0)).addSecs(second).toString("yyyy-MM-dd hh:mm:ss");
}

// One vd_message row, stored and/or delivered as event 100008.
struct TMsg {
  int id = 0;
  QString from;
  QString to;
  int totype = 0;
  int msgtype = 0;
  QString content = "hi";
  QString remark;
  QString sendtime = Time(0);
  int sendflag = 0;
  qlonglong serialid = 0;
  int atflag = 0;
  int msgid = 0;
  // A group message's group unless set otherwise.
  QString group;
  QString fromgroup() const { return !group.isNull() ? group : totype == 1 ? to : QString(); }
};

TMsg Chat(int id, const QString& from, const QString& to, const QString& sendtime = Time(0)) {
  TMsg msg;
  msg.id = id;
  msg.from = from;
  msg.to = to;
  msg.sendtime = sendtime;
  msg.msgid = 1000 + id;
  return msg;
}

TMsg GroupChat(int id, const QString& from, const QString& group, const QString& sendtime = Time(0)) {
  TMsg msg = Chat(id, from, group, sendtime);
  msg.totype = 1;
  return msg;
}

TMsg RecallNotice(int id, const QString& from, const QString& to, int target, const QString& revoker) {
  TMsg msg = Chat(id, from, to);
  msg.msgtype = HGlobal::Revoke;
  msg.content = QString::number(target);
  msg.remark = QString(R"({"Revoker":"%1"})").arg(revoker);
  return msg;
}

QString Json(const TMsg& m) {
  const QJsonObject object{{"id", m.id},           {"msgid", m.msgid},         {"msgtype", m.msgtype},
                           {"fromuser", m.from},   {"fromgroup", m.fromgroup()}, {"touser", m.to},
                           {"totype", m.totype},   {"content", m.content},     {"remark", m.remark},
                           {"sendtime", m.sendtime}, {"sendflag", m.sendflag}, {"atflag", m.atflag},
                           {"serialid", m.serialid}};
  return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

void Store(const std::string& db, const QList<TMsg>& messages) {
  TTableRows rows{"vd_message",
                  {"id", "msgid", "msgtype", "fromuser", "touser", "totype", "fromgroup", "content", "remark",
                   "sendtime", "sendflag", "serialid", "atflag", "sendstate"},
                  {}};
  for (const TMsg& m : messages)
    rows.rows.push_back({m.id, m.msgid, m.msgtype, m.from, m.to, m.totype, m.fromgroup(), m.content, m.remark,
                         m.sendtime, m.sendflag, m.serialid, m.atflag, 1});
  ASSERT_TRUE(WriteTableRows(db, {rows}));
}

// Delivers a stored message as the core does and lets the models see it.
void Deliver(int method, int status, int dialogID, const QString& text) {
  InjectDelivery(method, status, dialogID, text);
  QCoreApplication::sendPostedEvents();
}
void Push(const TMsg& m, int status = 0) { Deliver(100008, status, 0, Json(m)); }

// What the core does to the target of a second-kind recall.
void DeleteRecalled(const std::string& db, int id) {
  sqlite3* handle = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
  sqlite3_busy_timeout(handle, 5000);
  const std::string sql = "update vd_message set revokeflag=1,deleted=1 where id=" + std::to_string(id);
  EXPECT_EQ(sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(handle);
}

bool Called(const QString& call) { return tracedCalls().contains(call); }
// Runs what the GUI thread has queued (the list's recount of the total).
void Settle() { QCoreApplication::processEvents(); }
ImSessionListManager* List() { return ImSessionListManager::instance(); }
// The conversation list's row of account shows this content.
bool ListShows(const QString& account, const QString& content) {
  ImMsgEntity* row = List()->getSession(account);
  return row && row->content() == content;
}

class ConvOpenTest : public testing::Test {
 protected:
  void SetUp() override {
    // The muted group is an entry of the account's black list.
    account_ = std::make_unique<TOfflineAccount>(QMap<QString, QString>{{"BLACK", kMutedGroup}});
    HTranslator::instance()->setCurrentLanguage(HTranslator::EN_US);
    HConfig::instance()->addMutePeople(kCarl);
    model_ = ImSessionManager::instance();
    model_->setMyAccount(kMe);
    watch_ = WatchModel(model_);
    clearTracedCalls();
  }
  void TearDown() override {
    watch_.reset();
    account_.reset();
  }
  const std::string& db() const { return account_->databasePath(); }
  // Gives the conversation list a row for account (a group's when it is
  // one) showing "before", whose last message is lastId, with an unread
  // count.
  ImMsgEntity* ListRow(const QString& account, int unread, int lastId = 0) {
    const bool group = account.contains("@group.");
    List()->updateData({{"id", lastId},
                        {"fromuser", group ? kBob : account},
                        {"touser", group ? account : kMe},
                        {"totype", group ? 1 : 0},
                        {"fromgroup", group ? account : QString()},
                        {"content", "before"},
                        {"sendtime", Time(0)}});
    ImMsgEntity* row = List()->getSession(account);
    row->setContent("before");
    row->setId(lastId);
    row->setRevokeflag(0);
    // The row is muted as the models ask it.
    row->setIsMute(group ? ImGroupManager::instance()->checkMute(account) : ImContactsManager::instance()->checkMute(account));
    row->setUnReadMsgCount(unread);
    Settle();
    return row;
  }
  // Opens a conversation without a network: the history request is
  // answered at once from the database.
  void Open(const QString& account, int type = 0) {
    ImLoginManager::instance()->setIsRelogin(true);
    model_->entrySession(account, type);
  }
  void Offline() { ImLoginManager::instance()->setIsRelogin(true); }
  QStringList Ids() const { return RowIds(*model_, "id"); }

  std::unique_ptr<TOfflineAccount> account_;
  ImSessionManager* model_ = nullptr;
  std::unique_ptr<QAbstractItemModelTester> watch_;
};

QStringList Texts(const QList<int>& ids) {
  QStringList texts;
  for (int id : ids) texts << QString::number(id);
  return texts;
}

TEST_F(ConvOpenTest, EachReceivedMessageJoinsTheChatCountsOrIsDropped) {
  Open(kAnn);
  // The history browser shows Ann's messages in her conversation.
  ImHistoryManager* history = ImHistoryManager::instance();
  history->grepSession(kAnn, kAnn, 0);
  struct Case {
    const char* name;
    TMsg msg;
    int status;
    bool hasDb;
    bool handled;  // reaches the list at all
    bool shown;
    QString key;
    int rowDelta;
    int totalDelta;
    bool alert;
  };
  TMsg fromDevice = Chat(3, kMe, kBob);
  fromDevice.sendflag = 1;
  TMsg fromDeviceOpen = Chat(4, kMe, kAnn);
  fromDeviceOpen.sendflag = 1;
  TMsg strayGroup = GroupChat(6, kBob, kGroup);
  strayGroup.group = kMutedGroup;
  HGlobal* global = HGlobal::instance();
  const TMsg sysA = Chat(7, global->accountSubscriptionNotify(), kMe);
  const TMsg sysB = Chat(8, global->accountVordapayNotify(), kMe);
  const TMsg sysC = Chat(9, global->accountVordaclubNotify(), kMe);
  const Case cases[] = {
      {"from another friend", Chat(1, kBob, kMe), 0, true, true, false, kBob, 1, 1, true},
      {"in the open chat", Chat(2, kAnn, kMe), 0, true, true, true, kAnn, 0, 0, false},
      {"sent from another device", fromDevice, 0, true, true, false, kBob, 0, 0, false},
      {"sent from another device into the open chat", fromDeviceOpen, 0, true, true, true, kAnn, 0, 0, false},
      {"to my own conversation", Chat(5, kMe, kMe), 0, true, false, false, kMe, 0, 0, false},
      {"group message of another group", strayGroup, 0, true, false, false, kGroup, 0, 0, false},
      {"subscription notices", sysA, 0, true, false, false, sysA.from, 0, 0, false},
      {"pay notices", sysB, 0, true, false, false, sysB.from, 0, 0, false},
      {"club notices", sysC, 0, true, false, false, sysC.from, 0, 0, false},
      {"muted friend", Chat(10, kCarl, kMe), 0, true, true, false, kCarl, 1, 0, false},
      {"muted group", GroupChat(11, kBob, kMutedGroup), 0, true, true, false, kMutedGroup, 1, 0, false},
      {"group", GroupChat(12, kBob, kGroup), 0, true, true, false, kGroup, 1, 1, true},
      {"synchronised into an old database", Chat(13, kBob, kMe), 1, true, false, false, kBob, 0, 0, false},
      // The total is the list's sum over its rows, so the row's count shows.
      {"synchronised into a new database", Chat(14, kBob, kMe), 1, false, true, false, kBob, 1, 1, false},
      {"other status", Chat(15, kBob, kMe), 2, false, false, false, kBob, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMsg msg = c.msg;
    msg.content = QString("case %1").arg(msg.id);
    HConfig::instance()->setValue("HAS_DB", c.hasDb);
    ImMsgEntity* row = ListRow(c.key, 2);
    const int total = model_->unReadMsgCount();
    QSignalSpy alerts(HGlobal::instance(), &HGlobal::messagesReceivedAlert);
    QSignalSpy toEnd(model_, &ImSessionManager::listViewToEnd);
    const int rowsBefore = model_->rowCount();
    ImLoginManager::instance()->setIsRelogin(true);
    Push(msg, c.status);
    EXPECT_FALSE(ImLoginManager::instance()->isRelogin()) << "a delivered message shows the connection is up";
    Settle();
    EXPECT_EQ(ListShows(c.key, msg.content), c.handled);
    EXPECT_EQ(model_->rowCount() - rowsBefore, c.shown ? 1 : 0);
    EXPECT_EQ(toEnd.count(), c.shown ? 1 : 0);
    if (c.shown) {
      auto* shown = qobject_cast<ImMsgEntity*>(model_->get(0));
      EXPECT_EQ(shown->id(), msg.id);
      EXPECT_EQ(shown->sendstate(), msg.sendflag == 1 ? 1 : 0) << "my own message from another device is sent";
    }
    EXPECT_EQ(history->sessionData()->listMap.contains(msg.id), c.shown && msg.from == kAnn)
        << "the history browser hears of each message shown";
    EXPECT_EQ(row->unReadMsgCount(), 2 + c.rowDelta);
    EXPECT_EQ(model_->unReadMsgCount(), total + c.totalDelta);
    EXPECT_EQ(alerts.count(), c.alert ? 1 : 0);
  }

  // The same message delivered twice is shown once.
  const int rows = model_->rowCount();
  Push(Chat(2, kAnn, kMe));
  EXPECT_EQ(model_->rowCount(), rows);
}

TEST_F(ConvOpenTest, MentionsAreNoticedEverywhereAndRememberedPerConversation) {
  Open(kAnn);
  QSignalSpy mentions(model_, &ImSessionManager::atMsgNotify);
  TMsg inGroup = GroupChat(1, kBob, kGroup, Time(5));
  inGroup.atflag = 1;
  TMsg allInOpen = Chat(2, kAnn, kMe, Time(6));
  allInOpen.atflag = 2;
  Push(inGroup);
  Push(allInOpen);
  ASSERT_EQ(mentions.count(), 2);
  EXPECT_EQ(mentions.at(0).at(0).toString(), kGroup);
  EXPECT_EQ(mentions.at(0).at(3).toInt(), 1);
  EXPECT_EQ(mentions.at(1).at(0).toString(), kAnn) << "also in the open conversation";
  EXPECT_EQ(mentions.at(1).at(3).toInt(), 2);
  EXPECT_EQ(model_->getToLastAtMessage(), 0) << "the open chat's own mention is row 0";
  Open(kBob);
  EXPECT_EQ(model_->getToLastAtMessage(), -1) << "no mention in this conversation: nothing to reach";
  EXPECT_EQ(model_->rowCount(), 0);
}

TEST_F(ConvOpenTest, OpeningResetsOnceTakesTheCountOffAndLoadsTheNewestPage) {
  QList<TMsg> stored;
  for (int i = 1; i <= 3; ++i) stored << Chat(i, kBob, kMe, Time(i));
  // 35 rows of Ann, 20 of them in one second.
  for (int i = 11; i <= 45; ++i) stored << Chat(i, i % 2 ? kAnn : kMe, i % 2 ? kMe : kAnn, Time(i < 26 ? i : 100));
  stored << Chat(50, "o'neil@vorda.test", kMe, Time(1)) << Chat(51, kMe, "o'neil@vorda.test", Time(2));
  Store(db(), stored);
  Open(kBob);
  ASSERT_EQ(model_->rowCount(), 3);

  ImMsgEntity* annRow = ListRow(kAnn, 4);
  annRow->setAtflag(1);
  ImMsgEntity* carlRow = ListRow(kCarl, 3);
  ListRow(kBob, 6);
  ASSERT_EQ(model_->unReadMsgCount(), 10) << "the muted row is not in the total";
  clearTracedCalls();
  QSignalSpy resets(model_, &QAbstractItemModel::modelReset);
  QSignalSpy inserted(model_, &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(model_, &QAbstractItemModel::rowsRemoved);
  QSignalSpy finished(model_, &ImSessionManager::downloadHistoryFinished);
  ImLoginManager::instance()->setIsRelogin(true);
  model_->entrySession(kAnn, 0, true, "Ann", "ann.png");
  EXPECT_EQ(resets.count(), 1);
  EXPECT_EQ(removed.count(), 0) << "the old rows leave inside the reset, unannounced";
  EXPECT_EQ(model_->currentSessionId(), kAnn);
  EXPECT_EQ(HConfig::instance()->value("CURRENT_SESSION_ID").toString(), kAnn);
  EXPECT_EQ(model_->unReadMsgCount(), 6);
  EXPECT_EQ(annRow->unReadMsgCount(), 0);
  EXPECT_EQ(annRow->content(), "before") << "the placeholder leaves an existing row's preview";
  EXPECT_TRUE(Called("ImSessionManager::setAllMessageRead " + kAnn + " 0"));
  EXPECT_EQ(annRow->atflag(), 0);
  // Offline, the history request is answered at once by the next page.
  EXPECT_EQ(finished.count(), 1) << "no request without a network";
  EXPECT_EQ(Ids(), Texts(PlainIds(db(), kAnn)));
  EXPECT_EQ(inserted.count(), 1) << "only the second page is inserted as rows";
  EXPECT_FALSE(model_->noMoreMsg());
  Offline();
  model_->loadMoreMsg();
  EXPECT_TRUE(model_->noMoreMsg());
  EXPECT_EQ(model_->rowCount(), 35);

  // A muted conversation's count never was in the total.
  Open(kCarl);
  Settle();
  EXPECT_EQ(model_->unReadMsgCount(), 6);
  EXPECT_EQ(carlRow->unReadMsgCount(), 0);
  // An account with a quote is bound as text.
  Open("o'neil@vorda.test");
  EXPECT_EQ(Ids(), (QStringList{"51", "50"}));
  EXPECT_TRUE(model_->noMoreMsg());
}

// The conversation list's accounts, top first.
QStringList ListOrder() {
  QStringList accounts;
  for (int i = 0; i < List()->itemCount(); ++i) accounts << List()->getSessionAccount(i);
  return accounts;
}

// Opening an older conversation, from the list or from elsewhere (a contact,
// a search hit), leaves it where it stands; a new message moves it up.
TEST_F(ConvOpenTest, OpeningKeepsTheListsOrderAndOnlyANewMessageMovesARow) {
  HConfig::instance()->setAutoMoveToTop(true);
  Store(db(), {Chat(1, kBob, kMe, Time(1)), Chat(2, kAnn, kMe, Time(2))});
  ListRow(kBob, 0, 1);
  ListRow(kAnn, 0, 2);
  ASSERT_EQ(ListOrder(), (QStringList{kAnn, kBob}));
  for (const bool fromElsewhere : {false, true}) {
    SCOPED_TRACE(fromElsewhere ? "from elsewhere" : "from the list");
    ImLoginManager::instance()->setIsRelogin(true);
    model_->entrySession(kBob, 0, fromElsewhere, "Bob", "bob.png");
    Settle();
    EXPECT_EQ(model_->currentSessionId(), kBob);
    EXPECT_EQ(ListOrder(), (QStringList{kAnn, kBob}));
  }
  Push(Chat(3, kBob, kMe, Time(3)));
  Settle();
  EXPECT_EQ(ListOrder(), (QStringList{kBob, kAnn}));
}

TEST_F(ConvOpenTest, OpeningAGroupFillsTheCurrentGroupAndAsksWhatIsMissing) {
  GiveGroups(*account_, {{kMutedGroup},
                         {{{"groupid", kGroup},
                           {"groupname", "Dev"},
                           {"grouplogo", "dev.png"},
                           {"groupinfo", "about"},
                           {"title", 1},
                           {"topmsg", "pinned"},
                           {"type", 2},
                           {"role", 1},
                           {"owner", kMe},
                           {"admins", kBob},
                           {"maxmember", 500}},
                          {{"groupid", kMutedGroup}}},
                         {{kGroup, 7}},
                         {kMutedGroup}});
  ImGroupManager* groups = ImGroupManager::instance();
  Open(kGroup, 1);
  struct {
    QString value;
    QString expected;
  } current[] = {{groups->groupname(), "Dev"},
                 {groups->groupIcon(), "dev.png"},
                 {QString::number(groups->title()), "1"},
                 {QString::number(groups->memberCount()), "7"},
                 {groups->info(), "about"},
                 {groups->board(), ""},
                 {groups->topmsg(), "pinned"},
                 {QString::number(groups->type()), "2"},
                 {QString::number(groups->role()), "1"},
                 {QString::number(groups->maxmember()), "500"},
                 {groups->owner(), kMe},
                 {groups->admins(), kBob}};
  for (const auto& c : current) EXPECT_EQ(c.value, c.expected);
  EXPECT_FALSE(groups->pendingRequests().infoPending(kGroup)) << "nothing is missing";
  EXPECT_EQ(model_->livingAccounts(), (QStringList{kMutedGroup, kGroup}));

  // A listed conversation without members known: its row names it, the
  // server is asked for the rest.
  ImMsgEntity* row = ListRow(kMutedGroup, 0);
  row->setName("Muted");
  row->setIcon("m.png");
  Open(kMutedGroup, 1);
  EXPECT_EQ(groups->groupname(), "Muted");
  EXPECT_EQ(groups->groupIcon(), "m.png");
  EXPECT_EQ(groups->title(), 0);
  EXPECT_EQ(groups->memberCount(), 0);
  EXPECT_EQ(groups->info(), "") << "the previous group's values do not stay";
  EXPECT_TRUE(groups->pendingRequests().infoPending(kMutedGroup));
  // A group known nowhere does not keep the previous group's name.
  Open("30009@group.vorda.test", 1);
  EXPECT_TRUE(groups->groupname().isEmpty());
  EXPECT_TRUE(groups->pendingRequests().infoPending("30009@group.vorda.test"));
}

TEST_F(ConvOpenTest, ARecallNoticeMarksTheRowAndCountsOnlyAnUnreadReceivedTarget) {
  // Ann's rows: 1-5 received with serial ids 1-5, 6 sent by me; read up to 3.
  QList<TMsg> stored;
  for (int i = 1; i <= 6; ++i) {
    TMsg msg = i == 6 ? Chat(i, kMe, kAnn, Time(i)) : Chat(i, kAnn, kMe, Time(i));
    msg.serialid = i;
    msg.sendflag = i == 6 ? 1 : 0;
    stored << msg;
  }
  TMsg bobs = Chat(20, kBob, kMe, Time(1));
  bobs.serialid = 7;
  stored << bobs;
  Store(db(), stored);
  ASSERT_TRUE(WriteTableRows(db(), {{"vd_messagenew", {"account", "serialid", "maxreadsid"}, {{kAnn, 6, 3}, {kBob, 7, 0}}}}));
  Open(kAnn);
  ASSERT_EQ(model_->rowCount(), 6);
  const struct {
    int target;
    QString revoker;
    int sendflag;
    bool isLast;
    int countAfter;
  } cases[] = {
      {5, kAnn, 0, true, 1},   // received, unread, the conversation's last message
      {2, kAnn, 0, false, 2},  // received, already read
      {6, kMe, 1, false, 2},   // my own
  };
  int noticeId = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    ImMsgEntity* annRow = ListRow(kAnn, 2, c.isLast ? c.target : 99);
    ImHistoryManager* history = ImHistoryManager::instance();
    history->addData({QVariantMap{{"id", c.target}, {"remark", "before"}}});
    const int rows = model_->rowCount();
    TMsg notice = RecallNotice(++noticeId, c.sendflag ? kMe : kAnn, c.sendflag ? kAnn : kMe, c.target, c.revoker);
    notice.sendflag = c.sendflag;
    Push(notice);
    EXPECT_EQ(model_->rowCount(), rows) << "a notice is never a row";
    ImMsgEntity* recalled = model_->getMsgEntity(c.target);
    ASSERT_TRUE(recalled);
    EXPECT_EQ(recalled->revokeflag(), 1);
    EXPECT_FALSE(recalled->remark().isEmpty());
    EXPECT_FALSE(recalled->remark().contains("Revoker")) << "the sentence replaces the notice's remark";
    EXPECT_EQ(history->sessionData()->listMap.value(c.target)->remark(), recalled->remark())
        << "the history browser shows the same sentence";
    EXPECT_EQ(annRow->revokeflag(), c.isLast ? 1 : 0) << "the list row changes only for its last message";
    EXPECT_NE(annRow->msgtype(), HGlobal::Revoke) << "the notice is no preview";
    EXPECT_EQ(annRow->unReadMsgCount(), c.countAfter);
  }
  // A recall in a conversation not open: its row's count drops, its last
  // message is marked recalled, nothing is shown.
  ImMsgEntity* bobRow = ListRow(kBob, 1, 20);
  Push(RecallNotice(120, kBob, kMe, 20, kBob));
  EXPECT_EQ(bobRow->unReadMsgCount(), 0);
  EXPECT_EQ(bobRow->revokeflag(), 1);
  EXPECT_EQ(model_->rowCount(), 6);
}

TEST_F(ConvOpenTest, OnlyTheDissolvingMessageEndsItsGroup) {
  const QString destroy = R"({"notify":"destroy","groupid":"30001"})";
  TMsg stale = GroupChat(1, kBob, kMutedGroup, Time(1));
  stale.msgtype = HGlobal::GroupNotify;
  stale.content = destroy;
  Store(db(), {stale});
  // The stored notice read on opening must not dissolve the next group
  // message of another group.
  Open(kMutedGroup, 1);
  ASSERT_EQ(model_->rowCount(), 1);
  QSignalSpy dissolved(model_, &ImSessionManager::destroyGroupNotify);
  Push(GroupChat(5, kBob, kMutedGroup, Time(5)));
  EXPECT_EQ(Ids(), (QStringList{"5", "1"})) << "a member's message joins the open group";
  TMsg first = GroupChat(2, kBob, kGroup, Time(2));
  first.content = "first";
  Push(first);
  EXPECT_EQ(dissolved.count(), 0);
  EXPECT_TRUE(ListShows(kGroup, "first"));

  TMsg notice = GroupChat(3, kBob, kGroup, Time(3));
  notice.msgtype = HGlobal::GroupNotify;
  notice.content = destroy;
  Push(notice);
  ASSERT_EQ(dissolved.count(), 1);
  EXPECT_EQ(dissolved.at(0).at(0).toString(), kGroup);
  EXPECT_TRUE(ListShows(kGroup, "first")) << "the dissolving notice is no preview";
  TMsg later = GroupChat(4, kBob, kGroup, Time(4));
  later.content = "later";
  Push(later);
  EXPECT_EQ(dissolved.count(), 1);
  EXPECT_TRUE(ListShows(kGroup, "later"));
}

TEST_F(ConvOpenTest, PagingWhileMessagesArriveShowsEveryRowOnceInOrder) {
  // 95 stored rows: 45 in separate seconds, 50 in one second; 5 of them
  // are recall notices.
  QList<TMsg> stored;
  for (int id = 1; id <= 95; ++id) {
    TMsg msg = id % 19 == 0 ? RecallNotice(id, kAnn, kMe, id - 1, kAnn) : id % 3 ? Chat(id, kAnn, kMe) : Chat(id, kMe, kAnn);
    msg.sendtime = Time(id <= 45 ? id : 100);
    stored << msg;
  }
  Store(db(), stored);
  Open(kAnn);
  // 40 messages and 5 recall notices arrive while the user pages back.
  int next = 96;
  int pages = 0;
  int notices = 0;
  while (!model_->noMoreMsg() || next <= 140) {
    ASSERT_LT(++pages, 20);
    if (next <= 140) {
      QList<TMsg> batch;
      for (int i = 0; i < 8; ++i, ++next) batch << Chat(next, kAnn, kMe, Time(200 + next / 4));
      // Every other notice is of the second kind: the core deletes its
      // target from the store.
      const bool second = ++notices % 2 == 1;
      batch << RecallNotice(next, kAnn, kMe, next - 1, kAnn);
      batch.last().sendtime = Time(200 + next / 4);
      if (second) batch.last().msgtype = HGlobal::VDRevoke;
      ++next;
      Store(db(), batch);
      for (const TMsg& msg : batch) {
        if (second && msg.id == batch.last().id) DeleteRecalled(db(), msg.id - 1);
        Push(msg);
      }
    }
    if (model_->noMoreMsg()) continue;
    const int before = model_->rowCount();
    Offline();
    model_->loadMoreMsg();
    EXPECT_TRUE(model_->noMoreMsg() || model_->rowCount() > before) << "a page that reads nothing new";
  }
  EXPECT_EQ(next, 141);
  // Every message once in the page order, the recalled ones included.
  TDbReader reader(db());
  QStringList expected;
  for (const QVariantList& row :
       reader.Rows("select id from vd_message where msgtype not in (9,14) and (deleted=0 or revokeflag=1) "
                   "order by sendtime desc, id desc"))
    expected << row.at(0).toString();
  ASSERT_EQ(expected.size(), 130);
  EXPECT_EQ(Ids(), expected);
  EXPECT_EQ(model_->loadedCount(), reader.Value("select count(*) from vd_message where deleted=0").toInt())
      << "every stored row read once";
}

TEST_F(ConvOpenTest, ReachingAMentionRefillsDownToItAndPagesOnBelow) {
  TSteppedClock* clock = InstallSteppedClock();
  QList<TMsg> stored;
  for (int id = 1; id <= 80; ++id) stored << GroupChat(id, kBob, kGroup, Time(id));
  stored[49].atflag = 1;
  Store(db(), stored);
  Push(stored[49]);
  Open(kGroup, 1);
  ASSERT_EQ(model_->rowCount(), 60);
  EXPECT_EQ(model_->getToLastAtMessage(), 30) << "a shown mention is its row";
  // Only the newest rows: the mention (id 50) is not shown.
  Offline();
  model_->resetStatus();
  model_->loadMessage(kGroup, 1, 0, false, 20);
  ASSERT_EQ(model_->getMsgIndexByid(50), -1);

  const int index = model_->getToLastAtMessage();
  EXPECT_EQ(index, 30);
  EXPECT_EQ(model_->getMsgIndexByid(50), 30);
  QStringList expected;
  for (int id = 80; id >= 20; --id) expected << QString::number(id);
  EXPECT_EQ(Ids(), expected) << "the mention's rows, then the next 30";
  // Until the refill settles, the history reply loads nothing.
  model_->doLoadMoreHistory(true);
  EXPECT_TRUE(model_->noMoreMsg());
  EXPECT_EQ(model_->rowCount(), 61);
  clock->advance(200);
  model_->doLoadMoreHistory(true);
  EXPECT_FALSE(model_->noMoreMsg());
  for (int id = 19; id >= 1; --id) expected << QString::number(id);
  EXPECT_EQ(Ids(), expected);
}

TEST_F(ConvOpenTest, RepliesSetSendStatesReloadAndLoadTheNextPage) {
  QList<TMsg> stored;
  for (int id = 1; id <= 70; ++id) stored << Chat(id, kMe, kAnn, Time(id));
  Store(db(), stored);
  Open(kAnn);
  ASSERT_EQ(model_->rowCount(), 60);
  const struct {
    int method;
    int status;
    int id;
    int sendstate;
  } replies[] = {{200201, 0, 70, 1}, {200201, 3, 69, 0}, {200202, 0, 68, 1}, {200202, -1, 67, 0}};
  for (const auto& r : replies) {
    model_->getMsgEntity(r.id)->setSendstate(2);
    Deliver(r.method, r.status, r.id, "{}");
    EXPECT_EQ(model_->getMsgEntity(r.id)->sendstate(), r.sendstate) << r.method << " " << r.status;
  }
  Deliver(200201, 0, 777, "{}");  // not shown: nothing to change
  EXPECT_EQ(model_->getMsgEntity(777), nullptr);

  QSignalSpy reload(model_, &ImSessionManager::needReloadMsg);
  Deliver(100011, 0, 0, kBob);
  Deliver(100011, 0, 0, kAnn);
  ASSERT_EQ(reload.count(), 1);
  EXPECT_EQ(reload.at(0).at(0).toString(), kAnn);

  // A failed server-history reply still loads the local page.
  Deliver(200401, 5, 0, "");
  EXPECT_EQ(model_->rowCount(), 70);
  EXPECT_FALSE(model_->noMoreMsg());
}

TEST_F(ConvOpenTest, MarkingEverythingReadMovesEachReadMark) {
  ASSERT_TRUE(WriteTableRows(db(), {{"vd_messagenew",
                                     {"account", "serialid", "maxreadsid", "unread"},
                                     {{kAnn, qlonglong(1) << 40, 2, 3}, {kBob, 9, 9, 0}}}}));
  model_->setAllMessageRead();
  TDbReader reader(db());
  const auto rows = reader.Rows("select account,maxreadsid,unread from vd_messagenew order by account");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (QVariantList{kAnn, qlonglong(1) << 40, qlonglong(0)}));
  EXPECT_EQ(rows[1], (QVariantList{kBob, qlonglong(9), qlonglong(0)}));
  EXPECT_TRUE(model_->queryMessage(kAnn, 2, 0, Time(0)).isEmpty()) << "no conversation of that type";
}

TEST_F(ConvOpenTest, TheGroupNotificationConversationRefreshesARowsContent) {
  const QString notices = HGlobal::instance()->accountGroupNotify();
  ASSERT_TRUE(WriteTableRows(db(), {{"vd_groupnotifymessage",
                                     {"id", "msgid", "groupaccount", "content", "sendtime", "deleted"},
                                     {{1, 7, kGroup, R"({"state":0})", Time(1), 0},
                                      {2, 8, kGroup, R"({"state":0})", Time(2), 0},
                                      {3, 9, kGroup, "{}", Time(3), 1}}}}));
  Open(notices);
  ASSERT_EQ(Ids(), (QStringList{"2", "1"})) << "newest first, deleted rows left out";
  model_->updateGroupNotifyContentById(1, 7);
  EXPECT_EQ(model_->getMsgEntity(1)->content(),
            QString::fromUtf8(QJsonDocument::fromJson(R"({"state":0})").toJson(QJsonDocument::Indented)));
  model_->updateGroupNotifyContentById(2, 7);
  EXPECT_EQ(model_->getMsgEntity(2)->content(), R"({"state":0})") << "a row of another msgid is left alone";
}

}  // namespace
