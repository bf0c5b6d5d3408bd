// The conversation model base end to end: the login manager signs the real
// libplugin.so in to the in-process test peer; messages pushed by the IM
// server are stored by the core and read by a model on the open
// conversation's page SQL, which fetches their media from the peer; a sent
// text is recalled through the core, once accepted and once refused.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QUrl>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <atomic>
#include <memory>
#include <random>
#include <string>

#include "conversations/im_msg_entity.h"
#include "conversations/im_session_base.h"
#include "conversations/im_session_list_manager.h"
#include "conversations/msg_content.h"
#include "core/h_config.h"
#include "core/h_global.h"
#include "core/h_translator.h"
#include "core/im_ui_interface.h"
#include "core/singletons.h"
#include "core/unasked_fetch_gate.h"
#include "im_server.h"
#include "login/im_login_manager.h"
#include "login_service.h"
#include "login_side.h"
#include "message_service.h"
#include "user_service.h"
#include "support/bridge_peer.h"
#include "support/conv_harness.h"
#include "support/delivery_recorder.h"
#include "support/qstring_print.h"
#include "support/streaming_server.h"

// GoogleTest prints values as QVariant's debug text.
inline void PrintTo(const QVariant& value, std::ostream* out) {
  QString text;
  QDebug(&text) << value;
  *out << text.toStdString();
}

namespace {

constexpr int kLoginSuccess = 100004;
constexpr int kMessageStored = 100008;
constexpr int kDownloadProgress = 100003;
constexpr int kSendAnswer = 200201;
constexpr int kRecallAnswer = 200204;
const char* const kSender = "20001@vorda.test";

ImUiInterface* bridge() { return ImUiInterface::instance(); }

std::string Bytes(size_t size) {
  std::mt19937 random(7);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// The service, the core and the login are set up once per process: the
// bridge starts only once.
struct TSignedIn {
  TBridgePeer peer;
  TestImServer im;
  TPeerAccount account;
  std::unique_ptr<TPeerLoginService> login;
  std::unique_ptr<TPeerLoginSide> side;
  std::unique_ptr<TPeerMessageService> messages;
  std::unique_ptr<TPeerUserService> users;
  std::unique_ptr<TDeliveryRecorder> recorder;
  bool ok = false;
};
TSignedIn* g_signedIn = nullptr;

class ConvBaseAfterLogin : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_signedIn = new TSignedIn;
    TSignedIn& s = *g_signedIn;
    if (!s.peer.Start(false) || !s.im.Start()) return;
    s.im.SetSessionSide(true);
    s.login = std::make_unique<TPeerLoginService>(s.peer.http());
    s.side = std::make_unique<TPeerLoginSide>(s.peer.http());
    s.messages = std::make_unique<TPeerMessageService>(s.peer.http(), s.account.accessToken);
    s.users = std::make_unique<TPeerUserService>(s.peer.http());
    for (const auto& [id, name] : {std::pair{"20002", "Mem"}, {"20003", "Adm"}}) {
      TPeerUser user;
      user.userid = id;
      user.account = std::string(id) + "@vorda.test";
      user.name = name;
      s.users->Users().AddUser(user);
    }
    s.account.proxyServer = "127.0.0.1:" + std::to_string(s.im.Port());
    s.login->AddAccount(s.account);
    s.recorder = std::make_unique<TDeliveryRecorder>();
    bridge()->initInterface();
    const QString me = QString::fromStdString(s.account.account);
    HConfig::instance()->setValue("LastloginAccount", me);
    HConfig::instance()->setValue("MY_ACCOUNT", me);
    ImLoginManager::instance()->login(QString::fromStdString(s.account.phone),
                                      "+" + QString::fromStdString(s.account.nationCode),
                                      QString::fromStdString(s.account.verifyCode));
    s.ok = RunEventsUntil([&] { return !s.recorder->of(kLoginSuccess).empty(); });
  }
  static void TearDownTestSuite() {
    bridge()->releaseInterface();
    HSingletons::DeleteAll();
    g_signedIn->im.Stop();
    g_signedIn->peer.Stop();
    delete g_signedIn;
    g_signedIn = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(g_signedIn->ok);
    HTranslator::instance()->setCurrentLanguage(HTranslator::EN_US);
    me_ = QString::fromStdString(account_.account);
    model_ = std::make_unique<TPageModel>();
    model_->m_myAccount = me_;
    tester_ = std::make_unique<QAbstractItemModelTester>(model_.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    base_ = "http://127.0.0.1:" + std::to_string(peer_.http().HttpPort());
    database_ = (QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/data/" +
                 QString::fromStdString(account_.phone) + "/VordaChat.db")
                    .toStdString();
  }
  void TearDown() override {
    tester_.reset();
    model_.reset();
  }

  // Pushes one message (from the sender to me unless told) and waits until
  // the core stored it; returns its local id.
  int Push(const std::string& msgtype, const std::string& content, const std::string& remark,
           const std::string& from = kSender, const std::string& to = std::string(), std::string* serverId = nullptr) {
    PeerChatPush push = im_.NextChat(from, to.empty() ? account_.account : to, msgtype, content);
    if (serverId) *serverId = push.id;
    push.remark = remark;
    const size_t before = recorder_->of(kMessageStored).size();
    im_.SendChatPush(push);
    if (!RunEventsUntil([&] { return recorder_->of(kMessageStored).size() > before; })) return 0;
    return ImUiInterface::convJsonToVariantMap(recorder_->of(kMessageStored).back().text).value("id").toInt();
  }
  // Pushes a group notice and waits until the core stored it; its local id.
  int PushGroupNotice(const std::string& group, const std::string& content) {
    const size_t before = recorder_->of(kMessageStored).size();
    im_.SendPush(group, "im", PeerGroupNotifyParams(group, std::to_string(++g_noticeId), content, "2026-03-01 10:00:05"));
    if (!RunEventsUntil([&] { return recorder_->of(kMessageStored).size() > before; })) return 0;
    return ImUiInterface::convJsonToVariantMap(recorder_->of(kMessageStored).back().text).value("id").toInt();
  }
  // Reloads a conversation (the sender's by default) from the database.
  void Reload(const QString& account = kSender, int type = 0) {
    model_->resetStatus();
    model_->loadMessage(account, type, 0, false, 30);
  }
  static inline int g_noticeId = 7000;
  ImMsgEntity* Row(int id) { return model_->sessionData()->listMap.value(id); }
  int Gets(const std::string& path) {
    int count = 0;
    for (const TPeerRequest& request : peer_.http().Requests()) count += request.method == "GET" && request.path == path;
    return count;
  }
  void Serve(const std::string& path, const std::string& body, bool chunked, bool gzip) {
    TPeerReply reply;
    reply.contentType = "application/octet-stream";
    reply.body = body;
    reply.chunked = chunked;
    reply.gzip = gzip;
    peer_.http().SetReply(path, reply);
  }

  TBridgePeer& peer_ = g_signedIn->peer;
  TestImServer& im_ = g_signedIn->im;
  const TPeerAccount& account_ = g_signedIn->account;
  TPeerMessageService* messages_ = g_signedIn->messages.get();
  TDeliveryRecorder* recorder_ = g_signedIn->recorder.get();
  std::unique_ptr<TPageModel> model_;
  std::unique_ptr<QAbstractItemModelTester> tester_;
  QString me_;
  std::string base_;
  std::string database_;
};

TEST_F(ConvBaseAfterLogin, PushedMediaIsFetchedIntoItsFolderAndPlainFilesWait) {
  const std::string picture = Bytes(1 << 20);
  const std::string preview = Bytes(5000);
  Serve("/media/pic.jpg", picture, false, false);
  Serve("/media/prev.jpg", preview, true, true);
  Serve("/media/clip.mp4", Bytes(100), false, false);
  Serve("/media/doc.pdf", Bytes(100), false, false);
  const int pic = Push("pic", base_ + "/media/pic.jpg", R"({"filename":"pic.jpg","filesize":1048576,"width":8,"height":6})");
  const int video = Push("video", base_ + "/media/prev.jpg", R"({"orifile":")" + base_ + R"(/media/clip.mp4","duration":3})");
  const int file = Push("file", base_ + "/media/doc.pdf", R"({"filename":"doc.pdf","filesize":100})");
  const int missing = Push("pic", base_ + "/media/missing.jpg", R"({"filename":"missing.jpg"})");
  ASSERT_TRUE(pic && video && file && missing);
  Reload();
  ASSERT_EQ(model_->rowCount(), 4);

  // An arrival's remark gives the same keys as its stored row.
  for (const TDelivery& d : recorder_->of(kMessageStored)) {
    const QVariantMap arrival = ImUiInterface::convJsonToVariantMap(d.text);
    const int id = arrival.value("id").toInt();
    if (id != pic && id != video) continue;
    QVariantMap keys;
    readRemarkKeys(arrival.value("msgtype").toInt(), ImUiInterface::convJsonToVariantMap(arrival.value("remark").toString()),
                   arrival.value("content").toString(), &keys);
    const QVariantMap row = Row(id)->getData();
    for (auto key = keys.begin(); key != keys.end(); ++key) EXPECT_EQ(row.value(key.key()), key.value()) << key.key().toStdString();
    EXPECT_TRUE(keys.contains("fileurl"));
  }

  ASSERT_TRUE(RunEventsUntil([&] { return Row(pic)->downloadState() == HGlobal::Downloaded; }));
  const QString images = ImLoginManager::instance()->getLocalDataPath(HGlobal::Picture);
  EXPECT_EQ(Row(pic)->localpath(), images + "pic.jpg");
  EXPECT_EQ(StoredColumn(database_, pic, "localpath"), images + "pic.jpg");
  QFile stored(Row(pic)->localpath());
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
  EXPECT_TRUE(stored.readAll() == QByteArray::fromStdString(picture)) << "the bytes as served";
  int last = 0;
  int progressEvents = 0;
  for (const TDelivery& d : recorder_->of(kDownloadProgress)) {
    if (d.dialogID != pic) continue;
    EXPECT_GE(d.status, last);
    last = d.status;
    ++progressEvents;
  }
  EXPECT_GT(progressEvents, 0);
  EXPECT_EQ(Row(pic)->progress(), last);

  ASSERT_TRUE(RunEventsUntil([&] { return Row(video)->downloadState() == HGlobal::Downloaded; }));
  EXPECT_EQ(Row(video)->fileurl(), QString::fromStdString(base_ + "/media/clip.mp4"));
  EXPECT_EQ(Row(video)->localpath(), images + "prev.jpg");
  EXPECT_EQ(Row(video)->orilocalpath(), ImLoginManager::instance()->getLocalDataPath(HGlobal::Video) + "clip.mp4");
  QFile previewFile(Row(video)->localpath());
  ASSERT_TRUE(previewFile.open(QIODevice::ReadOnly));
  EXPECT_TRUE(previewFile.readAll() == QByteArray::fromStdString(preview)) << "chunks joined, gzip undone";

  ASSERT_TRUE(RunEventsUntil([&] { return Row(missing)->downloadState() == HGlobal::DownloadFailed; }));
  EXPECT_EQ(Gets("/media/pic.jpg"), 1);
  EXPECT_EQ(Gets("/media/prev.jpg"), 1);
  EXPECT_EQ(Gets("/media/clip.mp4"), 0) << "the video waits for a request";
  EXPECT_EQ(Gets("/media/doc.pdf"), 0) << "plain files wait for a request";
  EXPECT_EQ(Row(file)->downloadState(), HGlobal::DownloadNone);
}

// A picture fetched unasked takes at most the size its message announces
// (with a small allowance): a larger body is cut off, nothing of it is kept
// and the row says it is larger than announced.
TEST_F(ConvBaseAfterLogin, PushedPictureLargerThanAnnouncedFailsAndKeepsNothing) {
  struct Case {
    const char* name;
    size_t served;
    bool chunked;
    const char* filesize;  // as the remark announces it
    int state;
  } cases[] = {
      {"small1.png", 8u << 20, false, "100", HGlobal::DownloadTooLarge},
      {"small2.png", 8u << 20, true, "100", HGlobal::DownloadTooLarge},
      {"near.png", 1000 + 100, false, "1000", HGlobal::Downloaded},
      {"unsaid.png", 300000, true, nullptr, HGlobal::Downloaded},
  };
  std::vector<int> ids;
  for (const Case& c : cases) {
    Serve(std::string("/media/") + c.name, Bytes(c.served), c.chunked, false);
    const std::string size = c.filesize ? std::string(R"(,"filesize":)") + c.filesize : std::string();
    ids.push_back(Push("pic", base_ + "/media/" + c.name, std::string(R"({"filename":")") + c.name + "\"" + size + "}"));
    ASSERT_TRUE(ids.back());
  }
  Reload();
  const QString images = ImLoginManager::instance()->getLocalDataPath(HGlobal::Picture);
  for (size_t i = 0; i < ids.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Row(ids[i]));
    EXPECT_TRUE(RunEventsUntil([&] { return Row(ids[i])->downloadState() == c.state; }));
    EXPECT_EQ(QFileInfo(images + c.name).size(), c.state == HGlobal::Downloaded ? qint64(c.served) : 0);
  }
  // A download the task manager tries once more may still be under way;
  // each removes its partial file when it stops.
  EXPECT_TRUE(RunEventsUntil([&] { return QDir(images).entryList({".part-*"}, QDir::Files | QDir::Hidden).isEmpty(); }))
      << "no partial file left";
}

// Only the service's own file storage is fetched unasked: a picture or a
// voice message on any other host or port (here, another server on this
// machine) keeps its placeholder, nothing is asked of that host, and a
// click fetches it. A picture of the service's, older and so fetched after
// them, shows that the unasked fetches have run: unasked downloads take
// their turns in order, so it lands only after one before it has ended.
TEST_F(ConvBaseAfterLogin, MediaOutsideTheServiceStorageWaitsForAClick) {
  TStreamingServer elsewhere;
  ASSERT_TRUE(elsewhere.Start());
  elsewhere.Serve(TStreamingServer::kAnnounced, 3000);
  Serve("/media/service.png", Bytes(3000), false, false);
  const int service = Push("pic", base_ + "/media/service.png", R"({"filename":"service.png","filesize":3000})");
  const QString far = elsewhere.Url("/media/far.png");
  const int pic = Push("pic", far.toStdString(), R"({"filename":"far.png","filesize":3000})");
  const int voice = Push("audio", elsewhere.Url("/media/far.amr").toStdString(), R"({"filename":"far.amr","seconds":2})");
  ASSERT_TRUE(service && pic && voice);
  Reload();
  ASSERT_TRUE(Row(pic) && Row(voice) && Row(service));
  Reload();
  ASSERT_TRUE(RunEventsUntil([&] { return Row(service)->downloadState() == HGlobal::Downloaded; }));
  EXPECT_EQ(Row(pic)->downloadState(), HGlobal::DownloadNone);
  EXPECT_EQ(Row(voice)->downloadState(), HGlobal::DownloadNone);
  EXPECT_EQ(elsewhere.Requests(), 0) << "nothing fetched from another host unasked";

  model_->downloadFile(pic, far, Row(pic)->localpath());
  ASSERT_TRUE(RunEventsUntil([&] { return Row(pic)->downloadState() == HGlobal::Downloaded; }));
  EXPECT_EQ(QFileInfo(Row(pic)->localpath()).size(), 3000);
  EXPECT_EQ(elsewhere.Requests(), 1);
}

// Pictures fetched unasked from the service's storage that drip their bytes
// hold only the slots such downloads may take: a file the person clicks is
// requested at once and arrives while they still drip, and the picture
// waiting behind them goes once one of them ends.
TEST_F(ConvBaseAfterLogin, AClickedFileArrivesWhileUnaskedPicturesDrip) {
  auto dripping = std::make_shared<std::atomic<bool>>(true);
  const std::vector<std::string> names{"/media/drip1.png", "/media/drip2.png", "/media/drip3.png"};
  std::vector<int> pictures;
  for (const std::string& name : names) {
    TPeerReply slow;
    slow.contentType = "image/png";
    slow.body = Bytes(2000);
    slow.dripMs = 50;
    slow.dripping = dripping;
    peer_.http().SetReply(name, slow);
    pictures.push_back(Push("pic", base_ + name, R"({"filesize":2000})"));
    ASSERT_TRUE(pictures.back());
  }
  Serve("/media/asked.pdf", Bytes(3000), false, false);
  const int file = Push("file", base_ + "/media/asked.pdf", R"({"filename":"asked.pdf","filesize":3000})");
  ASSERT_TRUE(file);
  auto dripsAsked = [&] {
    int count = 0;
    for (const std::string& name : names) count += Gets(name);
    return count;
  };
  Reload();
  ASSERT_TRUE(RunEventsUntil([&] { return dripsAsked() == 2; }));

  model_->downloadFile(file, Row(file)->fileurl(), Row(file)->localpath());
  EXPECT_TRUE(RunEventsUntil([&] { return Row(file)->downloadState() == HGlobal::Downloaded; }));
  EXPECT_EQ(QFileInfo(Row(file)->localpath()).size(), 3000);
  EXPECT_EQ(dripsAsked(), 2) << "the third picture still waits for a slot";
  for (int id : pictures) EXPECT_NE(Row(id)->downloadState(), HGlobal::Downloaded);

  *dripping = false;
  for (int id : pictures) EXPECT_TRUE(RunEventsUntil([&] { return Row(id)->downloadState() == HGlobal::Downloaded; }));
  EXPECT_EQ(dripsAsked(), 3);
}

// Pictures fetched unasked hold the daily budget only while they run, and
// no more run at once than the core runs downloads nobody asked for: a
// picture that comes while two drip waits, showing as downloading (never as
// past the budget, though the budget could not hold the bounds of all
// four), and is fetched with no click and no reopening as soon as one of
// them ends, ahead of the older picture that waits too.
TEST_F(ConvBaseAfterLogin, APictureWaitingBehindDrippingOnesIsFetchedWhenOneEnds) {
  UnaskedFetchGate* gate = UnaskedFetchGate::instance();
  constexpr qint64 kBound = 2000 + 64 * 1024;  // the announced size and the allowance
  // A day of its own, nothing spent yet.
  gate->setToday([] { return QDate(2031, 7, 1); });
  gate->setDailyBudget(kBound * 7 / 2);
  const auto restore = qScopeGuard([gate] {
    gate->setDailyBudget(UnaskedFetchGate::kDailyBudgetBytes);
    gate->setToday(nullptr);
  });
  const std::vector<std::string> names{"/media/slow1.png", "/media/slow2.png", "/media/slow3.png"};
  std::vector<std::shared_ptr<std::atomic<bool>>> dripping;
  std::vector<int> drips;
  for (const std::string& name : names) {
    dripping.push_back(std::make_shared<std::atomic<bool>>(true));
    TPeerReply slow;
    slow.contentType = "image/png";
    slow.body = Bytes(2000);
    slow.dripMs = 50;
    slow.dripping = dripping.back();
    peer_.http().SetReply(name, slow);
    drips.push_back(Push("pic", base_ + name, R"({"filesize":2000})"));
    ASSERT_TRUE(drips.back());
  }
  const auto releaseAll = qScopeGuard([&] {
    for (const auto& flag : dripping) *flag = false;
  });
  const auto asked = [&] {
    int count = 0;
    for (const std::string& name : names) count += Gets(name);
    return count;
  };
  Reload();
  ASSERT_TRUE(RunEventsUntil([&] { return asked() == 2; }));
  std::vector<size_t> running, waiting;
  for (size_t i = 0; i < names.size(); ++i) (Gets(names[i]) ? running : waiting).push_back(i);
  ASSERT_EQ(waiting.size(), 1u);

  Serve("/media/after.png", Bytes(2000), false, false);
  const int after = Push("pic", base_ + "/media/after.png", R"({"filesize":2000})");
  ASSERT_TRUE(after);
  Reload();
  ASSERT_TRUE(Row(after));
  QCoreApplication::processEvents();
  EXPECT_EQ(Row(after)->downloadState(), HGlobal::Downloading);
  EXPECT_EQ(Gets("/media/after.png"), 0);

  *dripping[running[0]] = false;
  ASSERT_TRUE(RunEventsUntil([&] { return Row(after)->downloadState() == HGlobal::Downloaded; }));
  EXPECT_EQ(Gets("/media/after.png"), 1);
  // The older picture that waited too goes only after it (once it ended).
  const auto firstGet = [&](const std::string& path) {
    const std::vector<TPeerRequest> log = peer_.http().Requests();
    for (size_t i = 0; i < log.size(); ++i)
      if (log[i].method == "GET" && log[i].path == path) return i;
    return log.size();
  };
  EXPECT_LT(firstGet("/media/after.png"), firstGet(names[waiting[0]]));

  for (const auto& flag : dripping) *flag = false;
  for (int id : drips) EXPECT_TRUE(RunEventsUntil([&] { return Row(id)->downloadState() == HGlobal::Downloaded; }));
  EXPECT_EQ(Gets(names[waiting[0]]), 1);
}

// Messages naming one address share one fetch and one file, whether they
// come together (the second waits for the first one's fetch) or after the
// file is here.
TEST_F(ConvBaseAfterLogin, MessagesNamingOneAddressShareOneFetchAndOneFile) {
  const std::string picture = Bytes(40000);
  Serve("/media/shared.jpg", picture, false, false);
  const std::string address = base_ + "/media/shared.jpg";
  const std::string remark = R"({"filename":"shared.jpg","filesize":40000})";
  const int first = Push("pic", address, remark);
  const int second = Push("pic", address, remark);
  ASSERT_TRUE(first && second);
  Reload();
  ASSERT_TRUE(Row(first) && Row(second));
  ASSERT_TRUE(RunEventsUntil([&] {
    return Row(first)->downloadState() == HGlobal::Downloaded && Row(second)->downloadState() == HGlobal::Downloaded;
  }));
  const QString file = Row(first)->localpath();
  EXPECT_EQ(Row(second)->localpath(), file);
  EXPECT_EQ(StoredColumn(database_, second, "localpath"), file);

  const int third = Push("pic", address, remark);
  ASSERT_TRUE(third);
  Reload();
  ASSERT_TRUE(Row(third));
  EXPECT_EQ(Row(third)->downloadState(), HGlobal::Downloaded);
  EXPECT_EQ(Row(third)->localpath(), file);
  EXPECT_EQ(StoredColumn(database_, third, "localpath"), file);
  EXPECT_EQ(Gets("/media/shared.jpg"), 1);
  const QString images = ImLoginManager::instance()->getLocalDataPath(HGlobal::Picture);
  EXPECT_EQ(QDir(images).entryList({"shared*"}, QDir::Files).size(), 1);
  QFile stored(file);
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
  EXPECT_TRUE(stored.readAll() == QByteArray::fromStdString(picture));
}

// Downloads nobody asked for share a daily budget: past it a picture is not
// requested and its row says it waits for a click; a click still fetches
// it, and on the next day the budget is whole again.
TEST_F(ConvBaseAfterLogin, UnaskedDownloadsStopAtTheDailyBudgetUntilAClickOrTheNextDay) {
  UnaskedFetchGate* gate = UnaskedFetchGate::instance();
  QDate today(2031, 5, 1);
  gate->setToday([&today] { return today; });
  // Each picture takes 150000 bytes and holds its announced size and the
  // allowance while it runs: one fits, a second never does.
  gate->setDailyBudget(350000);
  const auto restore = qScopeGuard([gate] {
    gate->setDailyBudget(UnaskedFetchGate::kDailyBudgetBytes);
    gate->setToday(nullptr);
  });
  std::vector<int> ids;
  for (int n = 1; n <= 3; ++n) {
    const std::string name = "budget" + std::to_string(n) + ".jpg";
    Serve("/media/" + name, Bytes(150000), false, false);
    ids.push_back(Push("pic", base_ + "/media/" + name, R"({"filename":")" + name + R"(","filesize":150000})"));
    ASSERT_TRUE(ids.back());
  }
  const auto inState = [&](int state) {
    std::vector<int> found;
    for (int id : ids)
      if (Row(id) && Row(id)->downloadState() == state) found.push_back(id);
    return found;
  };
  const auto requests = [&](int id) { return Gets(QUrl(Row(id)->fileurl()).path().toStdString()); };
  Reload();
  ASSERT_TRUE(RunEventsUntil([&] { return inState(HGlobal::Downloaded).size() == 1; }));
  // The others wait for it to end, then find the day's budget spent.
  ASSERT_TRUE(RunEventsUntil([&] { return inState(HGlobal::DownloadWaitsForClick).size() == 2; }));
  std::vector<int> waiting = inState(HGlobal::DownloadWaitsForClick);
  Reload();
  QCoreApplication::processEvents();
  EXPECT_EQ(inState(HGlobal::DownloadWaitsForClick), waiting) << "opening again fetches nothing";
  for (int id : waiting) EXPECT_EQ(requests(id), 0);

  model_->downloadFile(waiting[0], Row(waiting[0])->fileurl(), Row(waiting[0])->localpath());
  ASSERT_TRUE(RunEventsUntil([&] { return Row(waiting[0])->downloadState() == HGlobal::Downloaded; }));
  EXPECT_EQ(requests(waiting[0]), 1);
  EXPECT_EQ(requests(waiting[1]), 0);

  today = today.addDays(1);
  Reload();
  ASSERT_TRUE(RunEventsUntil([&] { return Row(waiting[1])->downloadState() == HGlobal::Downloaded; }));
  EXPECT_EQ(requests(waiting[1]), 1);
}

// An unasked download that failed is not tried again when the conversation
// opens again (each try would tell the sender it was looked at); the row
// shows the failure, and a click tries again.
TEST_F(ConvBaseAfterLogin, AFailedUnaskedDownloadWaitsForAClick) {
  const int gone = Push("pic", base_ + "/media/gone.png", R"({"filename":"gone.png"})");
  ASSERT_TRUE(gone);
  Reload();
  ASSERT_TRUE(Row(gone));
  ASSERT_TRUE(RunEventsUntil([&] { return Row(gone)->downloadState() == HGlobal::DownloadFailed; }));
  for (int opening = 0; opening < 3; ++opening) {
    Reload();
    QCoreApplication::processEvents();
    EXPECT_EQ(Row(gone)->downloadState(), HGlobal::DownloadFailed);
  }
  EXPECT_EQ(Gets("/media/gone.png"), 1);

  const std::string picture = Bytes(2000);
  Serve("/media/gone.png", picture, false, false);
  model_->downloadFile(gone, Row(gone)->fileurl(), Row(gone)->localpath());
  ASSERT_TRUE(RunEventsUntil([&] { return Row(gone)->downloadState() == HGlobal::Downloaded; }));
  EXPECT_EQ(Gets("/media/gone.png"), 2);
}

// A file the person asks for takes at most the size its message announces
// (with the same allowance), or without an announcement the largest file a
// message may carry: a larger body, however framed, stops there, nothing of
// it is kept and the row says it is not what was announced. A body without
// a length or chunking is no download at all.
TEST_F(ConvBaseAfterLogin, AClickedFileLargerThanAnnouncedKeepsNothing) {
  TStreamingServer server;
  ASSERT_TRUE(server.Start());
  struct Case {
    const char* name;
    TStreamingServer::Framing framing;
    qint64 served;
    const char* filesize;  // as the remark announces it
    int state;
  } cases[] = {
      {"small.pdf", TStreamingServer::kAnnounced, 300 << 20, "100", HGlobal::DownloadTooLarge},
      {"small2.pdf", TStreamingServer::kChunked, 8 << 20, "100", HGlobal::DownloadTooLarge},
      {"unsaid.pdf", TStreamingServer::kChunked, kMaxMessageFileSize + 1, nullptr, HGlobal::DownloadTooLarge},
      {"unsaid2.pdf", TStreamingServer::kUntilClose, kMaxMessageFileSize + 1, nullptr, HGlobal::DownloadFailed},
      {"said.pdf", TStreamingServer::kAnnounced, 100 + 1000, "100", HGlobal::Downloaded},
  };
  const QString documents = ImLoginManager::instance()->getLocalDataPath(HGlobal::File);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.Serve(c.framing, c.served);
    const std::string size = c.filesize ? std::string(R"(,"filesize":)") + c.filesize : std::string();
    const QString url = server.Url(QString("/files/") + c.name);
    const int id = Push("file", url.toStdString(), std::string(R"({"filename":")") + c.name + "\"" + size + "}");
    ASSERT_TRUE(id);
    Reload();
    ASSERT_TRUE(Row(id));
    model_->downloadFile(id, url, Row(id)->localpath());
    EXPECT_TRUE(RunEventsUntil([&] { return Row(id)->downloadState() == c.state; }));
    EXPECT_EQ(QFileInfo(documents + c.name).size(), c.state == HGlobal::Downloaded ? c.served : 0);
  }
  EXPECT_TRUE(RunEventsUntil([&] { return QDir(documents).entryList({".part-*"}, QDir::Files | QDir::Hidden).isEmpty(); }))
      << "no partial file left";
}

TEST_F(ConvBaseAfterLogin, AMentionIsFlaggedAndItsExtensionKeysStayInTheRemark) {
  const int id = Push("msg", "hi @Tester",
                      R"({"from":{"logo":"","nick":"Ann"},"to":{},"atAll":false,"atUsers":[{"id":")" + account_.account +
                          R"("},{"id":"20009@vorda.test"}]})");
  ASSERT_TRUE(id);
  Reload();
  ASSERT_NE(Row(id), nullptr);
  EXPECT_EQ(Row(id)->atflag(), 1);
  const QVariantMap data = Row(id)->getData();
  for (const char* key : {"from", "to", "atAll", "atUsers"}) EXPECT_FALSE(data.contains(key)) << key;
}

TEST_F(ConvBaseAfterLogin, ARecallOfASentTextMarksItsRowOnceAcceptedAndNotWhenRefused) {
  const int accepted = bridge()->SendMsgIM(kSender, 0, "oops", "");
  const int refused = bridge()->SendMsgIM(kSender, 0, "keep", "");
  ASSERT_TRUE(RunEventsUntil([&] {
    return recorder_->find(kSendAnswer, accepted) != nullptr && recorder_->find(kSendAnswer, refused) != nullptr;
  }));
  Reload();
  ASSERT_NE(Row(accepted), nullptr);
  ASSERT_NE(Row(refused), nullptr);
  QSignalSpy notified(model_.get(), &ImSessionBase::recallMsgNotify);

  model_->recallMsg(accepted);
  ASSERT_TRUE(RunEventsUntil([&] { return notified.count() == 1; }));
  EXPECT_EQ(notified.at(0).at(0).toInt(), 0);
  EXPECT_EQ(Row(accepted)->revokeflag(), 1);
  EXPECT_EQ(Row(accepted)->remark(), "You have recalled a message");
  // The conversation list shows the recalled message as its last one once
  // the core's notice of the changed row is in (on a busy machine, after the
  // recall's own answer).
  ImMsgEntity* listed = nullptr;
  RunEventsUntil([&] {
    listed = ImSessionListManager::instance()->getSession(kSender);
    return listed && listed->id() == accepted;
  });
  ASSERT_NE(listed, nullptr);
  EXPECT_EQ(listed->id(), accepted);
  EXPECT_EQ(listed->revokeflag(), 1);

  messages_->ScriptNextSend(TPeerMessageService::Refusal(-1, "timeout"));
  model_->recallMsg(refused);
  ASSERT_TRUE(RunEventsUntil([&] { return notified.count() == 2; }));
  EXPECT_NE(notified.at(1).at(0).toInt(), 0);
  EXPECT_EQ(Row(refused)->revokeflag(), 0);
  EXPECT_EQ(Row(refused)->remark(), "");

  // After a reload the stored recall reads in the language in force.
  HTranslator::instance()->setCurrentLanguage(HTranslator::ZH_CN);
  Reload();
  EXPECT_EQ(Row(accepted)->remark(), QString::fromUtf8("你撤回了一条消息"));
  EXPECT_EQ(Row(refused)->revokeflag(), 0);
}

TEST_F(ConvBaseAfterLogin, GroupNoticesAndAnAdminsRecallReadAsSentencesAfterReload) {
  const std::string group = "30001@group.vorda.test";
  std::string serverId;
  const int message = Push("msg", "hello all", "", "20002@vorda.test", group, &serverId);
  ASSERT_TRUE(message);
  ASSERT_TRUE(Push("revoke", serverId, "", "20003@vorda.test", group));
  const int renamed = PushGroupNotice(group, R"({"notify":"set","nick":"Adm","userid":"20003@vorda.test","groupname":"Team"})");
  const int banned = PushGroupNotice(group, R"({"notify":"groupban","nick":"Adm","userid":"20003@vorda.test","banpic":1})");
  ASSERT_TRUE(renamed && banned);
  Reload(QString::fromStdString(group), 1);
  ASSERT_NE(Row(message), nullptr);
  EXPECT_EQ(Row(message)->revokeflag(), 1);
  EXPECT_EQ(Row(message)->remark(), "Adm recalled Mem a message");
  ASSERT_NE(Row(renamed), nullptr);
  EXPECT_EQ(Row(renamed)->content(), "Adm Modify the group name to Team");
  ASSERT_NE(Row(banned), nullptr);
  EXPECT_EQ(Row(banned)->content(), "Adm opened the whole staff to prohibit sending pictures.");
  HTranslator::instance()->setCurrentLanguage(HTranslator::ZH_CN);
  Reload(QString::fromStdString(group), 1);
  EXPECT_EQ(Row(message)->remark(), QString::fromUtf8("Adm撤回了Mem的一条消息"));
}

}  // namespace
