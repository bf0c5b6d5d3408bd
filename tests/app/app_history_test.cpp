// The history browser on an offline account database: one member's
// messages in a group, paged 30 at a time after each server reply (or at
// once without a network), against a plain select of the same rows; rows
// that arrive or leave while it pages; the selection's deletion and
// forwarding; rows handed in as maps.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <memory>
#include <vector>

#include "conversations/im_history_manager.h"
#include "conversations/im_msg_entity.h"
#include "core/h_global.h"
#include "core/im_ui_interface.h"
#include "login/im_login_manager.h"
#include "support/im_harness.h"
#include "support/qstring_print.h"

namespace {

const QString kMe = kHarnessAccount;
const QString kMember = "20001@vorda.test";
const QString kOther = "20002@vorda.test";
const QString kQuoted = "o'neil@vorda.test";
const QString kGroup = "30001@group.vorda.test";
const QString kOtherGroup = "30002@group.vorda.test";
constexpr int kReply = 200402;

QString Time(int second) {
  return QDateTime(QDate(2026, 1, 1), QTime(10, 0)).addSecs(second).toString("yyyy-MM-dd hh:mm:ss");
}

struct TMsg {
  int id = 0;
  QString from;
  QString to;
  int totype = 1;
  int msgtype = 0;
  QString sendtime;
  int deleted = 0;
  int msgid = 0;
};

// A message of from in group (or to a user when totype is 0).
TMsg Msg(int id, const QString& from, const QString& to, const QString& sendtime, int totype = 1) {
  return {id, from, to, totype, 0, sendtime, 0, 5000 + id};
}

QVariantMap Map(const TMsg& m) {
  return {{"id", m.id},           {"msgid", m.msgid},       {"msgtype", m.msgtype},
          {"fromuser", m.from},   {"touser", m.to},         {"totype", m.totype},
          {"fromgroup", m.totype == 1 ? m.to : QString()}, {"content", QString("c%1").arg(m.id)},
          {"sendtime", m.sendtime}, {"deleted", m.deleted}};
}

void Store(const std::string& db, const QList<TMsg>& messages) {
  TTableRows rows{"vd_message",
                  {"id", "msgid", "msgtype", "fromuser", "touser", "totype", "fromgroup", "content", "sendtime",
                   "deleted", "sendstate"},
                  {}};
  for (const TMsg& m : messages)
    rows.rows.push_back({m.id, m.msgid, m.msgtype, m.from, m.to, m.totype, m.totype == 1 ? m.to : QString(),
                         QString("c%1").arg(m.id), m.sendtime, m.deleted, 1});
  ASSERT_TRUE(WriteTableRows(db, {rows}));
}

class HistoryTest : public testing::Test {
 protected:
  void SetUp() override {
    account_ = std::make_unique<TOfflineAccount>(QMap<QString, QString>{});
    model_ = ImHistoryManager::instance();
    watch_ = WatchModel(model_);
  }
  void TearDown() override {
    watch_.reset();
    account_.reset();
  }
  const std::string& db() const { return account_->databasePath(); }
  static void Online(bool online) { ImLoginManager::instance()->setIsRelogin(!online); }
  QStringList Ids() const { return RowIds(*model_, "id"); }
  // The member's messages in the group as a plain select orders them:
  // newest first, ties by id, deleted rows and recall notices left out.
  QStringList PlainIds(const QString& member, const QString& group) const {
    TDbReader reader(db());
    QStringList ids;
    for (const QVariantList& row :
         reader.Rows("select id from vd_message where fromuser=?1 and touser=?2 and deleted=0 and msgtype not in "
                     "(9,14) order by sendtime desc, id desc",
                     {member, group}))
      ids << row.at(0).toString();
    return ids;
  }
  // The dialog id of the browser's last request: dialog ids count up, and
  // nothing else asks for one here.
  static int LastRequest() { return ImUiInterface::instance()->CreateDialogID() - 1; }
  // The core's answer to a server-history request, as it reaches the models.
  static void Reply(int dialogID, int status) {
    InjectDelivery(kReply, status, dialogID, "");
    QCoreApplication::sendPostedEvents();
  }
  void Open(const QString& member) {
    model_->resetStatus();
    model_->grepSession(kGroup, member, 1);
  }

  std::unique_ptr<TOfflineAccount> account_;
  ImHistoryManager* model_ = nullptr;
  std::unique_ptr<QAbstractItemModelTester> watch_;
};

// The member's 45 messages among rows the browser must leave out: another
// member's, another group's, one-to-one ones, deleted ones, a recall notice;
// ten share one second.
void SeedGroup(const std::string& db) {
  QList<TMsg> rows;
  int id = 0;
  for (int i = 0; i < 45; ++i) rows << Msg(++id, kMember, kGroup, Time(i < 10 ? 5 : 10 + i));
  for (int i = 0; i < 20; ++i) rows << Msg(++id, kOther, kGroup, Time(20 + i));
  for (int i = 0; i < 5; ++i) rows << Msg(++id, kMember, kOtherGroup, Time(100 + i));
  for (int i = 0; i < 3; ++i) rows << Msg(++id, kMember, kMe, Time(100 + i), 0);
  for (int i = 0; i < 3; ++i) {
    rows << Msg(++id, kMember, kGroup, Time(200 + i));
    rows.last().deleted = 1;
  }
  rows << Msg(++id, kMember, kGroup, Time(1));
  rows.last().msgtype = HGlobal::Revoke;
  for (int i = 0; i < 3; ++i) rows << Msg(++id, kQuoted, kGroup, Time(300 + i));
  Store(db, rows);
}

// Opening, paging after each reply, the end of the history, offline; one
// step after another, each with the rows it must show.
TEST_F(HistoryTest, PagesOfTheMembersMessagesFollowTheReplies) {
  SeedGroup(db());
  const QStringList all = PlainIds(kMember, kGroup);
  ASSERT_EQ(all.size(), 45);
  QSignalSpy about(model_, &ImHistoryManager::aboutToGrepMoreMsg);
  QSignalSpy finished(model_, &ImHistoryManager::grepMoreHistoryFinished);
  QSignalSpy noMore(static_cast<ImSessionBase*>(model_), &ImSessionBase::noMoreMsgChanged);

  struct Case {
    const char* name;
    QString member;
    bool online;
    // The rows after opening, after the first reply and after the second.
    int opened, firstReply, secondReply;
  } cases[] = {
      {"45 messages", kMember, true, 30, 45, 45},
      {"no messages", "20009@vorda.test", true, 0, 0, 0},
      {"an account with a quote", kQuoted, true, 3, 3, 3},
      {"offline: no request, the next page at once", kMember, false, 45, 45, 45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Online(c.online);
    about.clear();
    finished.clear();
    const int before = ImUiInterface::instance()->CreateDialogID();
    Open(c.member);
    const QStringList plain = PlainIds(c.member, kGroup);
    EXPECT_EQ(model_->currentSessionId(), kGroup);
    EXPECT_EQ(model_->currentSessionType(), 1);
    EXPECT_EQ(Ids(), plain.mid(0, c.opened));
    EXPECT_EQ(about.count(), 1);
    EXPECT_FALSE(model_->noMoreMsg());
    if (!c.online) {
      EXPECT_EQ(ImUiInterface::instance()->CreateDialogID(), before + 1) << "no request without a network";
      EXPECT_EQ(finished.count(), 1);
      model_->grepMoreMsg();
      EXPECT_EQ(Ids(), plain);
      EXPECT_TRUE(model_->noMoreMsg());
      continue;
    }
    const int asked = LastRequest();
    EXPECT_EQ(asked, before + 1) << "one request";
    Reply(asked + 1000, 0);
    EXPECT_EQ(model_->rowCount(), c.opened) << "another request's reply is ignored";
    Reply(asked, 0);
    EXPECT_EQ(Ids(), plain.mid(0, c.firstReply));
    EXPECT_EQ(model_->noMoreMsg(), c.firstReply == c.opened);
    Reply(asked, 0);
    EXPECT_EQ(model_->rowCount(), c.firstReply) << "one reply, one page";
    if (model_->noMoreMsg()) continue;
    model_->grepMoreMsg();
    // A failed fetch still loads what the database holds.
    Reply(LastRequest(), 1);
    EXPECT_EQ(Ids(), plain.mid(0, c.secondReply));
    EXPECT_TRUE(model_->noMoreMsg());
  }
  EXPECT_GE(noMore.count(), 2);
  Online(true);
}

// Rows that join at the top or leave while the browser pages must neither
// repeat nor hide a row of a later page.
TEST_F(HistoryTest, ArrivalsAndRemovalsKeepThePagesExact) {
  QList<TMsg> rows;
  for (int id = 1; id <= 70; ++id) rows << Msg(id, kMember, kGroup, Time(id / 3));
  Store(db(), rows);
  Online(true);
  Open(kMember);
  ASSERT_EQ(model_->rowCount(), 30);

  // Arrivals: the member's new messages in the group join at the top, once;
  // nothing else joins.
  QList<TMsg> arrivals;
  for (int id = 71; id <= 73; ++id) arrivals << Msg(id, kMember, kGroup, Time(100 + id));
  Store(db(), arrivals);
  TMsg notice = Msg(74, kMember, kGroup, Time(200));
  notice.msgtype = HGlobal::Revoke;
  const TMsg others[] = {Msg(75, kOther, kGroup, Time(201)), Msg(76, kMember, kOtherGroup, Time(202)),
                         Msg(77, kMember, kMe, Time(203), 0), notice};
  Store(db(), {others[0], others[1], others[2], others[3]});
  for (const TMsg& m : arrivals) model_->addDataToView(Map(m));
  model_->addDataToView(Map(arrivals.last()));
  for (const TMsg& m : others) model_->addDataToView(Map(m));
  model_->addDataToView(QVariantMap());
  EXPECT_EQ(Ids().mid(0, 4), (QStringList{"73", "72", "71", "70"}));
  EXPECT_EQ(model_->rowCount(), 33);

  // Removals: two rows the database deleted, one it still holds (only the
  // browser drops it), one that is not shown.
  ImUiInterface::instance()->execSql("update vd_message set deleted=1 where id in (60,72)");
  model_->removeData(60);
  model_->removeData(72);
  model_->removeData(55);
  model_->removeData(5);
  model_->removeData(999);
  EXPECT_EQ(model_->rowCount(), 30);

  // The next page is the next 30 stored rows: none read again, none passed.
  model_->grepMoreMsg();
  Reply(LastRequest(), 0);
  EXPECT_EQ(model_->rowCount(), 60);
  int pages = 0;
  while (!model_->noMoreMsg()) {
    ASSERT_LT(++pages, 10);
    model_->grepMoreMsg();
    Reply(LastRequest(), 0);
  }
  QStringList expected = PlainIds(kMember, kGroup);
  expected.removeAll("55");
  EXPECT_EQ(Ids(), expected) << "every row once, in the plain order";
  EXPECT_EQ(model_->rowCount(), 70 + 3 - 2 - 1);
}

// The selection: deleted and forwarded oldest first, each selected row
// once; a deletion leaves the other rows and the paging intact.
TEST_F(HistoryTest, TheSelectionIsDeletedAndForwardedRowByRow) {
  QList<TMsg> rows;
  for (int id = 1; id <= 40; ++id) rows << Msg(id, kMember, kGroup, Time(id));
  Store(db(), rows);
  Online(false);
  Open(kMember);
  ASSERT_EQ(model_->rowCount(), 40);
  for (int id : {3, 7, 8, 40}) model_->setSelected(id, true);
  model_->forwardOneByOne({kOther}, 0);
  EXPECT_TRUE(qobject_cast<ImMsgEntity*>(model_->get(0))->selected()) << "forwarding keeps the selection";
  model_->removeSelectedMsg();
  QStringList expected;
  for (int id = 39; id >= 1; --id)
    if (id != 3 && id != 7 && id != 8) expected << QString::number(id);
  EXPECT_EQ(Ids(), expected);
  for (int i = 0; i < model_->rowCount(); ++i)
    EXPECT_FALSE(qobject_cast<ImMsgEntity*>(model_->get(i))->selected());

  model_->setSelected(20, true);
  model_->setSelected(21, true);
  model_->reselect();
  model_->removeSelectedMsg();
  EXPECT_EQ(model_->rowCount(), 36) << "reselect clears every selection";

  // The remark of a recalled row; an unknown id changes nothing.
  model_->updateRemark(20, "recalled");
  model_->updateRemark(999, "recalled");
  const int index = Ids().indexOf("20");
  ASSERT_GE(index, 0);
  EXPECT_EQ(qobject_cast<ImMsgEntity*>(model_->get(index))->remark(), "recalled");
}

// Rows handed in as maps join after the shown ones, once; the page offset
// stays where the database paging left it.
TEST_F(HistoryTest, MapsHandedInAreAppendedOnce) {
  QList<TMsg> rows;
  for (int id = 1; id <= 35; ++id) rows << Msg(id, kMember, kGroup, Time(id));
  Store(db(), rows);
  Online(true);
  Open(kMember);
  ASSERT_EQ(model_->rowCount(), 30);
  const int offset = model_->loadedCount();
  QSignalSpy counts(model_, &ImHistoryManager::itemCountChanged);
  QSignalSpy inserted(model_, &QAbstractItemModel::rowsInserted);
  EXPECT_EQ(model_->addData({}), 0);
  EXPECT_EQ(model_->addData({Map(rows[34]), Map(rows[33])}), 0) << "both shown already";
  EXPECT_EQ(model_->addData({Map(Msg(100, kMember, kGroup, Time(0))), Map(rows[34])}), 2);
  EXPECT_EQ(Ids().last(), "100");
  EXPECT_EQ(model_->rowCount(), 31);
  EXPECT_EQ(counts.count(), 1);
  EXPECT_EQ(model_->loadedCount(), offset);
  Reply(LastRequest(), 0);
  EXPECT_EQ(model_->rowCount(), 36);
}

}  // namespace
