// The login manager's reaction to the core's events and to the replies of its
// own requests, fed as deliveries through the hub while the real core runs
// against the test peer; and the currency list those replies fill.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QStandardPaths>
#include <functional>
#include <memory>
#include <vector>

#include "core/crash_dump.h"
#include "core/h_config.h"
#include "core/im_notify_manager.h"
#include "core/im_ui_interface.h"
#include "core/singletons.h"
#include "im_server.h"
#include "login/im_currency_entity.h"
#include "login/im_currency_manager.h"
#include "login/im_login_manager.h"
#include "login/im_login_manager_p.h"
#include "login_service.h"
#include "login_side.h"
#include "support/bridge_peer.h"
#include "support/call_record.h"
#include "support/login_peer.h"
#include "support/delivery_recorder.h"
#include "support/qstring_print.h"

namespace {

// Numbers a delivery carries in its method field. The 1000xx ones are events that the tests
// deliver without a request id; the 2001xx ones answer a request, so they are delivered with a
// dialog id as well.
constexpr int kLoginSuccess = 100004;
constexpr int kLoginFail = 100005;
constexpr int kReloginSuccess = 100006;
constexpr int kReloginFail = 100007;
constexpr int kKickOut = 100012;
constexpr int kQrResult = 100015;
constexpr int kSysKickOut = 100019;
constexpr int kSyncMessage = 100032;
constexpr int kGetAnswer = 200101;
constexpr int kPostAnswer = 200102;
constexpr int kUploadDumpAnswer = 200105;
const char kQrUser[] = "qr-event-1";

using namespace login_peer;

// Runs before main because it initialises a namespace-scope variable, so the environment is
// registered before the tests start. GoogleTest takes ownership of the object and the pointer is
// never read, hence maybe_unused.
[[maybe_unused]] const auto* const g_environment =
    ::testing::AddGlobalTestEnvironment(new LoginPeerEnvironment(kQrUser));

// One delivery through the hub, as the core's callback would hand it over.
// The manager exists first, as in the program, so that it hears it.
void Deliver(int method, const QString& text, int status = 0, int dialogId = 0) {
  manager();
  UIMessage message;
  message.m_Method = method;
  message.m_nStatus = status;
  message.m_nDialogID = dialogId;
  message.m_Arg1 = text;
  // The message lives on this stack frame, and the tests read the manager's state right after
  // Deliver returns. They depend on the hub calling its listeners before doNotify returns, with no
  // turn of the event loop.
  bridge()->notifyManager()->doNotify(&message);
}

QString Json(const char* text) { return QString::fromUtf8(text); }

// The peer keeps its requests over the whole run, so a test takes this number first and later
// looks for growth; the bare value also includes what earlier tests sent.
size_t Count(const std::string& path) { return g_peer.RequestsOf(path).size(); }

// ---- events ----

TEST(LoginEvents, SyncMessagesSetThePowerOnlyForMessageTypeOne) {
  manager()->setSyncMsgPower(false);
  QSignalSpy changed(manager(), &ImLoginManager::syncMsgPowerChanged);
  // The content is JSON inside a JSON string, so it has to be parsed twice. The changes run on
  // over the whole table: type 1 gives 1, the same again still 1, type 0 gives 2. Type 1 is sent
  // once more before the faulty texts, so that the first of them has a set power to clear; the two
  // after it find it cleared and the count stays at 6.
  const struct {
    const char* what;
    QString text;
    bool power;
    int changes;
  } steps[] = {
      {"type 1", Json(R"({"content":"{\"msgType\":1}"})"), true, 1},
      {"type 1 again", Json(R"({"content":"{\"msgType\":1}"})"), true, 1},
      {"type 0", Json(R"({"content":"{\"msgType\":0}"})"), false, 2},
      {"type 1 once more", Json(R"({"content":"{\"msgType\":1}"})"), true, 3},
      {"no type", Json(R"({"content":"{\"other\":1}"})"), false, 4},
      {"type 1 before the faults", Json(R"({"content":"{\"msgType\":1}"})"), true, 5},
      {"content not JSON", Json(R"({"content":"msgType 1"})"), false, 6},
      {"text not JSON", "msgType", false, 6},
      {"no content", Json(R"({"msgType":1})"), false, 6},
  };
  for (const auto& step : steps) {
    Deliver(kSyncMessage, step.text);
    EXPECT_EQ(manager()->syncMsgPower(), step.power) << step.what;
    EXPECT_EQ(changed.count(), step.changes) << step.what;
  }
}

TEST(LoginEvents, ReloginEventsChangeTheStateOncePerChange) {
  manager()->setIsRelogin(false);
  QSignalSpy changed(manager(), &ImLoginManager::isReloginChanged);
  const struct {
    int method;
    bool relogin;
    int changes;
  } steps[] = {{kReloginFail, true, 1}, {kReloginFail, true, 1}, {kReloginSuccess, false, 2}, {kReloginSuccess, false, 2}};
  for (const auto& step : steps) {
    Deliver(step.method, "");
    EXPECT_EQ(manager()->isRelogin(), step.relogin) << step.method;
    EXPECT_EQ(changed.count(), step.changes) << step.method;
  }
}

TEST(LoginEvents, KickOutsTellThePageAndWipeTheModelsInOrder) {
  // ImLoginManager::wipeData is traced too, as the login manager's own wipe test shows, so its
  // absence here means that a kick-out wipes the four models without going through it.
  const QStringList wipes = {"ImSessionManager::wipeData", "ImSessionListManager::wipeData",
                             "ImContactsManager::wipeData", "ImGroupManager::wipeData"};
  // A kick-out passes an empty message on even when it has a reason, while a system kick-out
  // passes on its content. A missing content or a text that is not JSON gives an empty message but
  // must not stop the signal or the wipes.
  const struct {
    const char* what;
    int method;
    QString text;
    QString message;
  } cases[] = {
      {"kick-out drops its reason", kKickOut, Json(R"({"reason":"another device"})"), ""},
      {"system kick-out", kSysKickOut, Json(R"({"content":"banned","remark":"r"})"), "banned"},
      {"system kick-out without content", kSysKickOut, Json(R"({"remark":"r"})"), ""},
      {"system kick-out not JSON", kSysKickOut, "banned", ""},
  };
  for (const auto& c : cases) {
    // The trace grows until it is cleared. Without this the second case would see eight wipes
    // instead of four.
    clearTracedCalls();
    QSignalSpy kicked(manager(), &ImLoginManager::recvKickOut);
    Deliver(c.method, c.text);
    ASSERT_EQ(kicked.count(), 1) << c.what;
    EXPECT_EQ(kicked.at(0).at(0).toInt(), c.method) << c.what;
    EXPECT_EQ(kicked.at(0).at(1).toString(), c.message) << c.what;
    EXPECT_EQ(tracedCalls().filter("::wipeData"), wipes) << c.what;
  }
}

TEST(LoginEvents, ARefusedLoginLeavesTheTextToThePage) {
  QSignalSpy failures(manager(), &ImLoginManager::loginFailure);
  Deliver(kLoginFail, Json(R"({"code":0,"msg":"wrong code"})"), 3);
  ASSERT_EQ(failures.count(), 1);
  EXPECT_EQ(failures.at(0).at(0).toString(), "");
}

// The profile is in the settings when the page's handler runs; a reply
// without a result still signs the page in, as the core is signed in.
TEST(LoginEvents, AnAcceptedLoginStoresTheProfileThenSignalsThenSendsTheStartUpRequests) {
  // The power is true for user type 2 and false for type 0 or a missing type. The row after type 2
  // expects false again, so a login without a result has to clear the power that the login before
  // it set.
  const struct {
    const char* what;
    QString text;
    bool power;
  } cases[] = {
      {"user type 0", Json(R"({"result":{"usertype":0}})"), false},
      {"user type 2", Json(R"({"result":{"usertype":2}})"), true},
      {"no result", Json(R"({"code":1})"), false},
      {"empty result", Json(R"({"result":{}})"), false},
      {"not JSON", "accepted", false},
  };
  for (const auto& c : cases) {
    // A value the login has to overwrite. If the handler below still saw it, the signal would have
    // come before the profile was stored.
    HConfig::instance()->setValue("MY_ACCOUNT", "stale");
    QString accountAtSignal = "not signalled";
    // There is no context object, so the lambda runs directly inside the emit and sees the
    // settings as they are at that moment. It holds a reference to a local of this pass, which is
    // why the connection is cut before the pass ends.
    const auto connection = QObject::connect(manager(), &ImLoginManager::loginSuccess, [&] {
      accountAtSignal = HConfig::instance()->value("MY_ACCOUNT").toString();
    });
    const size_t versions = Count(TPeerLoginSide::kCheckVersionPath);
    const size_t setInfos = Count(TPeerLoginSide::kSetInfoPath);
    Deliver(kLoginSuccess, c.text);
    QObject::disconnect(connection);
    EXPECT_EQ(accountAtSignal, QString::fromUtf8(bridge()->GetMyAccount())) << c.what;
    EXPECT_EQ(manager()->syncMsgPower(), c.power) << c.what;
    // Read after the delivery, because accepting the login sends a new request and stores its id
    // here; the id from before would match an older answer.
    const int sysConfigDid = state()->m_nGetSysConfigDid;
    EXPECT_TRUE(RunEventsUntil([&] {
      return Count(TPeerLoginSide::kCheckVersionPath) > versions && Count(TPeerLoginSide::kSetInfoPath) > setInfos &&
             g_recorder->find(kGetAnswer, sysConfigDid) != nullptr;
    })) << c.what;
    // Request ids rise in the order of sending, so comparing them shows the order: version check,
    // system configuration, client information.
    EXPECT_LT(state()->m_nCheckVersionDid, state()->m_nGetSysConfigDid) << c.what;
    EXPECT_LT(state()->m_nGetSysConfigDid, state()->m_nSetInfo) << c.what;
  }
}

TEST(LoginEvents, AQrResultCountsOnlyWhileAQrLoginIsPending) {
  // Status 1 stands for an expired code, and status 0 with no account is just as invalid. With
  // nothing pending even a good scan of an account stays silent: neither signal comes.
  const struct {
    const char* what;
    bool pending;
    int status;
    QString account;
    int invalid;
    int logging;
  } cases[] = {
      {"expired", true, 1, "", 1, 0},
      {"no account", true, 0, "", 1, 0},
      {"late scan after turning away", false, 0, kQrUser, 0, 0},
      {"late expiry after turning away", false, 1, "", 0, 0},
  };
  for (const auto& c : cases) {
    state()->m_bQrPending = c.pending;
    QSignalSpy invalid(manager(), &ImLoginManager::qrcodeInvalid);
    QSignalSpy logging(manager(), &ImLoginManager::logging);
    Deliver(kQrResult, c.account, c.status);
    EXPECT_EQ(invalid.count(), c.invalid) << c.what;
    EXPECT_EQ(logging.count(), c.logging) << c.what;
    EXPECT_FALSE(state()->m_bQrPending) << c.what;
  }
  // A shown code makes the next result count; a phone login drops it.
  manager()->getQRcodeString();
  EXPECT_TRUE(state()->m_bQrPending);
  manager()->login("..", "+86", "1");
  EXPECT_TRUE(state()->m_bQrPending) << "a refused login leaves the code shown";
  // QRLogin takes the mark down even for an id that cannot name an account, unlike the refused
  // phone login above.
  manager()->QRLogin("..");
  EXPECT_FALSE(state()->m_bQrPending);
}

TEST(LoginEvents, AScannedQrCodeSignsTheAccountIn) {
  g_service->SetQRScript(0, 0);
  QSignalSpy logging(manager(), &ImLoginManager::logging);
  QSignalSpy success(manager(), &ImLoginManager::loginSuccess);
  manager()->getQRcodeString();
  ASSERT_TRUE(RunEventsUntil([&] { return success.count() == 1; }));
  EXPECT_EQ(logging.count(), 1);
  // Two names for one session: the last account is the id that was scanned, and it also names the
  // data folder, while the current account is the one the core reports.
  EXPECT_EQ(HConfig::instance()->valueInGroup("LastloginAccount", "SETTINGS_ACCOUNTS_GROUP", {}).toString(), kQrUser);
  EXPECT_EQ(HConfig::instance()->currentAccount(), QString::fromUtf8(bridge()->GetMyAccount()));
  EXPECT_TRUE(QFile::exists(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/data/" + kQrUser +
                            "/VordaChat.db"));
  const int goodbyes = g_im.SessionCounts().logouts;
  manager()->logout();
  ASSERT_TRUE(RunEventsUntil([&] { return g_im.SessionCounts().logouts >= goodbyes + 5; }));
}

// ---- replies ----

struct TReplyCase {
  const char* what;
  int ImLoginManagerPrivate::*stored;  // null: no request of the manager
  int dialogId;
  QString text;
};

TEST(LoginReplies, OnlyAReplyWithAResultToAStoredNonZeroIdActs) {
  QSignalSpy code(manager(), &ImLoginManager::verifyCodeChanged);
  QSignalSpy tickets(manager(), &ImLoginManager::getTicketResult);
  QSignalSpy questions(manager(), &ImLoginManager::getRandomQuestionResult);
  QSignalSpy answers(manager(), &ImLoginManager::openJLRedParketResult);
  // Stands for no request sent. A reply with dialog id 0 equals it by plain comparison, so the
  // manager has to refuse 0 itself or it would take the code X below.
  state()->m_nCheckCodeDid = 0;
  state()->m_nGetTicketDid = 4101;
  state()->m_nRandomQuestionDid = 4102;
  state()->m_nOpenJLRedParketDid = 4103;
  manager()->setVerifyCode("");
  // A ticket outside the result is not looked at, a result of null counts as none, and a refused
  // reply is ignored even with an empty result object.
  const TReplyCase ignored[] = {
      {"unknown id", nullptr, 987654, Json(R"({"result":{"verifycode":"X","ticket":"T"}})")},
      {"id 0 while the code's id is unset", nullptr, 0, Json(R"({"result":{"verifycode":"X"}})")},
      {"ticket without result", nullptr, 4101, Json(R"({"code":1,"ticket":"T"})")},
      {"ticket refused", nullptr, 4101, Json(R"({"code":0,"msg":"no","result":{}})")},
      {"question refused", nullptr, 4102, Json(R"({"code":0,"result":null})")},
      {"answer not JSON", nullptr, 4103, "open"},
  };
  for (const auto& c : ignored) {
    Deliver(kPostAnswer, c.text, 0, c.dialogId);
    EXPECT_EQ(code.count() + tickets.count() + questions.count() + answers.count(), 0) << c.what;
  }
  EXPECT_EQ(manager()->verifyCode(), "");

  Deliver(kPostAnswer, Json(R"({"code":1,"result":{"ticket":"T-1"}})"), 0, 4101);
  ASSERT_EQ(tickets.count(), 1);
  EXPECT_EQ(tickets.at(0).at(0).toString(), "T-1");
  // This signal and the next one hand over the whole reply text, unlike the ticket's, which
  // carries the bare value.
  const QString question = Json(R"({"code":1,"result":{"question":"Q"}})");
  Deliver(kPostAnswer, question, 0, 4102);
  ASSERT_EQ(questions.count(), 1);
  EXPECT_EQ(questions.at(0).at(0).toString(), question);
  const QString answer = Json(R"({"code":1,"result":{"amount":"8.88"}})");
  Deliver(kGetAnswer, answer, 0, 4103);
  ASSERT_EQ(answers.count(), 1);
  EXPECT_EQ(answers.at(0).at(0).toString(), answer);

  // Set only now, as the rows above needed the id to be 0.
  state()->m_nCheckCodeDid = 4104;
  for (int i = 0; i < 2; ++i) Deliver(kGetAnswer, Json(R"({"result":{"verifycode":"C-1"}})"), 0, 4104);
  EXPECT_EQ(code.count(), 1) << "the same code again changes nothing";
  EXPECT_EQ(manager()->verifyCode(), "C-1");
}

TEST(LoginReplies, TheFirstWebHostOfTheSystemConfigurationWins) {
  state()->m_nGetSysConfigDid = 4201;
  // Three entries, the wanted key twice. The base address must come from the first H5_HOST_URL, so
  // neither the other key's value nor the second host may show up in getUrl.
  Deliver(kGetAnswer,
          Json(R"({"result":{"params":[{"key":"OTHER","value":"https://other.test"},)"
               R"({"key":"H5_HOST_URL","value":"https://first.test"},{"key":"H5_HOST_URL","value":"https://second.test"}]}})"),
          0, 4201);
  EXPECT_TRUE(bridge()->getUrl("/app-share/index.html#/report").startsWith("https://first.test"))
      << bridge()->getUrl("/app-share/index.html#/report").toStdString();
  const QString before = bridge()->getUrl("/app-share/index.html#/report");
  for (const char* text : {R"({"result":{"params":[{"key":"OTHER","value":"https://x.test"}]}})",
                           R"({"result":{"params":null}})", R"({"result":{"count":0}})"}) {
    Deliver(kGetAnswer, Json(text), 0, 4201);
    EXPECT_EQ(bridge()->getUrl("/app-share/index.html#/report"), before) << text;
  }
}

TEST(LoginReplies, TheCurrencyQueryFillsTheListInThePeersOrder) {
  ImCurrencyManager* list = ImCurrencyManager::instance();
  list->wipeData();
  // Checks the model's rules as it signals changes; in Fatal mode a wrong row range or a missing
  // begin or end call aborts the run.
  QAbstractItemModelTester tester(list, QAbstractItemModelTester::FailureReportingMode::Fatal);
  manager()->queryCurrency();
  const int did = state()->m_nQueryCurrencyDid;
  ASSERT_TRUE(RunEventsUntil([&] { return g_recorder->find(kGetAnswer, did) != nullptr; }));
  ASSERT_EQ(list->itemCount(), 2);
  const auto* first = qobject_cast<ImCurrencyEntity*>(list->get(0));
  const auto* second = qobject_cast<ImCurrencyEntity*>(list->get(1));
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->id(), 1);
  EXPECT_EQ(first->name(), "BTC");
  EXPECT_EQ(first->icon(), "http://127.0.0.1/btc.png");
  EXPECT_EQ(first->color(), "#f7931a");
  EXPECT_EQ(first->url(), "http://127.0.0.1/btc");
  EXPECT_EQ(second->id(), 2);
  EXPECT_EQ(second->name(), "ETH");
  list->wipeData();
}

// Only an accepted upload removes the dump and its mark.
TEST(LoginReplies, TheDumpGoesOnlyAfterAnAcceptedUpload) {
  const struct {
    const char* what;
    int status;
    QString text;
    bool kept;
  } cases[] = {
      {"HTTP 500", 500, "", true},
      {"refused", 0, Json(R"({"code":0})"), true},
      {"accepted", 0, Json(R"({"code":1})"), false},
  };
  for (const auto& c : cases) {
    // The accepted case deletes the file and the mark, so each case writes both anew and does not
    // depend on the order of the rows.
    QFile dump(getCrashDumpFilePath());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(dump).path()));
    ASSERT_TRUE(dump.open(QIODevice::WriteOnly)) << getCrashDumpFilePath().toStdString();
    dump.write("dump");
    dump.close();
    setHasCrashDumpFile(true);
    // This answer is known by a fixed dialog id, not by one stored when a request was sent.
    Deliver(kUploadDumpAnswer, c.text, c.status, kCrashDumpDialogID);
    EXPECT_EQ(QFile::exists(getCrashDumpFilePath()), c.kept) << c.what;
    EXPECT_EQ(HConfig::instance()->valueInGroup("HasCrashDumpFile", "", false).toBool(), c.kept) << c.what;
  }
}

// ---- the currency list ----

QJsonArray Rows(const char* json) { return QJsonDocument::fromJson(json).array(); }

QList<int> Ids(ImCurrencyManager* list) {
  QList<int> ids;
  for (int row = 0; row < list->itemCount(); ++row) ids << qobject_cast<ImCurrencyEntity*>(list->get(row))->id();
  return ids;
}

TEST(CurrencyList, RowsFollowTheArrayAndTheIdNamesTheLatestRow) {
  ImCurrencyManager* list = ImCurrencyManager::instance();
  list->wipeData();
  QAbstractItemModelTester tester(list, QAbstractItemModelTester::FailureReportingMode::Fatal);
  QSignalSpy counts(list, &ImCurrencyManager::itemCountChanged);
  // Ids 7, none and 7: the row without an id reads as 0, and id 7 comes to name the last row.
  list->addData(Rows(R"([{"id":7,"name":"A"},{"name":"no id"},{"id":7,"name":"B"}])"));
  EXPECT_EQ(Ids(list), (QList<int>{7, 0, 7}));
  EXPECT_GE(counts.count(), 1);

  // The steps work on one list in turn. Removing 9 finds nothing; 7 takes the last row, leaving 7
  // and 0; 7 again finds nothing, though the first row still has that id; 0 takes the row without
  // an id, leaving 7.
  const struct {
    const char* what;
    int id;
    QList<int> ids;
    QStringList names;
  } steps[] = {
      {"an unknown id changes nothing", 9, {7, 0, 7}, {"A", "no id", "B"}},
      {"a repeated id removes the later row only", 7, {7, 0}, {"A", "no id"}},
      {"the older row is no longer named", 7, {7, 0}, {"A", "no id"}},
      {"no id is id 0", 0, {7}, {"A"}},
  };
  for (const auto& step : steps) {
    list->removeData(step.id);
    EXPECT_EQ(Ids(list), step.ids) << step.what;
    QStringList names;
    for (int row = 0; row < list->itemCount(); ++row)
      names << qobject_cast<ImCurrencyEntity*>(list->get(row))->name();
    EXPECT_EQ(names, step.names) << step.what;
  }
  list->addData(QJsonArray());
  EXPECT_EQ(list->itemCount(), 1);
  list->wipeData();
  EXPECT_EQ(list->itemCount(), 0);
  QSignalSpy reset(list, &QAbstractItemModel::modelReset);
  list->wipeData();
  EXPECT_EQ(reset.count(), 0) << "an empty list is left alone";
}

TEST(CurrencyList, AnEntitySignalsOnlyChangedValuesAndReadsMissingKeysAsEmpty) {
  // The id comes as a string and is converted to the number 5; the missing name reads as empty.
  ImCurrencyEntity entity(QVariantMap{{"id", "5"}});
  EXPECT_EQ(entity.id(), 5);
  EXPECT_EQ(entity.name(), "");
  QSignalSpy names(&entity, &ImCurrencyEntity::nameChanged);
  QSignalSpy ids(&entity, &ImCurrencyEntity::idChanged);
  entity.setName("");
  entity.setId(5);
  EXPECT_EQ(names.count() + ids.count(), 0);
  entity.setName("Coin");
  entity.setName("Coin");
  entity.setId(6);
  EXPECT_EQ(names.count(), 1);
  EXPECT_EQ(ids.count(), 1);
  EXPECT_EQ(entity.name(), "Coin");
  EXPECT_EQ(entity.id(), 6);
}

}  // namespace
