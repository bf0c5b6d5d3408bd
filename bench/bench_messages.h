// The received messages the storing benchmarks share: 20,000 messages over
// 100 one-to-one conversations to the own account, and the raw reference
// that stores them, one prepared SQLite insert per message in autocommit
// mode.
#pragma once

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_scratch.h"

inline constexpr int kBenchMessages = 20000;
inline constexpr int kBenchConversations = 100;
inline constexpr char kBenchOwn[] = "10001@vorda.test";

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
inline const std::vector<TBenchMessage>& BenchMessages() {
  static const std::vector<TBenchMessage> messages = [] {
    std::vector<TBenchMessage> out;
    out.reserve(kBenchMessages);
    for (int i = 0; i < kBenchMessages; ++i) {
      const int peer = 20000 + i % kBenchConversations;
      char time[32];
      std::snprintf(time, sizeof time, "2026-03-01 %02d:%02d:%02d", i / 3600 % 24, i / 60 % 60, i % 60);
      out.push_back({100000 + i, peer, std::to_string(peer) + "@vorda.test",
                     "{\"text\":\"It's message " + std::to_string(i) + " of an ordinary chat, with some words.\"}",
                     time, i / kBenchConversations + 1});
    }
    return out;
  }();
  return messages;
}

// The rows of the messages as the message store writes them (received, one
// to one, from device 1 at version 2), through one prepared statement bound
// and stepped once per message.
inline void RawPreparedInserts(sqlite3* db, const std::vector<TBenchMessage>& messages) {
  TRawMessageInsert insert(db);
  for (const TBenchMessage& m : messages) {
    TRawMessage row;
    row.msgid = m.msgid;
    row.accountid = m.accountid;
    row.fromuser = m.from;
    row.fromver = 2;
    row.device = 1;
    row.touser = kBenchOwn;
    row.content = m.content;
    row.sendtime = m.time;
    row.serialid = m.serialid;
    benchmark::DoNotOptimize(insert.Insert(row));
  }
}

// The reference benchmark: the messages stored by RawPreparedInserts into a
// fresh account database of the scratch folder, per iteration.
inline void BenchRawPreparedInserts(benchmark::State& state, const std::string& scratchPrefix) {
  TBenchScratch scratch(scratchPrefix);
  for (auto _ : state) {
    state.PauseTiming();
    sqlite3* db = scratch.FreshRaw();
    state.ResumeTiming();
    RawPreparedInserts(db, BenchMessages());
    state.PauseTiming();
    sqlite3_close(db);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kBenchMessages);
}
