// Storing received messages: 20,000 messages over 100 one-to-one
// conversations through TMsgHandler::InsertIncomingMsg (duplicate check,
// insert, conversation row, all under the insert lock) against raw prepared
// SQLite inserts of the same rows, one autocommit statement per message, on
// a connection with the same pragmas and schema.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench_scratch.h"
#include "db/db_manager.h"
#include "logic/msg_handler.h"
#include "net/http_task_manager.h"

namespace {

constexpr int kMessages = 20000;
constexpr int kConversations = 100;
constexpr char kOwn[] = "10001@vorda.test";

struct TBenchMessage {
  int64_t msgid;
  int64_t accountid;
  std::string from;
  std::string content;
  std::string time;
  int64_t serialid;
};

// Message i comes from conversation i % 100, with its own server id, a
// serial id that grows within its conversation and a rising time.
const std::vector<TBenchMessage>& Messages() {
  static const std::vector<TBenchMessage> messages = [] {
    std::vector<TBenchMessage> out;
    out.reserve(kMessages);
    for (int i = 0; i < kMessages; ++i) {
      const int peer = 20000 + i % kConversations;
      char time[32];
      std::snprintf(time, sizeof time, "2026-03-01 %02d:%02d:%02d", i / 3600 % 24, i / 60 % 60, i % 60);
      out.push_back({100000 + i, peer, std::to_string(peer) + "@vorda.test",
                     "{\"text\":\"It's message " + std::to_string(i) + " of an ordinary chat, with some words.\"}",
                     time, i / kConversations + 1});
    }
    return out;
  }();
  return messages;
}

void BM_InsertIncomingMsg(benchmark::State& state) {
  TBenchScratch scratch("msg_store_bench");
  THttpTaskManager tasks(nullptr);
  for (auto _ : state) {
    state.PauseTiming();
    auto db = std::make_shared<TDBManager>();
    scratch.Fresh(*db);
    TMsgSession session;
    session.db = db;
    session.account = kOwn;
    session.deviceType = 3;
    session.version = 7;
    TMsgHandler handler(tasks, std::move(session));
    state.ResumeTiming();
    for (const TBenchMessage& m : Messages()) {
      int atflag = 0;
      benchmark::DoNotOptimize(handler.InsertIncomingMsg(m.msgid, m.from, "", 1, 2, kOwn, 0, m.content, "", m.time,
                                                         0, m.serialid, atflag));
    }
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
}

// The reference: the same rows through one prepared statement, bound and
// stepped once per message in autocommit mode.
void BM_RawPreparedInserts(benchmark::State& state) {
  TBenchScratch scratch("msg_store_bench");
  for (auto _ : state) {
    state.PauseTiming();
    sqlite3* db = scratch.FreshRaw();
    state.ResumeTiming();
    {
      TRawMessageInsert insert(db);
      for (const TBenchMessage& m : Messages()) {
        TRawMessage row;
        row.msgid = m.msgid;
        row.accountid = m.accountid;
        row.fromuser = m.from;
        row.fromver = 2;
        row.device = 1;
        row.touser = kOwn;
        row.content = m.content;
        row.sendtime = m.time;
        row.serialid = m.serialid;
        benchmark::DoNotOptimize(insert.Insert(row));
      }
    }
    state.PauseTiming();
    sqlite3_close(db);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
}

}  // namespace

BENCHMARK(BM_RawPreparedInserts)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_InsertIncomingMsg)->Unit(benchmark::kMillisecond)->Iterations(1);
