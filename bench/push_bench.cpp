// Chat pushes per second from the datagram to the stored row to the delivered
// event 100008, at a host logged in against the test peer, every sender
// cached (no HTTP in the loop). The pushes come straight from a driver socket
// with the benchmarks' window in flight, one item per event. Two references
// run in the same binary on the same frames: the bare UDP echo loop, and the
// IM datagram engine alone (receive, acknowledge, hand on).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_host.h"
#include "bench_messages.h"
#include "bench_scratch.h"
#include "udp_window.h"

namespace {

std::vector<std::string> PushFrames() {
  std::vector<std::string> frames;
  for (const std::string& text : BenchPushTexts()) frames.push_back(PeerImFrame(text));
  return frames;
}

void BM_PushToEvent(benchmark::State& state) {
  TBenchScratch scratch("push_bench");
  TBenchLogin login;
  const std::string failed = login.Start(scratch.Db());
  if (!failed.empty()) return state.SkipWithError(failed.c_str());

  const std::vector<std::string> frames = PushFrames();
  const int driver = UdpBind("127.0.0.1", 0);
  const sockaddr_in to = Loopback(login.im.ClientPort());
  size_t sent = 0;
  auto sendOne = [&] {
    if (sent >= frames.size()) return;
    const std::string& f = frames[sent++];
    sendto(driver, f.data(), f.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  };
  for (int i = 0; i < kBenchWindow; ++i) sendOne();
  int64_t done = kBenchConversations;
  for (auto _ : state) {
    if (!login.host.WaitFor(_EVENT_COME_IMMESSAGE, ++done)) return state.SkipWithError("a push was not announced");
    sendOne();
  }
  state.SetItemsProcessed(state.iterations());
  CloseSocket(driver);
}
BENCHMARK(BM_PushToEvent)->UseRealTime()->Iterations(kBenchMessages - kBenchWindow);

// A burst: 10,000 pushes as fast as the server lets them out (a window of
// 64 in flight, so the socket's buffer never drops one), timed from the
// first datagram to the last event. The rate is the goal's figure (10,000 a
// second); the bare UDP echo below is the reference the ratio is taken to.
void BM_PushBurst(benchmark::State& state) {
  constexpr int kBurst = 10000;
  constexpr int kBurstWindow = 64;
  TBenchScratch scratch("push_burst_bench");
  TBenchLogin login;
  const std::string failed = login.Start(scratch.Db());
  if (!failed.empty()) return state.SkipWithError(failed.c_str());

  std::vector<std::string> frames = PushFrames();
  frames.resize(kBurst);
  const int driver = UdpBind("127.0.0.1", 0);
  const sockaddr_in to = Loopback(login.im.ClientPort());
  for (auto _ : state) {
    size_t sent = 0;
    auto sendUpTo = [&](int64_t announced) {
      for (; sent < frames.size() && static_cast<int64_t>(sent) < announced + kBurstWindow; ++sent)
        sendto(driver, frames[sent].data(), frames[sent].size(), 0, reinterpret_cast<const sockaddr*>(&to),
               sizeof to);
    };
    sendUpTo(0);
    for (int64_t announced = 0; announced < kBurst;) {
      const int64_t total = login.host.WaitBeyond(_EVENT_COME_IMMESSAGE, kBenchConversations + announced);
      if (total < 0) return state.SkipWithError("a push was not announced");
      announced = total - kBenchConversations;
      sendUpTo(announced);
    }
  }
  state.SetItemsProcessed(state.iterations() * kBurst);
  CloseSocket(driver);
}
BENCHMARK(BM_PushBurst)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_BareUdpEcho(benchmark::State& state) { BenchBareUdpEcho(state, PushFrames()); }
BENCHMARK(BM_BareUdpEcho)->UseRealTime()->MinTime(2.0);

void BM_TransportOnly(benchmark::State& state) { BenchTransportPushes(state, PushFrames()); }
BENCHMARK(BM_TransportOnly)->UseRealTime()->MinTime(2.0);

}  // namespace
