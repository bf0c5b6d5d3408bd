// The conversation model base on an offline account database: rows of every
// message type read into maps (keys, local paths stored, downloads started),
// the showTime rule and the other row rules, paging over recall notices,
// duplicates and rows inserted meanwhile, and the core's answers applied to
// the rows shown.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <memory>

#include "conversations/im_msg_entity.h"
#include "conversations/im_msg_request_register.h"
#include "conversations/im_session_list_manager.h"
#include "conversations/send_time.h"
#include "core/h_config.h"
#include "core/h_global.h"
#include "core/unasked_fetch_gate.h"
#include "core/h_translator.h"
#include "core/im_ui_interface.h"
#include "core/ui_message.h"
#include "login/im_login_manager.h"
#include "support/conv_harness.h"
#include "support/im_harness.h"
#include "support/qstring_print.h"

namespace {

const QString kMe = "8613800000001";
const QString kPeer = "bob@v";
// The address is loopback, so these tests ask no outside server for media. The orifile remarks
// further down spell the same host out inside raw strings, so a change here has to be made there
// too.
const QString kHost = "http://127.0.0.1:9";

// Counts from 10:00:00 on 1 January 2026 and may pass the minute: Time(600) gives "2026-01-01
// 10:10:00". The fields are fixed in width with the largest unit first, so sorting the texts also
// sorts the times.
QString Time(int second) { return QDateTime(QDate(2026, 1, 1), QTime(10, 0)).addSecs(second).toString("yyyy-MM-dd hh:mm:ss"); }

// Gives each test an offline account with its own database, an empty model for kMe and a checker
// on that model. Tests seed rows through Seed, read them through the model, and feed it answers
// with InjectDelivery followed by Settle.
class ConvBaseTest : public testing::Test {
 protected:
  void SetUp() override {
    // The download server the service named at the last sign-in: the
    // media of kHost are its own, fetched without a click.
    account_ = std::make_unique<TOfflineAccount>(QMap<QString, QString>{{"LOGINSTATE", "1"}, {"DOWNSERVER", kHost}});
    HConfig::instance()->setValue("LastloginAccount", kMe);
    HConfig::instance()->setValue("MY_ACCOUNT", kMe);
    HTranslator::instance()->setCurrentLanguage(HTranslator::EN_US);
    if (signedIn())
      InitMediaFolders(kMe);
    else
      ForgetMediaFolders();
    model_ = std::make_unique<TPageModel>();
    model_->m_myAccount = kMe;
    // Attached while the model is still empty, so it watches every insert and change a test
    // causes. In Fatal mode an inconsistent model signal ends the whole test program rather than
    // failing a single expectation.
    tester_ = std::make_unique<QAbstractItemModelTester>(model_.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  }
  // SetUp and TearDown ask this, not the constructor, so a derived fixture's answer is the one
  // used. False makes SetUp forget the media folders and makes TearDown skip deleting them.
  virtual bool signedIn() const { return true; }
  // Takes things down in the reverse of SetUp: the checker points at the model, so it goes first,
  // and the account with its database goes last, once no model can read from it.
  void TearDown() override {
    tester_.reset();
    model_.reset();
    // Removes the parent of the picture folder with everything under it. The signedIn() test is
    // essential: without a sign-in MediaFolder gives an empty text, the path would be just "..",
    // and the parent of the working directory would be deleted.
    if (signedIn()) QDir(MediaFolder(HGlobal::Picture) + "..").removeRecursively();
    account_.reset();
  }
  const std::string& db() const { return account_->databasePath(); }
  // Rows without a sender or receiver become messages from kPeer to kMe, so a test names the two
  // only for sent messages or other chats. The row is taken by value, so the caller's copy keeps
  // its empty fields. The result is the id that the model, the register and injected answers use
  // for the row.
  int Seed(TSeedRow row) {
    if (row.fromuser.isEmpty()) row.fromuser = kPeer;
    if (row.touser.isEmpty()) row.touser = kMe;
    return SeedMessage(db(), row);
  }
  // Gives null for an id the model has not loaded. Most tests dereference the result directly, so
  // they must load the page first.
  ImMsgEntity* Row(int id) { return model_->sessionData()->listMap.value(id); }
  // Runs the work queued for after an answer's broadcast.
  static void Settle() {
    // Several passes give work that queues further work a chance to run as well. Expectations
    // about the register or a row's final state belong after this call.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }

  std::unique_ptr<TOfflineAccount> account_;
  std::unique_ptr<TPageModel> model_;
  std::unique_ptr<QAbstractItemModelTester> tester_;
};

ImMsgRequestRegister::Kind Kind(int id) { return ImMsgRequestRegister::instance()->kindOf(id); }

TEST_F(ConvBaseTest, EveryTypeReadsIntoItsKeysPathsAndDownloads) {
  // The name is 304 characters long, above the 255 that common file systems allow. The path
  // expected below keeps 251 letters and the four characters of ".gif", 255 in all, so the cut
  // must spare the extension.
  const QString longName = QString(300, 'g') + ".gif";
  const struct {
    int msgtype;
    const char* remark;
    QString content;
  } rows[] = {
      {0, R"({"from":{"nick":"n"},"to":{},"atAll":false,"atUsers":[{"id":"x"}]})", "hello"},
      {1, "", "notice"},
      {2, R"({"filename":"a/b.png","filesize":2048,"width":10,"height":20})", kHost + "/p/b.png"},
      {3, R"({"filename":"O'Neil.png","filesize":10})", kHost + "/f/O'Neil.png"},
      {4, R"({"filename":"..","recordText":"hi","seconds":3})", kHost + "/a/voice.amr"},
      {5, R"({"orifile":"http://127.0.0.1:9/v/clip.mp4","duration":7,"width":4,"height":3})", kHost + "/v/prev.jpg"},
      {6, "", R"({"notify":"create","nick":"Ann"})"},
      {7, "not json", "red"},
      {8, "", kHost + "/g/x.gif"},
      {9, R"({"Revoker":"bob@v"})", "1"},
      {10, R"({"kline":{"coin":"BTC","amount":2}})", "k"},
      {11, "", R"({"type":0})"},
      {12, "", "t"},
      {13, "", "n"},
      {14, "", "2"},
      {15, "", "x"},
      {16, "", "f"},
      {17, R"({"filename":"map.png","width":5,"height":6})", kHost + "/m/map.png"},
  };
  QMap<int, int> idOf;
  int second = 0;
  for (const auto& row : rows) {
    TSeedRow seed;
    seed.msgtype = row.msgtype;
    seed.remark = QString::fromUtf8(row.remark);
    seed.content = row.content;
    // Each row gets its own second, so no two rows tie on time.
    seed.sendtime = Time(second++);
    if (row.msgtype == 8) seed.remark = R"({"filename":")" + longName + R"("})";
    // This row arrives with a stored path and a file really on disk. Reading it must keep
    // "present.png" although the remark names "map.png", start no download and report the row as
    // downloaded.
    if (row.msgtype == 17) {
      seed.localpath = MediaFolder(17) + "present.png";
      QFile(seed.localpath).open(QIODevice::WriteOnly);
    }
    idOf[row.msgtype] = Seed(seed);
  }
  const QList<QVariantMap> maps = model_->queryMessages(kPeer, 0, 0, 50);
  QMap<int, QVariantMap> byType;
  for (const QVariantMap& map : maps) byType[map.value("msgtype").toInt()] = map;
  // Eighteen rows are seeded, one for each type from 0 to 17. Types 9 and 14 are left out of the
  // result, which leaves 16; the limit of 50 keeps paging out of the count.
  EXPECT_EQ(maps.size(), 16) << "recall notices are never rows";
  EXPECT_FALSE(byType.contains(9));
  EXPECT_FALSE(byType.contains(14));
  // Values from a remark do surface in the map, as coin does from type 10 below. These four keys
  // stand in the remark of the type 0 row and must not come through with them.
  for (const QVariantMap& map : maps)
    for (const char* key : {"from", "to", "atAll", "atUsers"}) EXPECT_FALSE(map.contains(key)) << key;

  const QString images = MediaFolder(HGlobal::Picture);
  // The names show how a local file is chosen. "a/b.png" loses its slash and becomes "ab.png",
  // ".." is no usable name and gives way to the row id plus ".amr", and the type 5 preview takes
  // "prev.jpg" from its address. The apostrophe in "O'Neil.png" would end an unescaped SQL text,
  // so finding it in the stored column shows that the update copes with it. Type 3 gets a path but
  // no download of its own accord.
  const struct {
    int msgtype;
    QString localpath;
    ImMsgRequestRegister::Kind download;
  } files[] = {
      {2, images + "ab.png", ImMsgRequestRegister::MainDownload},
      {3, MediaFolder(3) + "O'Neil.png", ImMsgRequestRegister::None},
      {4, MediaFolder(4) + QString::number(idOf[4]) + ".amr", ImMsgRequestRegister::MainDownload},
      {5, images + "prev.jpg", ImMsgRequestRegister::MainDownload},
      {8, images + QString(251, 'g') + ".gif", ImMsgRequestRegister::MainDownload},
      {17, images + "present.png", ImMsgRequestRegister::None},
  };
  // The media fetched unasked run as many at once as the core runs; the
  // others wait for one to end, showing as downloading all the same.
  int running = 0;
  for (const auto& file : files) {
    const int id = idOf[file.msgtype];
    EXPECT_EQ(byType[file.msgtype].value("localpath").toString(), file.localpath) << file.msgtype;
    EXPECT_EQ(StoredColumn(db(), id, "localpath"), file.localpath) << file.msgtype;
    // Which of the waiting files gets a place first is left open. Only the number of registered
    // downloads is summed here and compared after the loop, while the state shown is checked for
    // each file.
    if (file.download == ImMsgRequestRegister::MainDownload)
      running += Kind(id) == ImMsgRequestRegister::MainDownload;
    else
      EXPECT_EQ(Kind(id), file.download) << file.msgtype;
    const int state = file.download == ImMsgRequestRegister::MainDownload ? HGlobal::Downloading
                      : file.msgtype == 17                                ? HGlobal::Downloaded
                                                                          : HGlobal::DownloadNone;
    EXPECT_EQ(byType[file.msgtype].value("downloadState").toInt(), state) << file.msgtype;
  }
  // Four files in the table expect a download, so this equality can hold only while the limit is
  // four or less. Raising the limit further needs more such rows above.
  EXPECT_EQ(running, UnaskedFetchGate::kMediaFetchesAtOnce);
  EXPECT_EQ(byType[2].value("fileName"), "ab.png");
  EXPECT_EQ(byType[2].value("fileSize"), "2KB");
  EXPECT_EQ(byType[2].value("fileurl"), kHost + "/p/b.png");
  EXPECT_EQ(byType[4].value("audiotext"), "hi");
  // For a video, fileurl is the orifile of the remark, while the row's content is the address of
  // the preview. The two files keep separate paths and states: localpath with downloadState, and
  // orilocalpath with oriDownloadState. Only the preview is fetched on reading.
  EXPECT_EQ(byType[5].value("fileurl"), kHost + "/v/clip.mp4");
  EXPECT_EQ(byType[5].value("orilocalpath"), MediaFolder(5) + "clip.mp4");
  EXPECT_EQ(StoredColumn(db(), idOf[5], "orilocalpath"), MediaFolder(5) + "clip.mp4");
  EXPECT_EQ(byType[5].value("oriDownloadState").toInt(), 0);
  EXPECT_EQ(byType[6].value("content"), "Ann Start a group chat");
  EXPECT_EQ(byType[7].value("content"), "red");
  EXPECT_EQ(byType[7].value("fileurl"), "");
  EXPECT_EQ(byType[10].value("coin"), "BTC");
  EXPECT_EQ(byType[17].value("progress").toInt(), 1000);
  EXPECT_EQ(byType[0].value("fromName"), byType[0].value("name").toString() + ": ");
}

// Neither picture is on disk when the page is read, so looking for existing files cannot tell the
// names apart; a path already given to another row has to count as taken. Otherwise the second
// download would overwrite the first. The paths are compared as a set because either row may get
// the plain name.
TEST_F(ConvBaseTest, TwoUndownloadedPicturesOfOneNameGetTwoFiles) {
  const QString remark = R"({"filename":"image.jpg"})";
  const int a = Seed(SeedRow(2, kHost + "/1/image.jpg", remark, Time(1)));
  const int b = Seed(SeedRow(2, kHost + "/2/image.jpg", remark, Time(2)));
  model_->queryMessages(kPeer, 0, 0, 10);
  const QString images = MediaFolder(HGlobal::Picture);
  EXPECT_EQ(QSet<QString>({StoredColumn(db(), a, "localpath"), StoredColumn(db(), b, "localpath")}),
            QSet<QString>({images + "image.jpg", images + "image_1.jpg"}));
}

TEST_F(ConvBaseTest, RecalledRowsReadAsTheirSentenceAndFetchNothing) {
  TSeedRow withRecord = SeedRow(2, kHost + "/p/r.png", R"({"Revoker":"bob@v"})", Time(1));
  withRecord.revokeflag = 1;
  TSeedRow withoutRecord = SeedRow(2, kHost + "/p/s.png", "", Time(2), kMe, kPeer);
  withoutRecord.revokeflag = 1;
  withoutRecord.sendflag = 1;
  const int a = Seed(withRecord);
  const int b = Seed(withoutRecord);
  const QList<QVariantMap> maps = model_->queryMessages(kPeer, 0, 0, 10);
  ASSERT_EQ(maps.size(), 2);
  // Rows come newest first, so maps[1] is the older message recalled by kPeer and maps[0] is the
  // one kMe sent. The sentences are English because SetUp sets the language.
  EXPECT_EQ(maps[1].value("remark").toString(), maps[1].value("name").toString() + "'ve recalled a message");
  EXPECT_EQ(maps[0].value("remark"), "You have recalled a message") << "an empty record still reads as a recall";
  for (int id : {a, b}) {
    EXPECT_EQ(Kind(id), ImMsgRequestRegister::None) << id;
    EXPECT_EQ(StoredColumn(db(), id, "localpath"), "") << id;
  }
}

// A fresh program has no media folders until an account signs in.
class ConvBaseBeforeLoginTest : public ConvBaseTest {
 protected:
  bool signedIn() const override { return false; }
};

TEST_F(ConvBaseBeforeLoginTest, NoPathIsWrittenAndNothingFetched) {
  // Checks the starting point: if folders from an earlier test in the same program were still
  // known, the rest would only repeat the signed-in case.
  ASSERT_EQ(MediaFolder(HGlobal::Picture), "");
  const int id = Seed(SeedRow(2, kHost + "/p/a.png", R"({"filename":"a.png"})", Time(1)));
  const QList<QVariantMap> maps = model_->queryMessages(kPeer, 0, 0, 10);
  ASSERT_EQ(maps.size(), 1);
  EXPECT_EQ(maps[0].value("localpath"), "");
  EXPECT_EQ(StoredColumn(db(), id, "localpath"), "");
  EXPECT_EQ(Kind(id), ImMsgRequestRegister::None);
}

TEST_F(ConvBaseTest, ShowTimeMarksTheRowAfterAGapAndTheLastRow) {
  // Rows newest first: 30 s apart with one 3-minute gap between the 3rd
  // and 4th newest; a gap of exactly two minutes shows no time.
  const int seconds[] = {600, 570, 540, 360, 330, 210};
  // The rows are stored newest first, so insertion order runs against time and the expected order
  // holds only if the read sorts by sendtime.
  for (int s : seconds) Seed(SeedRow(0, "t", "", Time(s)));
  const QList<QVariantMap> maps = model_->queryMessages(kPeer, 0, 0, 10);
  // Each row is measured against the newer one before it. Row 3 is marked because 540 - 360 is 180
  // seconds, while rows 1, 2 and 4 follow at 30 seconds and carry an explicit false. The newest
  // row has no row before it and gets no key at all.
  const struct {
    bool present;
    bool value;
  } expected[] = {{false, false}, {true, false}, {true, false}, {true, true}, {true, false}, {true, true}};
  ASSERT_EQ(maps.size(), 6);
  for (int i = 0; i < 6; ++i) {
    // Presence is checked apart from the value, since a missing key also reads as false.
    EXPECT_EQ(maps[i].contains("showTime"), expected[i].present) << i;
    EXPECT_EQ(maps[i].value("showTime").toBool(), expected[i].value) << i;
  }
}

// Central European time as a POSIX rule (no zone files needed): summer
// time from the last Sunday of March, 02:00, to the last Sunday of October,
// 03:00. Set for one test; the zone before it comes back after.
class TSummerTimeZone {
 public:
  // Whether TZ was set is kept apart from its text, because qgetenv returns an empty array both
  // for an unset and for an empty variable. tzset makes the C library take up the new rule at
  // once.
  TSummerTimeZone() : had_(qEnvironmentVariableIsSet("TZ")), old_(qgetenv("TZ")) {
    qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    tzset();
  }
  // Runs also when an assertion leaves the test early, so later tests get the old zone back. A TZ
  // that was not set is removed again rather than set to an empty text, which is a setting of its
  // own.
  ~TSummerTimeZone() {
    if (had_)
      qputenv("TZ", old_);
    else
      qunsetenv("TZ");
    tzset();
  }

 private:
  bool had_;
  QByteArray old_;
};

TEST(SendTimeReader, ReadsEachTextAsQDateTimeDoesAroundSummerTime) {
  TSummerTimeZone zone;
  // QDateTime is the reference, so no result is written down here. Among the texts are 02:30 on 29
  // March, an hour the clocks skip, 02:30 on 25 October, which happens twice, a real and an
  // impossible leap-year style date, and several malformed texts. The reader has to make the same
  // choice as Qt for each one.
  const char* const texts[] = {
      "2026-01-01 10:00:00", "2026-03-28 23:59:59", "2026-03-29 01:59:59", "2026-03-29 02:30:00",
      "2026-03-29 03:00:00", "2026-03-30 00:00:00", "2026-10-25 02:30:00", "2026-10-25 03:00:01",
      "2024-02-29 12:00:00", "2026-02-30 12:00:00", "2026-01-01 24:00:00", "2026-1-05 10:00:00",
      "2026-01-01T10:00:00", "2026-01-01 10:00:00 ", "", "not a time",
  };
  // One reader for all, as one read of rows uses it: the offsets it keeps
  // per day must not leak into another day.
  TSendTimeReader reader;
  for (const char* text : texts) {
    const QDateTime expected = QDateTime::fromString(text, "yyyy-MM-dd hh:mm:ss");
    qint64 msecs = -1;
    ASSERT_EQ(reader.read(text, &msecs), expected.isValid()) << text;
    if (expected.isValid()) {
      EXPECT_EQ(msecs, expected.toMSecsSinceEpoch()) << text;
    }
  }
}

// Taken as plain texts the upper two rows lie 3690 seconds apart, which would earn a time mark; in
// real time it is 90. The third row is there so that the row under test is not the last one, which
// is marked on its own account. The zone has to be set before the read, where the texts become
// times.
TEST_F(ConvBaseTest, ShowTimeCountsRealTimeAcrossTheClockChange) {
  TSummerTimeZone zone;
  // 01:59:30 and 03:01:00 on the morning the clocks go forward are 90
  // seconds apart, though their texts differ by an hour.
  for (const char* time : {"2026-03-29 03:01:00", "2026-03-29 01:59:30", "2026-03-29 01:59:00"})
    Seed(SeedRow(0, "t", "", time));
  const QList<QVariantMap> maps = model_->queryMessages(kPeer, 0, 0, 10);
  ASSERT_EQ(maps.size(), 3);
  EXPECT_FALSE(maps[1].value("showTime").toBool());
}

TEST_F(ConvBaseTest, RowRulesHoldAsTables) {
  // Times fall as i rises, so i is also the row's place in the newest-first result: msgid 500 is
  // row 0 and msgid 504 is the fifth row, the last one kept by the cut below.
  for (int i = 0; i < 10; ++i) {
    TSeedRow row = SeedRow(0, "t", "", Time(100 - i));
    row.msgid = 500 + i;
    Seed(row);
  }
  // The selected rows stay held under this handle until DBRelease. Both parses use the same
  // handle, so the first must leave it readable from the start for the second.
  const long handle = ImUiInterface::instance()->DBSelectSql(
      model_->getQuerySql(kPeer, 0, 0, 20).toUtf8().constData());
  EXPECT_EQ(model_->parseSqlParamToMsgs(handle, 504, false).size(), 5) << "cut after the row with msgid 504 (row 5)";
  EXPECT_EQ(model_->parseSqlParamToMsgs(handle, 9999, false).size(), 10) << "no match keeps every row";
  ImUiInterface::instance()->DBRelease(handle);

  const QList<QVariantMap> maps = model_->queryMessages(kPeer, 0, 0, 20);
  EXPECT_EQ(model_->parseData(maps, false), 10);
  EXPECT_EQ(model_->loadedCount(), 10);
  // parseData returns the number of rows it added. Giving it the same maps again adds none and
  // leaves loadedCount alone, which matters because that count is the offset for the next page.
  EXPECT_EQ(model_->parseData(maps, false), 0) << "maps already shown";
  EXPECT_EQ(model_->loadedCount(), 10);
  EXPECT_EQ(model_->rowCount(), 10);

  // select(5, 2) marks rows 2..5 except notices, money rows and recalled rows.
  const int skippedTypes[] = {HGlobal::Notify, HGlobal::GroupNotify, HGlobal::Red, HGlobal::Transfer, HGlobal::HExchange};
  for (int type : skippedTypes) {
    // Row 3 lies inside the range 2 to 5, so skipping it leaves three of the four rows. The bounds
    // are passed high to low here and low to high further down; both orders must mean the same
    // range.
    auto* row = qobject_cast<ImMsgEntity*>(model_->get(3));
    row->setMsgtype(type);
    row->setSelected(false);
    EXPECT_EQ(model_->select(5, 2), 3) << type;
    EXPECT_FALSE(row->selected()) << type;
  }
  qobject_cast<ImMsgEntity*>(model_->get(3))->setMsgtype(0);
  // Row 3 is plain text again and row 4 is now the recalled one, so rows 2, 3 and 5 make the
  // three.
  qobject_cast<ImMsgEntity*>(model_->get(4))->setRevokeflag(1);
  EXPECT_EQ(model_->select(2, 5), 3);
  // With ten rows the last index is 9, so of 8 to 12 only rows 8 and 9 exist.
  EXPECT_EQ(model_->select(8, 12), 2) << "indexes past the rows are skipped";

  TPageModel bare;
  // The row is appended straight to the model instead of through parseData or addNewest, and
  // wipeData has to leave it in place.
  bare.append(new ImMsgEntity({{"id", 1}}));
  bare.wipeData();
  EXPECT_EQ(bare.rowCount(), 1) << "wipeData acts only on rows it knows";
}

TEST_F(ConvBaseTest, PagingReadsEveryRowOnceAndEndsOnlyAtTheEnd) {
  QList<int> ids;
  for (int i = 0; i < 14; ++i) {
    TSeedRow row = SeedRow(0, "t", "", Time(i / 2));  // pairs share a time: ties by id
    // The two notices share a time and sit in the middle of the history. A page that meets them
    // adds fewer rows than it read, and that must not be taken for the end of the history.
    if (i == 4 || i == 5) row.msgtype = i == 4 ? 9 : 14;
    ids.append(Seed(row));
  }
  // One row was shown before its page is read (the offset does not count it).
  model_->addNewest(model_->queryMessages(kPeer, 0, 3, 1).first(), false);
  int pages = 0;
  bool inserted = false;
  for (;;) {
    // The offset is the model's own count of rows consumed, not rowCount, since the two differ
    // once notices are skipped or a row is shown ahead of its page. Zero or less is the only sign
    // of the end.
    const int read = model_->loadMessage(kPeer, 0, model_->loadedCount(), false, 3);
    model_->setNoMoreMsg(read <= 0);
    if (read <= 0) break;
    EXPECT_FALSE(model_->noMoreMsg());
    ++pages;
    if (!inserted) {
      // A message arrives while the user pages: stored and shown at the top.
      const int id = Seed(SeedRow(0, "new", "", Time(500)));
      // The new row pushes every stored row down one place. Unlike the call before the loop this
      // one does not pass false, so the row counts towards the offset; without that the next page
      // would start one row too early.
      model_->addNewest({{"id", id}, {"msgtype", 0}, {"sendtime", Time(500)}});
      inserted = true;
    }
    // Stops the test if paging never reaches its end, instead of looping for ever.
    ASSERT_LT(pages, 20);
  }
  EXPECT_TRUE(model_->noMoreMsg());
  QList<int> shown;
  for (int i = 0; i < model_->rowCount(); ++i) shown.append(qobject_cast<ImMsgEntity*>(model_->get(i))->id());
  // The expected ids come straight from the database rather than from the model. Both sides stay
  // lists when sorted, so a row shown twice fails the comparison just as a missing one does.
  QList<int> expected = PlainIds(db(), kPeer);
  std::sort(shown.begin(), shown.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(shown, expected);
}

TEST_F(ConvBaseTest, TransferAnswersReachOnlyRegisteredRows) {
  TSeedRow sending = SeedRow(2, "/local/p.png", "", Time(1), kMe, kPeer);
  // Marks the row as still being sent, which is what lets an upload progress answer reach it
  // without any download being registered.
  sending.sendstate = 2;
  const int sendingId = Seed(sending);
  const int picture = Seed(SeedRow(2, kHost + "/p/q.png", R"({"filename":"q.png"})", Time(2)));
  TSeedRow videoRow = SeedRow(5, kHost + "/v/p.jpg", R"({"orifile":"http://127.0.0.1:9/v/c.mp4"})", Time(3));
  const int video = Seed(videoRow);
  const int text = Seed(SeedRow(0, "t", "", Time(4)));
  // A second model on the same chat receives the same answers, so the test can show that one
  // model's handling does not use an answer up for the others.
  TPageModel second;
  second.m_myAccount = kMe;
  ASSERT_GT(model_->loadMessage(kPeer, 0, 0, false, 10), 0);
  ASSERT_GT(second.loadMessage(kPeer, 0, 0, false, 10), 0);
  Settle();
  for (ImSessionBase* shown : std::initializer_list<ImSessionBase*>{model_.get(), &second}) {
    EXPECT_EQ(shown->sessionData()->listMap.value(picture)->downloadState(), HGlobal::Downloading)
        << "a download under way shows as one, also on a page read after it began";
    EXPECT_EQ(shown->sessionData()->listMap.value(video)->oriDownloadState(), HGlobal::DownloadNone);
  }

  InjectDelivery(100002, 40, sendingId, "");
  InjectDelivery(100002, 40, picture, "");
  InjectDelivery(100003, 70, picture, "");
  InjectDelivery(100003, 70, text, "");
  Settle();
  EXPECT_EQ(Row(sendingId)->progress(), 40) << "upload progress of a row being sent";
  EXPECT_EQ(Row(picture)->progress(), 70) << "download progress of a registered download";
  EXPECT_EQ(Row(text)->progress(), 0) << "an id with no download is a foreign answer";

  // In these answers status 0 ends a download well and status 3, used further down, ends it as
  // failed. The text row has no registered download, so even a good end leaves its state at 0.
  InjectDelivery(200104, 0, picture, "");
  InjectDelivery(200104, 0, text, "");
  Settle();
  EXPECT_EQ(Row(picture)->downloadState(), HGlobal::Downloaded);
  EXPECT_EQ(second.sessionData()->listMap.value(picture)->downloadState(), HGlobal::Downloaded) << "every model applies it";
  EXPECT_EQ(Row(text)->downloadState(), 0);
  EXPECT_EQ(Kind(picture), ImMsgRequestRegister::None);

  // The preview is in flight; the video's download waits for its end.
  EXPECT_EQ(Kind(video), ImMsgRequestRegister::MainDownload);
  // The preview and the video share one row id, and the register holds one kind for an id at a
  // time. The click therefore shows on the row at once, while the register goes on naming the
  // preview.
  model_->downloadFile(video, kHost + "/v/c.mp4", Row(video)->orilocalpath(), true);
  EXPECT_EQ(Row(video)->oriDownloadState(), HGlobal::Downloading);
  EXPECT_EQ(Kind(video), ImMsgRequestRegister::MainDownload);
  // Answers carry only the id, so their order decides which file they belong to. The first end
  // goes to the preview; after it the register moves on to the waiting video, which a failed
  // preview must not hold back.
  InjectDelivery(200104, 3, video, "");
  Settle();
  EXPECT_EQ(Row(video)->downloadState(), HGlobal::DownloadFailed) << "the first end is the preview's";
  EXPECT_EQ(Row(video)->oriDownloadState(), HGlobal::Downloading);
  EXPECT_EQ(Kind(video), ImMsgRequestRegister::VideoDownload);
  InjectDelivery(200104, 0, video, "");
  Settle();
  EXPECT_EQ(Row(video)->oriDownloadState(), HGlobal::Downloaded);
  EXPECT_EQ(Row(video)->downloadState(), HGlobal::DownloadFailed);
  EXPECT_EQ(Kind(video), ImMsgRequestRegister::None);
}

// A page read after a download's answer was handled, but before the answer's
// broadcast has ended and the download left the register, shows the end
// the answer brought, not a download under way that nothing would end.
TEST_F(ConvBaseTest, APageReadRightAfterADownloadEndedShowsItsEnd) {
  const int picture = Seed(SeedRow(2, kHost + "/p/late.png", R"({"filename":"late.png"})", Time(1)));
  ASSERT_GT(model_->loadMessage(kPeer, 0, 0, false, 10), 0);
  Settle();
  ASSERT_EQ(Row(picture)->downloadState(), HGlobal::Downloading);

  UIMessage failed;
  failed.m_Method = 200104;
  failed.m_nStatus = 3;
  failed.m_nDialogID = picture;
  // The answer's broadcast reaches the register and the model.
  ImMsgRequestRegister::instance()->onNotify(&failed);
  model_->onNotify(&failed);
  ASSERT_EQ(Row(picture)->downloadState(), HGlobal::DownloadFailed);
  TPageModel reopened;
  reopened.m_myAccount = kMe;
  ASSERT_GT(reopened.loadMessage(kPeer, 0, 0, false, 10), 0);
  EXPECT_EQ(reopened.sessionData()->listMap.value(picture)->downloadState(), HGlobal::DownloadFailed);
  Settle();
  // With the queue drained nothing is registered, so the second page did not start another fetch
  // for the failed picture.
  EXPECT_EQ(Kind(picture), ImMsgRequestRegister::None);
}

// A clicked download whose failure has been answered but has not yet left
// the register does not stand in for the fetch a page read then asks for:
// that fetch waits behind it and starts once it has gone, and the row ends
// downloaded instead of showing a download nothing would end.
TEST_F(ConvBaseTest, AFetchAskedRightAfterAClickedDownloadFailedStillRuns) {
  const QString address = kHost + "/p/again.png";
  const int picture = Seed(SeedRow(2, address, R"({"filename":"again.png"})", Time(1)));
  // The download is asked for before any page is loaded, so the model has no row for this id when
  // the failure arrives. The later page read is the first to show the picture.
  model_->downloadFile(picture, address, MediaFolder(HGlobal::Picture) + "again.png", false);
  ASSERT_EQ(Kind(picture), ImMsgRequestRegister::MainDownload);

  UIMessage failed;
  failed.m_Method = 200104;
  failed.m_nStatus = 3;
  failed.m_nDialogID = picture;
  // The answer's broadcast reaches the register and the model.
  ImMsgRequestRegister::instance()->onNotify(&failed);
  model_->onNotify(&failed);
  ASSERT_GT(model_->loadMessage(kPeer, 0, 0, false, 10), 0);
  Settle();
  EXPECT_EQ(Kind(picture), ImMsgRequestRegister::MainDownload) << "the page's fetch runs once the click's has gone";
  ASSERT_EQ(Row(picture)->downloadState(), HGlobal::Downloading);
  // The register names the same kind before and after the failure, so the kind alone does not
  // prove a new fetch. This second end reaching the row does.
  InjectDelivery(200104, 0, picture, "");
  Settle();
  EXPECT_EQ(Row(picture)->downloadState(), HGlobal::Downloaded);
  EXPECT_EQ(Kind(picture), ImMsgRequestRegister::None);
}

TEST_F(ConvBaseTest, TranslationRepliesChangeOnlyRegisteredRowsWithText) {
  const int a = Seed(SeedRow(0, "hola", "", Time(1)));
  const int b = Seed(SeedRow(0, "adios", "", Time(2)));
  model_->loadMessage(kPeer, 0, 0, false, 10);
  const QString reply = R"({"result":{"text":"hello"}})";
  // Row b has text and a usable reply but was never registered, so only the missing registration
  // can keep the translation out.
  InjectDelivery(200102, 0, b, reply);
  Settle();
  EXPECT_EQ(Row(b)->translation(), "") << "unregistered";
  ImMsgRequestRegister::instance()->registerTranslation(a);
  InjectDelivery(200102, 0, a, R"({"result":{"text":""}})");
  Settle();
  EXPECT_EQ(Row(a)->translation(), "") << "an empty text is not stored";
  // Registers again so that this step does not depend on whether the empty reply ended the first
  // registration. The reply then comes under the other method number, which must have the same
  // effect.
  ImMsgRequestRegister::instance()->registerTranslation(a);
  InjectDelivery(200101, 0, a, reply);
  Settle();
  EXPECT_EQ(Row(a)->translation(), "hello");
}

TEST_F(ConvBaseTest, ARecallReplyMarksTheRowAndReachesTheListOnce) {
  TSeedRow mine = SeedRow(0, "oops", "", Time(1), kMe, kPeer);
  mine.sendflag = 1;
  const int shown = Seed(mine);
  TPageModel second;
  second.m_myAccount = kMe;
  model_->loadMessage(kPeer, 0, 0, false, 10);
  second.loadMessage(kPeer, 0, 0, false, 10);
  // Seeded after both models have read their page and in a chat neither has opened, so no model
  // holds this row.
  const int hidden = Seed(SeedRow(0, "x", "", Time(2), "carl@v", kMe));

  // The conversation list shows a recalled row that a model showed, marked
  // recalled; a row no model showed never reaches it.
  const struct {
    int id;
    int status;
    bool recalled;
    bool peerListed;
  } rows[] = {
      {shown, 11, false, false},
      {shown, 0, true, true},
      {hidden, 0, false, true},
  };
  ImSessionListManager* list = ImSessionListManager::instance();
  for (const auto& row : rows) {
    // A new spy each round makes the count start from zero. The signal is due once every time,
    // also for a failed recall and for a row this model does not hold, and it passes on the
    // status.
    QSignalSpy notified(model_.get(), &ImSessionBase::recallMsgNotify);
    InjectDelivery(200204, row.status, row.id, "");
    Settle();
    ASSERT_EQ(notified.count(), 1);
    EXPECT_EQ(notified.first().first().toInt(), row.status);
    ASSERT_EQ(list->containsSession(kPeer), row.peerListed) << row.id << " " << row.status;
    EXPECT_FALSE(list->containsSession("carl@v"));
    if (row.peerListed) {
      EXPECT_EQ(list->getSession(kPeer)->id(), shown);
      EXPECT_EQ(list->getSession(kPeer)->revokeflag(), 1);
    }
    // Null for the hidden row, whose round therefore checks only the signal and the list.
    if (ImMsgEntity* entity = Row(row.id)) {
      EXPECT_EQ(entity->revokeflag(), row.recalled ? 1 : 0);
      EXPECT_EQ(entity->remark(), row.recalled ? "You have recalled a message" : "");
    }
  }
  // The spy watched the first model alone; this shows that the second one marked its own copy of
  // the row too.
  EXPECT_EQ(second.sessionData()->listMap.value(shown)->revokeflag(), 1);
}

}  // namespace
