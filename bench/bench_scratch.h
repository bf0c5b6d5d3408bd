// A scratch folder for the database benchmarks, with stdout silenced while the
// database layer prints the error lines of statements that fail by design at
// every open (existing columns, missing tables).
#pragma once

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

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

// One vd_message row as the raw reference inserts it; the texts are views of
// the caller's strings, bound without copies.
struct TRawMessage {
  int64_t msgid = 0;
  int64_t accountid = 0;
  std::string_view fromuser;
  int fromver = 0;
  int device = 0;
  std::string_view touser;
  std::string_view content;
  std::string_view remark;
  int sendflag = 0;
  int sendstate = 1;
  int localsend = 0;
  int seeflag = 0;
  std::string_view sendtime;
  int64_t serialid = 0;
};

// The raw reference of the store benchmarks: one prepared insert of a
// vd_message row (the columns the store's inserts write), bound and stepped
// once per call in autocommit mode.
class TRawMessageInsert {
 public:
  explicit TRawMessageInsert(sqlite3* db) {
    sqlite3_prepare_v2(db,
                       "insert into vd_message(msgid,accountid,msgtype,fromuser,fromgroup,fromver,device,touser,"
                       "totype,content,remark,localpath,fileurl,sendflag,sendstate,localsend,seeflag,atflag,"
                       "sendtime,serialid) values(?,?,0,?,'',?,?,?,0,?,?,'','',?,?,?,?,0,?,?)",
                       -1, &stmt_, nullptr);
  }
  ~TRawMessageInsert() { sqlite3_finalize(stmt_); }
  TRawMessageInsert(const TRawMessageInsert&) = delete;
  TRawMessageInsert& operator=(const TRawMessageInsert&) = delete;

  // SQLite's result of the step.
  int Insert(const TRawMessage& m) {
    int p = 0;
    sqlite3_bind_int64(stmt_, ++p, m.msgid);
    sqlite3_bind_int64(stmt_, ++p, m.accountid);
    BindText(++p, m.fromuser);
    sqlite3_bind_int64(stmt_, ++p, m.fromver);
    sqlite3_bind_int64(stmt_, ++p, m.device);
    BindText(++p, m.touser);
    BindText(++p, m.content);
    BindText(++p, m.remark);
    for (int value : {m.sendflag, m.sendstate, m.localsend, m.seeflag}) sqlite3_bind_int64(stmt_, ++p, value);
    BindText(++p, m.sendtime);
    sqlite3_bind_int64(stmt_, ++p, m.serialid);
    const int result = sqlite3_step(stmt_);
    sqlite3_reset(stmt_);
    return result;
  }

 private:
  void BindText(int index, std::string_view text) {
    sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
  }

  sqlite3_stmt* stmt_ = nullptr;
};
