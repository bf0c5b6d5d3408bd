// Records, on a manager's connection, the rows each committed transaction
// changed: which thread changed each, in which table, as SQLite's own hooks
// report them.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "db/db_manager.h"

class TransactionLog {
 public:
  // One changed row.
  struct Change {
    std::thread::id thread;
    std::string table;
    int64_t rowid = 0;
  };

  // probe, when given, runs at every commit; its results are kept per
  // committed transaction (Probes).
  explicit TransactionLog(BaseDBManager& db, std::function<int()> probe = nullptr)
      : db_(db.Connection().Handle()), probe_(std::move(probe)) {
    sqlite3_update_hook(db_, &TransactionLog::OnRow, this);
    sqlite3_commit_hook(db_, &TransactionLog::OnCommit, this);
  }
  ~TransactionLog() {
    sqlite3_update_hook(db_, nullptr, nullptr);
    sqlite3_commit_hook(db_, nullptr, nullptr);
  }
  // Rows changed per committed transaction, in commit order.
  std::vector<std::vector<Change>> Changes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return done_;
  }
  // The probe's result at each commit, in commit order.
  std::vector<int> Probes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return probes_;
  }
  // The threads that changed each row, per committed transaction.
  std::vector<std::vector<std::thread::id>> Transactions() {
    std::vector<std::vector<std::thread::id>> out;
    for (const std::vector<Change>& transaction : Changes()) {
      out.emplace_back();
      for (const Change& change : transaction) out.back().push_back(change.thread);
    }
    return out;
  }

 private:
  static void OnRow(void* self, int, const char*, const char* table, sqlite3_int64 rowid) {
    auto* log = static_cast<TransactionLog*>(self);
    std::lock_guard<std::mutex> lock(log->mutex_);
    log->open_.push_back({std::this_thread::get_id(), table, rowid});
  }
  static int OnCommit(void* self) {
    auto* log = static_cast<TransactionLog*>(self);
    std::lock_guard<std::mutex> lock(log->mutex_);
    log->done_.push_back(std::move(log->open_));
    log->open_.clear();
    if (log->probe_) log->probes_.push_back(log->probe_());
    return 0;
  }

  sqlite3* db_;
  std::function<int()> probe_;
  std::mutex mutex_;
  std::vector<int> probes_;
  std::vector<Change> open_;
  std::vector<std::vector<Change>> done_;
};
