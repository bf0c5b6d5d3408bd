// Message-row inserts through the database layer against raw prepared SQLite
// inserts in one transaction, and opening an account database.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_scratch.h"
#include "db/db_manager.h"

namespace {

constexpr int kRows = 100000;

// The twenty parameters are filled by position, in MessageArgs and again in the raw benchmark. A
// change to the column list must be made in both, and in MessageText, which spells out the same
// columns.
const char kInsertMessage[] =
    "insert into vd_message(msgid,accountid,msgtype,fromuser,fromgroup,fromver,device,touser,totype,"
    "content,remark,localpath,fileurl,sendflag,sendstate,localsend,seeflag,atflag,sendtime,serialid) "
    "values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";

// The apostrophe is deliberate work for the text variant: inside a quoted SQL literal it has to be
// escaped, while a bound value needs nothing.
const std::string kContent = "{\"text\":\"It's a message of ordinary length, with a quote and some words.\"}";
const std::string kRemark = "{\"atUsers\":[],\"atAll\":false}";

// The values follow the column order of kInsertMessage. Only the first and last, msgid and
// serialid, change with i.
TSqlArgs MessageArgs(int i) {
  return {i, int64_t{12345}, 0, std::string("12345@vorda.com"), std::string(""), 3, 1,
          std::string("1000@vorda.com"), 0, kContent, kRemark, std::string(""), std::string(""),
          0, 1, 0, 0, 0, std::string("2026-01-01 12:00:00"), i};
}

// The statement as other parts of the library write it: values in the text,
// quoted ones escaped.
std::string MessageText(int i) {
  // Builds the same row as MessageArgs(i). Because the number is part of the text, no two rows
  // share a statement text, unlike the bound form, where kInsertMessage is the same for all of
  // them.
  const std::string n = std::to_string(i);
  return "insert into vd_message(msgid,accountid,msgtype,fromuser,fromgroup,fromver,device,touser,totype,"
         "content,remark,localpath,fileurl,sendflag,sendstate,localsend,seeflag,atflag,sendtime,serialid) "
         "values(" + n + ",12345,0,'12345@vorda.com','',3,1,'1000@vorda.com',0,'" + EscapeSql(kContent) +
         "','" + EscapeSql(kRemark) + "','','',0,1,0,0,0,'2026-01-01 12:00:00'," + n + ")";
}

void BM_LayerBatchChunked(benchmark::State& state) {
  TBenchScratch scratch("db_bench");
  TDBManager db;
  for (auto _ : state) {
    state.PauseTiming();
    scratch.Fresh(db);
    state.ResumeTiming();
    TStatementBatch batch(db);
    // The arguments are built with the clock running, so this measures making the statements as
    // well as storing them.
    for (int i = 0; i < kRows; ++i) batch.Add({kInsertMessage, MessageArgs(i)});
    // Flush is inside the timed part, so rows the batch may still hold after the last Add are
    // counted too.
    benchmark::DoNotOptimize(batch.Flush());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_LayerBatchOneTransaction(benchmark::State& state) {
  TBenchScratch scratch("db_bench");
  TDBManager db;
  for (auto _ : state) {
    state.PauseTiming();
    scratch.Fresh(db);
    state.ResumeTiming();
    std::vector<TSqlStatement> statements;
    // All 100,000 statements are in memory before the single ExecListBatch call. Reserving keeps
    // the vector from growing, and moving its elements, during the timed part.
    statements.reserve(kRows);
    for (int i = 0; i < kRows; ++i) statements.push_back({kInsertMessage, MessageArgs(i)});
    benchmark::DoNotOptimize(db.ExecListBatch(statements));
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_LayerTextBatchChunked(benchmark::State& state) {
  TBenchScratch scratch("db_bench");
  TDBManager db;
  for (auto _ : state) {
    state.PauseTiming();
    scratch.Fresh(db);
    state.ResumeTiming();
    std::vector<std::string> statements;
    for (int i = 0; i < kRows; ++i) {
      statements.push_back(MessageText(i));
      // A full chunk is sent and the vector emptied for the next one. The call after the loop
      // sends the remainder, which is an empty list when kRows is a multiple of the chunk size.
      if (statements.size() == TStatementBatch::kDefaultChunk) {
        db.ExecListBatch(statements);
        statements.clear();
      }
    }
    benchmark::DoNotOptimize(db.ExecListBatch(statements));
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

// The reference: one prepared statement, bound and stepped 100,000 times in one
// transaction on a connection with the same pragmas and schema.
void BM_RawPreparedOneTransaction(benchmark::State& state) {
  TBenchScratch scratch("db_bench");
  for (auto _ : state) {
    state.PauseTiming();
    sqlite3* db = scratch.FreshRaw();
    state.ResumeTiming();
    sqlite3_stmt* stmt = nullptr;
    // The statement is prepared once per iteration, with the clock running, and then reused for
    // every row.
    sqlite3_prepare_v2(db, kInsertMessage, -1, &stmt, nullptr);
    sqlite3_exec(db, "begin transaction", nullptr, nullptr, nullptr);
    for (int i = 0; i < kRows; ++i) {
      sqlite3_bind_int64(stmt, 1, i);
      sqlite3_bind_int64(stmt, 2, 12345);
      sqlite3_bind_int64(stmt, 3, 0);
      sqlite3_bind_text(stmt, 4, "12345@vorda.com", -1, SQLITE_STATIC);
      sqlite3_bind_text(stmt, 5, "", -1, SQLITE_STATIC);
      sqlite3_bind_int64(stmt, 6, 3);
      sqlite3_bind_int64(stmt, 7, 1);
      sqlite3_bind_text(stmt, 8, "1000@vorda.com", -1, SQLITE_STATIC);
      sqlite3_bind_int64(stmt, 9, 0);
      // SQLITE_STATIC makes no copy of the text. That holds here because the constants and
      // literals outlive the statement.
      sqlite3_bind_text(stmt, 10, kContent.c_str(), static_cast<int>(kContent.size()), SQLITE_STATIC);
      sqlite3_bind_text(stmt, 11, kRemark.c_str(), static_cast<int>(kRemark.size()), SQLITE_STATIC);
      sqlite3_bind_text(stmt, 12, "", -1, SQLITE_STATIC);
      sqlite3_bind_text(stmt, 13, "", -1, SQLITE_STATIC);
      // Parameters 14 to 18 are sendflag, sendstate, localsend, seeflag and atflag. Only 15,
      // sendstate, is 1, as in MessageArgs.
      for (int p = 14; p <= 18; ++p) sqlite3_bind_int64(stmt, p, p == 15 ? 1 : 0);
      sqlite3_bind_text(stmt, 19, "2026-01-01 12:00:00", -1, SQLITE_STATIC);
      sqlite3_bind_int64(stmt, 20, i);
      sqlite3_step(stmt);
      sqlite3_reset(stmt);
    }
    sqlite3_exec(db, "commit transaction", nullptr, nullptr, nullptr);
    // The statement goes before the connection, since sqlite3_close refuses to close while a
    // statement is still open.
    sqlite3_finalize(stmt);
    state.PauseTiming();
    sqlite3_close(db);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_OpenNewAccountDatabase(benchmark::State& state) {
  TBenchScratch scratch("db_bench");
  for (auto _ : state) {
    state.PauseTiming();
    // Removing the files first makes each Open start from nothing; without it, every iteration
    // after the first would measure a reopen.
    scratch.Remove();
    state.ResumeTiming();
    // db is destroyed at the end of the iteration with the clock running, so its destructor is
    // part of the measured time.
    TDBManager db;
    benchmark::DoNotOptimize(db.Open(scratch.Db()));
  }
}

void BM_ReopenAccountDatabase(benchmark::State& state) {
  TBenchScratch scratch("db_bench");
  {
    // The block destroys this first manager before the loop, so the timed opens find an existing
    // database that it no longer holds.
    TDBManager db;
    db.Open(scratch.Db());
  }
  for (auto _ : state) {
    TDBManager db;
    benchmark::DoNotOptimize(db.Open(scratch.Db()));
  }
}

// Opening an account of 200,000 messages: the layer's open alone, and the
// opening SetDatabase uses, which adds the quick check of every page.
class TLargeAccount {
 public:
  static constexpr int kMessages = 200000;

  TLargeAccount() : scratch_("db_bench") {
    TDBManager db;
    db.Open(scratch_.Db());
    // Declared after db and so destroyed before it, which the batch needs because it was given
    // that manager.
    TStatementBatch batch(db);
    for (int i = 0; i < kMessages; ++i) batch.Add({kInsertMessage, MessageArgs(i)});
    batch.Flush();
  }
  std::string Db() const { return scratch_.Db(); }

 private:
  TBenchScratch scratch_;
};

void BM_OpenLargeAccount(benchmark::State& state) {
  TLargeAccount account;
  for (auto _ : state) {
    TDBManager db;
    benchmark::DoNotOptimize(db.Open(account.Db()));
  }
}

void BM_OpenLargeAccountWithQuickCheck(benchmark::State& state) {
  TLargeAccount account;
  for (auto _ : state) {
    TDBManager db;
    // The set-up and loop match BM_OpenLargeAccount, so the difference between the two results is
    // what OpenDatabaseKeepingData adds to a plain Open.
    benchmark::DoNotOptimize(OpenDatabaseKeepingData(db, account.Db()));
  }
}

}  // namespace

// The four insert benchmarks run a fixed five iterations of 100,000 rows each, so their figures
// rest on equal work. The opening benchmarks below leave the count to the library.
BENCHMARK(BM_RawPreparedOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LayerBatchChunked)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LayerBatchOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LayerTextBatchChunked)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenNewAccountDatabase)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReopenAccountDatabase)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenLargeAccount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenLargeAccountWithQuickCheck)->Unit(benchmark::kMillisecond);
