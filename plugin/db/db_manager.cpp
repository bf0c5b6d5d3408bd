#include "db/db_manager.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <set>
#include <sstream>

#include "base/private_file.h"
#include "base/utils.h"
#include "db/schema.h"

namespace {

// The n-th (from 0) blank-separated word of a statement; "" past its end.
std::string WordOf(const std::string& sql, int n) {
  std::istringstream words(sql);
  std::string word;
  for (int i = 0; i <= n; ++i) {
    if (!(words >> word)) return "";
  }
  return word;
}

// The table name of a creation statement: the third blank-separated word
// before its first "("; "" when there is no "(".
std::string TableNameOf(const std::string& createSql) {
  const size_t paren = createSql.find('(');
  return paren == std::string::npos ? "" : WordOf(createSql.substr(0, paren), 2);
}

// The names of the file's tables and indexes ("table:" or "index:" before
// each); false when the schema cannot be read (a lock, damage), when every
// statement is run as if nothing were known.
bool ReadSchemaNames(TSQLiteDB& db, std::set<std::string>& names) {
  TQueryResult rows;
  if (!db.Exec("select type, name from sqlite_master where type in ('table','index')", &rows, nullptr)) return false;
  for (int r = 0; r < rows.RowCount(); ++r) names.insert(rows.GetString(r, 0) + ":" + rows.GetString(r, 1));
  return true;
}

std::string Lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The columns of a table, lowered (SQLite's names ignore case); none when
// they cannot be read.
std::set<std::string> ReadColumns(TSQLiteDB& db, const std::string& table) {
  TQueryResult rows;
  std::set<std::string> columns;
  if (!db.Exec("select name from pragma_table_info('" + table + "')", &rows, nullptr)) return columns;
  for (int r = 0; r < rows.RowCount(); ++r) columns.insert(Lowered(rows.GetString(r, 0)));
  return columns;
}

bool FileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// SQLite's answers for a file that is damaged or not a database at all.
bool IsDamageCode(int code) {
  const int primary = code & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

}  // namespace

std::string EscapeSql(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out;
}

TSqlStatement SaveInfoUpsert(int type, const std::string& key, const std::string& content) {
  return {"insert into vd_saveinfo(type,key,Content) values(?,?,?) "
          "on conflict(Type,Key) do update set Content=excluded.Content",
          {int64_t{type}, key, content}};
}

BaseDBManager::BaseDBManager() : db_(std::make_unique<TSQLiteDB>()) {}

BaseDBManager::~BaseDBManager() { Close(); }

int BaseDBManager::Open(const std::string&) { return 0; }

void BaseDBManager::Lock() { mutex_.Lock(-1); }

void BaseDBManager::Unlock() { mutex_.Unlock(); }

void BaseDBManager::Close() {
  TMutexLock lock(mutex_);
  db_->Close();
}

void BaseDBManager::SetBusyTimeout(int ms) {
  TMutexLock lock(mutex_);
  busyTimeoutMs_ = ms;
  db_->SetBusyTimeout(ms);
}

int BaseDBManager::Run(const std::string& sql, const TSqlArgs* args, TQueryResult* result,
                       TSqlError* error) {
  return Guarded(
      sql,
      [&](TSqlError& failure) {
        if (result) result->Clear();
        return args ? db_->ExecBound(sql, *args, result, &failure) : db_->Exec(sql, result, &failure);
      },
      error);
}

int BaseDBManager::Guarded(const std::string& sql, const std::function<int(TSqlError&)>& call, TSqlError* error) {
  if (sql.empty()) return 0;
  TMutexLock lock(mutex_);
  TSqlError failure;
  int ok = 0;
  try {
    ok = call(failure);
  } catch (const std::exception&) {
    return 0;
  }
  if (!ok) {
    NoteFailure(failure.code);
    if (error) *error = failure;
  }
  return ok;
}

// Called under mutex_. The first damage answer marks the file on disk too; a
// mark that cannot be written leaves the mark in memory only.
void BaseDBManager::NoteFailure(int code) {
  if (!IsDamageCode(code) || damaged_.exchange(true)) return;
  CreatePrivateFile(DamageMarkPath(path_));
}

int BaseDBManager::Exec(const std::string& sql, TQueryResult* result, TSqlError* error) {
  return Run(sql, nullptr, result, error);
}

int BaseDBManager::Exec(const TSqlStatement& statement, TQueryResult* result, TSqlError* error) {
  return Run(statement.sql, &statement.args, result, error);
}

int BaseDBManager::ExecRows(const TSqlStatement& statement, const std::function<void(const TRowView&)>& row,
                            TSqlError* error) {
  return Guarded(
      statement.sql, [&](TSqlError& failure) { return db_->ExecBoundRows(statement.sql, statement.args, row, &failure); },
      error);
}

int BaseDBManager::Begin() {
  Lock();
  if (transactionDepth_++ > 0) return 1;
  return Exec("begin transaction");
}

int BaseDBManager::Commit() {
  TMutexLock lock(mutex_);
  if (transactionDepth_ == 0) return 0;
  int ok = 1;
  if (--transactionDepth_ == 0) {
    ok = Exec("commit transaction");
    if (!ok && db_->IsOpen() && sqlite3_get_autocommit(db_->Handle()) == 0) {
      Exec("rollback transaction");
    }
  }
  Unlock();  // the level taken by Begin
  return ok;
}

int BaseDBManager::TransactionDepth() {
  TMutexLock lock(mutex_);
  return transactionDepth_;
}

bool BaseDBManager::HasRows(const std::string& sql, const TSqlArgs& args) {
  TQueryResult rows;
  return Run(sql, args.empty() ? nullptr : &args, &rows, nullptr) && rows.RowCount() > 0;
}

int BaseDBManager::QueryInt(const std::string& sql, int defaultValue, const TSqlArgs& args) {
  TQueryResult rows;
  if (!Run(sql, args.empty() ? nullptr : &args, &rows, nullptr) || rows.RowCount() == 0) {
    return defaultValue;
  }
  return rows.GetInt(0, 0);
}

int64_t BaseDBManager::LastInsertRowId() {
  TMutexLock lock(mutex_);
  return db_->IsOpen() ? sqlite3_last_insert_rowid(db_->Handle()) : 0;
}

std::string BaseDBManager::QueryString(const std::string& sql, const TSqlArgs& args) {
  TQueryResult rows;
  if (!Run(sql, args.empty() ? nullptr : &args, &rows, nullptr)) return "";
  return rows.GetString(0, 0);
}

int BaseDBManager::ExecListBatch(const std::vector<std::string>& statements) {
  if (statements.empty()) return 1;
  int ok = Begin();
  for (const std::string& sql : statements) ok &= Exec(sql);
  return Commit() & ok;
}

int BaseDBManager::ExecListBatch(const std::vector<TSqlStatement>& statements) {
  if (statements.empty()) return 1;
  int ok = Begin();
  for (const TSqlStatement& statement : statements) ok &= Exec(statement);
  return Commit() & ok;
}

int BaseDBManager::ExecMapBatch(const std::map<std::string, std::string>& statements) {
  if (statements.empty()) return 1;
  int ok = Begin();
  for (const auto& entry : statements) ok &= Exec(entry.second);
  return Commit() & ok;
}

int BaseDBManager::CreateTableIfMissing(const std::string& createSql) {
  TSqlError error;
  if (Exec("select count(*) from " + TableNameOf(createSql), nullptr, &error)) return 1;
  // Only a missing table is created; any other failure of the probe (a
  // damaged page, a lock) is what the opener must hear about.
  if (error.code == SQLITE_ERROR && error.text.rfind("no such table", 0) == 0) {
    error = TSqlError{};
    if (Exec(createSql, nullptr, &error)) return 1;
  }
  openError_ = error.code;
  return 0;
}

std::string BaseDBManager::GetSaveInfo(int type, const std::string& key) {
  return QueryString("select Content from vd_saveinfo where type=? and key=?",
                     {int64_t{type}, key});
}

int BaseDBManager::SetSaveInfo(int type, const std::string& key, const std::string& content) {
  return Exec(SaveInfoUpsert(type, key, content));
}

int BaseDBManager::SetSaveInfoInt(int type, const std::string& key, int value) {
  return SetSaveInfo(type, key, std::to_string(value));
}

// The schema is made in one transaction: each statement on its own would
// write and delete the journal again (a new account's file takes dozens).
// A table the schema lists is probed as before, so that a damaged or locked
// file still fails here; one it does not list is created without the probe.
int BaseDBManager::OpenWithTables(const std::string& path, const std::vector<const char*>& tables,
                                  const std::function<void()>& more) {
  TMutexLock lock(mutex_);
  path_ = path;
  openError_ = 0;
  damaged_ = false;
  if (!db_->Open(path, busyTimeoutMs_)) {
    openError_ = db_->ErrorCode();
    return 0;
  }
  const bool inTransaction = db_->Exec("begin", nullptr);
  const auto fail = [&] {
    if (inTransaction) db_->Exec("rollback", nullptr);
    db_->Close();
    return 0;
  };
  std::set<std::string> names;
  const bool known = ReadSchemaNames(*db_, names);
  for (const char* table : tables) {
    const std::string name = TableNameOf(table);
    if (known && !name.empty() && names.count("table:" + name) == 0) {
      TSqlError error;
      if (!Exec(table, nullptr, &error)) {
        openError_ = error.code;
        return fail();
      }
    } else if (!CreateTableIfMissing(table)) {
      return fail();
    }
  }
  if (more) more();
  if (inTransaction) {
    TSqlError error;
    if (!db_->Exec("commit", nullptr, &error)) {
      openError_ = error.code;
      return fail();
    }
  }
  return 1;
}

// Columns and indexes that later versions added: only those the file lacks
// are made (a file made by this version has them all), the columns first,
// since indexes are made on them. Should the schema not be readable, every
// statement runs and the ones that exist fail harmlessly.
int TDBManager::Open(const std::string& path) {
  return OpenWithTables(path, AccountTableStatements(), [this] {
    TSQLiteDB& db = Connection();
    // Each table's columns, read at its first addition.
    std::map<std::string, std::set<std::string>> columns;
    for (const char* sql : AccountColumnAdditions()) {
      const auto [it, first] = columns.try_emplace(WordOf(sql, 2));
      if (first) it->second = ReadColumns(db, it->first);
      if (it->second.count(Lowered(WordOf(sql, 5))) == 0) db.Exec(sql, nullptr);
    }
    std::set<std::string> names;
    const bool known = ReadSchemaNames(db, names);
    for (const char* sql : AccountIndexStatements()) {
      if (!known || names.count("index:" + WordOf(sql, 2)) == 0) db.Exec(sql, nullptr);
    }
  });
}

int InfoDBManager::Open(const std::string& path) { return OpenWithTables(path, InfoTableStatements()); }

TStatementBatch::TStatementBatch(BaseDBManager& db, size_t chunk)
    : db_(db), chunk_(chunk == 0 ? 1 : chunk) {}

void TStatementBatch::Add(TSqlStatement statement) {
  pending_.push_back(std::move(statement));
  if (pending_.size() >= chunk_) Flush();
}

int TStatementBatch::Flush() {
  if (!pending_.empty()) {
    if (!db_.ExecListBatch(pending_)) ok_ = false;
    pending_.clear();
  }
  return ok_ ? 1 : 0;
}

std::string DamageMarkPath(const std::string& path) { return path + ".damaged"; }

namespace {

// Moves the file and its journals to a free name made of the path, ".corrupt-"
// and the local time, stored in `aside`. Returns false when the database file
// could not be moved.
bool MoveAside(const std::string& path, std::string& aside) {
  std::string stamp = NowText();
  for (char& c : stamp) {
    if (c == ' ' || c == ':') c = '-';
  }
  aside = path + ".corrupt-" + stamp;
  for (int n = 1; FileExists(aside); ++n) aside = path + ".corrupt-" + stamp + "-" + std::to_string(n);
  if (std::rename(path.c_str(), aside.c_str()) != 0) return false;
  for (const char* suffix : {"-journal", "-wal", "-shm"}) {
    const std::string companion = path + suffix;
    if (FileExists(companion)) std::rename(companion.c_str(), (aside + suffix).c_str());
  }
  return true;
}

// True when SQLite's quick check of every page finds damage, or fails as on
// a damaged file. A check that cannot run for another reason (a lock) passes:
// only damage may cost the user the file.
bool FailsQuickCheck(BaseDBManager& db) {
  TQueryResult rows;
  if (db.Exec("select * from pragma_quick_check", &rows)) return rows.GetString(0, 0) != "ok";
  return db.IsDamaged();
}

}  // namespace

int OpenDatabaseKeepingData(BaseDBManager& db, const std::string& path, std::string* movedTo) {
  if (movedTo) movedTo->clear();
  const std::string mark = DamageMarkPath(path);
  if (!FileExists(mark)) {
    // A file this opening makes holds nothing a check could find damaged.
    const bool made = !FileExists(path);
    const bool opened = db.Open(path);
    if (opened && (made || !FailsQuickCheck(db))) return 1;
    if (!opened && !IsDamageCode(db.OpenErrorCode())) return 0;
  }
  db.Close();
  std::string aside;
  if (FileExists(path) && !MoveAside(path, aside)) return 0;
  std::remove(mark.c_str());
  if (movedTo) *movedTo = aside;
  return db.Open(path);
}
