// The login manager against the real libplugin.so and the test peer (HTTPS,
// the IM server with its session side): phone and QR login with the
// account's folders, database and settings, logout, the requests around the
// login as the peer received them, the remote configuration, and the
// exchange-host check over probes the test answers.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/h_config.h"
#include "core/h_global.h"
#include "core/h_system_services.h"
#include "core/h_translator.h"
#include "core/im_ui_interface.h"
#include "core/singletons.h"
#include "core/unasked_fetch_gate.h"
#include "desktop/h_icon_image_cache_helper.h"
#include "im_server.h"
#include "login/im_login_manager.h"
#include "login/im_login_manager_p.h"
#include "login/login_deployment.h"
#include "login_service.h"
#include "login_side.h"
#include "support/bridge_peer.h"
#include "support/call_record.h"
#include "support/login_peer.h"
#include "support/delivery_recorder.h"
#include "support/qstring_print.h"
#include "support/time_limits.h"

namespace {

constexpr int kLoginSuccess = 100004;
constexpr int kQrResult = 100015;
constexpr int kGetAnswer = 200101;
constexpr int kPostAnswer = 200102;
constexpr int kDownloadAnswer = 200104;
// Length of a transaction id from the core; the device id tests assert it on a fresh one, and a QR
// id must have it too.
constexpr int kTransIdLength = 34;
const char kPhone[] = "13800138000";
const char kQrUser[] = "qr-user-1";
const std::string kPublicKey = std::string(VORDA_TEST_DATA_DIR) + "/app_cfg_test_key.pub.pem";

using namespace login_peer;

// The account named here is the one the peer gives out for a scanned code, so the QR tests expect
// it.
[[maybe_unused]] const auto* const g_environment =
    ::testing::AddGlobalTestEnvironment(new LoginPeerEnvironment(kQrUser));

QString AppData() { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }
QString AccountBase(const QString& account) { return AppData() + "/data/" + account; }

QVariant LastAccount() { return HConfig::instance()->valueInGroup("LastloginAccount", "SETTINGS_ACCOUNTS_GROUP", {}); }

size_t Count(const std::string& path) { return g_peer.RequestsOf(path).size(); }

// Logs in and waits for the core's acceptance at the hub.
void LogInAndWait(const std::function<void()>& login) {
  // The recorder still holds the acceptances of earlier logins, so the wait is for one more than
  // now.
  const size_t before = g_recorder->of(kLoginSuccess).size();
  login();
  // A fatal assertion in a helper leaves just the helper, so after a login that timed out the
  // calling test goes on and its own checks may fail as well.
  ASSERT_TRUE(RunEventsUntil([&] { return g_recorder->of(kLoginSuccess).size() > before; }))
      << "peer failures: " << (g_service->Failures().empty() ? "" : g_service->Failures()[0]);
}

// Logs out and waits until the IM server has the five goodbyes and the
// service the exit notice.
void LogOutAndWait() {
  const int goodbyes = g_im.SessionCounts().logouts;
  const size_t exits = Count(TPeerLoginSide::kExitPath);
  manager()->logout();
  // The wait accepts five or more goodbyes, so a surplus cannot make it hang; the check after it
  // then demands exactly five.
  ASSERT_TRUE(RunEventsUntil([&] {
    return g_im.SessionCounts().logouts >= goodbyes + 5 && Count(TPeerLoginSide::kExitPath) > exits;
  }));
  EXPECT_EQ(g_im.SessionCounts().logouts, goodbyes + 5);
}

// ---- phone and QR login ----

TEST(LoginManagerLogin, APhoneLoginPreparesTheAccountAndTheCoreLogsIn) {
  // Not Chinese, so that finding zh-CN in the login request below proves that the language there
  // does not follow the interface.
  HTranslator::instance()->setCurrentLanguage(HTranslator::EN_US);
  QSignalSpy logging(manager(), &ImLoginManager::logging);
  QSignalSpy failures(manager(), &ImLoginManager::loginFailure);
  // Asked before the login makes the file. An earlier test or run may have left the database, and
  // then hasDb is not expected to be false.
  const bool firstLogin = !QFile::exists(AccountBase(kPhone) + "/VordaChat.db");

  LogInAndWait([] { manager()->login(kPhone, "+86", "123456"); });
  EXPECT_EQ(logging.count(), 1);
  EXPECT_EQ(failures.count(), 0);

  for (const char* folder : {"Portraits", "Audio", "Documents", "Images", "Video"})
    EXPECT_TRUE(QDir(AccountBase(kPhone) + "/" + folder).exists()) << folder;
  EXPECT_EQ(QString::fromUtf8(bridge()->getUserDataPath()), AccountBase(kPhone));
  EXPECT_EQ(LastAccount().toString(), kPhone);
  // hasDb tells whether the database was there before this login: false now, although the file
  // exists by this point, and true after the second login below.
  if (firstLogin) {
    EXPECT_FALSE(HConfig::instance()->hasDb());
  }

  // The default connection reads the account database the core made.
  QSqlDatabase db = QSqlDatabase::database();
  EXPECT_EQ(db.databaseName(), AccountBase(kPhone) + "/VordaChat.db");
  EXPECT_TRUE(db.connectOptions().contains("QSQLITE_BUSY_TIMEOUT"));
  QSqlQuery tables(db);
  // The file name alone proves little, since SQLite makes an empty file when it opens a missing
  // one. Finding the table shows that this is the database the core filled.
  ASSERT_TRUE(tables.exec("select count(*) from sqlite_master where name='vd_remark'"));
  ASSERT_TRUE(tables.next());
  EXPECT_EQ(tables.value(0).toInt(), 1);

  // The login services hear Chinese whatever the interface language.
  const std::vector<TPeerRequest> logins = g_peer.RequestsOf("/userinfo/user/login.do");
  ASSERT_FALSE(logins.empty());
  EXPECT_NE(logins.back().body.find("\"language\": \"zh-CN\""), std::string::npos) << logins.back().body;
  HTranslator::instance()->setCurrentLanguage(HTranslator::ZH_CN);

  LogOutAndWait();
  LogInAndWait([] { manager()->login(kPhone, "+86", "123456"); });
  EXPECT_TRUE(HConfig::instance()->hasDb());
  LogOutAndWait();
  // GoogleTest evaluates the streamed message just on failure, so at(0) is not reached while the
  // list is empty.
  EXPECT_TRUE(g_service->Failures().empty()) << g_service->Failures().at(0);
}

TEST(LoginManagerLogin, AnAccountThatCannotNameAFolderIsRefusedBeforeAnythingIsStoredOrSent) {
  // Six account names that cannot serve as a folder, then two rows with a good one but a nation
  // code or a login code of 64 characters. The last two pass the name check, so nothing may be
  // stored before the core has its say either.
  const struct {
    const char* what;
    QString phone;
    QString nationCode;
    QString code;
  } cases[] = {
      {"empty", "", "+86", "123456"},
      {"parent folder", "..", "+86", "123456"},
      {"current folder", ".", "+86", "123456"},
      {"a path", "a/b", "+86", "123456"},
      {"a blank", "138 0013", "+86", "123456"},
      {"64 digits", QString(64, '1'), "+86", "123456"},
      {"a nation code the core refuses", kPhone, QString(64, '8'), "123456"},
      {"a code the core refuses", kPhone, "+86", QString(64, '1')},
  };
  // A marker in the place of the last account: LastAccount() has to read it back after each
  // refusal.
  HConfig::instance()->setValue("LastloginAccount", "before@vorda.test");
  QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "Vorda", "Vorda Chat");
  const QStringList rootKeys = settings.childKeys();
  const QStringList dataFolders = QDir(AppData() + "/data").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  // What a sign-in would send first. The session before may still send
  // requests of its own (its end, a late answer's follow-up) on a busy
  // machine, so only these are counted.
  const std::vector<std::string> signInPaths = {"/navigation/user/register.do", "/userinfo/user/login.do",
                                                "/navigation/qrcode/getuserinfo.do"};
  const auto signInRequests = [&] {
    size_t n = 0;
    for (const std::string& path : signInPaths) n += Count(path);
    return n;
  };
  const size_t requests = signInRequests();
  for (const auto& c : cases) {
    QSignalSpy logging(manager(), &ImLoginManager::logging);
    QSignalSpy failures(manager(), &ImLoginManager::loginFailure);
    manager()->login(c.phone, c.nationCode, c.code);
    // The logging signal comes even for a login that is refused, together with one failure that
    // has an empty text.
    EXPECT_EQ(logging.count(), 1) << c.what;
    ASSERT_EQ(failures.count(), 1) << c.what;
    EXPECT_EQ(failures.at(0).at(0).toString(), "") << c.what;
    EXPECT_EQ(LastAccount().toString(), "before@vorda.test") << c.what;
  }
  QSignalSpy invalid(manager(), &ImLoginManager::qrcodeInvalid);
  for (const QString& id : {QString(), QString(".."), QString("a/b"), QString(128, 'q')}) manager()->QRLogin(id);
  EXPECT_EQ(invalid.count(), 4);

  EXPECT_EQ(LastAccount().toString(), "before@vorda.test");
  // Fetches what other settings objects have written, so that childKeys() does not answer from an
  // old copy.
  settings.sync();
  EXPECT_EQ(settings.childKeys(), rootKeys);
  EXPECT_EQ(QDir(AppData() + "/data").entryList(QDir::Dirs | QDir::NoDotAndDotDot), dataFolders);
  QCoreApplication::processEvents();
  EXPECT_EQ(signInRequests(), requests);
}

// A sign-in the service refuses (a wrong code) leaves no trace of the
// account: no folder, no database, and the last account stays the one
// before. An account that signed in before keeps its folder as it was.
TEST(LoginManagerLogin, ARefusedSignInLeavesNoAccountBehind) {
  const struct {
    const char* what;
    QString phone;
  } cases[] = {
      {"a new account", "13912345678"},
      {"an account that signed in before", kPhone},
  };
  // Makes sure that the second account has signed in before, whichever tests ran earlier; its
  // folder then exists and must come through the refusal unchanged.
  LogInAndWait([] { manager()->login(kPhone, "+86", "123456"); });
  LogOutAndWait();
  HConfig::instance()->setValue("LastloginAccount", "before@vorda.test");
  for (const auto& c : cases) {
    // For the new account this list is empty, as a folder that does not exist has no entries. It
    // could not tell a missing folder from an empty one, so the test asks for the folder itself
    // after the loop.
    const QStringList before = QDir(AccountBase(c.phone)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // Replaces the next registration reply, one per case; the login after the loop gets the normal
    // answer again.
    g_service->ScriptNext("/navigation/user/register.do", R"({"code":-8})");
    QSignalSpy failures(manager(), &ImLoginManager::loginFailure);
    manager()->login(c.phone, "+86", "654321");
    // The refusal comes from the service, so the failure arrives through the event loop and not
    // inside login().
    ASSERT_TRUE(RunEventsUntil([&] { return failures.count() > 0; })) << c.what;
    EXPECT_EQ(LastAccount().toString(), "before@vorda.test") << c.what;
    EXPECT_EQ(QDir(AccountBase(c.phone)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before) << c.what;
  }
  EXPECT_FALSE(QDir(AccountBase("13912345678")).exists());

  // The account signs in afterwards with everything made.
  LogInAndWait([] { manager()->login(kPhone, "+86", "123456"); });
  EXPECT_EQ(LastAccount().toString(), kPhone);
  QSqlQuery query(QSqlDatabase::database());
  EXPECT_TRUE(query.exec("select count(*) from vd_remark")) << query.lastError().text().toStdString();
  LogOutAndWait();
  EXPECT_TRUE(g_service->Failures().empty()) << g_service->Failures().at(0);
}

// A QR login after a phone login in the same run asks for the QR account
// (never the phone's registration again) and moves the database connection
// to the QR account's file.
TEST(LoginManagerLogin, AQrLoginAfterAPhoneLoginAsksForTheQrAccount) {
  LogInAndWait([] { manager()->login(kPhone, "+86", "123456"); });
  LogOutAndWait();

  g_service->SetQRScript(0, 0);
  // Noted before the code is asked for, since the poll, the scan and the sign-in run by themselves
  // from then on. The registrations must stay as they are, and the account information requests
  // grow by one.
  const size_t registers = Count("/navigation/user/register.do");
  const size_t results = g_recorder->of(kQrResult).size();
  const size_t accountInfos = Count("/navigation/user/accountinfo.do");
  const size_t successes = g_recorder->of(kLoginSuccess).size();
  const QString qrText = manager()->getQRcodeString();
  ASSERT_TRUE(RunEventsUntil([&] { return g_recorder->of(kQrResult).size() > results; }));
  const TDelivery scanned = g_recorder->of(kQrResult).back();
  ASSERT_EQ(scanned.status, 0);
  EXPECT_EQ(scanned.text, kQrUser);

  // The poll and the code carry one query: the QR id and the device id.
  const QString device = state()->m_sDeviceId;
  const std::vector<TPeerLoginService::QRPollQuery> polls = g_service->QRPollQueries();
  ASSERT_FALSE(polls.empty());
  const QString auid = QString::fromStdString(polls.back().auid);
  EXPECT_EQ(polls.back().device, device.toStdString());
  EXPECT_EQ(auid.size(), kTransIdLength);
  EXPECT_TRUE(auid.startsWith(device)) << auid.toStdString();
  // The number at the end lies between 1000 and 9999, so it has four digits and the id keeps its
  // length without padding.
  const int tail = auid.right(4).toInt();
  EXPECT_TRUE(tail >= 1000 && tail <= 9999) << auid.toStdString();
  EXPECT_EQ(qrText, QrLandingPage() + "?auid=" + auid + "&device=" + device);
  const std::vector<TPeerRequest> pollRequests = g_peer.RequestsOf("/navigation/qrcode/getuserinfo.do");
  EXPECT_EQ(pollRequests.back().target,
            "/navigation/qrcode/getuserinfo.do?auid=" + auid.toStdString() + "&device=" + device.toStdString());

  // The manager signs the scanned account in by itself.
  ASSERT_TRUE(RunEventsUntil([&] { return g_recorder->of(kLoginSuccess).size() > successes; }));
  // One account information request and no new registration show which way the manager signed in;
  // the phone's number from the login before must not be used.
  EXPECT_EQ(Count("/navigation/user/accountinfo.do"), accountInfos + 1);
  EXPECT_EQ(Count("/navigation/user/register.do"), registers);
  EXPECT_EQ(LastAccount().toString(), kQrUser);
  EXPECT_EQ(QSqlDatabase::database().databaseName(), AccountBase(kQrUser) + "/VordaChat.db");
  QSqlQuery query(QSqlDatabase::database());
  EXPECT_TRUE(query.exec("select count(*) from vd_remark")) << query.lastError().text().toStdString();
  LogOutAndWait();
  EXPECT_TRUE(g_service->Failures().empty()) << g_service->Failures().at(0);
}

// The picture cache and the memory of unasked fetches are the signed-in
// account's: a picture the last account's cache holds, and an unasked fetch
// that failed for it, are nothing to the next account the program signs in
// (here the QR account, whose folders are its own).
TEST(LoginManagerLogin, TheNextAccountHasAPictureCacheAndUnaskedFetchesOfItsOwn) {
  // Both are singletons that outlive a login, so what they remember has to be dropped or re-aimed
  // when the account changes.
  HIconImageCacheHelper* cache = HIconImageCacheHelper::instance();
  UnaskedFetchGate* gate = UnaskedFetchGate::instance();
  const QString picture = "http://127.0.0.1:1/from-elsewhere.png";
  const QString media = QString::fromStdString(g_peer.http().HttpsBase()) + "/files/gone.png";

  LogInAndWait([] { manager()->login(kPhone, "+86", "123456"); });
  EXPECT_EQ(cache->cacheFolder(), AccountBase(kPhone) + "/cache_icon/");
  ASSERT_TRUE(QDir().mkpath(cache->cacheFolder()));
  // The picture is placed by hand where the cache would look for it, so no fetch is needed, and
  // cacheUrl then has to find this file.
  QFile file(cache->hashName(picture));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  QImage(2, 2, QImage::Format_RGB32).save(&file, "PNG");
  file.close();
  EXPECT_EQ(cache->cacheUrl(picture), HGlobal::localPathToUrl(file.fileName()));
  // A first ask is granted, end() reports a failure, and the second ask is refused as failed. This
  // is the memory that must be gone after the next sign-in.
  ASSERT_EQ(gate->ask(media, 100, QString()).verdict, UnaskedFetchGate::Fetch);
  gate->end(media, HGlobal::DownloadFailed, 0);
  ASSERT_EQ(gate->ask(media, 100, QString()).verdict, UnaskedFetchGate::Failed);
  LogOutAndWait();

  g_service->SetQRScript(0, 0);
  const size_t successes = g_recorder->of(kLoginSuccess).size();
  manager()->getQRcodeString();
  ASSERT_TRUE(RunEventsUntil([&] { return g_recorder->of(kLoginSuccess).size() > successes; }));
  EXPECT_EQ(cache->cacheFolder(), AccountBase(kQrUser) + "/cache_icon/");
  EXPECT_EQ(cache->cacheUrl(picture), HIconImageCacheHelper::defaultPortrait());
  EXPECT_EQ(gate->ask(media, 100, QString()).verdict, UnaskedFetchGate::Fetch);
  gate->end(media, HGlobal::DownloadNone, 0);
  LogOutAndWait();
}

TEST(LoginManagerLogin, EachMessageTypeHasItsAccountFolder) {
  LogInAndWait([] { manager()->login(kPhone, "+86", "123456"); });
  // The paths are read after the logout: they still point into the folder of the account that
  // signed in last.
  LogOutAndWait();
  const QString base = AccountBase(kPhone);
  // Pictures, GIFs and locations share one folder. Documents takes the File, Message and Red
  // types, and also the bare number 99.
  const std::map<int, QString> folders = {
      {HGlobal::Picture, "/Images/"}, {HGlobal::Gif, "/Images/"},       {HGlobal::HLocation, "/Images/"},
      {HGlobal::Audio, "/Audio/"},    {HGlobal::Video, "/Video/"},      {HGlobal::File, "/Documents/"},
      {HGlobal::Message, "/Documents/"}, {HGlobal::Red, "/Documents/"}, {99, "/Documents/"}};
  for (const auto& [type, folder] : folders) EXPECT_EQ(manager()->getLocalDataPath(type), base + folder) << type;
}

TEST(LoginManagerWipe, ClearsTheOpenConversationTheListTheContactsAndTheGroupsInOrder) {
  clearTracedCalls();
  manager()->wipeData();
  EXPECT_EQ(tracedCalls().filter("::wipeData"),
            (QStringList{"ImLoginManager::wipeData", "ImSessionManager::wipeData", "ImSessionListManager::wipeData",
                         "ImContactsManager::wipeData", "ImGroupManager::wipeData"}));
}

// ---- pure pieces ----

TEST(LoginManagerDeviceId, IsEdxThenEaxInUpperCaseHexWithoutPadding) {
  // Each register is written in hex without leading zeros and the two are joined, edx first:
  // 0x0178BFBF gives 178BFBF, 0x00A20F10 gives A20F10, together 178BFBFA20F10. A zero register
  // still gives one digit, hence 00.
  const struct {
    quint32 edx;
    quint32 eax;
    const char* id;
  } cases[] = {
      {0x0000000F, 0x00000001, "F1"},
      {0x00000000, 0x00000000, "00"},
      {0x0178BFBF, 0x00A20F10, "178BFBFA20F10"},
      {0xBFEBFBFF, 0x000906EA, "BFEBFBFF906EA"},
      {0xFFFFFFFF, 0x80000000, "FFFFFFFF80000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(ImLoginManagerPrivate::deviceIdFrom(c.edx, c.eax), c.id) << c.id;
  const QString own = ImLoginManagerPrivate::machineDeviceId();
  // Two registers of one to eight hex digits each give 2 to 16 characters.
  EXPECT_TRUE(own.size() >= 2 && own.size() <= 16) << own.toStdString();
  EXPECT_EQ(own, own.toUpper());
}

TEST(LoginManagerDeviceId, TheQrIdKeepsTheTransactionLengthWithTheDeviceFirstAndFourDigitsLast) {
  const QString transId = QString::fromUtf8(bridge()->NewTransID(""));
  ASSERT_EQ(transId.size(), kTransIdLength);
  for (const QString& device : {QString("F1"), QString("BFEBFBFF906EA"), QString("FFFFFFFF80000000")}) {
    for (int n : {1000, 4711, 9999}) {
      const QString auid = ImLoginManagerPrivate::makeAuid(transId, device, n);
      // The middle is cut from the transaction id to fill the length: for the device F1 it is 34 -
      // 2 - 4 = 28 characters, for BFEBFBFF906EA 17, and for the longest device id of 16
      // characters 14.
      EXPECT_EQ(auid, device + transId.left(kTransIdLength - device.size() - 4) + QString::number(n)) << device.toStdString();
      EXPECT_EQ(auid.size(), kTransIdLength);
    }
  }
}

// ---- requests around the login ----

struct TRequestRow {
  const char* what;
  std::function<void()> send;
  const char* path;
  const char* method;
  std::string target;  // exact, with the "transid" value written as <T>
  std::string body;    // exact, with the "transid" value written as <T>
  // The member where the manager keeps the id of its latest request of this kind; read after
  // send(), which sets it.
  int ImLoginManagerPrivate::*did;
  int answer;
};

// The text with the transaction id's value (after key, up to stop) written
// as <T>; the value must be a transaction id's length.
std::string MaskTransId(const std::string& text, const std::string& key, char stop) {
  // A text without the key comes back unchanged, so requests that have no transaction id are
  // compared as they are.
  const size_t at = text.find(key);
  if (at == std::string::npos) return text;
  const size_t from = at + key.size();
  // When stop is not found, find gives npos and min turns it into the end of the text, as for the
  // code request, whose transid is the last parameter.
  const size_t end = std::min(text.find(stop, from), text.size());
  EXPECT_EQ(end - from, static_cast<size_t>(kTransIdLength)) << text;
  return text.substr(0, from) + "<T>" + text.substr(end);
}

TEST(LoginManagerRequests, EachRoutineSendsItsRequestAsTheServiceExpects) {
  // Taken from the running program and machine, so the exact texts below hold wherever the test
  // runs.
  const std::string version = HConfig::instance()->version().toStdString();
  const std::string device = state()->m_sDeviceId.toStdString();
  const std::string language = HTranslator::instance()->currentLanguageString().toStdString();
  const std::string host = QHostInfo::localHostName().toStdString();
  // Bodies are compared byte for byte: keys in alphabetical order, four spaces of indentation, a
  // newline at the end. The currency target has a fixed zh-CN and ends in an ampersand, while the
  // random question carries the interface language.
  const TRequestRow rows[] = {
      {"verification code", [] { manager()->sendGetVerifycode(kPhone, "+86"); }, TPeerLoginSide::kCheckCodePath,
       "GET", "/navigation/user/sendcheckcode.do?mobile=13800138000&chkcode=LOGIN&nationcode=+86&transid=<T>", "",
       &ImLoginManagerPrivate::m_nCheckCodeDid, kGetAnswer},
      {"version check", [] { manager()->checkVersion(); }, TPeerLoginSide::kCheckVersionPath, "POST",
       TPeerLoginSide::kCheckVersionPath,
       "{\n    \"channel\": \"\",\n    \"ostype\": \"windows\",\n    \"system\": \"vordachat\",\n"
       "    \"transid\": \"<T>\",\n    \"version\": \"" + version + "\"\n}\n",
       &ImLoginManagerPrivate::m_nCheckVersionDid, kPostAnswer},
      {"system configuration", [] { manager()->getSysConfig(); }, "/navigation/info/getsysconfig.do", "GET",
       "/navigation/info/getsysconfig.do", "", &ImLoginManagerPrivate::m_nGetSysConfigDid, kGetAnswer},
      {"client information", [] { state()->doSetLoginInfo(); }, TPeerLoginSide::kSetInfoPath, "POST",
       TPeerLoginSide::kSetInfoPath,
       "{\n    \"channel\": \"\",\n    \"deviceid\": \"" + device + "\",\n    \"devicetype\": 3,\n    \"model\": \"" +
           host + "\",\n    \"osver\": \"windows\",\n    \"transid\": \"<T>\",\n    \"version\": \"" + version +
           "\"\n}\n",
       &ImLoginManagerPrivate::m_nSetInfo, kPostAnswer},
      {"ticket", [] { manager()->getTicket(); }, TPeerLoginSide::kTicketPath, "POST", TPeerLoginSide::kTicketPath,
       "{\n    \"transid\": \"<T>\"\n}\n", &ImLoginManagerPrivate::m_nGetTicketDid, kPostAnswer},
      {"random question", [] { manager()->getRandomQuestion("K-1"); }, TPeerLoginSide::kQuestionPath, "POST",
       TPeerLoginSide::kQuestionPath,
       "{\n    \"language\": \"" + language + "\",\n    \"redUrl\": \"K-1\",\n    \"transid\": \"<T>\"\n}\n",
       &ImLoginManagerPrivate::m_nRandomQuestionDid, kPostAnswer},
      {"currencies", [] { manager()->queryCurrency(); }, TPeerLoginSide::kCurrencyPath, "GET",
       "/public/info/querycurrency.do?transid=<T>&language=zh-CN&type=quotation&", "",
       &ImLoginManagerPrivate::m_nQueryCurrencyDid, kGetAnswer},
  };
  for (const TRequestRow& row : rows) {
    const size_t before = Count(row.path);
    row.send();
    const int did = state()->*row.did;
    ASSERT_TRUE(RunEventsUntil([&] { return g_recorder->find(row.answer, did) != nullptr; })) << row.what;
    const std::vector<TPeerRequest> sent = g_peer.RequestsOf(row.path);
    ASSERT_EQ(sent.size(), before + 1) << row.what;
    const TPeerRequest& request = sent.back();
    EXPECT_EQ(request.method, row.method) << row.what;
    EXPECT_EQ(request.scheme, "https") << row.what;
    EXPECT_EQ(MaskTransId(request.target, "transid=", '&'), row.target) << row.what;
    EXPECT_EQ(MaskTransId(request.body, "\"transid\": \"", '"'), row.body) << row.what;
  }
  // The service's signature of the code it texts is the program's own.
  const TDelivery* code = g_recorder->find(kGetAnswer, state()->m_nCheckCodeDid);
  const QJsonObject reply = QJsonDocument::fromJson(code->text.toUtf8()).object();
  EXPECT_EQ(reply.value("result").toObject().value("verifycode").toString(), manager()->getLocalCheckCode("123456"));
  EXPECT_TRUE(g_side->Failures().empty()) << g_side->Failures().at(0);
}

TEST(LoginManagerRequests, TheRedPacketAnswerSendsNothingWhileNoRedUrlIsKnown) {
  const size_t requests = g_peer.http().RequestCount();
  manager()->openJLRedParket("2");
  EXPECT_EQ(state()->m_nOpenJLRedParketDid, 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(g_peer.http().RequestCount(), requests);
}

// The answer joins the pushed URL and goes out fully percent-encoded; the
// page opens the packet only for its right answer.
TEST(LoginManagerRequests, TheRedPacketAnswerGoesToThePushedUrlEncoded) {
  g_side->SetRedAnswer("K-1", "2", "8.88");
  // The address already has a query, so the answer is appended with an ampersand and not a
  // question mark.
  state()->m_sRedUrl = QString::fromStdString(g_peer.http().HttpsBase()) + "/redquestion/open.do?redtext=K-1";
  // A space becomes %20, not a plus sign, and the accented letter goes out as its two UTF-8 bytes,
  // %C3%A9. A wrong answer is still sent, and comes back with code 0.
  const struct {
    QString answer;
    std::string target;
    int code;
  } cases[] = {
      {"2", "/redquestion/open.do?redtext=K-1&answer=2", 1},
      {"a b", "/redquestion/open.do?redtext=K-1&answer=a%20b", 0},
      {QString::fromUtf8("\xc3\xa9"), "/redquestion/open.do?redtext=K-1&answer=%C3%A9", 0},
  };
  for (const auto& c : cases) {
    manager()->openJLRedParket(c.answer);
    const int did = state()->m_nOpenJLRedParketDid;
    ASSERT_TRUE(RunEventsUntil([&] { return g_recorder->find(kGetAnswer, did) != nullptr; })) << c.target;
    EXPECT_EQ(g_peer.RequestsOf(TPeerLoginSide::kRedOpenPath).back().target, c.target);
    const QJsonObject reply = QJsonDocument::fromJson(g_recorder->find(kGetAnswer, did)->text.toUtf8()).object();
    EXPECT_EQ(reply.value("code").toInt(), c.code) << c.target;
    if (c.code == 1) {
      EXPECT_EQ(reply.value("result").toObject().value("amount").toString(), "8.88");
    }
  }
  // The address lives in state shared with the other tests, and one of them counts on it being
  // empty.
  state()->m_sRedUrl.clear();
}

// ---- remote configuration ----

QString LocalAppCfg() { return AppData() + "/app.cfg"; }

// Downloads the peer's file and waits for the download's answer.
void Download() {
  manager()->downAppCfg();
  const int did = state()->m_nAppCfgDid;
  ASSERT_TRUE(RunEventsUntil([&] { return g_recorder->find(kDownloadAnswer, did) != nullptr; }));
}

TEST(LoginManagerAppCfg, TheDownloadedFileReadsBackAsItsJsonAndAnyFaultAsEmpty) {
  // The note of 300 characters makes the text long, so a file read back in part would not match.
  const std::string json = "{\"mac_domain\":{\"pro_host\":[\"a.example\",\"b.example\"]},\"note\":\"" +
                           std::string(300, 'x') + "\"}";
  ASSERT_TRUE(g_side->SetAppCfgJson(json, kPublicKey));
  Download();
  EXPECT_EQ(manager()->readAppCfg().toStdString(), json);
  const std::vector<TPeerRequest> fetched = g_peer.RequestsOf(TPeerLoginSide::kAppCfgPath);
  ASSERT_FALSE(fetched.empty());
  EXPECT_EQ(fetched.back().scheme, "https");

  std::string flipped = g_side->AppCfgBytes();
  // Picks a digit that differs from the character there, so the change is certain: 0 becomes 1,
  // and any other character becomes 0.
  flipped[0] = flipped[0] == '0' ? '1' : '0';
  g_side->SetAppCfgBytes(flipped);
  // The download of the altered file still completes; the fault shows when it is read, and then as
  // an empty string.
  Download();
  EXPECT_EQ(manager()->readAppCfg(), "");

  // Succeeds just if the download put the file at this path. A missing file reads as empty, like a
  // spoiled one.
  ASSERT_TRUE(QFile::remove(LocalAppCfg()));
  EXPECT_EQ(manager()->readAppCfg(), "");
  g_side->ClearAppCfg();
}

// ---- exchange-host check ----

// Probes answered from a table: a host answers when listed; each probe
// takes probeMs.
class TProbeTable : public HSystemServices {
 public:
  explicit TProbeTable(std::set<QString> reachable, int probeMs = 0)
      : reachable_(std::move(reachable)), probeMs_(probeMs) {}
  qint64 now() override { return 1700000000; }
  // May run on the worker's thread while the test reads the list, hence the lock. The sleep stays
  // outside it, so probes() does not wait for a slow probe. The host is the last argument, and 0
  // stands for a host that answered.
  int run(const QString& program, const QStringList& arguments, int waitMs) override {
    if (probeMs_ > 0) QThread::msleep(static_cast<unsigned long>(probeMs_));
    std::lock_guard<std::mutex> lock(mutex_);
    probes_ << QString("%1 %2 %3").arg(program, arguments.last()).arg(waitMs);
    return reachable_.count(arguments.last()) ? 0 : 1;
  }
  bool startDetached(const QString&, const QProcessEnvironment&) override { return false; }
  bool isOnline() override { return true; }
  // Returns a copy made under the lock, which the caller can go through while the worker adds
  // more.
  QStringList probes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return probes_;
  }

 private:
  std::set<QString> reachable_;
  int probeMs_;
  std::mutex mutex_;
  QStringList probes_;
};

// The table belongs to HGlobal from here on. The returned pointer is for looking at the probes and
// must not be used once another table has been installed.
TProbeTable* InstallProbes(std::set<QString> reachable, int probeMs = 0) {
  auto table = std::make_unique<TProbeTable>(std::move(reachable), probeMs);
  TProbeTable* raw = table.get();
  HGlobal::instance()->setSystemServices(std::move(table));
  return raw;
}

// Removes the old file first, so an empty json leaves no configuration at all. The QFile is closed
// as it goes out of scope, which flushes the bytes to the file before the manager reads it.
void WriteAppCfg(const std::string& json) {
  QFile::remove(LocalAppCfg());
  if (json.empty()) return;
  ASSERT_TRUE(QDir().mkpath(AppData()));
  QFile file(LocalAppCfg());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray::fromStdString(TPeerLoginSide::MakeAppCfg(json, kPublicKey)));
}

TEST(LoginManagerProHost, TheLastAnsweringHostWinsElseTheDefault) {
  const std::string three = "{\"mac_domain\":{\"pro_host\":[\"h1\",\"h2\",\"h3\"]}}";
  // Three probes even when the first host answers: the list is gone through to its end and a later
  // answer replaces an earlier one. With h1 and h2 answering, h2 is chosen. Without a list nothing
  // is probed, though h1 would answer.
  const struct {
    const char* what;
    std::string config;
    std::set<QString> reachable;
    QString chosen;
    int probes;
  } cases[] = {
      {"the first two answer", three, {"h1", "h2"}, "h2", 3},
      {"only the first answers", three, {"h1"}, "h1", 3},
      {"none answers", three, {}, DefaultProHost(), 3},
      {"no pro_host", "{\"mac_domain\":{\"other\":1}}", {"h1"}, DefaultProHost(), 0},
      {"an empty pro_host", "{\"mac_domain\":{\"pro_host\":[]}}", {"h1"}, DefaultProHost(), 0},
      {"no configuration", "", {"h1"}, DefaultProHost(), 0},
  };
  for (const auto& c : cases) {
    WriteAppCfg(c.config);
    TProbeTable* probes = InstallProbes(c.reachable);
    EXPECT_EQ(manager()->getCurrentProUrl(), c.chosen) << c.what;
    EXPECT_EQ(probes->probes().size(), c.probes) << c.what;
    if (c.probes > 0) {
      EXPECT_EQ(probes->probes().first(), "ping h1 100") << c.what;
    }

    // The worker's variant answers at once with the default and later with
    // its choice, waiting for each probe.
    probes = InstallProbes(c.reachable);
    QSignalSpy results(manager(), &ImLoginManager::getCurrentProUrlOnThreadResult);
    EXPECT_EQ(manager()->getDefaultProUrlAndCheckUsefulUrl(), DefaultProHost());
    // The worker uses the installed table, so its result must be in before the next pass replaces
    // the table.
    ASSERT_TRUE(RunEventsUntil([&] { return results.count() == 1; })) << c.what;
    EXPECT_EQ(results.at(0).at(0).toString(), c.chosen) << c.what;
    if (c.probes > 0) {
      EXPECT_EQ(probes->probes().first(), "ping h1 30000") << c.what;
    }
  }
  QFile::remove(LocalAppCfg());
}

// The manager's end does not wait for a long host list: the worker stops
// before its next host.
TEST(LoginManagerProHost, TheManagerEndsWithinASecondWhileTheWorkerIsMidList) {
  QStringList hosts;
  for (int i = 0; i < 200; ++i) hosts << QString("\"h%1\"").arg(i);
  WriteAppCfg("{\"mac_domain\":{\"pro_host\":[" + hosts.join(',').toStdString() + "]}}");
  // 200 hosts at 50 ms each would keep the worker busy for at least 10 seconds, so an end within
  // about a second shows that it stopped early.
  TProbeTable* probes = InstallProbes({}, 50);
  manager()->getDefaultProUrlAndCheckUsefulUrl();
  // Two probes seen means the worker is inside its loop; ending the manager earlier might find it
  // not yet started.
  ASSERT_TRUE(RunEventsUntil([&] { return probes->probes().size() >= 2; }));

  QElapsedTimer timer;
  timer.start();
  // Deletes the singletons the other tests work with. GoogleTest runs tests in the order they are
  // written unless told otherwise, so this one comes last, and the table pointer is not used
  // again.
  HSingletons::DeleteAll();
  EXPECT_LT(timer.elapsed(), PromptLimit(1000).count());
  QFile::remove(LocalAppCfg());
}

}  // namespace
