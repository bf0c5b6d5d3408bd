// The crash dump between a crash and the next login: its path, the upload to
// the file storage and the dump report, and the clean-up that only an
// accepted upload may do.
#include <gtest/gtest.h>
#include <json/json.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/crash_dump.h"
#include "core/h_config.h"
#include "core/im_ui_interface.h"
#include "support/bridge_peer.h"
#include "support/delivery_recorder.h"
#include "support/qstring_print.h"
#include "support/temp_dir.h"

namespace {

// Sends a crash dump through the core to a local test peer and checks what arrives there and what
// is left on disk. A test writes the dump file, sets the mark in the settings and starts the
// upload; the answer comes back to g_recorder as a delivery, is rebuilt as a UIMessage and handed
// to the clean-up, which decides whether file and mark go. File, mark, peer and recorder are
// shared by the whole process, so the environment starts the peer and recorder once and the
// fixture resets peer, file and mark around the tests.
constexpr int kUploadDumpAnswer = 200105;

TBridgePeer g_peer;
TDeliveryRecorder* g_recorder = nullptr;
TempDir* g_account = nullptr;

bool Mark() { return HConfig::instance()->valueInGroup("HasCrashDumpFile", "", false).toBool(); }

// The peer, and an account whose earlier login saved the file-storage and
// download servers; the dump file carries this process's own version text,
// so test processes running side by side use files of their own.
class DumpEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(g_peer.Start(true));
    // The dump's name is built from this setting: process 4321 uses CrashDumpFile_dump-4321.dmp.
    HConfig::instance()->setValueInGroup("Version", "", QString("dump-%1").arg(getpid()));
    g_recorder = new TDeliveryRecorder;
    ImUiInterface::instance()->initInterface();
    g_account = new TempDir;
    // The peer is already running here, so its port and address can go into the saved rows, which
    // must be in place before SetDatabase opens the account.
    ASSERT_TRUE(SeedSavedValues(
        g_account->File("VordaChat_info.db"),
        {{1, "LOGINSTATE", "1"},
         {1, "UPSERVER", "127.0.0.1:" + std::to_string(g_peer.storage().TrackerPort())},
         {1, "DOWNSERVER", g_peer.http().HttpBase()}}));
    ASSERT_EQ(ImUiInterface::instance()->SetDatabase(g_account->File("VordaChat.db").c_str()), 2);
  }
  void TearDown() override {
    // The core is released first, while the account folder and the recorder still exist; the peer
    // it talks to stops last.
    ImUiInterface::instance()->releaseInterface();
    QFile::remove(getCrashDumpFilePath());
    delete g_account;
    delete g_recorder;
    g_peer.Stop();
  }
};
// Runs before main, when the static is initialised; googletest takes ownership of the environment,
// so nothing here deletes it.
[[maybe_unused]] const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new DumpEnvironment);

class CrashDumpTest : public ::testing::Test {
 protected:
  // Starts from a peer that accepts: code 1 in the report's reply, no tracker reply left by a
  // test, and empty lists, so the counts a test sees are its own.
  void SetUp() override {
    g_peer.http().SetReply(TBridgePeer::kDumpReportPath,
                           TPeerReply{200, "application/json", {}, "{\"code\":1,\"msg\":\"OK\"}"});
    g_peer.storage().SetTrackerReply(std::nullopt);
    g_peer.storage().ClearUploads();
    g_peer.http().ClearRequests();
  }
  void TearDown() override {
    QFile::remove(getCrashDumpFilePath());
    setHasCrashDumpFile(false);
  }
  // Returns void because ASSERT_TRUE needs it; a failed open leaves only this helper, not the
  // calling test. The file is closed on return, so the bytes are written out before an upload
  // starts.
  static void WriteDump(const QByteArray& data) {
    QDir().mkpath(QFileInfo(getCrashDumpFilePath()).absolutePath());
    QFile file(getCrashDumpFilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
  }
  // Uploads the waiting dump and returns the answer as the login side gets it.
  static std::unique_ptr<UIMessage> UploadAndAwaitAnswer() {
    // The recorder keeps the answers of earlier tests, so a new one shows as growth: with 1 answer
    // before, the wait ends at 2 and back() is the new one.
    const size_t before = g_recorder->of(kUploadDumpAnswer).size();
    EXPECT_TRUE(uploadCrashDumpFile());
    EXPECT_TRUE(RunEventsUntil([&] { return g_recorder->of(kUploadDumpAnswer).size() > before; }));
    const std::vector<TDelivery> answers = g_recorder->of(kUploadDumpAnswer);
    // No answer in time, or more than one, gives null, which the callers' ASSERT_NE turns into a
    // failure.
    if (answers.size() != before + 1) return nullptr;
    return Message(answers.back().method, answers.back().status, answers.back().dialogID, answers.back().text);
  }
  static std::unique_ptr<UIMessage> Message(int method, int status, int dialogID, const QString& text) {
    auto message = std::make_unique<UIMessage>();
    message->m_Method = method;
    message->m_nStatus = status;
    message->m_nDialogID = dialogID;
    message->m_Arg1 = text;
    return message;
  }
};

TEST_F(CrashDumpTest, TheDumpLiesInTheDataFolderNamedByTheVersion) {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/";
  const QString version = HConfig::instance()->valueInGroup("Version", "", QVariant()).toString();
  EXPECT_EQ(getCrashDumpFilePath(), folder + "CrashDumpFile_" + version + ".dmp");
  // Removed through QSettings directly to reach the fallback name. The version is put back below,
  // because later tests and the clean-up take their path from it.
  QSettings("Vorda", "Vorda Chat").remove("Version");
  EXPECT_EQ(getCrashDumpFilePath(), folder + "CrashDumpFile_default1.dmp");
  HConfig::instance()->setValueInGroup("Version", "", version);
}

TEST_F(CrashDumpTest, NothingIsSentWithoutTheMarkOrWithoutTheFile) {
  WriteDump("dump");
  setHasCrashDumpFile(false);
  EXPECT_FALSE(uploadCrashDumpFile());
  EXPECT_TRUE(QFile::exists(getCrashDumpFilePath()));

  QFile::remove(getCrashDumpFilePath());
  setHasCrashDumpFile(true);
  EXPECT_FALSE(uploadCrashDumpFile());
  EXPECT_TRUE(Mark()) << "the mark waits for a dump";
}

TEST_F(CrashDumpTest, AnAcceptedUploadReachesStorageAndReportAndClearsBoth) {
  const QByteArray dump = "MDMP crash dump bytes \x01\x02";
  WriteDump(dump);
  setHasCrashDumpFile(true);
  const std::unique_ptr<UIMessage> answer = UploadAndAwaitAnswer();
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->m_nDialogID, kCrashDumpDialogID);
  EXPECT_EQ(answer->m_nStatus, 0);

  const std::vector<TPeerFileStorage::Upload> uploads = g_peer.storage().Uploads();
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads[0].data, dump.toStdString());
  const std::vector<TPeerRequest> reports = g_peer.RequestsOf(TBridgePeer::kDumpReportPath);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].scheme, "https");
  Json::Value report;
  ASSERT_TRUE(Json::Reader().parse(reports[0].body, report)) << reports[0].body;
  // getMemberNames returns the keys sorted, so this proves only which members there are; their
  // order in the sent text is checked by position in the raw body.
  EXPECT_EQ(report.getMemberNames(), (std::vector<std::string>{"name", "size", "transid", "url"}));
  const std::string& body = reports[0].body;
  EXPECT_LT(body.find("\"transid\""), body.find("\"size\"")) << body;
  EXPECT_LT(body.find("\"size\""), body.find("\"name\"")) << body;
  EXPECT_LT(body.find("\"name\""), body.find("\"url\"")) << body;
  EXPECT_EQ(report["size"].asInt(), dump.size());
  EXPECT_EQ(report["name"].asString(), QFileInfo(getCrashDumpFilePath()).fileName().toStdString());
  EXPECT_EQ(report["url"].asString(), g_peer.http().HttpBase() + uploads[0].remotePath);
  EXPECT_GE(report["transid"].asString().size(), 3u);

  removeCrashDumpFile(answer.get());
  EXPECT_FALSE(QFile::exists(getCrashDumpFilePath()));
  EXPECT_FALSE(Mark());
}

TEST_F(CrashDumpTest, ARefusedReportOrADownStorageKeepsTheDumpForTheNextLogin) {
  const struct {
    const char* what;
    bool storageDown;
    int reports;
  } rows[] = {
      {"report refused", false, 1},
      {"storage down", true, 0},
  };
  for (const auto& row : rows) {
    g_peer.http().ClearRequests();
    g_peer.http().SetReply(TBridgePeer::kDumpReportPath,
                           TPeerReply{200, "application/json", {}, "{\"code\":0,\"msg\":\"refused\"}"});
    // An empty tracker reply makes the transfer itself fail, so no report may follow; with the
    // storage up, the report is sent once and refused by code 0.
    if (row.storageDown) g_peer.storage().SetTrackerReply(std::string());
    WriteDump("dump");
    setHasCrashDumpFile(true);
    const std::unique_ptr<UIMessage> answer = UploadAndAwaitAnswer();
    ASSERT_NE(answer, nullptr) << row.what;
    EXPECT_EQ(g_peer.RequestsOf(TBridgePeer::kDumpReportPath).size(), static_cast<size_t>(row.reports)) << row.what;
    if (row.storageDown) {
      EXPECT_NE(answer->m_nStatus, 0) << row.what;
    }
    removeCrashDumpFile(answer.get());
    EXPECT_TRUE(QFile::exists(getCrashDumpFilePath())) << row.what;
    EXPECT_TRUE(Mark()) << row.what;
    g_peer.storage().SetTrackerReply(std::nullopt);
  }
}

// Each row of kept breaks one condition of the accepted answer: method 200105, status 0, the
// dump's dialog, and code 1 in the JSON. The dump is written once, as every row must leave it for
// the next.
TEST_F(CrashDumpTest, OnlyTheAcceptedAnswerOfTheUploadRemovesTheDump) {
  const QString accepted = "{\"code\":1,\"msg\":\"OK\"}";
  const struct {
    const char* what;
    int method;
    int status;
    int dialogID;
    QString text;
  } kept[] = {
      {"another request's answer", 200104, 0, kCrashDumpDialogID, accepted},
      {"another dialog", kUploadDumpAnswer, 0, 12, accepted},
      {"failed transfer", kUploadDumpAnswer, 3, kCrashDumpDialogID, accepted},
      {"refused", kUploadDumpAnswer, 0, kCrashDumpDialogID, "{\"code\":0}"},
      {"no code", kUploadDumpAnswer, 0, kCrashDumpDialogID, "{\"msg\":\"OK\"}"},
      {"not JSON", kUploadDumpAnswer, 0, kCrashDumpDialogID, "<html>"},
  };
  WriteDump("dump");
  setHasCrashDumpFile(true);
  for (const auto& row : kept) {
    removeCrashDumpFile(Message(row.method, row.status, row.dialogID, row.text).get());
    EXPECT_TRUE(QFile::exists(getCrashDumpFilePath())) << row.what;
    EXPECT_TRUE(Mark()) << row.what;
  }
  removeCrashDumpFile(nullptr);
  EXPECT_TRUE(Mark());
  removeCrashDumpFile(Message(kUploadDumpAnswer, 0, kCrashDumpDialogID, accepted).get());
  EXPECT_FALSE(QFile::exists(getCrashDumpFilePath()));
  EXPECT_FALSE(Mark());
  // The file is already gone here; the call must cope with that and leave the mark off.
  removeCrashDumpFile(Message(kUploadDumpAnswer, 0, kCrashDumpDialogID, accepted).get());
  EXPECT_FALSE(Mark()) << "a second answer only clears the mark again";
}

}  // namespace
