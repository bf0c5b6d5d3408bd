// Conversation rows: the rows of vd_messagenew for 2,000 conversations (1,000
// one-to-one, 1,000 groups), each made from its newest stored message by
// TMsgHandler::UpsertConversation in one transaction, as a history page ends,
// against the reference: the same rows (read back from our table) through one
// prepared insert in one transaction.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "bench_scratch.h"
#include "db/db_manager.h"
#include "logic/msg_handler.h"
#include "logic/msg_store.h"
#include "net/http_task_manager.h"

namespace {

// Peer and FillMessages split this count in half: c from 0 to 999 is a one-to-one conversation, c
// from 1000 to 1999 a group. The stored-row check and the item counts use it too, so an even value
// keeps the halves equal.
constexpr int kConversations = 2000;
constexpr char kOwn[] = "10001@vorda.test";

std::string Peer(int c) {
  return c < kConversations / 2 ? std::to_string(20000 + c) + "@vorda.test"
                                : std::to_string(50000 + c) + "@group.vorda.test";
}

// A fresh account database with one received message per conversation (its
// 40th), and the records UpsertConversation gets for them.
std::vector<TMsgRecord> FillMessages(TBenchScratch& scratch, std::shared_ptr<TDBManager>& db) {
  db = std::make_shared<TDBManager>();
  scratch.Fresh(*db);
  db->Begin();
  for (int c = 0; c < kConversations; ++c) {
    const std::string peer = Peer(c);
    const bool group = c >= kConversations / 2;
    // std::stoll stops at the @, so accountid is the peer's number. In a group the sender is a
    // separate member, 30000 + c, and the group fills both fromgroup and touser; in a one-to-one
    // conversation the peer is the sender and touser is kOwn. The closing 40 is the serialid.
    const TSqlStatement insert = {
        "insert into vd_message(msgid,accountid,msgtype,fromuser,fromgroup,fromver,device,touser,totype,content,"
        "remark,localpath,fileurl,sendflag,sendstate,localsend,seeflag,atflag,sendtime,serialid) "
        "values(?,?,0,?,?,1,1,?,?,?,'','','',0,1,0,0,0,?,40)",
        {int64_t{100000 + c}, int64_t{std::stoll(peer)}, group ? std::to_string(30000 + c) + "@vorda.test" : peer,
         group ? peer : std::string(), group ? peer : std::string(kOwn), int64_t{group ? 1 : 0},
         "{\"text\":\"The newest message of conversation " + std::to_string(c) + "\"}",
         std::string("2026-03-01 10:00:00")}};
    if (!db->Exec(insert)) std::abort();
  }
  db->Commit();
  std::vector<TMsgRecord> records;
  // Ids 1 to 2000 are asked for, not the msgid values from 100000 up, so this counts on a fresh
  // database that numbers its rows from 1.
  for (int id = 1; id <= kConversations; ++id) {
    TMsgRecord record;
    if (!LoadMessageRecord(*db, kOwn, id, record)) std::abort();
    // The stored serialid is 40, so 40 - 35 = 5. The check after the timed part looks for exactly
    // this number; change one and the other must follow.
    record.maxreadsid = 35;  // five unread
    records.push_back(record);
  }
  return records;
}

void BM_UpsertConversationRows(benchmark::State& state) {
  TBenchScratch scratch("conversation_rows_bench");
  THttpTaskManager tasks(nullptr);
  for (auto _ : state) {
    state.PauseTiming();
    std::shared_ptr<TDBManager> db;
    const std::vector<TMsgRecord> records = FillMessages(scratch, db);
    TMsgSession session;
    session.db = db;
    session.account = kOwn;
    session.deviceType = 2;
    // The session is moved into the handler and not used again here, while the local db pointer
    // stays valid for the check below.
    TMsgHandler handler(tasks, std::move(session));
    state.ResumeTiming();
    {
      // The inner block ends the transaction object's life before the clock is paused, so its
      // clean-up is timed along with the upserts and the commit.
      TMsgTransaction transaction(db.get());
      for (const TMsgRecord& record : records) benchmark::DoNotOptimize(handler.UpsertConversation(record));
      if (!transaction.Commit()) state.SkipWithError("commit failed");
    }
    state.PauseTiming();
    // Counting only rows with unread=5 proves two things at once: each conversation got its row,
    // and the unread count was worked out from the record. It runs with the clock paused.
    if (db->QueryInt("select count(*) from vd_messagenew where unread=5", 0) != kConversations)
      state.SkipWithError("the rows were not stored");
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kConversations);
}

// The reference: the rows our path stored, read back, then written again
// into a fresh database by one prepared insert in one transaction.
void BM_RawConversationInserts(benchmark::State& state) {
  TBenchScratch scratch("conversation_rows_bench_raw");
  std::vector<std::vector<std::string>> rows;
  int columns = 0;
  {
    std::shared_ptr<TDBManager> db;
    const std::vector<TMsgRecord> records = FillMessages(scratch, db);
    THttpTaskManager tasks(nullptr);
    TMsgSession session;
    session.db = db;
    session.account = kOwn;
    TMsgHandler handler(tasks, std::move(session));
    // This pass only produces the rows to copy and lies outside the timed loop, so it does without
    // a transaction.
    for (const TMsgRecord& record : records) handler.UpsertConversation(record);
    TQueryResult stored;
    if (!db->Exec("select * from vd_messagenew", &stored)) std::abort();
    // The width comes from the result, so the insert built below fits the table whatever its
    // number of columns.
    columns = stored.ColumnCount();
    for (int r = 0; r < stored.RowCount(); ++r) {
      rows.emplace_back();
      for (int c = 0; c < columns; ++c) rows.back().push_back(stored.GetString(r, c));
    }
  }
  std::string marks;
  // Only the first mark goes without a comma: three columns give "?,?,?".
  for (int c = 0; c < columns; ++c) marks += c ? ",?" : "?";
  for (auto _ : state) {
    state.PauseTiming();
    sqlite3* db = scratch.FreshRaw();
    state.ResumeTiming();
    // Preparing and finalizing are inside the timed part, once per iteration and not once per row.
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, ("insert into vd_messagenew values(" + marks + ")").c_str(), -1, &insert, nullptr);
    sqlite3_exec(db, "begin transaction", nullptr, nullptr, nullptr);
    for (const std::vector<std::string>& row : rows) {
      // Parameters count from 1, hence c + 1. SQLITE_STATIC makes no copy, which holds because
      // rows outlives every step. Each value is bound as text, and SQLite's column affinity turns
      // it back into a number where the column is numeric.
      for (int c = 0; c < columns; ++c)
        sqlite3_bind_text(insert, c + 1, row[static_cast<size_t>(c)].data(),
                          static_cast<int>(row[static_cast<size_t>(c)].size()), SQLITE_STATIC);
      if (sqlite3_step(insert) != SQLITE_DONE) state.SkipWithError("insert failed");
      // A stepped statement must be reset before it takes new bindings for the next row.
      sqlite3_reset(insert);
    }
    sqlite3_exec(db, "commit transaction", nullptr, nullptr, nullptr);
    sqlite3_finalize(insert);
    state.PauseTiming();
    sqlite3_close(db);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kConversations);
}

}  // namespace

// The fixed count gives both benchmarks the same ten iterations. Left to itself, the library would
// choose the count from the measured time, and the untimed set-up is repeated in every iteration.
BENCHMARK(BM_RawConversationInserts)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_UpsertConversationRows)->Unit(benchmark::kMillisecond)->Iterations(10);
