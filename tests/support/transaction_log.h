// Records, on a manager's connection, the rows each committed transaction
// changed: which thread changed each, as SQLite's own hooks report them.
#pragma once

#include <sqlite3.h>

#include <mutex>
#include <thread>
#include <vector>

#include "db/db_manager.h"

class TransactionLog {
 public:
  explicit TransactionLog(BaseDBManager& db) : db_(db.Connection().Handle()) {
    sqlite3_update_hook(db_, &TransactionLog::OnRow, this);
    sqlite3_commit_hook(db_, &TransactionLog::OnCommit, this);
  }
  ~TransactionLog() {
    sqlite3_update_hook(db_, nullptr, nullptr);
    sqlite3_commit_hook(db_, nullptr, nullptr);
  }
  // Rows changed per committed transaction, in commit order.
  std::vector<std::vector<std::thread::id>> Transactions() {
    std::lock_guard<std::mutex> lock(mutex_);
    return done_;
  }

 private:
  static void OnRow(void* self, int, const char*, const char*, sqlite3_int64) {
    auto* log = static_cast<TransactionLog*>(self);
    std::lock_guard<std::mutex> lock(log->mutex_);
    log->open_.push_back(std::this_thread::get_id());
  }
  static int OnCommit(void* self) {
    auto* log = static_cast<TransactionLog*>(self);
    std::lock_guard<std::mutex> lock(log->mutex_);
    log->done_.push_back(std::move(log->open_));
    log->open_.clear();
    return 0;
  }

  sqlite3* db_;
  std::mutex mutex_;
  std::vector<std::thread::id> open_;
  std::vector<std::vector<std::thread::id>> done_;
};
