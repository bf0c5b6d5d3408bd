// Writes to a database from a second connection at one chosen moment of the
// library's connection: just before a statement with a given beginning runs,
// or just before the statement that follows it. The write lands between two
// statements of the code under test, as a writer that takes none of its locks
// can, so a read-then-write or an insert-then-lookup shows its gap every time.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <string>

#include "db/db_manager.h"

class StatementGapWriter {
 public:
  enum Moment { kBefore, kAfter };

  // Arms the writer on db's connection: `write` runs once, on its own
  // connection to the same file, before the first statement that begins with
  // `prefix` (kBefore) or before the statement that follows it (kAfter). It
  // waits up to busyMs for a lock the library's connection holds.
  StatementGapWriter(BaseDBManager& db, std::string prefix, Moment moment, std::string write, int busyMs = 5000)
      : target_(db.Connection().Handle()), prefix_(std::move(prefix)), moment_(moment), write_(std::move(write)) {
    EXPECT_EQ(sqlite3_open_v2(db.Path().c_str(), &other_, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_busy_timeout(other_, busyMs);
    sqlite3_trace_v2(target_, SQLITE_TRACE_STMT, &StatementGapWriter::OnStatement, this);
  }
  ~StatementGapWriter() {
    sqlite3_trace_v2(target_, 0, nullptr, nullptr);
    sqlite3_close(other_);
  }
  StatementGapWriter(const StatementGapWriter&) = delete;
  StatementGapWriter& operator=(const StatementGapWriter&) = delete;

  // True once the write ran (and succeeded).
  bool Wrote() const { return wrote_; }

 private:
  // Runs on the thread of the statement, as it begins and before it takes
  // any lock of the file.
  static int OnStatement(unsigned, void* self, void*, void* sqlText) {
    auto* w = static_cast<StatementGapWriter*>(self);
    const char* sql = static_cast<const char*>(sqlText);
    if (w->done_ || !sql) return 0;
    const bool matches = std::strncmp(sql, w->prefix_.c_str(), w->prefix_.size()) == 0;
    if ((w->moment_ == kBefore && matches) || (w->moment_ == kAfter && w->sawPrefix_ && !matches)) {
      w->done_ = true;
      w->wrote_ = sqlite3_exec(w->other_, w->write_.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    if (matches) w->sawPrefix_ = true;
    return 0;
  }

  sqlite3* target_;
  sqlite3* other_ = nullptr;
  std::string prefix_;
  Moment moment_;
  std::string write_;
  bool sawPrefix_ = false;
  bool done_ = false;
  bool wrote_ = false;
};
