/*
 * Runs SQL on one SQLite connection in two ways. Plain text goes through sqlite3_exec, while a
 * statement with bound values is taken from a small cache of prepared statements and stepped here.
 * Rows are handed over one at a time as a TRowView, or copied as text into a TQueryResult, which
 * packs its cells into one buffer. Failed statements are printed with the SQL masked and copied to
 * the caller's TSqlError. The cached statements belong to the connection and must be finalized
 * before it closes.
 */
#include "db/sqlite_db.h"

#include <sqlite3.h>
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "base/log_mask.h"
#include "base/private_file.h"

namespace {

// Serialized threading must be chosen before SQLite initialises; later
// attempts are refused by SQLite and change nothing, so one attempt suffices.
void ConfigureSerializedOnce() {
  static std::once_flag once;
  std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_SERIALIZED); });
}

void ReportFailure(const std::string& sql, int code, const char* message, TSqlError* error) {
  const char* text = message ? message : "";
  std::printf("Error sql = %s\nError msg = %s\n", MaskSecrets(sql).c_str(), text);
  std::fflush(stdout);
  // Written only on failure: after a success the caller's object still holds what it held before.
  if (error) {
    error->code = code;
    error->text = text;
  }
}

// Any other return value would make sqlite3_exec stop with SQLITE_ABORT. target is null when the
// caller wants no rows.
int CollectRow(void* target, int n, char** values, char** names) {
  if (n != 0 && target) static_cast<TQueryResult*>(target)->AppendRow(n, values, names);
  return 0;
}

// The preparation's authorizer of IsSingleQuery: reading only.
int AllowReadingOnly(void*, int action, const char*, const char*, const char*, const char*) {
  switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
      return SQLITE_OK;
    default:
      return SQLITE_DENY;
  }
}

// True when what follows a statement is only blanks and semicolons.
bool IsEmptyTail(const char* tail) {
  return !tail || std::string_view(tail).find_first_not_of(" \t\r\n;") == std::string_view::npos;
}

}  // namespace

// Only prepares the text and never steps it, so nothing is run to find the answer.
bool IsSingleQuery(TSQLiteDB& db, const std::string& sql) {
  sqlite3* connection = db.Handle();
  if (!connection) return false;
  // The connection's mutex keeps the authorizer to this one preparation.
  sqlite3_mutex* mutex = sqlite3_db_mutex(connection);
  sqlite3_mutex_enter(mutex);
  sqlite3_set_authorizer(connection, &AllowReadingOnly, nullptr);
  sqlite3_stmt* statement = nullptr;
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v2(connection, sql.c_str(), static_cast<int>(sql.size()), &statement, &tail);
  // Must be taken off before the mutex is released, or other statements prepared on this
  // connection would be denied as well.
  sqlite3_set_authorizer(connection, nullptr, nullptr);
  // A text of blanks or comments prepares without error but gives no statement, hence the null
  // check.
  const bool single = rc == SQLITE_OK && statement && sqlite3_stmt_readonly(statement) && IsEmptyTail(tail);
  sqlite3_finalize(statement);
  sqlite3_mutex_leave(mutex);
  return single;
}

// Skips blanks, control characters and bytes from 128 up, so a byte order mark before "select"
// does no harm. Only the first word counts: a query that starts with "with" is not recognised.
bool IsSelectStatement(const std::string& sql) {
  size_t i = 0;
  while (i < sql.size()) {
    const unsigned char c = static_cast<unsigned char>(sql[i]);
    if (c > 32 && c < 128) break;
    ++i;
  }
  return sql.size() - i >= 6 && strncasecmp(sql.c_str() + i, "select", 6) == 0;
}

std::string_view TQueryResult::Cell(int row, int column) const {
  // The view points at a real empty string, not at null, because GetInt and GetInt64 pass data()
  // on to C functions.
  if (row < 0 || row >= rowCount_ || column < 0 || column >= columnCount_) return std::string_view("", 0);
  const size_t first = rowFirst_[static_cast<size_t>(row)];
  const size_t end = row + 1 < rowCount_ ? rowFirst_[static_cast<size_t>(row) + 1] : cellEnd_.size();
  const size_t cell = first + static_cast<size_t>(column);
  // columnCount_ is that of the latest row, and a text with several selects can give rows of
  // different widths; a shorter row ends here instead of running into the next one.
  if (cell >= end) return std::string_view("", 0);
  // A cell starts one past the NUL of the cell before. The row "ab", "", "c" is stored with ends
  // 2, 3 and 5, so cell 1 starts at 3 with length 0 and cell 2 at 4 with length 1.
  const size_t start = cell == 0 ? 0 : cellEnd_[cell - 1] + 1;
  return std::string_view(texts_.data() + start, cellEnd_[cell] - start);
}

// The cells are followed by a NUL byte, so the C readings stop at the cell's end.
int TQueryResult::GetInt(int row, int column) const { return std::atoi(Cell(row, column).data()); }

int64_t TQueryResult::GetInt64(int row, int column) const {
  return std::strtoll(Cell(row, column).data(), nullptr, 10);
}

void TQueryResult::Clear() {
  texts_.clear();
  cellEnd_.clear();
  rowFirst_.clear();
  names_.clear();
  columnCount_ = 0;
  rowCount_ = 0;
}

void TQueryResult::AppendRow(int n, const char* const* values, const char* const* names) {
  AppendRow(n, values, nullptr, names);
}

void TQueryResult::AppendRow(int n, const char* const* values, const int* lengths, const char* const* names) {
  if (n <= 0) return;
  columnCount_ = n;
  // The names come from the first row after a Clear and stay for the later ones.
  if (names_.empty()) {
    for (int i = 0; i < n; ++i) names_.emplace_back(names && names[i] ? names[i] : "");
  }
  rowFirst_.push_back(cellEnd_.size());
  for (int i = 0; i < n; ++i) {
    // A NULL adds no text, so it reads back the same as an empty string.
    if (values && values[i]) {
      const char* value = values[i];
      // Without lengths a value ends at its first NUL byte; with them embedded NULs are kept.
      texts_.append(value, lengths ? static_cast<size_t>(lengths[i]) : std::strlen(value));
    }
    cellEnd_.push_back(texts_.size());
    texts_.push_back('\0');
  }
  rowCount_ = static_cast<int>(rowFirst_.size());
}

TSQLiteDB::~TSQLiteDB() { Close(); }

int TSQLiteDB::Open(const std::string& path, int busyTimeoutMs) {
  Close();
  openError_ = TSqlError{};
  ConfigureSerializedOnce();
  sqlite3* db = nullptr;
  // SQLite would make a new file readable by all under the usual umask, and
  // gives its journals the file's mode: made here first, the file and its
  // journals are the owner's only. A file that cannot be made is left to
  // SQLite's own open, which reports why.
  if (!path.empty() && path != ":memory:") CreatePrivateFile(path);
  // FULLMUTEX gives the connection the mutex that IsSingleQuery and ExecBoundRows enter.
  const int rc = sqlite3_open_v2(path.c_str(), &db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                                 nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually hands back a connection even when opening fails. It holds the error details,
    // so they are copied out before it is closed.
    openError_.code = db ? sqlite3_extended_errcode(db) : rc;
    const char* message = db ? sqlite3_errmsg(db) : nullptr;
    openError_.text = message ? message : "";
    sqlite3_close(db);
    return 0;
  }
  sqlite3_busy_timeout(db, busyTimeoutMs);
  // SQLite no longer waits for data to reach the disk: commits are fast and survive a crash of the
  // process, but a power failure can damage the file.
  sqlite3_exec(db, "PRAGMA synchronous = OFF; ", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "PRAGMA journal_mode = DELETE;", nullptr, nullptr, nullptr);
  db_ = db;
  return 1;
}

// Statements run in order up to the first that fails; those before it stay done unless a
// transaction encloses them. Rows are collected only when the text begins with "select", so
// "update ...; select ..." returns none.
int TSQLiteDB::Exec(const std::string& sql, TQueryResult* result, TSqlError* error) {
  if (!db_) return 0;
  char* message = nullptr;
  const bool collect = IsSelectStatement(sql);
  const int rc = sqlite3_exec(db_, sql.c_str(), collect ? CollectRow : nullptr,
                              collect ? result : nullptr, &message);
  if (rc == SQLITE_OK) return 1;
  ReportFailure(sql, rc, message ? message : sqlite3_errstr(rc), error);
  sqlite3_free(message);
  return 0;
}

int TRowView::ColumnCount() const { return sqlite3_column_count(statement_); }

const char* TRowView::ColumnName(int column) const { return sqlite3_column_name(statement_, column); }

// The pointer is SQLite's own and holds only until the next step or reset, so a row handler must
// copy what it keeps.
const char* TRowView::Text(int column) const {
  const char* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  return text ? text : "";
}

std::string_view TRowView::Cell(int column) const {
  // The length is asked after the text, which is what it measures.
  const char* text = Text(column);
  return std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(statement_, column)));
}

// An integer cell is read as stored, without making its text; any other cell
// is read from its text as TQueryResult reads it, which gives the same value.
int TRowView::GetInt(int column) const {
  if (sqlite3_column_type(statement_, column) == SQLITE_INTEGER)
    return static_cast<int>(sqlite3_column_int64(statement_, column));
  return std::atoi(Text(column));
}

int64_t TRowView::GetInt64(int column) const {
  if (sqlite3_column_type(statement_, column) == SQLITE_INTEGER) return sqlite3_column_int64(statement_, column);
  return std::strtoll(Text(column), nullptr, 10);
}

int TSQLiteDB::ExecBound(const std::string& sql, const TSqlArgs& args, TQueryResult* result,
                         TSqlError* error) {
  if (!result) return ExecBoundRows(sql, args, nullptr, error);
  // Declared outside the handler so that their storage is reused from row to row. The cell
  // pointers in them need to last only until AppendRow has copied the texts.
  std::vector<const char*> values;
  std::vector<int> lengths;
  std::vector<const char*> names;
  return ExecBoundRows(
      sql, args,
      [&](const TRowView& row) {
        const int n = row.ColumnCount();
        values.resize(static_cast<size_t>(n));
        lengths.resize(static_cast<size_t>(n));
        names.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
          const std::string_view cell = row.Cell(i);
          values[static_cast<size_t>(i)] = cell.data();
          lengths[static_cast<size_t>(i)] = static_cast<int>(cell.size());
          names[static_cast<size_t>(i)] = row.ColumnName(i);
        }
        result->AppendRow(n, values.data(), lengths.data(), names.data());
      },
      error);
}

int TSQLiteDB::ExecBoundRows(const std::string& sql, const TSqlArgs& args,
                             const std::function<void(const TRowView&)>& row, TSqlError* error) {
  if (!db_) return 0;
  // The connection's own mutex keeps the cached statement and the error
  // message of this call together when threads share the connection.
  sqlite3_mutex* mutex = sqlite3_db_mutex(db_);
  // The mutex is recursive, so the SQLite calls below can take it again. It stays held while row
  // runs: other threads wait, and row must not run the same SQL here, as it would get the very
  // statement being stepped.
  sqlite3_mutex_enter(mutex);
  int rc = SQLITE_OK;
  std::string failure;
  sqlite3_stmt* stmt = CachedStatement(sql, &rc, &failure);
  if (!stmt) {
    sqlite3_mutex_leave(mutex);
    if (rc == SQLITE_OK) return 1;  // only blanks or comments
    ReportFailure(sql, rc, failure.c_str(), error);
    return 0;
  }
  // Two values for three "?" would leave the third NULL without an error, so a wrong count is
  // refused before any step.
  if (static_cast<size_t>(sqlite3_bind_parameter_count(stmt)) != args.size()) {
    rc = SQLITE_RANGE;
  }
  for (size_t i = 0; rc == SQLITE_OK && i < args.size(); ++i) {
    const int index = static_cast<int>(i) + 1;
    const TSqlValue& v = args[i];
    if (const int64_t* n = std::get_if<int64_t>(&v)) {
      rc = sqlite3_bind_int64(stmt, index, *n);
    } else if (const std::string* s = std::get_if<std::string>(&v)) {
      // SQLITE_STATIC makes SQLite use the caller's bytes without a copy; args outlives the
      // bindings, which are cleared below.
      rc = sqlite3_bind_text(stmt, index, s->data(), static_cast<int>(s->size()), SQLITE_STATIC);
    } else {
      rc = sqlite3_bind_null(stmt, index);
    }
  }

  // Any statement with result columns hands its rows over: a select, and an
  // insert or update with "returning".
  const bool collect = row && sqlite3_column_count(stmt) > 0;
  const TRowView view(stmt);
  while (rc == SQLITE_OK) {
    const int step = sqlite3_step(stmt);
    if (step == SQLITE_DONE) break;
    if (step != SQLITE_ROW) {
      rc = step;
      break;
    }
    if (collect) row(view);
  }
  std::string message;
  // Read before the reset and under the mutex, while the message still belongs to this call. For a
  // wrong count SQLite itself has seen no error, so the text is made from the code.
  if (rc != SQLITE_OK) message = rc == SQLITE_RANGE ? sqlite3_errstr(rc) : sqlite3_errmsg(db_);
  // Returns the cached statement to its start for the next use and ends the read it may still hold
  // open.
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  sqlite3_mutex_leave(mutex);
  if (rc == SQLITE_OK) return 1;
  ReportFailure(sql, rc, message.c_str(), error);
  return 0;
}

// Call with the connection's mutex held. A null return with rc still SQLITE_OK means that the text
// had no statement in it.
sqlite3_stmt* TSQLiteDB::CachedStatement(const std::string& sql, int* rc, std::string* message) {
  for (auto it = cached_.begin(); it != cached_.end(); ++it) {
    if (it->sql != sql) continue;
    // Moves the hit to the front, which keeps the list in order of last use; the iterator stays
    // valid after the splice.
    cached_.splice(cached_.begin(), cached_, it);
    return it->statement;
  }
  sqlite3_stmt* statement = nullptr;
  const char* tail = nullptr;
  *rc = sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &statement, &tail);
  if (*rc != SQLITE_OK) {
    *message = sqlite3_errmsg(db_);
    sqlite3_finalize(statement);
    return nullptr;
  }
  // SQLite prepares only the first statement, so a second one would be dropped silently.
  if (!IsEmptyTail(tail)) {
    sqlite3_finalize(statement);
    *rc = SQLITE_MISUSE;
    *message = "bound values take exactly one statement";
    return nullptr;
  }
  if (!statement) return nullptr;
  cached_.push_front({sql, statement});
  // The least recently used statement is at the back and goes first.
  if (cached_.size() > kStatementCache) {
    sqlite3_finalize(cached_.back().statement);
    cached_.pop_back();
  }
  return statement;
}

void TSQLiteDB::ReleaseCachedStatements() {
  for (TCachedStatement& cached : cached_) sqlite3_finalize(cached.statement);
  cached_.clear();
}

void TSQLiteDB::Close() {
  if (!db_) return;
  // sqlite3_close refuses to close a connection that still has statements, so they are finalized
  // first.
  ReleaseCachedStatements();
  sqlite3_close(db_);
  db_ = nullptr;
}

void TSQLiteDB::SetBusyTimeout(int ms) {
  // Has no effect while closed; Open takes the time-out as an argument.
  if (db_) sqlite3_busy_timeout(db_, ms);
}
