// History storage: one history reply of 10,000 messages over 200 one-to-one
// conversations (every sender's profile cached) stored by OnHistoryResult
// into a fresh account database, and the same reply again when every message
// is stored, against the reference: the same rows through one prepared
// SQLite insert in one transaction.
#include <benchmark/benchmark.h>
#include <json/json.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench_scratch.h"
#include "core/api_packet.h"
#include "db/db_manager.h"
#include "history_service.h"
#include "logic/contact_cache.h"
#include "logic/msg_sync_manager.h"
#include "net/http_task_manager.h"

namespace {

constexpr int kMessages = 10000;
constexpr int kConversations = 200;
constexpr char kOwn[] = "10001@vorda.test";

// Message i comes from conversation i % 200, with a rising id, time and
// serial id within its conversation.
const std::vector<TPeerHistoryMessage>& Messages() {
  static const std::vector<TPeerHistoryMessage> messages = [] {
    std::vector<TPeerHistoryMessage> out;
    for (int i = 0; i < kMessages; ++i) {
      TPeerHistoryMessage m;
      m.id = 100000 + i;
      m.fromuser = std::to_string(20000 + i % kConversations) + "@vorda.test";
      m.touser = kOwn;
      m.content = "{\"text\":\"It's message " + std::to_string(i) + " of an ordinary chat, with some words.\"}";
      m.serialid = i / kConversations + 1;
      char time[32];
      std::snprintf(time, sizeof time, "2026-03-01 %02d:%02d:%02d", i / 3600 % 24, i / 60 % 60, i % 60);
      m.curtime = time;
      out.push_back(m);
    }
    return out;
  }();
  return messages;
}

// The reply of a one-to-one download holding every message, with a read
// position in each conversation.
const std::string& Reply() {
  static const std::string reply = [] {
    Json::Value value;
    value["code"] = 1;
    Json::Value& result = value["result"];
    for (const TPeerHistoryMessage& m : Messages()) result["array"].append(TPeerHistoryService::MessageJson(m));
    std::string readid;
    for (int c = 0; c < kConversations; ++c)
      readid += (c ? "," : "") + std::to_string(20000 + c) + "|" + std::to_string(100000 + kMessages / 2);
    result["maxid"] = static_cast<Json::Int64>(Messages().back().id);
    result["count"] = kMessages;
    result["finish"] = 1;
    result["readid"] = readid;
    return Json::FastWriter().write(value);
  }();
  return reply;
}

// An account database and its companion in the scratch folder, and a
// session over them whose senders are all in the contact cache.
class THistoryTarget {
 public:
  explicit THistoryTarget(TBenchScratch& scratch) : scratch_(scratch) {
    for (int c = 0; c < kConversations; ++c) {
      TContactInfo info;
      info.account = std::to_string(20000 + c) + "@vorda.test";
      info.version = 5;
      contacts_.Insert(info);
    }
  }
  // Fresh, empty databases.
  void Fresh() {
    db_ = std::make_shared<TDBManager>();
    info_ = std::make_shared<InfoDBManager>();
    scratch_.Remove();
    const std::string infoPath = scratch_.Db().substr(0, scratch_.Db().size() - 3) + "_info.db";
    unlink(infoPath.c_str());
    db_->Open(scratch_.Db());
    info_->Open(infoPath);
  }
  // OnHistoryResult of the reply, as the one-to-one download stores it.
  bool Store() {
    TMsgSession session;
    session.db = db_;
    session.infoDb = info_;
    session.account = kOwn;
    session.deviceType = 2;
    session.contacts = &contacts_;
    TMsgSyncManager history(tasks_, std::move(session));
    TAPIPacket packet;
    int finish = 0;
    return history.OnHistoryResult(packet, Reply(), 0, finish);
  }
  int Rows() { return db_->QueryInt("select count(*) from vd_message", 0); }

 private:
  TBenchScratch& scratch_;
  THttpTaskManager tasks_{nullptr};
  TContactCache contacts_;
  std::shared_ptr<TDBManager> db_;
  std::shared_ptr<InfoDBManager> info_;
};

void BM_HistoryReplyIntoFreshDatabase(benchmark::State& state) {
  TBenchScratch scratch("history_bench");
  THistoryTarget target(scratch);
  Reply();
  for (auto _ : state) {
    state.PauseTiming();
    target.Fresh();
    state.ResumeTiming();
    benchmark::DoNotOptimize(target.Store());
  }
  if (target.Rows() != kMessages) state.SkipWithError("not every message was stored");
  state.SetItemsProcessed(state.iterations() * kMessages);
}

void BM_HistoryReplyAllStored(benchmark::State& state) {
  TBenchScratch scratch("history_bench");
  THistoryTarget target(scratch);
  target.Fresh();
  target.Store();
  for (auto _ : state) benchmark::DoNotOptimize(target.Store());
  if (target.Rows() != kMessages) state.SkipWithError("a message was stored twice");
  state.SetItemsProcessed(state.iterations() * kMessages);
}

// The reference: the same rows through one prepared insert, bound and stepped
// once per message in one transaction.
void BM_RawPreparedOneTransaction(benchmark::State& state) {
  TBenchScratch scratch("history_bench");
  for (auto _ : state) {
    state.PauseTiming();
    sqlite3* db = scratch.FreshRaw();
    state.ResumeTiming();
    {
      TRawMessageInsert insert(db);
      sqlite3_exec(db, "begin transaction", nullptr, nullptr, nullptr);
      for (const TPeerHistoryMessage& m : Messages()) {
        TRawMessage row;
        row.msgid = m.id;
        row.accountid = std::atoll(m.fromuser.c_str());
        row.fromuser = m.fromuser;
        row.fromver = m.fromversion;
        row.device = m.fromdev;
        row.touser = m.touser;
        row.content = m.content;
        row.sendtime = m.curtime;
        row.serialid = m.serialid;
        benchmark::DoNotOptimize(insert.Insert(row));
      }
      sqlite3_exec(db, "commit transaction", nullptr, nullptr, nullptr);
    }
    state.PauseTiming();
    sqlite3_close(db);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
}

}  // namespace

BENCHMARK(BM_RawPreparedOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_HistoryReplyIntoFreshDatabase)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_HistoryReplyAllStored)->Unit(benchmark::kMillisecond)->Iterations(10);
