// Sending, resending and forwarding from the open conversation on an offline
// account: what each send stores in vd_message and shows in the views, the
// file checks, messages the core could not store, and the message worker's
// forwarding and multi-target texts. The core is not running, so nothing
// leaves the process; answers are delivered by hand.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QUrl>
#include <memory>
#include <vector>

#include "contacts/im_contacts_manager.h"
#include "conversations/im_history_manager.h"
#include "conversations/im_msg_entity.h"
#include "conversations/im_session_list_manager.h"
#include "conversations/im_session_manager.h"
#include "core/h_config.h"
#include "core/h_global.h"
#include "core/im_ui_interface.h"
#include "desktop/h_clipboard.h"
#include "groups/im_group_manager.h"
#include "login/im_login_manager.h"
#include "support/conv_groups.h"
#include "support/conv_harness.h"
#include "support/im_harness.h"
#include "support/qstring_print.h"
#include "support/temp_dir.h"

namespace {

const QString kMe = kHarnessAccount;
const QString kAnn = "20001@vorda.test";
const QString kBob = "20002@vorda.test";
const QString kStranger = "29999@vorda.test";
const QString kGroup = "30001@group.vorda.test";
// Inserts of messages to this target fail in the store.
const QString kRefused = "28888@vorda.test";

void Settle() { QCoreApplication::processEvents(); }
ImSessionListManager* List() { return ImSessionListManager::instance(); }

void Exec(const std::string& db, const std::string& sql) {
  sqlite3* handle = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
  sqlite3_busy_timeout(handle, 5000);
  EXPECT_EQ(sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(handle);
  sqlite3_close(handle);
}

// A PNG of w x h at path.
void WritePng(const QString& path, int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(path, "PNG"));
}

// A file of size bytes (sparse).
void WriteSized(const QString& path, qint64 size) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_TRUE(file.resize(size));
}

class ConvSendTest : public testing::Test {
 protected:
  void SetUp() override {
    account_ = std::make_unique<TOfflineAccount>(
        QMap<QString, QString>{},
        std::vector<TTableRows>{{"vd_contact",
                                 {"userid", "account", "name", "logo", "isfriend"},
                                 {{20001, kAnn, "Ann", "http://127.0.0.1/ann.png", 1},
                                  {20002, kBob, "Bob", "http://127.0.0.1/bob.png", 1}}}});
    InitMediaFolders(kMe);
    model_ = ImSessionManager::instance();
    model_->setMyAccount(kMe);
    ImContactsManager::instance()->initData();
    GiveGroup(*account_, kGroup, false, 3, "开发 & co");
    watch_ = WatchModel(model_);
    // Offline: a conversation opens from the database alone.
    ImLoginManager::instance()->setIsRelogin(true);
  }
  void TearDown() override {
    watch_.reset();
    account_.reset();
  }
  const std::string& db() const { return account_->databasePath(); }
  void Open(const QString& account, int type = 0) { model_->entrySession(account, type); }
  QStringList Ids() const { return RowIds(*model_, "id"); }
  ImMsgEntity* Row(int index) const {
    return qobject_cast<ImMsgEntity*>(model_->get(index));
  }
  // The stored row of id: touser, totype, msgtype, content, remark,
  // sendstate, localpath (a file message's file until its upload).
  QVariantList Stored(int id) const {
    const std::vector<QVariantList> rows = TDbReader(db()).Rows(
        "SELECT touser, totype, msgtype, content, remark, sendstate, localpath FROM vd_message WHERE id=?", {id});
    return rows.empty() ? QVariantList() : rows.front();
  }
  qlonglong StoredCount() const { return TDbReader(db()).Value("SELECT count(*) FROM vd_message").toLongLong(); }
  // Stores one message of the conversation with ann and returns its id.
  int Seed(const QString& content, const QString& sendtime, const QString& from = kAnn, const QString& to = kMe) {
    TSeedRow row = SeedRow(0, content, QString(), sendtime, from, to);
    row.remark = R"({"atAll":true,"atUsers":[{"id":"10001@vorda.test"}]})";
    return SeedMessage(db(), row);
  }

  std::unique_ptr<TOfflineAccount> account_;
  ImSessionManager* model_ = nullptr;
  std::unique_ptr<QAbstractItemModelTester> watch_;
  TempDir dir_;
};

TEST_F(ConvSendTest, EachTextIsStoredWithItsExtensionAndShownWhereItBelongs) {
  Open(kAnn);
  struct Case {
    const char* name;
    QString to;
    int totype;
    bool atAll;
    QStringList atList;
    QVariantMap card;  // the extension's "to"
    bool shown;        // a row of the open conversation
  };
  const Case cases[] = {
      {"a friend, the open chat", kAnn, 0, false, {}, {{"logo", "http://127.0.0.1/ann.png"}, {"nick", "Ann"}}, true},
      {"a group, mentions in the order given", kGroup, 1, true, {kBob, kAnn}, {{"logo", ""}, {"nick", "开发 & co"}}, false},
      {"a target in no list", kStranger, 0, false, {}, {}, false},
  };
  int rows = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model_->sendTextMsg(c.to, "hi 😀 'x'", c.totype, c.atAll, c.atList);
    ImMsgEntity* listRow = List()->getSession(c.to);
    ASSERT_NE(listRow, nullptr);
    const int id = listRow->id();
    ASSERT_GT(id, 0);
    const QVariantList stored = Stored(id);
    ASSERT_EQ(stored.size(), 7);
    EXPECT_EQ(stored[0].toString(), c.to);
    EXPECT_EQ(stored[1].toInt(), c.totype);
    EXPECT_EQ(stored[2].toInt(), 0);
    EXPECT_EQ(stored[3].toString(), "hi 😀 'x'");
    EXPECT_EQ(stored[5].toInt(), 2);
    const QJsonObject extension = QJsonDocument::fromJson(stored[4].toString().toUtf8()).object();
    EXPECT_EQ(extension.value("to").toObject().toVariantMap(), c.card);
    EXPECT_EQ(extension.value("atAll").toBool(), c.atAll);
    QStringList mentioned;
    for (const QJsonValue& user : extension.value("atUsers").toArray()) mentioned << user.toObject().value("id").toString();
    EXPECT_EQ(mentioned, c.atList);
    // The list row is of the target's kind, named for a group.
    EXPECT_EQ(listRow->totype(), c.totype);
    EXPECT_EQ(listRow->getData().value("fromgroup").toString(), c.totype == 1 ? c.to : QString());
    if (c.totype == 1) EXPECT_EQ(listRow->name(), "开发 & co");
    EXPECT_EQ(List()->get(0), listRow) << "the conversation moves to the top";
    if (c.shown) {
      ++rows;
      ASSERT_EQ(model_->itemCount(), rows);
      EXPECT_EQ(Row(0)->id(), id);
      EXPECT_EQ(Row(0)->sendstate(), 2);
    }
  }
  // The remark byte for byte: indented JSON, keys in the writer's order.
  const int groupId = List()->getSession(kGroup)->id();
  EXPECT_EQ(Stored(groupId)[4].toString(),
            "{\n"
            "    \"atAll\": true,\n"
            "    \"atUsers\": [\n"
            "        {\n"
            "            \"id\": \"20002@vorda.test\"\n"
            "        },\n"
            "        {\n"
            "            \"id\": \"20001@vorda.test\"\n"
            "        }\n"
            "    ],\n"
            "    \"from\": {\n"
            "        \"logo\": \"\",\n"
            "        \"nick\": \"\"\n"
            "    },\n"
            "    \"to\": {\n"
            "        \"logo\": \"\",\n"
            "        \"nick\": \"开发 & co\"\n"
            "    }\n"
            "}\n");
  EXPECT_EQ(QJsonDocument::fromJson(Stored(List()->getSession(kStranger)->id())[4].toString().toUtf8())
                .object()
                .value("to")
                .toObject()
                .size(),
            0);
}

TEST_F(ConvSendTest, OnlyTheFirstRowOfAnEmptyConversationShowsTheTime) {
  Open(kAnn);
  model_->sendTextMsg(kAnn, "one");
  model_->sendTextMsg(kAnn, "two");
  ASSERT_EQ(model_->itemCount(), 2);
  EXPECT_FALSE(Row(0)->getData().value("showTime").toBool());
  EXPECT_TRUE(Row(1)->getData().value("showTime").toBool());
  EXPECT_EQ(Row(0)->content(), "two");
}

TEST_F(ConvSendTest, PicturesAreSentAsReducedCopiesOfTheirOwn) {
  Open(kAnn);
  const QString original = QString::fromStdString(dir_.File("my picture.png"));
  WritePng(original, 30, 20);
  // Copies named by the millisecond would overwrite a file of the same
  // millisecond: every name of the next ten seconds is taken already.
  const QString folder = MediaFolder(HGlobal::Picture);
  ASSERT_TRUE(QDir().mkpath(folder));
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  for (qint64 ms = now; ms < now + 10000; ++ms) {
    QFile taken(folder + QString::number(ms) + ".png");
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.write("taken");
  }
  // Dropped together: within one millisecond more often than not.
  const QString url = QUrl::fromLocalFile(original).toString();
  ASSERT_TRUE(url.startsWith("file:///"));
  ASSERT_TRUE(url.contains(' ') || url.contains("%20"));
  model_->sendPicMsg(kAnn, url);
  model_->sendPicMsg(kAnn, url);
  ASSERT_EQ(model_->itemCount(), 2);
  QStringList copies;
  for (int i = 0; i < 2; ++i) {
    ImMsgEntity* row = Row(i);
    const QVariantList stored = Stored(row->id());
    ASSERT_EQ(stored.size(), 7);
    EXPECT_EQ(stored[2].toInt(), HGlobal::Picture);
    const QString copy = stored[6].toString();
    EXPECT_TRUE(copy.startsWith(MediaFolder(HGlobal::Picture))) << copy.toStdString();
    EXPECT_NE(copy, original);
    EXPECT_EQ(QImage(copy).size(), QSize(30, 20));
    EXPECT_EQ(row->localpath(), copy);
    EXPECT_EQ(row->getData().value("width").toInt(), 30);
    EXPECT_EQ(row->getData().value("height").toInt(), 20);
    const QJsonObject extension = QJsonDocument::fromJson(stored[4].toString().toUtf8()).object();
    EXPECT_EQ(extension.value("width").toInt(), 30);
    EXPECT_EQ(extension.value("height").toInt(), 20);
    copies << copy;
  }
  EXPECT_NE(copies[0], copies[1]) << "two pictures must not share one copy before their upload";
  for (qint64 ms = now; ms < now + 10000; ++ms) {
    QFile taken(folder + QString::number(ms) + ".png");
    ASSERT_TRUE(taken.open(QIODevice::ReadOnly));
    ASSERT_EQ(taken.readAll(), "taken") << ms;
  }
}

// A pasted picture is a temporary file of the program's: once its message
// holds a copy, the file goes. A picture of the person's own stays.
TEST_F(ConvSendTest, APastedPictureLeavesTheTemporaryFolderOnceSent) {
  Open(kAnn);
  QImage image(12, 8, QImage::Format_RGB32);
  image.fill(Qt::blue);
  const QString pasted = HClipboard::instance()->saveImageToTempDir(image);
  ASSERT_FALSE(pasted.isEmpty());
  const QString own = QString::fromStdString(dir_.File("own.png"));
  WritePng(own, 12, 8);
  const struct {
    const char* what;
    QString path;
    bool kept;
  } cases[] = {{"pasted", pasted, false}, {"own", own, true}};
  for (const auto& c : cases) {
    model_->sendPicMsg(kAnn, QUrl::fromLocalFile(c.path).toString());
    const QString copy = Row(0)->localpath();
    EXPECT_NE(copy, c.path) << c.what;
    EXPECT_EQ(QImage(copy).size(), QSize(12, 8)) << c.what;
    EXPECT_EQ(QFile::exists(c.path), c.kept) << c.what;
  }
}

TEST_F(ConvSendTest, FilesAreSizeTestedGifsAreNot) {
  Open(kAnn);
  struct Case {
    const char* name;
    qint64 size;  // -1: no file
    int type;
    int reason;  // 0: sent
  };
  const Case cases[] = {
      {"empty file", 0, HGlobal::File, HGlobal::LowerLimit},
      {"missing file", -1, HGlobal::Audio, HGlobal::LowerLimit},
      {"exactly the limit", 52428800, HGlobal::Video, HGlobal::UpperLimit},
      {"one byte below", 52428799, HGlobal::File, 0},
      {"small audio", 10, HGlobal::Audio, 0},
  };
  QSignalSpy failed(model_, &ImSessionManager::sendFailed);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = QString::fromStdString(dir_.File("f" + std::to_string(++n) + ".bin"));
    if (c.size >= 0) WriteSized(path, c.size);
    const qlonglong before = StoredCount();
    const int rows = model_->itemCount();
    failed.clear();
    if (c.type == HGlobal::File) model_->sendFileMsg(kAnn, QUrl::fromLocalFile(path).toString());
    if (c.type == HGlobal::Audio) model_->sendAudioMsg(kAnn, path);
    if (c.type == HGlobal::Video) model_->sendVideoMsg(kAnn, path);
    if (c.reason != 0) {
      ASSERT_EQ(failed.size(), 1);
      EXPECT_EQ(failed.at(0).at(0).toInt(), c.reason);
      EXPECT_EQ(StoredCount(), before);
      EXPECT_EQ(model_->itemCount(), rows);
    } else {
      EXPECT_EQ(failed.size(), 0);
      ASSERT_EQ(model_->itemCount(), rows + 1);
      const QVariantList stored = Stored(Row(0)->id());
      EXPECT_EQ(stored[2].toInt(), c.type);
      EXPECT_EQ(stored[6].toString(), path);
      EXPECT_EQ(Row(0)->localpath(), path);
      EXPECT_EQ(Row(0)->fileSize(), ImUiInterface::getSizeStr(c.size));
      EXPECT_EQ(Row(0)->fileName(), QString("f%1.bin").arg(n));
    }
  }
  failed.clear();
  model_->sendGifMsg(kAnn, "http://127.0.0.1/no-such.gif");
  EXPECT_EQ(failed.size(), 0);
  ASSERT_EQ(Stored(Row(0)->id())[2].toInt(), HGlobal::Gif);
  EXPECT_EQ(Stored(Row(0)->id())[3].toString(), "http://127.0.0.1/no-such.gif");
}

TEST_F(ConvSendTest, AMessageTheStoreRefusedShowsFailedUnderAnIdOfItsOwn) {
  Exec(db(), "CREATE TRIGGER refuse BEFORE INSERT ON vd_message WHEN NEW.touser='" + kRefused.toStdString() +
                 "' BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  Open(kRefused);
  model_->sendTextMsg(kRefused, "one");
  model_->sendTextMsg(kRefused, "two");
  ASSERT_EQ(model_->itemCount(), 2) << "the second unstored row must not vanish behind the first";
  const int first = Row(1)->id();
  const int second = Row(0)->id();
  EXPECT_LT(first, 0);
  EXPECT_LT(second, 0);
  EXPECT_NE(first, second);
  EXPECT_EQ(Row(0)->sendstate(), 0);
  EXPECT_EQ(Row(1)->sendstate(), 0);
  // An answer under 0 (the core's request without a row) touches neither;
  // a resend of an unstored row asks nothing of the core.
  InjectDelivery(200201, 0, 0, "{}");
  Settle();
  model_->repeatSendMsg(second);
  EXPECT_EQ(Row(0)->sendstate(), 0);
  EXPECT_EQ(Row(1)->sendstate(), 0);
  EXPECT_EQ(StoredCount(), 0);
}

TEST_F(ConvSendTest, AFailedMessageIsSendingAgainAtOnceWhenResent) {
  Open(kAnn);
  model_->sendTextMsg(kAnn, "hello");
  const int id = Row(0)->id();
  InjectDelivery(200201, 1, id, "{\"code\":0}");
  Settle();
  ASSERT_EQ(Row(0)->sendstate(), 0);
  model_->repeatSendMsg(id);
  EXPECT_EQ(Row(0)->sendstate(), 2);
  EXPECT_EQ(Stored(id)[5].toInt(), 2);
  InjectDelivery(200202, 0, id, "{}");
  Settle();
  EXPECT_EQ(Row(0)->sendstate(), 1);
}

// Answers to another account's sends and recalls, held over an account
// switch, come as status 12 under that account's row ids, which this
// account's rows share: they change no row and announce no recall.
TEST_F(ConvSendTest, AnswersOfAnEndedSessionLeaveThisAccountsRowsAlone) {
  Open(kAnn);
  model_->sendTextMsg(kAnn, "sent");
  const int sent = Row(0)->id();
  InjectDelivery(200201, 0, sent, "{\"code\":1}");
  Settle();
  model_->sendTextMsg(kAnn, "sending");
  const int sending = Row(0)->id();
  ASSERT_EQ(Row(1)->sendstate(), 1);
  ASSERT_EQ(Row(0)->sendstate(), 2);
  QSignalSpy recalls(model_, &ImSessionBase::recallMsgNotify);
  for (int method : {200201, 200202, 200204}) {
    SCOPED_TRACE(method);
    for (int id : {sent, sending}) InjectDelivery(method, 12, id, "{}");
    Settle();
    EXPECT_EQ(Row(1)->sendstate(), 1);
    EXPECT_EQ(Row(0)->sendstate(), 2);
    EXPECT_EQ(Row(1)->revokeflag(), 0);
  }
  EXPECT_EQ(recalls.count(), 0);
}

// Three selected messages, one shown only by the history browser, to two
// targets: six copies, the targets in order for each message, messages
// oldest first.
TEST_F(ConvSendTest, ForwardingCopiesTheSelectionOfBothViewsInOrder) {
  const int a = Seed("a", "2026-01-01 10:00:01");
  const int b = Seed("b", "2026-01-01 10:00:02");
  const int elsewhere = Seed("c", "2026-01-01 09:00:00", kBob, kMe);
  Open(kAnn);
  ASSERT_EQ(model_->itemCount(), 2);
  ImHistoryManager* history = ImHistoryManager::instance();
  const long handle = ImUiInterface::instance()->DBSelectSql(
      ("SELECT id,msgid,msgtype,fromuser,fromgroup,fromver,device,touser,totype,content,remark,localpath,fileurl,"
       "sendflag,sendstate,localsend,seeflag,atflag,cancelflag,sendtime,deleted,revokeflag,orilocalpath FROM "
       "vd_message WHERE id=" +
       std::to_string(elsewhere))
          .c_str());
  history->parseData(history->parseSqlParamToMsgs(handle, false), false);
  ImUiInterface::instance()->DBRelease(handle);
  ASSERT_TRUE(history->sessionData()->listMap.contains(elsewhere));
  model_->setSelected(b, true);
  model_->setSelected(a, true);
  history->setSelected(elsewhere, true);

  QSignalSpy finished(model_, &ImSessionManager::forwardOneByOneFinished);
  const qlonglong before = StoredCount();
  model_->forwardOneByOne({kAnn, kBob}, 0, false);
  model_->forwardOneByOne({kGroup}, 1, true);
  // Six copies to the contacts, three to the group; the open conversation
  // shows its three as they arrive.
  // The last copy is the group's third.
  ASSERT_TRUE(RunEventsUntil([&] {
    ImMsgEntity* group = List()->getSession(kGroup);
    return model_->itemCount() == 5 && finished.size() == 1 && group && group->content() == "c";
  }));
  EXPECT_EQ(StoredCount(), before + 9);
  EXPECT_TRUE(finished.at(0).at(0).toBool());
  const std::vector<QVariantList> copies = TDbReader(db()).Rows(
      "SELECT touser, totype, content, remark FROM vd_message WHERE id>? ORDER BY id", {elsewhere});
  const std::vector<std::pair<QString, QString>> expected = {{kAnn, "a"},   {kBob, "a"},   {kAnn, "b"},
                                                             {kBob, "b"},   {kAnn, "c"},   {kBob, "c"},
                                                             {kGroup, "a"}, {kGroup, "b"}, {kGroup, "c"}};
  ASSERT_EQ(copies.size(), expected.size());
  for (size_t i = 0; i < copies.size(); ++i) {
    EXPECT_EQ(copies[i][0].toString(), expected[i].first) << i;
    EXPECT_EQ(copies[i][1].toInt(), expected[i].first == kGroup ? 1 : 0) << i;
    EXPECT_EQ(copies[i][2].toString(), expected[i].second) << i;
    // A copy mentions nobody.
    EXPECT_FALSE(QJsonDocument::fromJson(copies[i][3].toString().toUtf8()).object().value("atAll").toBool()) << i;
  }
  // The open conversation's copies, newest first, as the core stored them.
  EXPECT_EQ(Row(0)->content(), "c");
  EXPECT_EQ(Row(1)->content(), "b");
  EXPECT_EQ(Row(2)->content(), "a");
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Row(i)->sendstate(), 2);
    EXPECT_EQ(Row(i)->remark(), Stored(Row(i)->id())[4].toString());
    EXPECT_EQ(Row(i)->msgid(), 0);
  }
  // The group's conversation row is a group's.
  ASSERT_NE(List()->getSession(kGroup), nullptr);
  EXPECT_EQ(List()->getSession(kGroup)->totype(), 1);
  EXPECT_EQ(List()->getSession(kGroup)->content(), "c");
}

TEST_F(ConvSendTest, ForwardingGoesOnWhenTheSourceRowIsDeleted) {
  const int a = Seed("kept", "2026-01-01 10:00:01");
  Open(kAnn);
  const qlonglong before = StoredCount();
  QStringList targets;
  for (int i = 0; i < 20; ++i) targets << QString("%1@vorda.test").arg(40000 + i);
  model_->transmitMsg(targets, a);
  // The rows go while the worker copies.
  model_->resetStatus();
  ASSERT_TRUE(RunEventsUntil([&] { return List()->getSession(targets.last()) != nullptr; }));
  EXPECT_EQ(StoredCount(), before + 20);
  EXPECT_EQ(List()->getSession(targets.last())->content(), "kept");
}

TEST_F(ConvSendTest, OnlyShownStoredMessagesAreForwarded) {
  Open(kAnn);
  const qlonglong before = StoredCount();
  // Not shown in either view: nothing.
  model_->transmitMsg({kBob}, 123456);
  // Shown, but not in the store: the copy shows failed under an id of its own.
  model_->updateDataToView({{"id", 777}, {"fromuser", kAnn}, {"touser", kMe}, {"content", "ghost"},
                            {"sendtime", "2026-01-01 10:00:00"}});
  ASSERT_EQ(model_->itemCount(), 1);
  model_->transmitMsg({kAnn}, 777);
  ASSERT_TRUE(RunEventsUntil([&] { return model_->itemCount() == 2; }));
  EXPECT_LT(Row(0)->id(), 0);
  EXPECT_EQ(Row(0)->sendstate(), 0);
  EXPECT_EQ(Row(0)->content(), "ghost");
  EXPECT_EQ(StoredCount(), before);
  EXPECT_EQ(List()->getSession(kBob), nullptr);
}

// The core records a send's outcome, then answers; the answer can reach the
// GUI thread before the worker's row does. Here it is handled before the
// send is even asked for, and the row must still end with the outcome.
TEST_F(ConvSendTest, AWorkerRowAnsweredBeforeItArrivesShowsTheOutcome) {
  struct Case {
    const char* name;
    bool forward;
    int state;
  };
  const Case cases[] = {{"forwarded, sent", true, 1}, {"forwarded, failed", true, 0}, {"text to many, sent", false, 1}};
  const int source = Seed("hi", "2026-01-01 10:00:01");
  Open(kAnn);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Exec(db(), "CREATE TRIGGER answered AFTER INSERT ON vd_message BEGIN UPDATE vd_message SET sendstate=" +
                   std::to_string(c.state) + " WHERE id=NEW.id; END;");
    const int next = TDbReader(db()).Value("SELECT seq FROM sqlite_sequence WHERE name='vd_message'").toInt() + 1;
    InjectDelivery(200201, c.state == 1 ? 0 : 1, next, "{\"code\":0}");
    Settle();
    const int before = model_->itemCount();
    if (c.forward) {
      model_->transmitMsg({kAnn}, source);
    } else {
      model_->sendSyncTextMsg({kAnn}, "to all", 0);
    }
    ASSERT_TRUE(RunEventsUntil([&] { return model_->itemCount() == before + 1; }));
    EXPECT_EQ(Row(0)->id(), next);
    EXPECT_EQ(Row(0)->sendstate(), c.state);
    Exec(db(), "DROP TRIGGER answered");
  }
}

TEST_F(ConvSendTest, OneTextToManyConversationsMakesRowsOfTheirKind) {
  TGroupFacts facts;
  QStringList friends;
  QStringList groups;
  for (int i = 0; i < 25; ++i) {
    friends << QString("%1@vorda.test").arg(50000 + i);
    const QString group = QString("%1@group.vorda.test").arg(60000 + i);
    groups << group;
    facts.groups.append({{"groupid", group}, {"groupname", QString("G%1").arg(i)}});
  }
  GiveGroups(*account_, facts);
  Open(kAnn);
  const qlonglong before = StoredCount();
  model_->sendSyncTextMsg(friends, "to all", 0);
  model_->sendSyncTextMsg(groups, "to all", 1);
  ASSERT_TRUE(RunEventsUntil([&] { return List()->getSession(groups.last()) != nullptr; }));
  EXPECT_EQ(StoredCount(), before + 50);
  for (int i = 0; i < 25; ++i) {
    ImMsgEntity* person = List()->getSession(friends[i]);
    ImMsgEntity* group = List()->getSession(groups[i]);
    ASSERT_NE(person, nullptr) << i;
    ASSERT_NE(group, nullptr) << i;
    EXPECT_EQ(person->totype(), 0);
    EXPECT_EQ(group->totype(), 1);
    EXPECT_EQ(group->name(), QString("G%1").arg(i));
    EXPECT_EQ(group->content(), "to all");
    EXPECT_EQ(Stored(group->id())[1].toInt(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(Stored(group->id())[4].toString().toUtf8()).object().value("to").toObject().value("nick").toString(),
              QString("G%1").arg(i));
  }
  EXPECT_EQ(model_->itemCount(), 0) << "not the open conversation";
  // In target order: the last target is on top of its block.
  EXPECT_EQ(List()->get(0), List()->getSession(groups.last()));
}

}  // namespace
