// Fills a benchmark's database table: one transaction, one prepared insert.
#pragma once

#include <sqlite3.h>

#include <string>

class TBenchInserter {
 public:
  TBenchInserter(const std::string& path, const char* insertSql) {
    ok_ = sqlite3_open(path.c_str(), &db_) == SQLITE_OK &&
          sqlite3_exec(db_, "begin", nullptr, nullptr, nullptr) == SQLITE_OK &&
          sqlite3_prepare_v2(db_, insertSql, -1, &insert_, nullptr) == SQLITE_OK;
  }
  ~TBenchInserter() { Commit(); }
  TBenchInserter(const TBenchInserter&) = delete;
  TBenchInserter& operator=(const TBenchInserter&) = delete;

  bool ok() const { return ok_; }
  // The insert, to bind the next row's values on.
  sqlite3_stmt* row() { return insert_; }
  // Writes the bound row; false when it was not written.
  bool Step() {
    const bool done = sqlite3_step(insert_) == SQLITE_DONE;
    sqlite3_reset(insert_);
    return done;
  }
  // Commits and closes the database; false when something failed.
  bool Commit() {
    if (!db_) return ok_;
    sqlite3_finalize(insert_);
    insert_ = nullptr;
    ok_ = sqlite3_exec(db_, "commit", nullptr, nullptr, nullptr) == SQLITE_OK && ok_;
    sqlite3_close(db_);
    db_ = nullptr;
    return ok_;
  }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  bool ok_ = false;
};
