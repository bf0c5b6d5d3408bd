// What the kill tests share: a child host (history_kill_child, linked only
// to libplugin.so) started by its pid, killed at a seeded moment counted
// from the replies of one path of a test peer's service (the history
// service, or the message service's sends and recalls), and the account
// database read back with SQLite itself.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/build_file.h"

extern char** environ;

namespace kill_harness {

// When a round's child is killed, counted from the k-th reply of the path:
// as it is built, once a transaction of the child is under way, once one has
// been seen to commit (its journal came and went), or when the next request
// of the path arrives, whichever comes first. With kByItself the child kills
// itself at the write its arguments name and the round only waits for that:
// a kill inside a transaction of a moment then needs no luck.
enum class TMoment { kAsTheReplyIsSent, kInsideTheTransaction, kAtTheNextRequest, kAfterACommit, kByItself };

inline bool Exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

// The first row's first column of a query on a connection; "" without one.
inline std::string QueryText(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  std::string out;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
    return "<" + std::string(sqlite3_errmsg(db)) + ">";
  if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0))
    out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  sqlite3_finalize(stmt);
  return out;
}
inline int64_t QueryInt(sqlite3* db, const std::string& sql) { return std::atoll(QueryText(db, sql).c_str()); }

// Every row of a one-column query.
inline std::vector<std::string> QueryColumn(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  std::vector<std::string> out;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) return {"<" + std::string(sqlite3_errmsg(db)) + ">"};
  while (sqlite3_step(stmt) == SQLITE_ROW)
    out.push_back(sqlite3_column_text(stmt, 0) ? reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)) : "");
  sqlite3_finalize(stmt);
  return out;
}

// A connection that closes itself.
class TLook {
 public:
  explicit TLook(const std::string& path) {
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK) << path;
    sqlite3_busy_timeout(db_, 5000);
  }
  ~TLook() { sqlite3_close(db_); }
  TLook(const TLook&) = delete;
  TLook& operator=(const TLook&) = delete;
  sqlite3* db() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

inline bool AnyFileContains(const std::string& dir, const std::string& part) {
  DIR* d = opendir(dir.c_str());
  if (!d) return false;
  bool found = false;
  while (dirent* entry = readdir(d))
    if (std::string(entry->d_name).find(part) != std::string::npos) found = true;
  closedir(d);
  return found;
}

// The text of a child's log file, for a failure message.
inline std::string ReadLog(const std::string& log) {
  std::string text;
  if (FILE* f = std::fopen(log.c_str(), "r")) {
    char buf[4096];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && text.size() < 64 * 1024) text.append(buf, n);
    std::fclose(f);
  }
  return text;
}

// Starts the child with the arguments; its output goes to the log file.
inline pid_t Spawn(std::vector<std::string> args, const std::string& log) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const std::string child = BuildFile(HISTORY_KILL_CHILD);
  args.insert(args.begin(), child);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  pid_t pid = 0;
  EXPECT_EQ(posix_spawn(&pid, child.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The child's exit status once it has ended, -1 while it runs.
inline int Ended(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, WNOHANG) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// How one round ended.
struct TRound {
  bool killed = false;  // by the round or by itself
  bool inside = false;  // the journal was there: killed inside a transaction
  int exit = -1;        // the exit status of a child that ended by itself
};

// Counts a round and checks its child: one that ended by itself ended well,
// and one told to kill itself inside a storing transaction (killAtRow above
// 0) died there. log is the child's log file.
inline void TallyRound(const TRound& r, int killAtRow, const std::string& where, const std::string& log, int& kills,
                       int& killsInside) {
  if (!r.killed) EXPECT_EQ(r.exit, 0) << where << ": the child failed:\n" << ReadLog(log);
  if (killAtRow > 0) EXPECT_TRUE(r.inside) << where << ": the child was to die inside the storing transaction:\n"
                                           << ReadLog(log);
  kills += r.killed ? 1 : 0;
  killsInside += r.inside ? 1 : 0;
}

// Runs one child (spawn starts it) and kills it at the moment, counted from
// the k-th reply of the path from now on; a last round, or one whose child
// kills itself, lets it finish. The
// path's held request is released afterwards and answered before this
// returns. A child that does not end in 120 s fails the test. The service
// counts and holds the requests of its paths (RequestCount, Answered,
// HoldRequest, WaitHeld, ReleaseHeld).
template <class Service, class SpawnChild>
TRound RunRound(Service& history, const std::string& path, int k, TMoment moment, bool last,
                const std::string& journal, SpawnChild spawn) {
  TRound round;
  const int answeredBefore = history.RequestCount(path);
  const bool watch = !last && moment != TMoment::kByItself;
  if (watch) history.HoldRequest(path, answeredBefore + k + 1);
  const pid_t pid = spawn();
  EXPECT_GT(pid, 0);
  if (pid <= 0) return round;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  bool journalSeen = false;  // after the k-th reply
  while ((round.exit = Ended(pid)) < 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "the child hangs";
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      break;
    }
    if (!watch) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    // Until the k-th reply (or the held request) the round sleeps on the
    // service, woken by either, and looks at the child between naps; from
    // then on it watches the journal without sleeping, so that a transaction
    // of a moment is still seen.
    history.WaitAnsweredOrHeld(path, answeredBefore + k, std::chrono::milliseconds(5));
    const bool replied = history.Answered(path) >= answeredBefore + k;
    const bool next = history.WaitHeld(path, std::chrono::milliseconds(0));
    const bool storing = replied && Exists(journal);
    const bool committed = journalSeen && !storing;
    journalSeen = journalSeen || storing;
    if ((moment == TMoment::kAsTheReplyIsSent && replied) || (moment == TMoment::kInsideTheTransaction && storing) ||
        (moment == TMoment::kAfterACommit && replied && committed) || next) {
      EXPECT_EQ(kill(pid, SIGKILL), 0);
      round.killed = true;
      int status = 0;
      EXPECT_EQ(waitpid(pid, &status, 0), pid);
      round.inside = Exists(journal);
      break;
    }
    std::this_thread::yield();
  }
  if (round.exit == 128 + SIGKILL) {
    round.killed = true;
    round.inside = Exists(journal);
  }
  history.ReleaseHeld(path);
  // The released request is answered (to nobody) before the next round counts.
  while (history.Answered(path) < history.RequestCount(path)) std::this_thread::yield();
  return round;
}

}  // namespace kill_harness
