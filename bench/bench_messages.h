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
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db,
                     "insert into vd_message(msgid,accountid,msgtype,fromuser,fromgroup,fromver,device,touser,"
                     "totype,content,remark,localpath,fileurl,sendflag,sendstate,localsend,seeflag,atflag,"
                     "sendtime,serialid) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                     -1, &stmt, nullptr);
  for (const TBenchMessage& m : messages) {
    sqlite3_bind_int64(stmt, 1, m.msgid);
    sqlite3_bind_int64(stmt, 2, m.accountid);
    sqlite3_bind_int64(stmt, 3, 0);
    sqlite3_bind_text(stmt, 4, m.from.c_str(), static_cast<int>(m.from.size()), SQLITE_STATIC);
    sqlite3_bind_text(stmt, 5, "", 0, SQLITE_STATIC);
    sqlite3_bind_int64(stmt, 6, 2);
    sqlite3_bind_int64(stmt, 7, 1);
    sqlite3_bind_text(stmt, 8, kBenchOwn, -1, SQLITE_STATIC);
    sqlite3_bind_int64(stmt, 9, 0);
    sqlite3_bind_text(stmt, 10, m.content.c_str(), static_cast<int>(m.content.size()), SQLITE_STATIC);
    for (int p = 11; p <= 13; ++p) sqlite3_bind_text(stmt, p, "", 0, SQLITE_STATIC);
    for (int p = 14; p <= 18; ++p) sqlite3_bind_int64(stmt, p, p == 15 ? 1 : 0);
    sqlite3_bind_text(stmt, 19, m.time.c_str(), static_cast<int>(m.time.size()), SQLITE_STATIC);
    sqlite3_bind_int64(stmt, 20, m.serialid);
    benchmark::DoNotOptimize(sqlite3_step(stmt));
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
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
