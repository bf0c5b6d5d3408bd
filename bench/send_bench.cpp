// Sending messages.
// 1. SendMsgIM on the host's thread (the row stored in state 2, its
//    conversation row, the request queued) against one raw prepared SQLite
//    insert of the same row per call, autocommit, same schema and pragmas.
// 2. 1,000 sends answered by the test peer's message service (stored, queued,
//    posted by the HTTP workers, the outcome written to the row, the answer
//    delivered), over ten conversations and over one, against 1,000 SendPost
//    of the same body to the same path, answered through the callback.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "api/api_interface.h"
#include "bench_scratch.h"
#include "core/plugin_state.h"
#include "engine/engine.h"
#include "login_service.h"
#include "message_service.h"
#include "test_peer.h"

namespace {

constexpr int kStores = 2000;
constexpr int kSends = 1000;
constexpr char kOwn[] = "10001@vorda.test";
constexpr char kToken[] = "bench-token";
constexpr char kText[] = "It's an ordinary chat message, with some words in it.";

std::string Target(int i, int conversations) { return std::to_string(20000 + i % conversations) + "@vorda.test"; }

// Answers of one request code, counted as they reach the callback.
struct TAnswers {
  std::mutex mutex;
  std::condition_variable done;
  int code = 0;
  int count = 0;
  int failed = 0;

  void Reset(int method) {
    std::lock_guard<std::mutex> lock(mutex);
    code = method;
    count = failed = 0;
  }
  void WaitFor(int n) {
    std::unique_lock<std::mutex> lock(mutex);
    done.wait(lock, [&] { return count >= n; });
  }
};

TAnswers g_answers;

void CountAnswers(int method, int status, int, int, const char*) {
  std::lock_guard<std::mutex> lock(g_answers.mutex);
  if (method != g_answers.code) return;
  ++g_answers.count;
  g_answers.failed += status != 0;
  g_answers.done.notify_all();
}

// A facade over a fresh account database, signed in as the own account,
// whose IM server is the peer (when given).
class TBenchHost {
 public:
  TBenchHost(const TBenchScratch& scratch, TestPeer* peer, bool run) {
    scratch.Remove();
    facade_.Init();
    facade_.SetCallBack(&CountAnswers);
    if (run) facade_.Run();
    facade_.SetDatabase(scratch.Db().c_str());
    TAPIEngine& engine = *GetAPIEngine();
    engine.SetAccount("10001", kOwn);
    engine.SetToken(kToken);
    if (peer) engine.SetServerAddress("IMSERVER", "127.0.0.1:" + std::to_string(peer->HttpPort()));
  }
  ~TBenchHost() { facade_.Release(); }
  TAPIInterface& Facade() { return facade_; }

 private:
  TAPIInterface facade_;
};

void BM_SendMsgIMOnTheHostThread(benchmark::State& state) {
  TBenchScratch scratch("send_bench");
  std::optional<TBenchHost> host;
  for (auto _ : state) {
    state.PauseTiming();
    host.reset();
    host.emplace(scratch, nullptr, false);
    state.ResumeTiming();
    for (int i = 0; i < kStores; ++i)
      benchmark::DoNotOptimize(host->Facade().SendMsgIM(Target(i, 20).c_str(), 0, kText, "{\"from\":\"me\"}"));
  }
  host.reset();
  state.SetItemsProcessed(state.iterations() * kStores);
}

// The reference: one prepared insert of the same row per call.
void BM_RawPreparedInsertPerCall(benchmark::State& state) {
  TBenchScratch scratch("send_bench");
  for (auto _ : state) {
    state.PauseTiming();
    sqlite3* db = scratch.FreshRaw();
    state.ResumeTiming();
    {
      TRawMessageInsert insert(db);
      for (int i = 0; i < kStores; ++i) {
        const std::string touser = Target(i, 20);
        TRawMessage row;
        row.accountid = 20000 + i % 20;
        row.fromuser = kOwn;
        row.touser = touser;
        row.content = kText;
        row.remark = "{\"from\":\"me\"}";
        row.sendflag = 1;
        row.sendstate = 2;
        row.localsend = 1;
        row.seeflag = 1;
        row.sendtime = "2026-03-01 10:00:00";
        benchmark::DoNotOptimize(insert.Insert(row));
      }
    }
    state.PauseTiming();
    sqlite3_close(db);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kStores);
}

TestPeer& Peer() {
  static TestPeer* peer = [] {
    auto* p = new TestPeer;
    if (!p->Start()) abort();
    new TPeerMessageService(*p, kToken);  // lives with the peer, for the process
    return p;
  }();
  return *peer;
}

// kSends calls of submit(facade, i) on a fresh running host each iteration,
// timed until all their answers with `code` have arrived.
template <class Submit>
void TimeAnsweredRequests(benchmark::State& state, int code, Submit submit) {
  TBenchScratch scratch("send_bench");
  std::optional<TBenchHost> host;
  for (auto _ : state) {
    state.PauseTiming();
    host.reset();
    host.emplace(scratch, &Peer(), true);
    g_answers.Reset(code);
    state.ResumeTiming();
    for (int i = 0; i < kSends; ++i) submit(host->Facade(), i);
    g_answers.WaitFor(kSends);
  }
  host.reset();
  if (g_answers.failed) state.SkipWithError("a request failed");
  state.SetItemsProcessed(state.iterations() * kSends);
}

// 1,000 sends through the facade, answered by the peer, over `conversations`.
void BM_PeerAnsweredSends(benchmark::State& state) {
  const int conversations = static_cast<int>(state.range(0));
  TimeAnsweredRequests(state, 200201, [conversations](TAPIInterface& facade, int i) {
    facade.SendMsgIM(Target(i, conversations).c_str(), 0, kText, "{}");
  });
}

// The reference: the body of such a send posted 1,000 times to the same
// path with SendPost.
void BM_SendPostOfTheSameBody(benchmark::State& state) {
  const std::string url = Peer().HttpBase() + TPeerMessageService::kUserSend;
  const std::string touser = Target(0, 1);
  const std::string body = "{\"name\": \"\",\"device\": 0,\"fromver\": 0,\"type\": \"msg\",\"touser\": \"" + touser +
                           "\",\"content\": \"" + kText + "\",\"remark\": \"{}\",\"finger\": \"" +
                           TPeerLoginService::SignText(touser) + "\",\"language\": \"zh-CN\"}";
  TimeAnsweredRequests(state, 200102, [&](TAPIInterface& facade, int) {
    facade.SendPost(facade.CreateDialogID(), url.c_str(), body.c_str());
  });
}

}  // namespace

BENCHMARK(BM_RawPreparedInsertPerCall)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SendMsgIMOnTheHostThread)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SendPostOfTheSameBody)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PeerAnsweredSends)->Arg(10)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
