// Chat pushes per second from the test peer's IM server to event 100008 at a
// logged-in host: the datagram engine, the push route, the sender check on a
// cached sender, the insert with its conversation row, the message JSON and
// the callback. Two references run in the same binary: the bare UDP echo of
// the same frames with the same window in flight, and raw prepared SQLite
// inserts of the same rows.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_host.h"
#include "bench_messages.h"
#include "bench_scratch.h"
#include "udp_window.h"

namespace {

void BM_ChatPushesToEvent(benchmark::State& state) {
  TBenchScratch scratch("incoming_bench");
  TBenchLogin login;
  const std::string failed = login.Start(scratch.Db());
  if (!failed.empty()) return state.SkipWithError(failed.c_str());

  const std::vector<std::string> texts = BenchPushTexts();
  int64_t sent = 0;
  for (; sent < kBenchWindow; ++sent) login.im.SendText(texts[sent]);
  int64_t done = kBenchConversations;
  for (auto _ : state) {
    if (!login.host.WaitFor(_EVENT_COME_IMMESSAGE, ++done)) return state.SkipWithError("a push was not announced");
    if (sent < static_cast<int64_t>(texts.size())) login.im.SendText(texts[sent++]);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChatPushesToEvent)->UseRealTime()->Iterations(kBenchMessages);

void BM_BareUdpEcho(benchmark::State& state) {
  std::vector<std::string> frames;
  for (const std::string& text : BenchPushTexts()) frames.push_back(PeerImFrame(text));
  BenchBareUdpEcho(state, frames);
}
BENCHMARK(BM_BareUdpEcho)->UseRealTime()->MinTime(2.0);

void BM_RawPreparedInserts(benchmark::State& state) { BenchRawPreparedInserts(state, "incoming_bench"); }
BENCHMARK(BM_RawPreparedInserts)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
