// A host process killed while it stores history loses nothing and stores
// nothing twice. The child (history_kill_child, linked only to libplugin.so)
// signs in against the test peer and fetches 3,000 missing group messages,
// 100 per body request; the test kills it by its pid at seeded random moments
// after a body reply (as the reply is sent, inside the storing transaction,
// or when the next body request arrives), then lets a last run finish. After
// every round the test reads the account database with SQLite itself.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <dirent.h>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "history_service.h"
#include "im_server.h"
#include "login_service.h"
#include "support/temp_dir.h"
#include "test_peer.h"

extern char** environ;

namespace {

constexpr char kGroup[] = "30001@group.vorda.test";
constexpr char kSender[] = "20001@vorda.test";
constexpr int kMessages = 3000;
constexpr int kRounds = 20;
constexpr int kBatch = 100;

// When a round's child is killed, counted from the k-th body reply of the round.
enum class TMoment { kAsTheReplyIsSent, kInsideTheTransaction, kAtTheNextRequest };

bool Exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

// The first row's first column of a query on a connection; "" without one.
std::string QueryText(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  std::string out;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) return "<" + std::string(sqlite3_errmsg(db)) + ">";
  if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0))
    out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  sqlite3_finalize(stmt);
  return out;
}
int64_t QueryInt(sqlite3* db, const std::string& sql) { return std::atoll(QueryText(db, sql).c_str()); }

// What one look at the two databases shows.
struct TState {
  int64_t rows = 0;
  int64_t distinct = 0;
  int64_t outside = 0;  // rows that are no message of the group's 1..3000
  int64_t highestMsgid = 0;
  int64_t newestRow = 0;
  std::string conversationRow;  // "msgid lastid" of the group's conversation row
  int64_t mark = 0;
  std::string integrity;
};

TState Look(const std::string& dbPath, const std::string& infoPath) {
  TState s;
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  sqlite3_busy_timeout(db, 5000);
  const std::string group = std::string("'") + kGroup + "'";
  s.integrity = QueryText(db, "pragma integrity_check");
  s.rows = QueryInt(db, "select count(*) from vd_message");
  s.distinct = QueryInt(db, "select count(distinct msgid) from vd_message");
  s.outside = QueryInt(db, "select count(*) from vd_message where touser<>" + group +
                               " or msgid<1 or msgid>" + std::to_string(kMessages));
  s.highestMsgid = QueryInt(db, "select max(msgid) from vd_message where touser=" + group);
  s.newestRow = QueryInt(db, "select max(id) from vd_message where touser=" + group);
  s.conversationRow = QueryText(db, "select msgid||' '||lastid from vd_messagenew where account=" + group);
  sqlite3_close(db);
  sqlite3* info = nullptr;
  EXPECT_EQ(sqlite3_open_v2(infoPath.c_str(), &info, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  s.mark = QueryInt(info, "select Content from vd_saveinfo where type=2 and key=" + group);
  sqlite3_close(info);
  return s;
}

bool AnyFileContains(const std::string& dir, const std::string& part) {
  DIR* d = opendir(dir.c_str());
  if (!d) return false;
  bool found = false;
  while (dirent* entry = readdir(d))
    if (std::string(entry->d_name).find(part) != std::string::npos) found = true;
  closedir(d);
  return found;
}

class HistoryKill : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(http.Start());
    ASSERT_TRUE(im.Start());
    im.SetSessionSide(true);
    login = std::make_unique<TPeerLoginService>(http);
    account.proxyServer = "127.0.0.1:" + std::to_string(im.Port());
    account.verifyCode = "123456";
    login->AddAccount(account);
    history = std::make_unique<TPeerHistoryService>(http, account.account, account.accessToken);
    for (int id = 1; id <= kMessages; ++id) {
      TPeerHistoryMessage m;
      m.id = id;
      m.fromuser = kSender;
      m.fromgroup = kGroup;
      m.touser = kGroup;
      m.content = "message " + std::to_string(id) + " with some words, so that a page takes a moment to store";
      m.serialid = id;
      history->Add(m);
    }
  }

  // Starts the child; its output goes to a file of the folder.
  pid_t Spawn(int round) {
    const std::string port = std::to_string(http.HttpPort());
    const std::string pages = std::to_string(kMessages);
    const std::string log = dir.File("child-" + std::to_string(round) + ".log");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> args = {HISTORY_KILL_CHILD, port, dbPath, kGroup, pages};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, HISTORY_KILL_CHILD, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }
  // The child's exit status once it has ended, -1 while it runs.
  static int Ended(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  TempDir dir;
  std::string dbPath = dir.File("VordaChat.db");
  std::string journal = dbPath + "-journal";
  std::string infoPath = dir.File("VordaChat_info.db");
  TestPeer http;
  TestImServer im;
  TPeerAccount account;
  std::unique_ptr<TPeerLoginService> login;
  std::unique_ptr<TPeerHistoryService> history;
};

TEST_F(HistoryKill, KilledWhileStoringItLosesNothingAndStoresNothingTwice) {
  std::mt19937 random(20260301);
  int kills = 0;
  int killsInside = 0;
  int64_t rowsBefore = 0;
  for (int round = 0; round <= kRounds; ++round) {
    const bool last = round == kRounds;
    const int answeredBefore = history->RequestCount(TPeerHistoryService::kGroupBodies);
    const int64_t remaining = (kMessages - rowsBefore + kBatch - 1) / kBatch;
    const int k = static_cast<int>(std::min<int64_t>(std::uniform_int_distribution<int>(1, 2)(random), std::max<int64_t>(remaining, 1)));
    const TMoment moment = static_cast<TMoment>(std::uniform_int_distribution<int>(0, 2)(random));
    if (!last) history->HoldRequest(TPeerHistoryService::kGroupBodies, answeredBefore + k + 1);

    const pid_t pid = Spawn(round);
    ASSERT_GT(pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    int exit = -1;
    bool killed = false;
    bool inside = false;
    while ((exit = Ended(pid)) < 0) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "round " << round << ": the child hangs";
      if (last) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      const bool replied = history->Answered(TPeerHistoryService::kGroupBodies) >= answeredBefore + k;
      const bool next = history->WaitHeld(TPeerHistoryService::kGroupBodies, std::chrono::milliseconds(0));
      const bool storing = replied && Exists(journal);
      if ((moment == TMoment::kAsTheReplyIsSent && replied) || (moment == TMoment::kInsideTheTransaction && storing) ||
          next) {
        ASSERT_EQ(kill(pid, SIGKILL), 0);
        killed = true;
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        inside = Exists(journal);
        break;
      }
      std::this_thread::yield();
    }
    history->ReleaseHeld(TPeerHistoryService::kGroupBodies);
    // The released request is answered (to nobody) before the next round counts.
    while (history->Answered(TPeerHistoryService::kGroupBodies) < history->RequestCount(TPeerHistoryService::kGroupBodies))
      std::this_thread::yield();
    if (!killed) {
      EXPECT_EQ(exit, 0) << "round " << round << ": the child failed; see its log";
    }
    kills += killed ? 1 : 0;
    killsInside += inside ? 1 : 0;

    const TState s = Look(dbPath, infoPath);
    const std::string where = "round " + std::to_string(round);
    EXPECT_EQ(s.integrity, "ok") << where;
    EXPECT_FALSE(AnyFileContains(dir.path(), ".corrupt-")) << where << ": the database was moved aside";
    EXPECT_EQ(s.distinct, s.rows) << where << ": a message stored twice";
    EXPECT_EQ(s.outside, 0) << where;
    EXPECT_GE(s.rows, rowsBefore) << where << ": stored messages were lost";
    EXPECT_LE(s.mark, s.highestMsgid) << where << ": the mark is above what is stored";
    if (s.rows > 0) {
      EXPECT_EQ(s.conversationRow, std::to_string(s.newestRow) + " " + std::to_string(s.highestMsgid))
          << where << ": the conversation row is not on the newest message";
    }
    rowsBefore = s.rows;
  }
  EXPECT_EQ(rowsBefore, kMessages) << "the last run stores the rest";
  EXPECT_GE(kills, kRounds - 2) << "most rounds end in a kill";
  EXPECT_GT(killsInside, 0) << "some kill lands inside a storing transaction";
  std::printf("kills %d, of them inside a storing transaction %d\n", kills, killsInside);
  for (const std::string& failure : history->Failures()) ADD_FAILURE() << failure;
}

}  // namespace
