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

#include "bench_messages.h"
#include "bench_scratch.h"
#include "db/db_manager.h"
#include "logic/msg_handler.h"
#include "net/http_task_manager.h"

namespace {

void BM_InsertIncomingMsg(benchmark::State& state) {
  TBenchScratch scratch("msg_store_bench");
  THttpTaskManager tasks(nullptr);
  for (auto _ : state) {
    state.PauseTiming();
    auto db = std::make_shared<TDBManager>();
    scratch.Fresh(*db);
    TMsgSession session;
    session.db = db;
    session.account = kBenchOwn;
    session.deviceType = 3;
    session.version = 7;
    TMsgHandler handler(tasks, std::move(session));
    state.ResumeTiming();
    for (const TBenchMessage& m : BenchMessages()) {
      int atflag = 0;
      benchmark::DoNotOptimize(handler.InsertIncomingMsg(m.msgid, m.from, "", 1, 2, kBenchOwn, 0, m.content, "",
                                                         m.time, 0, m.serialid, atflag));
    }
  }
  state.SetItemsProcessed(state.iterations() * kBenchMessages);
}

// The reference: the same rows through one prepared statement, bound and
// stepped once per message in autocommit mode.
void BM_RawPreparedInserts(benchmark::State& state) { BenchRawPreparedInserts(state, "msg_store_bench"); }

}  // namespace

BENCHMARK(BM_RawPreparedInserts)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_InsertIncomingMsg)->Unit(benchmark::kMillisecond)->Iterations(1);
