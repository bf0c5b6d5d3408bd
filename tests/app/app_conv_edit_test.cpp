// Message edits of the open conversation on an offline account database:
// deleting one or the selected messages (from the open chat or the history
// browser), the conversation list's preview afterwards, paging after a
// delete, clearing a chat or the group notifications, remarks, and the
// addresses of the report and group-information pages.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>
#include <memory>

#include "conversations/im_history_manager.h"
#include "conversations/im_msg_entity.h"
#include "conversations/im_session_list_manager.h"
#include "conversations/im_session_manager.h"
#include "core/h_global.h"
#include "core/h_translator.h"
#include "core/im_ui_interface.h"
#include "login/im_login_manager.h"
#include "support/conv_harness.h"
#include "support/im_harness.h"
#include "support/qstring_print.h"

namespace {

const QString kMe = kHarnessAccount;
const QString kAnn = "20001@vorda.test";
const QString kBob = "20002@vorda.test";
const QString kGroup = "30001@group.vorda.test";

QString Time(int second) {
  return QDateTime(QDate(2026, 1, 1), QTime(10, 0)).addSecs(second).toString("yyyy-MM-dd hh:mm:ss");
}

QStringList Texts(const QList<int>& ids) {
  QStringList texts;
  for (int id : ids) texts << QString::number(id);
  return texts;
}


// The history browser's rows: one shown there, and whether it still is.
void ShowInHistory(int id, const QString& from, const QString& to) {
  const QVariantMap row{{"id", id}, {"msgtype", int(HGlobal::Message)}, {"sendflag", 0}, {"fromuser", from}, {"touser", to}};
  ImHistoryManager::instance()->parseData({row}, false);
}
bool InHistory(int id) { return ImHistoryManager::instance()->sessionData()->listMap.contains(id); }
ImSessionListManager* List() { return ImSessionListManager::instance(); }

class ConvEditTest : public testing::Test {
 protected:
  void SetUp() override {
    account_ = std::make_unique<TOfflineAccount>(QMap<QString, QString>{});
    HTranslator::instance()->setCurrentLanguage(HTranslator::EN_US);
    model_ = ImSessionManager::instance();
    model_->setMyAccount(kMe);
    watch_ = WatchModel(model_);
  }
  void TearDown() override {
    watch_.reset();
    account_.reset();
  }
  // A new account, for the next case of a table.
  void Fresh() {
    TearDown();
    SetUp();
  }
  const std::string& db() const { return account_->databasePath(); }
  // A text between Ann and me; from me when mine.
  int Seed(const QString& content, int second, bool mine = false) {
    TSeedRow row = SeedRow(0, content, QString(), Time(second), mine ? kMe : kAnn, mine ? kAnn : kMe);
    row.sendflag = mine ? 1 : 0;
    row.msgid = 500 + second;
    return SeedMessage(db(), row);
  }
  // Opens a conversation without a network: the history request is
  // answered at once from the database.
  void Open(const QString& account, int type = 0) {
    ImLoginManager::instance()->setIsRelogin(true);
    model_->entrySession(account, type);
  }
  // Gives the conversation list a row for account showing "before".
  ImMsgEntity* ListRow(const QString& account) {
    List()->updateData({{"id", 0},
                        {"fromuser", account},
                        {"touser", kMe},
                        {"totype", 0},
                        {"content", "before"},
                        {"sendtime", Time(0)}});
    ImMsgEntity* row = List()->getSession(account);
    row->setContent("before");
    row->setFromName("Ann: ");
    return row;
  }
  QStringList Ids() const { return RowIds(*model_, "id"); }
  QString Deleted(int id) const { return StoredColumn(db(), id, "deleted"); }

  std::unique_ptr<TOfflineAccount> account_;
  ImSessionManager* model_ = nullptr;
  std::unique_ptr<QAbstractItemModelTester> watch_;
};

TEST_F(ConvEditTest, DeletingARowDeletesItAndTheNewestHandsTheListTheNextPreview) {
  const struct {
    const char* name;
    int rows;      // texts t1..tN, the newest last
    int deleteAt;  // row index deleted (0 the newest)
    // The list row's preview afterwards; "before" untouched.
    const char* content;
    bool previewFromNext;
  } cases[] = {
      {"the newest of three", 3, 0, "t2", true},
      {"the only one", 1, 0, "", false},
      {"an older one", 3, 1, "before", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    QList<int> ids;
    for (int i = 1; i <= c.rows; ++i) ids.prepend(Seed(QString("t%1").arg(i), i, i == 2));
    ImMsgEntity* session = ListRow(kAnn);
    Open(kAnn);
    ASSERT_EQ(Ids(), Texts(ids));
    const int victim = ids.at(c.deleteAt);
    auto* next = qobject_cast<ImMsgEntity*>(model_->get(c.deleteAt + 1));
    const QString nextFromName = next ? next->fromName() : QString();
    const int nextMsgid = next ? next->msgid() : 0;
    QSignalSpy removed(model_, &QAbstractItemModel::rowsRemoved);
    ShowInHistory(victim, kAnn, kMe);
    ASSERT_TRUE(InHistory(victim));

    model_->removeMsg(victim);
    ids.removeAt(c.deleteAt);
    EXPECT_EQ(Ids(), Texts(ids));
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(model_->getMsgEntity(victim), nullptr);
    EXPECT_EQ(Deleted(victim), "1");
    EXPECT_EQ(Texts(PlainIds(db(), kAnn)), Texts(ids));
    EXPECT_FALSE(InHistory(victim)) << "the history browser's row goes too";
    EXPECT_EQ(session->content(), c.content);
    if (c.previewFromNext) {
      EXPECT_EQ(session->fromName(), nextFromName);
      EXPECT_EQ(session->msgid(), nextMsgid);
      EXPECT_EQ(session->id(), ids.first());
    } else {
      EXPECT_EQ(session->fromName(), c.deleteAt == 0 ? "" : "Ann: ");
    }
  }
}

TEST_F(ConvEditTest, DeletingAReceivedFileRemovesItsDownloadButASentOneKeepsIt) {
  QTemporaryDir files;
  const struct {
    const char* name;
    int msgtype;
    bool mine;
    bool fileRemoved;
  } cases[] = {
      {"received picture", HGlobal::Picture, false, true},
      {"received file", HGlobal::File, false, true},
      {"received location", HGlobal::HLocation, false, true},
      {"sent picture", HGlobal::Picture, true, false},
      {"sent file", HGlobal::File, true, false},
      {"received gif", HGlobal::Gif, false, false},
  };
  int second = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = files.filePath(QString("f%1.bin").arg(++second));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("data");
    file.close();
    TSeedRow row = SeedRow(c.msgtype, "http://127.0.0.1:9/x", QString(), Time(second), c.mine ? kMe : kAnn,
                           c.mine ? kAnn : kMe);
    row.sendflag = c.mine ? 1 : 0;
    row.localpath = path;
    const int id = SeedMessage(db(), row);
    Open(kAnn);
    ASSERT_TRUE(model_->getMsgEntity(id));
    model_->removeMsg(id);
    EXPECT_EQ(Deleted(id), "1");
    EXPECT_EQ(QFile::exists(path), !c.fileRemoved);
  }
}

TEST_F(ConvEditTest, ADeleteFromTheHistoryBrowserReachesTheStore) {
  QTemporaryDir files;
  const QString path = files.filePath("old.png");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  TSeedRow picture = SeedRow(HGlobal::Picture, "http://127.0.0.1:9/old.png", QString(), Time(1), kAnn, kMe);
  picture.localpath = path;
  const int old = SeedMessage(db(), picture);
  const int unseen = Seed("nowhere", 2);
  // The open conversation is another one; the history browser shows the
  // old picture.
  Open(kBob);
  ImHistoryManager* history = ImHistoryManager::instance();
  const QVariantMap shown{{"id", old},         {"msgtype", HGlobal::Picture}, {"sendflag", 0},
                          {"localpath", path}, {"fromuser", kAnn},            {"touser", kMe}};
  history->parseData({shown}, false);
  ASSERT_TRUE(history->sessionData()->listMap.contains(old));

  model_->removeMsg(old);
  EXPECT_EQ(Deleted(old), "1") << "held only by the history browser";
  EXPECT_FALSE(QFile::exists(path)) << "its download goes with it";
  EXPECT_FALSE(InHistory(old));

  model_->removeMsg(unseen);
  EXPECT_EQ(Deleted(unseen), "0") << "an id no view shows is left in the store";
}

TEST_F(ConvEditTest, RemovingTheSelectionDeletesEachSelectedRowOnce) {
  QList<int> ids;
  for (int i = 1; i <= 6; ++i) ids.prepend(Seed(QString("t%1").arg(i), i));
  Open(kAnn);
  QSignalSpy removed(model_, &QAbstractItemModel::rowsRemoved);
  model_->removeSelectedMsg();
  EXPECT_EQ(removed.count(), 0) << "nothing selected";
  EXPECT_EQ(Ids(), Texts(ids));

  const QList<int> chosen = {ids[0], ids[2], ids[5]};
  for (int id : chosen) model_->setSelected(id, true);
  for (int id : chosen) ShowInHistory(id, kAnn, kMe);
  model_->removeSelectedMsg();
  EXPECT_EQ(removed.count(), 3);
  EXPECT_EQ(Ids(), Texts({ids[1], ids[3], ids[4]}));
  for (int id : chosen) EXPECT_EQ(Deleted(id), "1") << id;
  for (int id : {ids[1], ids[3], ids[4]}) EXPECT_EQ(Deleted(id), "0") << id;
  for (int id : chosen) EXPECT_FALSE(InHistory(id)) << id;
}

TEST_F(ConvEditTest, ADeletedRowMovesThePageBackSoTheNextPageSkipsNone) {
  for (int i = 1; i <= 70; ++i) Seed(QString("t%1").arg(i), i);
  Open(kAnn);
  ASSERT_EQ(model_->rowCount(), 60);
  // The newest row, a middle one and the oldest loaded one.
  for (int index : {0, 30, 57}) model_->removeMsg(qobject_cast<ImMsgEntity*>(model_->get(index))->id());
  ImLoginManager::instance()->setIsRelogin(true);
  model_->loadMoreMsg();
  EXPECT_EQ(Ids(), Texts(PlainIds(db(), kAnn))) << "every remaining row once, none skipped";
  EXPECT_EQ(model_->rowCount(), 67);
}

TEST_F(ConvEditTest, ClearingTestsTheConversationClearedNotTheOneOpen) {
  const QString notices = HGlobal::instance()->accountGroupNotify();
  const struct {
    const char* name;
    QString open;
    QString cleared;
  } cases[] = {
      {"the open chat", kAnn, kAnn},
      {"a chat while the notices are open", notices, kAnn},
      {"the open notices", notices, notices},
      {"the notices while a chat is open", kAnn, notices},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    QList<int> chat;
    for (int i = 1; i <= 3; ++i) chat << Seed(QString("t%1").arg(i), i);
    const int bobs = SeedMessage(db(), SeedRow(0, "bob", QString(), Time(5), kBob, kMe));
    const int fromNotices = SeedMessage(db(), SeedRow(0, "notice", QString(), Time(6), notices, kMe));
    ASSERT_TRUE(WriteTableRows(db(), {{"vd_groupnotifymessage",
                                       {"msgid", "groupaccount", "content", "sendtime"},
                                       {{7, kGroup, "{}", Time(1)}, {8, kGroup, "{}", Time(2)}}},
                                      {"vd_messagenew",
                                       {"account", "content", "unread"},
                                       {{kAnn, "t3", 2}, {notices, "n", 1}, {kBob, "bob", 1}}}}));
    ImMsgEntity* annRow = ListRow(kAnn);
    annRow->setUnReadMsgCount(2);
    Open(c.open, 0);
    const int openRows = model_->rowCount();
    ASSERT_GT(openRows, 0);

    model_->clearMsg(c.cleared);
    const bool chatCleared = c.cleared == kAnn;
    EXPECT_EQ(model_->rowCount(), c.open == c.cleared ? 0 : openRows);
    const TDbReader reader(db());
    for (int id : chat) EXPECT_EQ(Deleted(id), chatCleared ? "1" : "0") << id;
    EXPECT_EQ(Deleted(bobs), "0");
    EXPECT_EQ(reader.Value("select count(*) from vd_groupnotifymessage where deleted=0").toInt(), chatCleared ? 2 : 0);
    EXPECT_EQ(reader.Value("select count(*) from vd_messagenew where account=?", {notices}).toInt(), chatCleared ? 1 : 0);
    EXPECT_EQ(reader.Value("select count(*) from vd_message where id=?", {fromNotices}).toInt(), chatCleared ? 1 : 0);
    EXPECT_EQ(reader.Value("select count(*) from vd_messagenew where account=?", {kBob}).toInt(), 1);
    if (chatCleared) {
      EXPECT_EQ(annRow->content(), "");
      EXPECT_EQ(annRow->fromName(), "");
      EXPECT_EQ(annRow->unReadMsgCount(), 0);
      EXPECT_EQ(reader.Value("select content from vd_messagenew where account=?", {kAnn}).toString(), "");
    } else {
      EXPECT_EQ(annRow->content(), "before");
    }
  }
}

TEST_F(ConvEditTest, DeletingAGroupNoticeDeletesTheNoticeNotTheMessageOfItsNumber) {
  const int message = Seed("same number", 1);
  ASSERT_TRUE(WriteTableRows(db(), {{"vd_groupnotifymessage",
                                     {"id", "msgid", "groupaccount", "content", "sendtime"},
                                     {{message, 7, kGroup, "{}", Time(1)}, {message + 1, 8, kGroup, "{}", Time(2)}}}}));
  Open(HGlobal::instance()->accountGroupNotify());
  ASSERT_EQ(Ids(), Texts({message + 1, message}));
  ShowInHistory(message, kAnn, kMe);
  model_->removeMsg(message);
  EXPECT_EQ(Ids(), Texts({message + 1}));
  const TDbReader reader(db());
  EXPECT_EQ(reader.Value("select deleted from vd_groupnotifymessage where id=?", {message}).toInt(), 1);
  EXPECT_EQ(reader.Value("select deleted from vd_groupnotifymessage where id=?", {message + 1}).toInt(), 0);
  EXPECT_EQ(Deleted(message), "0") << "the chat message of the same number stays";
  EXPECT_TRUE(InHistory(message)) << "nor leaves the history browser";
}

TEST_F(ConvEditTest, ARemarkReadsBackByteForByte) {
  const QString remark = QString::fromUtf8(R"({"filename":"a 'b'.png","名":"值 😀","n":1})");
  const int id = SeedMessage(db(), SeedRow(HGlobal::Picture, "http://127.0.0.1:9/a.png", remark, Time(1), kAnn, kMe));
  EXPECT_EQ(model_->getMsgRemark(id), remark);
  EXPECT_EQ(model_->getMsgRemark(id + 100), "") << "no such message";
}

TEST_F(ConvEditTest, PageAddressesEncodeEveryValue) {
  ImUiInterface::instance()->setOpenApiHost("https://open.vorda.test/");
  const QString report = "https://open.vorda.test/app-share/index.html#/report";
  const QString groups = "https://open.vorda.test/app-share/index.html#/Tribalgroup";
  const struct {
    const char* name;
    HTranslator::HLanguage language;
    QString url;
    QString expected;
  } cases[] = {
      {"report a user", HTranslator::EN_US, model_->getOpenReportUrl(kAnn, "A&B #1", 0, "a+b/c"),
       report + "?language=en&ticket=a%2Bb%2Fc&fromMobile=&toId=20001%40vorda.test&toName=A%26B%20%231&type=0"},
      {"group info list", HTranslator::EN_US, model_->getShowGroupInfoListUrl("3&x=1", "t+/="),
       groups + "?language=en&ticket=t%2B%2F%3D&groupId=3%26x%3D1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.url, c.expected);
  }
  // The page reads the values back unchanged.
  const QUrl url(model_->getOpenReportUrl(kAnn, "A&B #1", 1, "a+b/c"));
  const QString fragment = url.fragment(QUrl::FullyEncoded);
  const QUrlQuery query(fragment.mid(fragment.indexOf('?') + 1));
  EXPECT_EQ(query.queryItemValue("toName", QUrl::FullyDecoded), "A&B #1");
  EXPECT_EQ(query.queryItemValue("ticket", QUrl::FullyDecoded), "a+b/c");
  EXPECT_EQ(query.queryItemValue("type"), "1");

  HTranslator::instance()->setCurrentLanguage(HTranslator::ZH_CN);
  EXPECT_EQ(model_->getShowGroupInfoListUrl(kGroup, "t"),
            groups + "?language=zh-CN&ticket=t&groupId=30001%40group.vorda.test");
}

TEST_F(ConvEditTest, DecryptingReadsWhatTheCoreEncrypted) {
  const QString text = QString::fromUtf8("密码 pass+/=");
  const QString sealed = QString::fromUtf8(ImUiInterface::instance()->EncryptString(text.toUtf8().constData()));
  ASSERT_NE(sealed, text);
  EXPECT_EQ(model_->decryptString(sealed, 2), text);
}

}  // namespace
