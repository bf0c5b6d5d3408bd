// A scratch folder for the database benchmarks, with stdout silenced while the
// database layer prints the error lines of statements that fail by design at
// every open (existing columns, missing tables).
#pragma once

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "db/db_manager.h"

class TBenchScratch {
 public:
  // prefix names the folder under /tmp, for example "db_bench".
  explicit TBenchScratch(const std::string& prefix) {
    std::string pattern = "/tmp/" + prefix + ".XXXXXX";
    dir_ = mkdtemp(&pattern[0]);
    std::fflush(stdout);
    savedStdout_ = dup(1);
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, 1);
    close(devNull);
  }
  ~TBenchScratch() {
    std::fflush(stdout);
    dup2(savedStdout_, 1);
    close(savedStdout_);
    Remove();
    rmdir(dir_.c_str());
  }
  TBenchScratch(const TBenchScratch&) = delete;
  TBenchScratch& operator=(const TBenchScratch&) = delete;

  std::string Db() const { return dir_ + "/VordaChat.db"; }
  void Remove() const {
    unlink(Db().c_str());
    unlink((Db() + "-journal").c_str());
  }
  // Reopens db on a fresh account database with the full schema.
  void Fresh(TDBManager& db) const {
    db.Close();
    Remove();
    db.Open(Db());
  }
  // A fresh account database with the full schema, opened as a bare SQLite
  // connection with the layer's pragmas, for the raw reference paths. The
  // caller closes it.
  sqlite3* FreshRaw() const {
    {
      TDBManager schema;
      Fresh(schema);
    }
    sqlite3* db = nullptr;
    sqlite3_open(Db().c_str(), &db);
    sqlite3_exec(db, "PRAGMA synchronous = OFF; PRAGMA journal_mode = DELETE;", nullptr, nullptr, nullptr);
    return db;
  }

 private:
  std::string dir_;
  int savedStdout_ = -1;
};
