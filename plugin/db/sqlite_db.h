// One SQLite connection and the result sets it fills. Every statement of the
// library's two local databases runs through TSQLiteDB, usually by way of the
// database managers in db_manager.h.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// A value bound to one "?" of a statement: SQL NULL, a 64-bit integer or a text.
using TSqlValue = std::variant<std::monostate, int64_t, std::string>;
using TSqlArgs = std::vector<TSqlValue>;

// One statement whose outside values travel as bound parameters.
struct TSqlStatement {
  std::string sql;
  TSqlArgs args;
};

// The outcome of one failed call: SQLite's result code and message.
struct TSqlError {
  int code = 0;
  std::string text;
};

// Rows of texts in arrival order. An SQL NULL is stored as "".
class TQueryResult {
 public:
  TQueryResult() = default;

  // The text at (row, column); "" outside 0..RowCount()-1 / 0..ColumnCount()-1.
  std::string GetString(int row, int column) const { return std::string(Cell(row, column)); }
  // The same without a copy, followed by a NUL byte: valid while the result
  // lives unchanged.
  std::string_view Cell(int row, int column) const;
  // atoi of GetString, so 0 outside the bounds.
  int GetInt(int row, int column) const;
  // The same with a 64-bit reading, for ids that outgrow 32 bits.
  int64_t GetInt64(int row, int column) const;
  int RowCount() const { return rowCount_; }
  int ColumnCount() const { return columnCount_; }
  const std::vector<std::string>& ColumnNames() const { return names_; }
  void Clear();

  // Appends one row of n values (null pointers become ""); the first row also
  // records the column names. n <= 0 is ignored.
  void AppendRow(int n, const char* const* values, const char* const* names);
  // The same with the byte length of each value, so a text that holds NUL
  // bytes is kept whole.
  void AppendRow(int n, const char* const* values, const int* lengths, const char* const* names);

 private:
  // Every cell's text, each followed by a NUL byte, in one buffer: a large
  // result costs a few allocations rather than one or more per row.
  std::string texts_;
  std::vector<size_t> cellEnd_;   // per cell: the offset of its NUL byte in texts_
  std::vector<size_t> rowFirst_;  // per row: the index of its first cell
  std::vector<std::string> names_;
  int columnCount_ = 0;
  int rowCount_ = 0;
};

// One row of a statement as it is stepped, read in place: valid only during
// the call that hands it over. Its readings are TQueryResult's: an SQL NULL
// reads as "", a number as its text reads; an integer cell gives its number
// without its text being made.
class TRowView {
 public:
  explicit TRowView(sqlite3_stmt* statement) : statement_(statement) {}
  int ColumnCount() const;
  const char* ColumnName(int column) const;
  // The cell's text, followed by a NUL byte.
  std::string_view Cell(int column) const;
  // The same text where the caller needs no length: its reading is not
  // measured (each call of the connection takes its mutex).
  const char* Text(int column) const;
  std::string GetString(int column) const { return std::string(Cell(column)); }
  int GetInt(int column) const;
  int64_t GetInt64(int column) const;

 private:
  sqlite3_stmt* statement_;
};

// One connection in serialized mode, shared by every thread of the library.
// Each connection waits for locks of other connections to the same file (the
// program reads the account database itself) up to its busy time-out.
class TSQLiteDB {
 public:
  static constexpr int kDefaultBusyTimeoutMs = 5000;

  TSQLiteDB() = default;
  ~TSQLiteDB();
  TSQLiteDB(const TSQLiteDB&) = delete;
  TSQLiteDB& operator=(const TSQLiteDB&) = delete;

  // Closes any open connection, then opens (creating, owner-only) the file at
  // the UTF-8 path with the busy time-out and the library's pragmas. Returns 1, or 0 with
  // ErrorCode()/ErrorText() describing the failure and no connection left.
  int Open(const std::string& path, int busyTimeoutMs = kDefaultBusyTimeoutMs);
  // Runs every statement of the text in order. A text that begins (after
  // blanks) with "select" fills `result` with its rows; other statements leave
  // it untouched. Returns 1; on failure 0 with the error in `error` (when
  // given) and the two error lines on standard output. 0 without printing when
  // no connection is open.
  int Exec(const std::string& sql, TQueryResult* result, TSqlError* error = nullptr);
  // Runs one statement with its "?" parameters bound from args. Any statement
  // with result columns (a select, an insert ... returning) fills `result`
  // with its rows; others leave it untouched. Results and errors as Exec.
  // The last prepared statement is kept for reuse, so a run of the same
  // statement text skips the parse.
  int ExecBound(const std::string& sql, const TSqlArgs& args, TQueryResult* result,
                TSqlError* error = nullptr);
  // The same, handing each row to `row` as it is stepped instead of keeping
  // it (a large result then costs no copy). A failure after some rows leaves
  // what `row` was given.
  int ExecBoundRows(const std::string& sql, const TSqlArgs& args, const std::function<void(const TRowView&)>& row,
                    TSqlError* error = nullptr);
  void Close();
  // Changes the busy time-out of the open connection.
  void SetBusyTimeout(int ms);

  bool IsOpen() const { return db_ != nullptr; }
  sqlite3* Handle() const { return db_; }
  // The failure of the last Open; code 0 and "" after a successful one.
  int ErrorCode() const { return openError_.code; }
  const std::string& ErrorText() const { return openError_.text; }

  // Prepared statements of bound calls kept for reuse, most recent first.
  static constexpr size_t kStatementCache = 32;

 private:
  struct TCachedStatement {
    std::string sql;
    sqlite3_stmt* statement;
  };
  // The prepared statement of sql, from the cache or prepared now and cached
  // (dropping the least recently used one beyond kStatementCache); null
  // with rc set on failure, and null with SQLITE_OK for a text without a
  // statement. Caller holds the connection's mutex.
  sqlite3_stmt* CachedStatement(const std::string& sql, int* rc, std::string* message);
  void ReleaseCachedStatements();

  TSqlError openError_;
  sqlite3* db_ = nullptr;
  std::list<TCachedStatement> cached_;
};

// True when the text is one statement that only reads tables: a SELECT, or
// WITH ... SELECT, followed by nothing but blanks and semicolons. A pragma,
// a transaction, an attachment, a write or a second statement gives false,
// as does a text that does not prepare. Nothing is run.
bool IsSingleQuery(TSQLiteDB& db, const std::string& sql);

// True when the statement text, after leading blanks, begins with "select" in
// any letter case: such statements hand their rows to a result set.
bool IsSelectStatement(const std::string& sql);
