// The login manager end to end: the real libplugin.so signs in at the test
// peer (HTTPS services, the IM server with its session side, the file
// storage), and the peer's pushes and letters reach the manager as the
// program sees them. Covers the phone login with what follows it, kick-outs
// and the login after them, the session letters, the incentive red packet,
// the ticket, and the upload of a crash dump left by an earlier run.
#include <gtest/gtest.h>
#include <json/json.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <map>
#include <string>
#include <vector>

#include "core/crash_dump.h"
#include "core/h_config.h"
#include "core/h_translator.h"
#include "core/im_ui_interface.h"
#include "im_server.h"
#include "login/im_login_manager.h"
#include "login/im_login_manager_p.h"
#include "login_service.h"
#include "login_side.h"
#include "peer_json.h"
#include "support/bridge_peer.h"
#include "support/call_record.h"
#include "support/delivery_recorder.h"
#include "support/login_peer.h"
#include "support/qstring_print.h"

namespace {

constexpr int kKickOut = 100012;
constexpr int kSysKickOut = 100019;
constexpr int kSyncMessage = 100032;
constexpr int kGetAnswer = 200101;
constexpr int kPostAnswer = 200102;
constexpr int kUploadDumpAnswer = 200105;
const char kPhone[] = "13800138000";
const char kQrUser[] = "qr-e2e-1";
const char kSysConfigPath[] = "/navigation/info/getsysconfig.do";
const char kDetailPath[] = "/userinfo/user/getdetail.do";
const char kLoginPath[] = "/userinfo/user/login.do";
const char kReportPage[] = "/app-share/index.html#/report";

using namespace login_peer;

// The account uploads to the peer's file storage.
[[maybe_unused]] const auto* const g_environment = ::testing::AddGlobalTestEnvironment(
    new LoginPeerEnvironment(kQrUser, [](TPeerAccount& account) {
      account.upServer = "127.0.0.1:" + std::to_string(g_peer.storage().TrackerPort());
    }));

size_t Count(const std::string& path) { return g_peer.RequestsOf(path).size(); }

// Runs events until pred holds, then once more, so every receiver of the
// hub (the recorder hears each delivery first) has had the last delivery.
bool Settle(const std::function<bool()>& pred) {
  const bool held = RunEventsUntil(pred);
  QCoreApplication::processEvents();
  return held;
}

// The four requests an accepted login starts, as the peer counts them and
// as the manager remembers their dialog ids.
struct TStartUp {
  size_t appCfg = 0, version = 0, sysConfig = 0, setInfo = 0;
  int appCfgDid = 0, versionDid = 0, sysConfigDid = 0, setInfoDid = 0;

  static TStartUp Now() {
    ImLoginManagerPrivate* d = state();
    return {Count(TPeerLoginSide::kAppCfgPath), Count(TPeerLoginSide::kCheckVersionPath), Count(kSysConfigPath),
            Count(TPeerLoginSide::kSetInfoPath),  d->m_nAppCfgDid, d->m_nCheckVersionDid,
            d->m_nGetSysConfigDid,                d->m_nSetInfo};
  }
  std::vector<size_t> counts() const { return {appCfg, version, sysConfig, setInfo}; }
  std::vector<int> dids() const { return {appCfgDid, versionDid, sysConfigDid, setInfoDid}; }
};

// A phone login through the manager, up to loginSuccess and the answers of
// the start-up requests.
void LogIn() {
  QSignalSpy success(manager(), &ImLoginManager::loginSuccess);
  manager()->login(kPhone, "+86", "123456");
  ASSERT_TRUE(RunEventsUntil([&] { return success.count() == 1; }))
      << "peer failures: " << (g_service->Failures().empty() ? "" : g_service->Failures()[0]);
  ASSERT_TRUE(AwaitStartUpAnswers());
  QCoreApplication::processEvents();
}

void LogOut(bool online) { ASSERT_TRUE(LogOutManager(online)); }

std::string OwnAccount() { return bridge()->GetMyAccount(); }

// A system push to the signed-in account.
void PushSys(const PeerSysPush& push) { g_im.SendPush(OwnAccount(), "sys", PeerSysParams(push)); }

// ---- phone login ----

TEST(LoginEndToEnd, APhoneLoginStoresTheProfileAndSendsEachStartUpRequestOnce) {
  Json::Value config;
  config["params"] = Json::Value(Json::arrayValue);
  for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
           {"OTHER", "http://127.0.0.1/other"},
           {"H5_HOST_URL", "http://127.0.0.1/h5-first"},
           {"H5_HOST_URL", "http://127.0.0.1/h5-second"}}) {
    Json::Value entry;
    entry["key"] = key;
    entry["value"] = value;
    config["params"].append(entry);
  }
  g_peer.http().SetReply(kSysConfigPath, PeerResultReply(config));

  // The code the service texts: one change, none for the same code again.
  manager()->setVerifyCode("");
  QSignalSpy codes(manager(), &ImLoginManager::verifyCodeChanged);
  for (int i = 0; i < 2; ++i) {
    manager()->sendGetVerifycode(kPhone, "+86");
    const int did = state()->m_nCheckCodeDid;
    ASSERT_TRUE(Settle([&] { return g_recorder->find(kGetAnswer, did) != nullptr; }));
  }
  EXPECT_EQ(codes.count(), 1);
  EXPECT_EQ(manager()->verifyCode(), manager()->getLocalCheckCode("123456"));

  manager()->setSyncMsgPower(false);
  const TStartUp before = TStartUp::Now();
  QSignalSpy logging(manager(), &ImLoginManager::logging);
  QSignalSpy failures(manager(), &ImLoginManager::loginFailure);
  LogIn();
  EXPECT_EQ(logging.count(), 1);
  EXPECT_EQ(failures.count(), 0);
  EXPECT_TRUE(manager()->syncMsgPower()) << "the account's user type is 1";

  // Once each, in this order (the workers may reorder their arrival).
  const TStartUp after = TStartUp::Now();
  for (size_t i = 0; i < after.counts().size(); ++i) EXPECT_EQ(after.counts()[i], before.counts()[i] + 1) << i;
  EXPECT_LT(before.setInfoDid, after.appCfgDid);
  EXPECT_LT(after.appCfgDid, after.versionDid);
  EXPECT_LT(after.versionDid, after.sysConfigDid);
  EXPECT_LT(after.sysConfigDid, after.setInfoDid);

  // The web pages' host is the first one the configuration names.
  EXPECT_TRUE(bridge()->getUrl(kReportPage).startsWith("http://127.0.0.1/h5-first/"))
      << bridge()->getUrl(kReportPage).toStdString();

  // The settings file holds the profile in the phone's group.
  const TPeerAccount account;
  const std::map<QString, QVariant> profile = {
      {"MY_ACCOUNT", QString::fromStdString(account.account)},
      {"MY_USERID", QString::fromStdString(account.userId)},
      {"MY_NAME", QString::fromStdString(account.name)},
      {"MY_LOGO", QString::fromStdString(account.icon)},
      {"MY_BIGLOGO", QString::fromStdString(account.bigIcon)},
      {"MY_SUMMARY", QString::fromStdString(account.summary)},
      {"MY_CHAMPFLAG", account.champFlag},
      {"MY_CROWNTYPE", account.crownType},
      {"MY_AUTHTYPE", account.authType},
      {"MY_UNJOIN_GROUP", account.unJoinGroup},
      {"MY_LEGALIZETAG", QString::fromStdString(account.legalizeTag)},
  };
  QSettings store(QSettings::NativeFormat, QSettings::UserScope, "Vorda", "Vorda Chat");
  store.sync();
  QFile file(store.fileName());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << store.fileName().toStdString();
  const QString text = QString::fromUtf8(file.readAll());
  const int group = text.indexOf(QString("[%1]").arg(kPhone));
  ASSERT_GE(group, 0) << text.toStdString();
  const QString section = text.mid(group, text.indexOf("\n[", group) - group);
  QSettings onDisk(store.fileName(), QSettings::IniFormat);
  onDisk.beginGroup(kPhone);
  for (const auto& [key, value] : profile) {
    EXPECT_TRUE(section.contains("\n" + key + "=")) << key.toStdString();
    EXPECT_EQ(onDisk.value(key).toString(), value.toString()) << key.toStdString();
  }

  LogOut(true);
  EXPECT_TRUE(g_service->Failures().empty()) << g_service->Failures().at(0);
  EXPECT_TRUE(g_side->Failures().empty()) << g_side->Failures().at(0);
}

// ---- secrets in the log ----

// What the program writes through Qt's message functions, every level.
QMutex g_linesMutex;
QStringList g_lines;

void KeepLine(QtMsgType, const QMessageLogContext&, const QString& line) {
  QMutexLocker lock(&g_linesMutex);
  g_lines << line;
}

QLoggingCategory::CategoryFilter g_previousFilter = nullptr;

void EveryLevel(QLoggingCategory* category) {
  if (g_previousFilter) g_previousFilter(category);
  category->setEnabled(QtDebugMsg, true);
}

// A code request and a phone login: none of the lines the program writes
// meanwhile shows the code, the service's signature of it (its verify
// token), the signature the login sends, or a token; the line that logs the
// login data is still written, with the code masked.
TEST(LoginEndToEnd, TheLinesOfASignInHoldNoCodeTokenOrSignature) {
  const std::string code = "123456";
  g_lines.clear();
  // Debug lines too (the test runner turns them off).
  g_previousFilter = QLoggingCategory::installFilter(EveryLevel);
  const QtMessageHandler previous = qInstallMessageHandler(KeepLine);
  manager()->setVerifyCode("");
  manager()->sendGetVerifycode(kPhone, "+86");
  const int did = state()->m_nCheckCodeDid;
  const bool answered = Settle([&] { return g_recorder->find(kGetAnswer, did) != nullptr; });
  const QString localCheck = manager()->getLocalCheckCode(QString::fromStdString(code));
  LogIn();
  qInstallMessageHandler(previous);
  QLoggingCategory::installFilter(g_previousFilter);
  ASSERT_TRUE(answered);
  ASSERT_EQ(manager()->verifyCode(), localCheck) << "the reply carried the verify token";
  LogOut(true);

  const TPeerAccount account;
  QMutexLocker lock(&g_linesMutex);
  EXPECT_FALSE(g_lines.filter(QRegularExpression("verifyCode = +\\*\\*\\*$")).isEmpty())
      << "the login data line keeps its place";
  // The code on its own: not inside a longer run of digits or letters.
  const QRegularExpression bareCode("(?<![0-9A-Za-z])" + QString::fromStdString(code) + "(?![0-9A-Za-z])");
  const struct {
    const char* what;
    std::string secret;
  } secrets[] = {
      {"verify token", TPeerLoginService::SignCheckCode(code)},
      {"signed code", TPeerLoginService::SignVerifyCode(code)},
      {"account token", account.accountToken},
      {"access token", account.accessToken},
      {"registration token", account.regToken},
  };
  for (const QString& line : g_lines) {
    EXPECT_FALSE(bareCode.match(line).hasMatch()) << "the code in: " << line.toStdString();
    for (const auto& s : secrets)
      EXPECT_FALSE(line.contains(QString::fromStdString(s.secret))) << s.what << " in: " << line.toStdString();
  }
}

// ---- kick-outs and the login after them ----

TEST(LoginEndToEnd, OnlyAKickOutOfThisLoginEndsItAndTheNextLoginStartsAfresh) {
  LogIn();
  const std::vector<PeerImLogin> logins = g_im.Logins();
  ASSERT_FALSE(logins.empty());
  const std::string transId = logins.back().envelope.transid;
  const QStringList wipes = {"ImSessionManager::wipeData", "ImSessionListManager::wipeData",
                             "ImContactsManager::wipeData", "ImGroupManager::wipeData"};

  // The stale one goes first; the core handles pushes in their order, so
  // when the page hears of the kick-out the stale one has been dropped.
  clearTracedCalls();
  QSignalSpy kicked(manager(), &ImLoginManager::recvKickOut);
  const size_t kickOuts = g_recorder->of(kKickOut).size();
  PushSys({"kickout", "", "", "elsewhere", "stale-" + transId});
  PushSys({"kickout", "", "", "elsewhere", transId});
  ASSERT_TRUE(Settle([&] { return kicked.count() >= 1; }));
  ASSERT_EQ(kicked.count(), 1);
  EXPECT_EQ(g_recorder->of(kKickOut).size(), kickOuts + 1);
  EXPECT_EQ(kicked.at(0).at(0).toInt(), kKickOut);
  EXPECT_EQ(kicked.at(0).at(1).toString(), "") << "the pushed reason is dropped";
  EXPECT_EQ(tracedCalls().filter("::wipeData"), wipes);

  // A second login in the run is accepted and sends the start-up requests
  // again.
  const TStartUp before = TStartUp::Now();
  LogIn();
  const TStartUp after = TStartUp::Now();
  for (size_t i = 0; i < after.counts().size(); ++i) {
    EXPECT_EQ(after.counts()[i], before.counts()[i] + 1) << i;
    EXPECT_GT(after.dids()[i], before.dids()[i]) << i;
  }

  // The system's kick-out ends the new session with its content.
  clearTracedCalls();
  PushSys({"syskickout", "banned", "r", "", ""});
  ASSERT_TRUE(Settle([&] { return kicked.count() >= 2; }));
  EXPECT_EQ(kicked.at(1).at(0).toInt(), kSysKickOut);
  EXPECT_EQ(kicked.at(1).at(1).toString(), "banned");
  EXPECT_EQ(tracedCalls().filter("::wipeData"), wipes);
  LogOut(false);
}

// ---- session letters and pushed synchronisation ----

TEST(LoginEndToEnd, TheSessionLettersDriveTheReloginStateWithoutAnotherStartUp) {
  LogIn();
  manager()->setIsRelogin(false);
  const TStartUp before = TStartUp::Now();
  const size_t httpLogins = Count(kLoginPath);
  QSignalSpy relogin(manager(), &ImLoginManager::isReloginChanged);

  g_im.SendText("f");
  ASSERT_TRUE(Settle([&] { return relogin.count() == 1; }));
  EXPECT_TRUE(manager()->isRelogin());

  // The restored session makes the core check its token with the service.
  const size_t details = Count(kDetailPath);
  g_im.SendText("t");
  ASSERT_TRUE(Settle([&] { return relogin.count() == 2 && Count(kDetailPath) > details; }));
  EXPECT_FALSE(manager()->isRelogin());
  const TStartUp after = TStartUp::Now();
  EXPECT_EQ(after.counts(), before.counts());
  EXPECT_EQ(after.dids(), before.dids());
  EXPECT_EQ(Count(kLoginPath), httpLogins);

  // Pushed synchronisation permission: one change per new value.
  manager()->setSyncMsgPower(true);
  QSignalSpy power(manager(), &ImLoginManager::syncMsgPowerChanged);
  const struct {
    int msgType;
    bool power;
  } steps[] = {{1, true}, {0, false}, {1, true}};
  for (const auto& step : steps) {
    const size_t syncs = g_recorder->of(kSyncMessage).size();
    PushSys({"syncmessage", "{\"msgType\":" + std::to_string(step.msgType) + "}", "", "", ""});
    ASSERT_TRUE(Settle([&] { return g_recorder->of(kSyncMessage).size() > syncs; })) << step.msgType;
    EXPECT_EQ(manager()->syncMsgPower(), step.power) << step.msgType;
  }
  EXPECT_EQ(power.count(), 2);
  LogOut(true);
}

// The IM server going away shows as the re-login state (the connection bar)
// within seconds in an idle program too, where nothing but the library's
// probe of its quiet link goes out; the state goes when the server is back
// on its port and the library's next re-probe has logged in again.
TEST(LoginEndToEnd, AServerThatGoesAwayShowsTheReloginStateUntilItIsBack) {
  LogIn();
  manager()->setIsRelogin(false);
  const int port = g_im.Port();
  g_im.Stop();
  // The probe goes out 3 s after the link's last datagram, at the latest a
  // timer step of a second later; the rest is slack for a busy machine.
  ASSERT_TRUE(RunEventsUntil([&] { return manager()->isRelogin(); }, std::chrono::seconds(8)))
      << "the lost server is shown";

  g_im.SetPort(port);
  ASSERT_TRUE(g_im.Start());
  ASSERT_TRUE(RunEventsUntil([&] { return !manager()->isRelogin(); }, std::chrono::seconds(60)))
      << "logged in again once the server is back";
  LogOut(true);
}

// ---- the incentive red packet and the ticket ----

TEST(LoginEndToEnd, APushedRedPacketAsksItsQuestionAndTheAnswerOpensIt) {
  LogIn();
  g_side->SetRedAnswer("K1", "a%20b", "8.88");
  QSignalSpy questions(manager(), &ImLoginManager::getRandomQuestionResult);
  QSignalSpy answers(manager(), &ImLoginManager::openJLRedParketResult);
  PushSys({"jlhb", g_peer.http().HttpBase() + "/redquestion/open.do?redtext=K1", "", "", ""});
  ASSERT_TRUE(Settle([&] { return questions.count() == 1; }));

  const std::vector<TPeerRequest> asked = g_peer.RequestsOf(TPeerLoginSide::kQuestionPath);
  ASSERT_FALSE(asked.empty());
  Json::Value body;
  ASSERT_TRUE(Json::Reader().parse(asked.back().body, body)) << asked.back().body;
  EXPECT_EQ(body.getMemberNames(), (std::vector<std::string>{"language", "redUrl", "transid"}));
  EXPECT_EQ(body["language"].asString(), HTranslator::instance()->currentLanguageString().toStdString());
  EXPECT_EQ(body["redUrl"].asString(), "K1");
  EXPECT_TRUE(TPeerLoginService::ValidTransId(body["transid"].asString())) << asked.back().body;
  const TDelivery* question = g_recorder->find(kPostAnswer, state()->m_nRandomQuestionDid);
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(questions.at(0).at(0).toString(), question->text);

  manager()->openJLRedParket("a b");
  ASSERT_TRUE(Settle([&] { return answers.count() == 1; }));
  const TPeerRequest opened = g_peer.RequestsOf(TPeerLoginSide::kRedOpenPath).back();
  EXPECT_EQ(opened.scheme, "http");
  EXPECT_EQ(opened.target, "/redquestion/open.do?redtext=K1&answer=a%20b");
  Json::Value reply;
  ASSERT_TRUE(Json::Reader().parse(answers.at(0).at(0).toString().toStdString(), reply));
  EXPECT_EQ(reply["result"]["amount"].asString(), "8.88");

  // The ticket: its value, and nothing for a refusal.
  QSignalSpy tickets(manager(), &ImLoginManager::getTicketResult);
  manager()->getTicket();
  ASSERT_TRUE(Settle([&] { return tickets.count() == 1; }));
  EXPECT_EQ(tickets.at(0).at(0).toString(), "T-1");
  g_peer.http().SetReply(TPeerLoginSide::kTicketPath, PeerCodeReply(0, "no ticket"));
  manager()->getTicket();
  const int refused = state()->m_nGetTicketDid;
  ASSERT_TRUE(Settle([&] { return g_recorder->find(kPostAnswer, refused) != nullptr; }));
  EXPECT_EQ(tickets.count(), 1);
  Json::Value ticket;
  ticket["ticket"] = "T-1";
  g_peer.http().SetReply(TPeerLoginSide::kTicketPath, PeerResultReply(ticket));
  EXPECT_TRUE(g_side->Failures().empty()) << g_side->Failures().at(0);
  LogOut(true);
}

// ---- the crash dump of an earlier run ----

bool DumpMark() { return HConfig::instance()->valueInGroup("HasCrashDumpFile", "", false).toBool(); }

// A failed report keeps the dump for the next login, which sends it again;
// an accepted one removes the file and its mark.
TEST(LoginEndToEnd, ALoginUploadsAWaitingDumpAndOnlyAnAcceptedReportRemovesIt) {
  // A version of this process's own, so test processes side by side use
  // dump files of their own.
  HConfig::instance()->setValueInGroup("Version", "", QString("login-e2e-%1").arg(getpid()));
  const QByteArray dump = "MDMP dump of an earlier run";
  {
    QFile file(getCrashDumpFilePath());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << getCrashDumpFilePath().toStdString();
    file.write(dump);
  }
  setHasCrashDumpFile(true);
  const struct {
    const char* what;
    TPeerReply report;
    bool kept;
  } logins[] = {
      {"HTTP 500", TPeerReply{500, "text/plain", {}, "down"}, true},
      {"accepted", TPeerReply{200, "application/json", {}, "{\"code\":1,\"msg\":\"OK\"}"}, false},
  };
  for (const auto& login : logins) {
    g_peer.http().SetReply(TBridgePeer::kDumpReportPath, login.report);
    const size_t uploads = g_peer.storage().Uploads().size();
    const size_t reports = Count(TBridgePeer::kDumpReportPath);
    const size_t answers = g_recorder->of(kUploadDumpAnswer).size();
    LogIn();
    ASSERT_TRUE(Settle([&] { return g_recorder->of(kUploadDumpAnswer).size() > answers; })) << login.what;
    EXPECT_EQ(g_recorder->of(kUploadDumpAnswer).size(), answers + 1) << login.what;
    EXPECT_EQ(g_recorder->of(kUploadDumpAnswer).back().dialogID, kCrashDumpDialogID) << login.what;
    const std::vector<TPeerFileStorage::Upload> stored = g_peer.storage().Uploads();
    ASSERT_EQ(stored.size(), uploads + 1) << login.what;
    EXPECT_EQ(stored.back().data, dump.toStdString()) << login.what;
    EXPECT_EQ(Count(TBridgePeer::kDumpReportPath), reports + 1) << login.what;
    EXPECT_EQ(QFile::exists(getCrashDumpFilePath()), login.kept) << login.what;
    EXPECT_EQ(DumpMark(), login.kept) << login.what;
    LogOut(true);
  }
  QFile::remove(getCrashDumpFilePath());
  setHasCrashDumpFile(false);
  QSettings("Vorda", "Vorda Chat").remove("Version");
}

}  // namespace
