// The write batch: units of work on one thread commit in one transaction of
// their database, and what they announce runs only after that commit, in the
// order given; without a batch, or while it stands aside, everything happens
// at once. A second connection to the same file tells what is committed.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "base/os_base.h"
#include "db/db_manager.h"
#include "db/write_batch.h"
#include "support/temp_dir.h"
#include "support/transaction_log.h"

namespace {

class WriteBatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(db_->Open(dir_.File("VordaChat.db")), 1);
    ASSERT_EQ(other_->Open(dir_.File("other.db")), 1);
    for (auto* db : {db_.get(), other_.get()}) ASSERT_EQ(db->Exec("create table t(a integer)"), 1);
    // A row that names no parent fails only at its commit.
    ASSERT_EQ(db_->Exec("pragma foreign_keys=on"), 1);
    ASSERT_EQ(db_->Exec("create table p(id integer primary key)"), 1);
    ASSERT_EQ(db_->Exec("create table c(p integer references p(id) deferrable initially deferred)"), 1);
  }

  // One unit: its own transaction of db, nested in the batch's when one is
  // open, holding one insert.
  void Unit(const std::shared_ptr<BaseDBManager>& db, const std::string& insert) {
    TWriteBatch::Join(db, lock_);
    TMutexLock lock(lock_);
    TDBTransaction transaction(db.get());
    ASSERT_EQ(db->Exec(insert), 1);
    EXPECT_TRUE(transaction.Commit());
  }
  // Rows of t in the file of db as a connection of its own sees them.
  int Committed(const std::shared_ptr<BaseDBManager>& db, const char* table = "t") {
    sqlite3* reader = nullptr;
    int rows = -1;
    if (sqlite3_open_v2(db->Path().c_str(), &reader, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_busy_timeout(reader, 5000);
      sqlite3_stmt* statement = nullptr;
      const std::string sql = std::string("select count(*) from ") + table;
      if (sqlite3_prepare_v2(reader, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
          sqlite3_step(statement) == SQLITE_ROW)
        rows = sqlite3_column_int(statement, 0);
      sqlite3_finalize(statement);
    }
    sqlite3_close(reader);
    return rows;
  }
  // Records an action's name and the rows committed in db when it ran.
  std::function<void()> Note(const std::string& name) {
    return [this, name] { seen_.push_back(name + ":" + std::to_string(Committed(db_))); };
  }

  TempDir dir_;
  std::shared_ptr<BaseDBManager> db_ = std::make_shared<TDBManager>();
  std::shared_ptr<BaseDBManager> other_ = std::make_shared<TDBManager>();
  TBaseMutex lock_;
  std::vector<std::string> seen_;
};

// Each unit's writes and actions, and the moment the batch ends: the units
// commit together, then the actions run in the order given.
TEST_F(WriteBatchTest, UnitsCommitTogetherAndTheirActionsFollowTheCommitInOrder) {
  {
    TWriteBatch batch;
    Unit(db_, "insert into t values(1)");
    TWriteBatch::AfterCommit(Note("first"));
    TWriteBatch::AfterWrites(Note("event"));
    Unit(db_, "insert into t values(2)");
    TWriteBatch::AfterCommit(Note("second"));
    EXPECT_EQ(Committed(db_), 0) << "nothing commits before the batch ends";
    EXPECT_TRUE(seen_.empty());
  }
  EXPECT_EQ(seen_, (std::vector<std::string>{"first:2", "event:2", "second:2"}));
  EXPECT_EQ(db_->TransactionDepth(), 0);
}

TEST_F(WriteBatchTest, AFailedCommitDropsWhatWouldAnnounceItsRowsAndKeepsTheRest) {
  {
    TWriteBatch batch;
    Unit(db_, "insert into t values(1)");
    TWriteBatch::AfterCommit(Note("stored"));
    TWriteBatch::AfterWrites(Note("event"));
    TWriteBatch::StoreAfterCommit(other_, Note("mark"));
    Unit(db_, "insert into c values(7)");
  }
  EXPECT_EQ(seen_, (std::vector<std::string>{"event:0"}));
  EXPECT_EQ(Committed(db_), 0) << "the whole batch is rolled back";
  // The manager is free again: a later write commits on its own.
  Unit(db_, "insert into t values(3)");
  EXPECT_EQ(Committed(db_), 1);
}

// Marks in another database over the stored rows: written after the commit,
// all in one transaction of their database, before the batch's events.
TEST_F(WriteBatchTest, WritesToAnotherDatabaseFollowTheCommitTogetherBeforeTheEvents) {
  TransactionLog log(*other_);
  auto mark = [this](int n) {
    return [this, n] {
      ASSERT_EQ(other_->Exec("insert into t values(" + std::to_string(n) + ")"), 1);
      Note("mark")();
    };
  };
  {
    TWriteBatch batch;
    Unit(db_, "insert into t values(1)");
    TWriteBatch::StoreAfterCommit(other_, mark(1));
    TWriteBatch::AfterWrites(Note("event"));
    Unit(db_, "insert into t values(2)");
    TWriteBatch::StoreAfterCommit(other_, mark(2));
    EXPECT_EQ(Committed(other_), 0);
  }
  EXPECT_EQ(seen_, (std::vector<std::string>{"mark:2", "mark:2", "event:2"}));
  ASSERT_EQ(log.Changes().size(), 1u);
  EXPECT_EQ(log.Changes()[0].size(), 2u);
}

// Flushing inside a unit's open transaction would commit half a unit: it
// waits. Between units it commits, runs the actions, and the batch goes on.
TEST_F(WriteBatchTest, AFlushWaitsForTheOpenUnitAndTheBatchGoesOnAfterIt) {
  TWriteBatch batch;
  Unit(db_, "insert into t values(1)");
  TWriteBatch::AfterCommit(Note("first"));
  {
    TMutexLock lock(lock_);
    TDBTransaction open(db_.get());
    TWriteBatch::FlushCurrent();
    EXPECT_TRUE(seen_.empty());
  }
  TWriteBatch::FlushCurrent();
  EXPECT_EQ(seen_, (std::vector<std::string>{"first:1"}));
  Unit(db_, "insert into t values(2)");
  TWriteBatch::AfterCommit(Note("second"));
  EXPECT_EQ(Committed(db_), 1);
  TWriteBatch::FlushCurrent();
  EXPECT_EQ(seen_, (std::vector<std::string>{"first:1", "second:2"}));
}

// Without a batch, while one stands aside, and inside an inner batch's scope
// that the outer one owns: the cases differ in when the work happens.
TEST_F(WriteBatchTest, WithoutABatchOrWhileItStandsAsideEverythingHappensAtOnce) {
  Unit(db_, "insert into t values(1)");
  TWriteBatch::AfterCommit(Note("alone"));
  EXPECT_EQ(seen_, (std::vector<std::string>{"alone:1"}));

  {
    TWriteBatch batch;
    Unit(db_, "insert into t values(2)");
    TWriteBatch::AfterCommit(Note("held"));
    {
      TWriteBatch::Suspend aside;
      EXPECT_EQ(seen_, (std::vector<std::string>{"alone:1", "held:2"})) << "what came before goes first";
      Unit(db_, "insert into t values(3)");
      TWriteBatch::AfterWrites(Note("aside"));
    }
    {
      TWriteBatch inner;
      Unit(db_, "insert into t values(4)");
    }
    EXPECT_EQ(Committed(db_), 3) << "an inner batch leaves the commit to the outer one";
  }
  EXPECT_EQ(seen_, (std::vector<std::string>{"alone:1", "held:2", "aside:3"}));
  EXPECT_EQ(Committed(db_), 4);
}

TEST_F(WriteBatchTest, AUnitOfAnotherDatabaseCommitsTheFirstOneBeforeItJoins) {
  TWriteBatch batch;
  Unit(db_, "insert into t values(1)");
  TWriteBatch::AfterCommit(Note("first"));
  Unit(other_, "insert into t values(1)");
  EXPECT_EQ(seen_, (std::vector<std::string>{"first:1"}));
  EXPECT_EQ(Committed(other_), 0);
  TWriteBatch::FlushCurrent();
  EXPECT_EQ(Committed(other_), 1);
}

}  // namespace
