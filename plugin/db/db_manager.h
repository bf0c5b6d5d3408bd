// The database managers: one per database file, each owning one connection
// that every thread of the library shares. A manager serialises its callers
// with its own recursive mutex, which a transaction holds from begin to commit,
// so one thread's batch never takes in another thread's statements.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/os_base.h"
#include "db/sqlite_db.h"

class BaseDBManager {
 public:
  BaseDBManager();
  virtual ~BaseDBManager();
  BaseDBManager(const BaseDBManager&) = delete;
  BaseDBManager& operator=(const BaseDBManager&) = delete;

  // Opens the database at the path and brings its layout up to date. Returns
  // 1, or 0 with OpenErrorCode() telling why. The base manager has no layout
  // and always returns 0.
  virtual int Open(const std::string& path);
  // Take and release the manager's mutex (recursive; waits without limit).
  virtual void Lock();
  virtual void Unlock();

  // Runs an SQL text (one or more statements) under the manager's mutex;
  // `result`, when given, is cleared first and receives the rows of a select.
  // Returns 1; 0 on failure (error in `error` when given), without an open
  // connection, or for an empty text.
  int Exec(const std::string& sql, TQueryResult* result = nullptr, TSqlError* error = nullptr);
  // The same for one statement with bound values.
  int Exec(const TSqlStatement& statement, TQueryResult* result = nullptr,
           TSqlError* error = nullptr);
  // The same, handing each row to `row` as it is stepped (TSQLiteDB::ExecBoundRows).
  int ExecRows(const TSqlStatement& statement, const std::function<void(const TRowView&)>& row,
               TSqlError* error = nullptr);

  // Begin takes the manager's mutex and opens a transaction; Commit commits it
  // and releases the mutex. Pairs nest on one thread: only the outermost pair
  // touches the transaction. A failed commit rolls the transaction back.
  // Both return 1 on success, 0 on failure.
  int Begin();
  int Commit();
  // Levels of Begin now open; meaningful to the thread that holds the mutex.
  int TransactionDepth();

  // One-value queries. With args the statement runs with bound values.
  bool HasRows(const std::string& sql, const TSqlArgs& args = {});
  // Row 0, column 0 as an integer, or `defaultValue` without a row.
  int QueryInt(const std::string& sql, int defaultValue, const TSqlArgs& args = {});
  // Row 0, column 0 as text, or "".
  std::string QueryString(const std::string& sql, const TSqlArgs& args = {});
  // The row id of the row the connection inserted last (0 when none, or
  // closed); meaningful to the thread that holds the mutex across the insert
  // and this call (inside Begin and Commit).
  int64_t LastInsertRowId();

  // Run the statements in order as one transaction. A failing statement does
  // not stop the batch. Return 1 when every statement and the commit
  // succeeded (also for an empty batch), else 0.
  int ExecListBatch(const std::vector<std::string>& statements);
  int ExecListBatch(const std::vector<TSqlStatement>& statements);
  // The same for the mapped statements, in ascending key order.
  int ExecMapBatch(const std::map<std::string, std::string>& statements);

  // 1 when the table of the creation statement exists or was created. The
  // statement runs only when the probe finds no such table; any other failure
  // of the probe (a damaged page, a lock) returns 0 with its code in
  // OpenErrorCode(), as does a failed creation.
  int CreateTableIfMissing(const std::string& createSql);

  // The Content of the saved value (type, key), or "" when missing or on failure.
  std::string GetSaveInfo(int type, const std::string& key);
  // Stores the saved value in one statement (insert, or update on conflict).
  // Returns 1 on success, 0 on failure.
  int SetSaveInfo(int type, const std::string& key, const std::string& content);
  int SetSaveInfoInt(int type, const std::string& key, int value);

  // Busy time-out of this manager's connection, now and at later opens.
  void SetBusyTimeout(int ms);
  void Close();

  const std::string& Path() const { return path_; }
  bool IsOpen() const { return db_->IsOpen(); }
  // True once a statement found the file damaged (SQLite answered "corrupt"
  // or "not a database"). The file is then marked on disk as well (see
  // DamageMarkPath), so the next opening replaces it even in a later run.
  bool IsDamaged() const { return damaged_.load(); }
  // SQLite's result code of the last failed Open; 0 after a successful one.
  int OpenErrorCode() const { return openError_; }
  TSQLiteDB& Connection() { return *db_; }

 protected:
  // Stores the path and opens the connection, then creates the missing tables
  // of the list and runs `more`, all in one transaction. On failure closes the
  // connection, records the error code and returns 0.
  int OpenWithTables(const std::string& path, const std::vector<const char*>& tables,
                     const std::function<void()>& more = {});

 private:
  int Run(const std::string& sql, const TSqlArgs* args, TQueryResult* result, TSqlError* error);
  // Runs call under the mutex: 0 for an empty text or when it throws; a
  // failure is noted (damage) and copied to error.
  int Guarded(const std::string& sql, const std::function<int(TSqlError&)>& call, TSqlError* error);
  void NoteFailure(int code);

  std::unique_ptr<TSQLiteDB> db_;
  std::string path_;
  TBaseMutex mutex_;
  int transactionDepth_ = 0;  // guarded by mutex_
  int openError_ = 0;
  std::atomic<bool> damaged_{false};
  int busyTimeoutMs_ = TSQLiteDB::kDefaultBusyTimeoutMs;
};

// Holds a database manager's mutex for a scope.
class TDBManagerLock {
 public:
  explicit TDBManagerLock(BaseDBManager& db) : db_(db) { db_.Lock(); }
  ~TDBManagerLock() { db_.Unlock(); }
  TDBManagerLock(const TDBManagerLock&) = delete;
  TDBManagerLock& operator=(const TDBManagerLock&) = delete;

 private:
  BaseDBManager& db_;
};

// One transaction of a manager for a scope: begun when made, committed by
// Commit or at the end of the scope. Scopes nest on one thread as Begin and
// Commit do; without a manager nothing happens.
class TDBTransaction {
 public:
  explicit TDBTransaction(BaseDBManager* db) : db_(db), begun_(db && db->Begin() == 1) {}
  ~TDBTransaction() { Commit(); }
  TDBTransaction(const TDBTransaction&) = delete;
  TDBTransaction& operator=(const TDBTransaction&) = delete;
  // True when the transaction began and its commit succeeded (a failed
  // commit is rolled back); false without a manager and on a second call.
  bool Commit() {
    BaseDBManager* db = db_;
    db_ = nullptr;
    return db && db->Commit() == 1 && begun_;
  }

 private:
  BaseDBManager* db_;
  bool begun_;
};

// The per-account database "VordaChat.db": nine tables, their indexes and the
// column additions of older layouts.
class TDBManager : public BaseDBManager {
 public:
  int Open(const std::string& path) override;
};

// The companion database: the saved values only.
class InfoDBManager : public BaseDBManager {
 public:
  int Open(const std::string& path) override;
};

// Collects statements for one manager and runs them in transactions of at most
// `chunk` statements: whenever the list is full, and at Flush.
class TStatementBatch {
 public:
  static constexpr size_t kDefaultChunk = 1000;

  explicit TStatementBatch(BaseDBManager& db, size_t chunk = kDefaultChunk);
  // Runs what is still collected, so no statement is dropped unseen.
  ~TStatementBatch() { Flush(); }
  TStatementBatch(const TStatementBatch&) = delete;
  TStatementBatch& operator=(const TStatementBatch&) = delete;
  void Add(TSqlStatement statement);
  // Runs what is collected. Returns 1 when every batch run so far succeeded.
  int Flush();
  bool Succeeded() const { return ok_; }

 private:
  BaseDBManager& db_;
  size_t chunk_;
  std::vector<TSqlStatement> pending_;
  bool ok_ = true;
};

// The text with every single quote doubled, for use inside '...' literals.
std::string EscapeSql(const std::string& text);

// The statement that stores a saved value: insert, or update on (Type, Key).
TSqlStatement SaveInfoUpsert(int type, const std::string& key, const std::string& content);

// The file beside a database that says a statement found it damaged.
std::string DamageMarkPath(const std::string& path);

// Opens a manager on its file. A file that is marked damaged, that SQLite
// finds corrupt or not a database, or that fails the quick check, is moved
// aside (with its journal) to the path followed by ".corrupt-" and the local
// time, and a fresh database is opened in its place; `movedTo`, when given,
// receives the new name ("" when nothing was moved). Any other failure (a
// lock held too long, a full disk, no permission) is reported with the file
// left as it was. Returns 1 when the manager is open.
int OpenDatabaseKeepingData(BaseDBManager& db, const std::string& path, std::string* movedTo = nullptr);
