/*
 * Exercises the SQLite layer on real files in temporary folders: plain and bound statements,
 * result sets, saved values, batches, opening and file modes. Most tests share a fixture with an
 * open InfoDBManager and a small table t; they write through db_ and read back by result set, row
 * callback or single-value query. Tests about commit boundaries attach a TransactionLog before the
 * first write and then compare its recorded transactions. The opening tests first put a file into
 * some state, such as old, damaged or locked, and then open it through a manager.
 */
#include "db/db_manager.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <dirent.h>
#include <mutex>
#include <thread>
#include <vector>

#include "support/file_modes.h"
#include "support/temp_dir.h"
#include "support/transaction_log.h"

namespace {

// Lists the names in a folder without "." and "..". A folder that cannot be opened gives an empty
// list, just as an empty one does. The order is whatever readdir yields, so a whole list can be
// compared only when one name is expected.
std::vector<std::string> ListDir(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
  }
  return names;
}

// Gives each test a folder and a database of its own. dir_ is declared before db_, so db_ is
// destroyed first, while its folder still exists. A failed ASSERT in SetUp keeps the test body
// from running.
class DbLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(db_.Open(dir_.File("VordaChat_info.db")), 1);
    ASSERT_EQ(db_.Exec("create table t(id integer primary key, tag text, n int)"), 1);
  }
  // The default condition "1" is true for each row. The fallback of -1 keeps a failed query apart
  // from an empty table, which counts 0.
  int Count(const std::string& where = "1") {
    return db_.QueryInt("select count(*) from t where " + where, -1);
  }

  TempDir dir_;
  InfoDBManager db_;
};

TEST_F(DbLayerTest, ExecCollectsRowsOnlyForSelects) {
  // Plain text may hold several statements, and both inserts run; bound statements, tested further
  // down, are limited to one.
  ASSERT_EQ(db_.Exec("insert into t(tag,n) values('a',1);insert into t(tag,n) values(NULL,2)"), 1);
  struct Case {
    const char* sql;
    int rows;
    int columns;
  } cases[] = {
      {" \n\t select tag,n from t order by n", 2, 2},
      {"SELECT tag from t where n=1", 1, 1},
      {"select * from t where 0", 0, 0},
  };
  for (const Case& c : cases) {
    TQueryResult rows;
    ASSERT_EQ(db_.Exec(c.sql, &rows), 1) << c.sql;
    EXPECT_EQ(rows.RowCount(), c.rows) << c.sql;
    EXPECT_EQ(rows.ColumnCount(), c.columns) << c.sql;
    // A select that matches nothing leaves no column names and a width of 0, so the layout of a
    // table cannot be learned from an empty result.
    if (c.rows == 0) {
      EXPECT_TRUE(rows.ColumnNames().empty());
    }
  }

  TQueryResult rows;
  ASSERT_EQ(db_.Connection().Exec("select tag,n from t order by n", &rows), 1);
  EXPECT_EQ(rows.ColumnNames(), (std::vector<std::string>{"tag", "n"}));
  EXPECT_EQ(rows.GetString(1, 0), "") << "NULL reads as an empty text";
  EXPECT_EQ(rows.GetInt(1, 1), 2);
  // The set has rows 0 and 1 and columns 0 and 1. Places outside it read as "" or 0 and raise no
  // error, so a caller who must tell "missing" from "empty" has to check the counts.
  EXPECT_EQ(rows.GetString(-1, 0), "");
  EXPECT_EQ(rows.GetString(0, rows.ColumnCount()), "");
  EXPECT_EQ(rows.GetInt(5, 0), 0);
  // The connection leaves a result set alone for statements that are not selects.
  ASSERT_EQ(db_.Connection().Exec("update t set n=n+1", &rows), 1);
  EXPECT_EQ(rows.RowCount(), 2);
}

TEST_F(DbLayerTest, FailuresAndMissingConnectionGiveZero) {
  // An empty text is a failure, unlike an empty batch, which succeeds.
  EXPECT_EQ(db_.Exec(""), 0);
  TSqlError error;
  EXPECT_EQ(db_.Exec("select * from nowhere", nullptr, &error), 0);
  EXPECT_EQ(error.code, SQLITE_ERROR);
  EXPECT_NE(error.text.find("nowhere"), std::string::npos);
  // The fallback comes back when the query fails, so choose a value that a real answer cannot
  // have.
  EXPECT_EQ(db_.QueryInt("select nothing from nowhere", 7), 7);
  EXPECT_EQ(db_.QueryString("select tag from t"), "");
  EXPECT_FALSE(db_.HasRows("select * from t"));

  // Bound values take one statement and exactly their parameters.
  EXPECT_EQ(db_.Exec(TSqlStatement{"insert into t(tag) values(?);delete from t", {std::string("x")}}), 0);
  EXPECT_EQ(db_.Exec(TSqlStatement{"insert into t(tag) values(?)", {}}), 0);
  // SQLite itself reads a parameter without a value as NULL and would insert a row; the layer
  // refuses the statement instead, so the table stays empty.
  EXPECT_EQ(Count(), 0);

  InfoDBManager closed;
  EXPECT_EQ(closed.Exec("select 1"), 0);
  EXPECT_EQ(closed.GetSaveInfo(1, "k"), "");
  EXPECT_EQ(closed.SetSaveInfo(1, "k", "v"), 0);
  EXPECT_EQ(closed.Open("/nonexistent-dir/sub/x.db"), 0);
  // SQLite keeps the primary code in the low byte and details above it: 526 is 14 + 2 * 256, and
  // masking it leaves 14, SQLITE_CANTOPEN. Compare masked codes, or a more detailed code would not
  // match.
  EXPECT_EQ(closed.OpenErrorCode() & 0xff, SQLITE_CANTOPEN);
}

TEST_F(DbLayerTest, BoundAndSavedValuesKeepQuotes) {
  const std::string tricky[] = {"it's", "'; drop table vd_saveinfo; --", "\"q\" ''", "", "\xE4\xBD\xA0'"};
  for (const std::string& text : tricky) {
    // 1 << 40 needs more than 32 bits, so the shift starts from an int64_t. Its text,
    // 1099511627776, is checked after the loop.
    ASSERT_EQ(db_.Exec(TSqlStatement{"insert into t(tag,n) values(?,?)", {text, int64_t{1} << 40}}), 1);
    EXPECT_EQ(db_.QueryString("select tag from t where tag=?", {text}), text);
    // The same text serves as key and as value, which puts quotes, and the empty text, into both
    // places.
    EXPECT_EQ(db_.SetSaveInfo(3, text, text + "!"), 1);
    EXPECT_EQ(db_.GetSaveInfo(3, text), text + "!");
  }
  EXPECT_EQ(db_.QueryString("select n from t limit 1"), "1099511627776");

  // One row per (type, key): a second set replaces the value.
  EXPECT_EQ(db_.SetSaveInfo(3, "it's", "second"), 1);
  EXPECT_EQ(db_.SetSaveInfoInt(4, "it's", -12), 1);
  EXPECT_EQ(db_.GetSaveInfo(3, "it's"), "second");
  EXPECT_EQ(db_.GetSaveInfo(4, "it's"), "-12");
  // The two rows are types 3 and 4. The loop had already stored "it's" under type 3, and "second"
  // replaced that row instead of adding a third.
  EXPECT_EQ(db_.QueryInt("select count(*) from vd_saveinfo where key='it''s'", -1), 2);
  EXPECT_EQ(db_.GetSaveInfo(5, "it's"), "");
}

// A received text may hold NUL bytes (a pushed envelope's "to" of
// "100\u000001@vorda.test", found by the push dispatcher's fuzz target): what
// a bound statement stores whole is read back whole, not cut at the NUL.
TEST_F(DbLayerTest, BoundReadsKeepTextsWithNulBytesWhole) {
  // The lengths are given because a std::string built from a bare literal ends at the first NUL.
  // The first literal is split since "\001" would read as one octal escape; 3 digits, the NUL and
  // 13 more characters make 17.
  const std::string texts[] = {std::string("100\0" "01@vorda.test", 17), std::string("\0", 1),
                               std::string("a\0\0b", 4)};
  for (const std::string& text : texts) {
    ASSERT_EQ(db_.Exec(TSqlStatement{"insert into t(tag) values(?)", {text}}), 1);
    EXPECT_EQ(db_.QueryString("select tag from t where tag=?", {text}), text);
    TQueryResult rows;
    // SQLite's length() of a text stops at the first NUL, so the cast to blob is needed to count
    // the stored bytes: 17 for the first text, not 3.
    ASSERT_EQ(db_.Exec(TSqlStatement{"select tag,length(cast(tag as blob)) from t where tag=?", {text}}, &rows), 1);
    ASSERT_EQ(rows.RowCount(), 1);
    EXPECT_EQ(rows.GetString(0, 0), text);
    EXPECT_EQ(rows.GetInt(0, 1), static_cast<int>(text.size()));
  }
}

TEST_F(DbLayerTest, BoundStatementsWithResultColumnsHandBackTheirRows) {
  TQueryResult rows;
  ASSERT_EQ(db_.Exec(TSqlStatement{"insert into t(tag,n) values(?,?) returning id,tag", {std::string("a"), 1}},
                     &rows),
            1);
  ASSERT_EQ(rows.RowCount(), 1);
  EXPECT_EQ(rows.GetString(0, 1), "a");
  const int first = rows.GetInt(0, 0);
  // A single-value query may also write: the insert runs and its returned id is the answer. With
  // no other insert in between, that id is one above the first.
  EXPECT_EQ(db_.QueryInt("insert into t(tag) values(?) returning id", 0, {std::string("b")}), first + 1);
  ASSERT_EQ(db_.Exec(TSqlStatement{"update t set n=? where tag=? returning n", {7, std::string("b")}}, &rows), 1);
  EXPECT_EQ(rows.GetInt(0, 0), 7);
  // Emptied first so that the count below speaks of this update and not of the row left by the one
  // before.
  rows.Clear();
  ASSERT_EQ(db_.Exec(TSqlStatement{"update t set n=? where tag=?", {8, std::string("b")}}, &rows), 1);
  EXPECT_EQ(rows.RowCount(), 0) << "no result columns, no rows";
}

// A row read in place gives every kind of cell the numbers a result set gives
// it: integers (beyond 32 bits too), digits stored as text, reals, NULL.
TEST_F(DbLayerTest, RowsReadInPlaceGiveTheNumbersOfAResultSet) {
  const char* cells[] = {"7",    "-12",  "5000000000", "-9223372036854775808", "9223372036854775807",
                         "2.9",  "-2.9", "1e3",        "1e20",                 "'42abc'",
                         "' 8'", "'9e2'", "''",        "'x'",                  "x'3132'",
                         "NULL"};
  // Each cell is pasted into the SQL as a literal, so quoted ones arrive as text, x'3132' as a
  // blob and the rest as numbers or NULL. The typeof column serves to label a failure.
  for (const char* cell : cells) {
    const std::string sql = std::string("select ") + cell + ", typeof(" + cell + ")";
    TQueryResult rows;
    // "where 1=?" holds for the bound 1 and changes no result; it gives the statement a parameter,
    // so both readings use bound values.
    ASSERT_EQ(db_.Exec(TSqlStatement{sql + " where 1=?", {1}}, &rows), 1) << cell;
    // Counting the calls matters: the checks sit inside the callback, and a callback that never
    // ran would otherwise pass.
    int calls = 0;
    ASSERT_EQ(db_.ExecRows({sql + " where 1=?", {1}},
                           [&](const TRowView& row) {
                             ++calls;
                             EXPECT_EQ(row.GetInt(0), rows.GetInt(0, 0)) << cell << " " << rows.GetString(0, 1);
                             EXPECT_EQ(row.GetInt64(0), rows.GetInt64(0, 0)) << cell << " " << rows.GetString(0, 1);
                             EXPECT_EQ(row.GetString(0), rows.GetString(0, 0)) << cell;
                           }),
              1);
    EXPECT_EQ(calls, 1) << cell;
  }
}

// Bound statements are kept prepared for reuse: more distinct ones than the
// cache holds, taken in turns, each still answers its own values, and a kept
// statement sees the table as a later change of its layout left it.
TEST_F(DbLayerTest, KeptStatementsAnswerForTheirOwnTextAndFollowLayoutChanges) {
  // Eight texts more than the cache holds, so some kept statements must give way, and the second
  // round comes back to texts used before.
  const int kTexts = static_cast<int>(TSQLiteDB::kStatementCache) + 8;
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < kTexts; ++i) {
      // The number is part of the SQL text, which makes each statement distinct, and it is added
      // to the bound value. An answer from the wrong statement would therefore store a wrong n:
      // with i = 3 in round 1 the row must hold 1003.
      const std::string insert = "insert into t(tag,n) values(?,?+" + std::to_string(i) + ")";
      ASSERT_EQ(db_.Exec(TSqlStatement{insert, {std::string("r") + std::to_string(round), 1000 * round}}), 1);
    }
  }
  EXPECT_EQ(Count("tag='r0' and n between 0 and " + std::to_string(kTexts - 1)), kTexts);
  EXPECT_EQ(Count("tag='r1' and n between 1000 and " + std::to_string(1000 + kTexts - 1)), kTexts);

  TQueryResult rows;
  // The same statement runs before and after the table changes. A star is expanded when a
  // statement is prepared, so a stale preparation would still report 3 columns after the fourth is
  // added.
  const TSqlStatement select{"select * from t where n=?", {1000}};
  ASSERT_EQ(db_.Exec(select, &rows), 1);
  EXPECT_EQ(rows.ColumnCount(), 3);
  ASSERT_EQ(db_.Exec("alter table t add column extra text default 'x'"), 1);
  ASSERT_EQ(db_.Exec(select, &rows), 1);
  ASSERT_EQ(rows.ColumnCount(), 4);
  EXPECT_EQ(rows.GetString(0, 3), "x");
  // A statement that fails to prepare is reported and nothing is kept of it.
  TSqlError error;
  EXPECT_EQ(db_.Exec(TSqlStatement{"select nosuch from t where n=?", {1}}, nullptr, &error), 0);
  EXPECT_NE(error.text.find("nosuch"), std::string::npos);
  EXPECT_EQ(db_.Exec(TSqlStatement{"select 1; select 2 where 1=?", {1}}, nullptr, &error), 0);
}

// Rows of different widths share one store of texts: each cell reads its own
// text, a place a row lacks reads "", and the C readings stop at the cell.
TEST(QueryResult, RowsOfDifferentWidthsReadOnlyTheirOwnCells) {
  TQueryResult rows;
  const char* names[] = {"a", "b", "c"};
  const char* wide[] = {"12", nullptr, "third"};
  const char* narrow[] = {"7x", "second"};
  const int lengths[] = {2, 6};
  // This form takes the length of each cell, 2 for "7x" and 6 for "second"; the form without
  // lengths below also accepts a null cell, which reads as "".
  rows.AppendRow(2, narrow, lengths, names);
  rows.AppendRow(3, wide, names);
  // A row of no cells is not stored: the count stays 2 and the width stays that of the row before.
  rows.AppendRow(0, nullptr, nullptr);
  ASSERT_EQ(rows.RowCount(), 2);
  EXPECT_EQ(rows.ColumnCount(), 3) << "the last row's width";
  EXPECT_EQ(rows.ColumnNames(), (std::vector<std::string>{"a", "b"})) << "the first row's names";
  // Row 0 has two cells although the set reports a width of 3, so its column 2 must read "" and
  // not spill into row 1's "12". Numbers come from leading digits: "7x" gives 7 and "third" gives
  // 0.
  struct Cell {
    int row;
    int column;
    const char* text;
    int number;
  } cells[] = {{0, 0, "7x", 7},   {0, 1, "second", 0}, {0, 2, "", 0}, {1, 0, "12", 12},
               {1, 1, "", 0},     {1, 2, "third", 0},  {1, 3, "", 0}, {2, 0, "", 0}};
  for (const Cell& c : cells) {
    EXPECT_EQ(rows.GetString(c.row, c.column), c.text) << c.row << "," << c.column;
    EXPECT_EQ(rows.GetInt(c.row, c.column), c.number) << c.row << "," << c.column;
  }
  rows.Clear();
  EXPECT_EQ(rows.RowCount(), 0);
  // Moving the pointer on by one makes "second" the first cell of a one-cell row, which shows that
  // a cleared set can be filled again.
  rows.AppendRow(1, narrow + 1, names);
  EXPECT_EQ(rows.GetString(0, 0), "second");
}

TEST(IsSelectStatement, SkipsLeadingBlanksAndHighBytes) {
  // Comments are not skipped, so a select behind "-- c" does not count as one. "sel" and "" cover
  // texts shorter than the keyword.
  struct Case {
    const char* sql;
    bool select;
  } cases[] = {{" \r\n\tselect 1", true}, {"SeLeCt 1", true}, {"\xA0\xC2select", true},
               {"update t set n=1", false}, {"sel", false}, {"", false}, {"-- c\nselect 1", false}};
  for (const Case& c : cases) EXPECT_EQ(IsSelectStatement(c.sql), c.select) << c.sql;
}

TEST(EscapeSql, DoublesSingleQuotes) {
  // Surrounding quotes are not added, so an empty text stays empty and the caller writes the
  // quotes around the value.
  EXPECT_EQ(EscapeSql(""), "");
  EXPECT_EQ(EscapeSql("plain"), "plain");
  EXPECT_EQ(EscapeSql("a'b"), "a''b");
  EXPECT_EQ(EscapeSql("''"), "''''");
}

TEST_F(DbLayerTest, CreateTableIfMissingReadsTheThirdWord) {
  EXPECT_EQ(db_.CreateTableIfMissing("create table extra(a int)"), 1);
  EXPECT_EQ(db_.CreateTableIfMissing("create table extra(a int, b int)"), 1) << "exists: kept";
  // Still one column: the second call reported success without applying its wider definition, so
  // this method cannot be used to add columns to an existing table.
  EXPECT_EQ(db_.QueryInt("select count(*) from pragma_table_info('extra')", -1), 1);
  EXPECT_EQ(db_.CreateTableIfMissing("create table without parenthesis"), 0);
}

TEST_F(DbLayerTest, LongBatchesCommitInChunksOfAThousand) {
  TransactionLog log(db_);
  TStatementBatch batch(db_);
  for (int i = 0; i < 2500; ++i) {
    batch.Add({"insert into t(tag,n) values(?,?)", {std::string("row'") + std::to_string(i), i}});
  }
  // Of 2500 rows, 2000 are committed by now and 500 still wait in the batch; Flush runs that
  // remainder as a transaction of its own.
  EXPECT_EQ(log.Transactions().size(), 2u) << "two full chunks ran while adding";
  EXPECT_EQ(batch.Flush(), 1);
  std::vector<size_t> sizes;
  for (const auto& tx : log.Transactions()) sizes.push_back(tx.size());
  EXPECT_EQ(sizes, (std::vector<size_t>{1000, 1000, 500}));
  EXPECT_EQ(Count(), 2500);
  EXPECT_EQ(db_.QueryString("select tag from t where n=2499"), "row'2499");
}

TEST_F(DbLayerTest, NestedBatchesCommitOnceAtTheOuterCommit) {
  TransactionLog log(db_);
  ASSERT_EQ(db_.Begin(), 1);
  // SQLite does not nest "begin", so a batch run inside an open transaction has to join it and
  // leave the commit to the caller.
  EXPECT_EQ(db_.ExecListBatch(std::vector<std::string>{"insert into t(n) values(1)",
                                                       "insert into t(n) values(2)"}),
            1);
  // A map batch runs in the order of its keys, not in the order written here: "a" inserts 3 before
  // "b" inserts 4, which the ids confirm below.
  EXPECT_EQ(db_.ExecMapBatch({{"b", "insert into t(n) values(4)"}, {"a", "insert into t(n) values(3)"}}), 1);
  EXPECT_TRUE(log.Transactions().empty());
  EXPECT_EQ(db_.Commit(), 1);
  ASSERT_EQ(log.Transactions().size(), 1u);
  EXPECT_EQ(log.Transactions()[0].size(), 4u);
  EXPECT_EQ(db_.QueryString("select group_concat(n) from (select n from t order by id)"), "1,2,3,4");
  EXPECT_EQ(db_.Commit(), 0) << "no open transaction";
}

TEST_F(DbLayerTest, AFailingStatementDoesNotStopItsBatch) {
  // A result of 0 does not mean the batch was undone. The statements before and after the failing
  // one are both stored, so a caller that simply repeats the batch would insert them twice.
  EXPECT_EQ(db_.ExecListBatch(std::vector<std::string>{
                "insert into t(n) values(1)", "insert into missing values(1)", "insert into t(n) values(2)"}),
            0);
  EXPECT_EQ(Count(), 2);
  EXPECT_EQ(db_.ExecListBatch(std::vector<std::string>{}), 1);
}

TEST_F(DbLayerTest, ConcurrentBatchesNeverShareATransaction) {
  TransactionLog log(db_);
  constexpr int kBatches = 20;
  constexpr int kRows = 50;
  // The writers ignore the results of their batches; a lost one shows up in the row count after
  // the threads have joined.
  auto writer = [this](int tag) {
    for (int b = 0; b < kBatches; ++b) {
      std::vector<TSqlStatement> batch;
      for (int i = 0; i < kRows; ++i) batch.push_back({"insert into t(tag,n) values(?,?)", {std::to_string(tag), i}});
      db_.ExecListBatch(batch);
    }
  };
  std::thread a(writer, 1);
  std::thread b(writer, 2);
  // Single inserts run outside a batch and must each become a transaction of one row, even while
  // another thread has a batch open on the same connection.
  std::thread single([this] {
    for (int i = 0; i < 200; ++i) db_.Exec(TSqlStatement{"insert into t(tag,n) values('solo',?)", {i}});
  });
  a.join();
  b.join();
  single.join();

  // 2 * 20 * 50 + 200 makes 2200 rows.
  EXPECT_EQ(Count(), 2 * kBatches * kRows + 200);
  int batches = 0;
  int singles = 0;
  for (const auto& tx : log.Transactions()) {
    ASSERT_FALSE(tx.empty());
    // Each logged change carries the id of its thread. A single insert caught in an open batch
    // would give a transaction of 51 rows with two different ids.
    for (const std::thread::id& id : tx) ASSERT_EQ(id, tx[0]) << "a transaction took in another thread's rows";
    if (tx.size() == static_cast<size_t>(kRows)) ++batches;
    if (tx.size() == 1) ++singles;
  }
  EXPECT_EQ(batches, 2 * kBatches);
  EXPECT_EQ(singles, 200);
}

TEST_F(DbLayerTest, EachCallGetsItsOwnErrorText) {
  // Atomic because both threads count into it.
  std::atomic<int> wrong{0};
  auto fail = [&](const std::string& table) {
    for (int i = 0; i < 300; ++i) {
      TSqlError error;
      // Each thread looks for its own table name in the error. If calls shared one error text, a
      // thread would sooner or later read the other's name.
      if (db_.Exec("select * from " + table, nullptr, &error) != 0 ||
          error.text.find(table) == std::string::npos) {
        ++wrong;
      }
    }
  };
  std::thread a(fail, "missing_a");
  std::thread b(fail, "missing_b");
  a.join();
  b.join();
  EXPECT_EQ(wrong.load(), 0);
}

// Holds an exclusive lock on a database file from a second connection, as the
// program's own reader or another process might.
class ExclusiveHolder {
 public:
  // "begin exclusive" takes the lock at once rather than at the first write, so it is in force as
  // soon as the object exists.
  explicit ExclusiveHolder(const std::string& path) {
    sqlite3_open(path.c_str(), &db_);
    sqlite3_exec(db_, "begin exclusive", nullptr, nullptr, nullptr);
  }
  // Closing rolls back a transaction that is still open, so the lock ends here even if Release was
  // not called.
  ~ExclusiveHolder() { sqlite3_close(db_); }
  void Release() { sqlite3_exec(db_, "commit", nullptr, nullptr, nullptr); }

 private:
  sqlite3* db_ = nullptr;
};

// A file of an older version lacks columns and indexes that later versions
// added: opening adds them and keeps its rows. A file this version made has
// them all, and opening it again runs no statement that fails (each failure
// prints an error line).
TEST(DbOpen, AnOlderFileGetsTheLaterColumnsAndIndexesAndANewOneRunsNothingThatFails) {
  TempDir dir;
  const std::string path = dir.File("VordaChat.db");
  {
    // The old layout is written through raw SQLite, since opening the file with TDBManager would
    // already upgrade it. It is closed again before the manager opens it.
    sqlite3* old = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &old), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(old,
                           "create table vd_group(groupid varchar(128),groupname varchar(128),primary key (groupid));"
                           "insert into vd_group values('g1','kept');"
                           "create table vd_message(id integer PRIMARY KEY autoincrement,msgid integer(10) default 0,"
                           "accountid integer(20) default 0,content text,sendtime Datetime)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(old);
  }
  TDBManager db;
  ASSERT_EQ(db.Open(path), 1);
  EXPECT_EQ(db.QueryString("select groupname from vd_group where groupid='g1'"), "kept");
  struct Added {
    const char* table;
    const char* column;
  } added[] = {{"vd_group", "gmsg"}, {"vd_group", "banall"}, {"vd_message", "serialid"}, {"vd_message", "fwflag"}};
  for (const Added& a : added) {
    EXPECT_EQ(db.QueryInt("select count(*) from pragma_table_info(?) where name=?", 0, {a.table, a.column}), 1)
        << a.table << "." << a.column;
  }
  EXPECT_EQ(db.QueryInt("select count(*) from sqlite_master where type='index' and name='msg_index1'", 0), 1);
  // The table is empty, so 0 is the true count; a missing fwflag column would fail the query and
  // give -1.
  EXPECT_EQ(db.QueryInt("select count(*) from vd_message where fwflag=0", -1), 0) << "the added columns are usable";
  db.Close();

  for (int open = 0; open < 2; ++open) {
    // Capturing begins before the open, whose error lines would go to stdout. Fetching the text
    // ends the capture, so each round needs its own pair of calls.
    testing::internal::CaptureStdout();
    ASSERT_EQ(db.Open(open == 0 ? path : dir.File("New.db")), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << (open == 0 ? "the upgraded file" : "a new file");
    db.Close();
  }
}

TEST(DbOpen, CorruptFileIsMovedAsideAndRecreated) {
  TempDir dir;
  const std::string path = dir.File("VordaChat.db");
  // Two pages' worth of "x" lacks the header of a SQLite file, so SQLite rejects it as not being a
  // database.
  const std::string garbage(8192, 'x');
  ASSERT_TRUE(WriteWholeFile(path, garbage));

  TDBManager db;
  ASSERT_EQ(OpenDatabaseKeepingData(db, path), 1);
  EXPECT_EQ(db.QueryInt("select count(*) from sqlite_master where type='table' and name like 'vd_%'", 0), 9);

  std::string aside;
  for (const std::string& name : ListDir(dir.path())) {
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    if (name.rfind("VordaChat.db.corrupt-", 0) == 0) aside = name;
  }
  ASSERT_FALSE(aside.empty()) << "the damaged file is kept under a new name";
  EXPECT_EQ(ReadWholeFile(dir.File(aside)), garbage);
}

// A statement that found the file damaged marks it; the mark holds until the
// next opening, in this run or a later one, which moves the file aside.
TEST(DbOpen, AFileMarkedDamagedIsMovedAsideAtTheNextOpen) {
  TempDir dir;
  const std::string path = dir.File("VordaChat.db");
  {
    TDBManager first;
    ASSERT_EQ(first.Open(path), 1);
    ASSERT_EQ(first.Exec("insert into vd_remark(account,name) values('a','kept aside')"), 1);
  }
  // An empty file at this path is enough to mark the database. The first manager's scope has
  // ended, so the next open is the one that meets the mark.
  ASSERT_TRUE(WriteWholeFile(DamageMarkPath(path), ""));

  TDBManager db;
  std::string aside;
  ASSERT_EQ(OpenDatabaseKeepingData(db, path, &aside), 1);
  // The path handed back is complete, so it can be opened as it stands further down.
  ASSERT_EQ(aside.rfind(path + ".corrupt-", 0), 0u) << aside;
  EXPECT_EQ(db.QueryInt("select count(*) from vd_remark", -1), 0) << "a new database";
  EXPECT_FALSE(db.IsDamaged());
  EXPECT_EQ(ListDir(dir.path()).size(), 2u) << "the mark is gone: the database and the one aside remain";
  TDBManager old;
  ASSERT_EQ(old.Open(aside), 1);
  EXPECT_EQ(old.QueryString("select name from vd_remark"), "kept aside");

  // aside still holds the path from the first call. That it comes back empty shows the result is
  // written even when nothing was moved.
  ASSERT_EQ(OpenDatabaseKeepingData(db, path, &aside), 1);
  EXPECT_EQ(aside, "") << "an unmarked sound file stays";
}

TEST(DbOpen, LockedFileIsReportedAndKept) {
  TempDir dir;
  const std::string path = dir.File("VordaChat.db");
  {
    TDBManager first;
    ASSERT_EQ(first.Open(path), 1);
    ASSERT_EQ(first.SetSaveInfo(2, "history", "precious"), 1);
  }
  ExclusiveHolder holder(path);
  TDBManager db;
  // A short wait lets the open give up after about 20 ms instead of sitting out a longer timeout.
  db.SetBusyTimeout(20);
  // A locked file must not be taken for a damaged one: moving it aside would replace a sound
  // history with an empty database.
  EXPECT_EQ(OpenDatabaseKeepingData(db, path), 0);
  EXPECT_EQ(db.OpenErrorCode() & 0xff, SQLITE_BUSY);
  EXPECT_FALSE(db.IsOpen());
  holder.Release();

  EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"VordaChat.db"}) << "nothing moved or deleted";
  ASSERT_EQ(OpenDatabaseKeepingData(db, path), 1);
  EXPECT_EQ(db.GetSaveInfo(2, "history"), "precious");
}

TEST(DbOpen, WritesWaitForAnotherConnectionsLock) {
  TempDir dir;
  const std::string path = dir.File("VordaChat_info.db");
  InfoDBManager db;
  ASSERT_EQ(db.Open(path), 1);
  ExclusiveHolder holder(path);
  // The lock is released from a second thread because this one is blocked inside the write. The
  // connection's own waiting time has to outlast these 100 ms.
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    holder.Release();
  });
  EXPECT_EQ(db.SetSaveInfo(1, "TOKEN", "abc"), 1) << "the write waits instead of failing busy";
  release.join();
  EXPECT_EQ(db.GetSaveInfo(1, "TOKEN"), "abc");
}

// The library keeps messages and tokens in its files: whatever journal a
// connection uses, the file and its journals are the owner's alone, even
// under the common umask that leaves new files readable by all.
TEST(DbFileModes, DatabaseAndJournalsAreOwnerOnly) {
  // Under 022 a file created with 0666 ends up as 0644, readable by all, so the 0600 expected
  // below cannot come from the umask.
  TUmaskScope umask(022);
  struct Case {
    const char* journalMode;
    std::vector<std::string> companions;  // present after a write
  } cases[] = {
      {"persist", {"-journal"}},
      {"wal", {"-wal", "-shm"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.journalMode);
    TempDir dir;
    const std::string path = dir.File("VordaChat.db");
    TSQLiteDB db;
    ASSERT_EQ(db.Open(path), 1);
    ASSERT_EQ(db.Exec(std::string("PRAGMA journal_mode = ") + c.journalMode, nullptr), 1);
    // A write is needed before the companions exist. Persist mode keeps the journal file after the
    // commit, and the WAL files stay while the connection is open, so the modes are read before db
    // goes out of scope.
    ASSERT_EQ(db.Exec("create table t(a); insert into t values(1)", nullptr), 1);
    EXPECT_EQ(ModeOf(path), 0600);
    for (const std::string& suffix : c.companions) EXPECT_EQ(ModeOf(path + suffix), 0600) << suffix;
  }
}

}  // namespace
