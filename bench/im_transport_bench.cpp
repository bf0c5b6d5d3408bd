// Pushes per second that the IM datagram engine receives, acknowledges,
// de-duplicates and hands to its processing thread on loopback, against a
// bare UDP echo loop over the same sockets (the physical limit here). Both
// keep the same number of datagrams in flight; the driver counts one item
// per acknowledgement (or echo) it gets back.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "im_server.h"  // the peer's framing
#include "udp_window.h"

namespace {

// More distinct pushes than the key ring holds, so every push is new again
// by the time it comes round.
constexpr int kDistinctPushes = 2000;

std::vector<std::string> PushFrames() {
  std::vector<std::string> frames;
  for (int i = 0; i < kDistinctPushes; ++i) {
    PeerImEnvelope e;
    e.id = std::to_string(1000000000 + i) + "@server";
    e.transid = "bench" + std::to_string(i);
    e.from = "system@vorda";
    e.to = "me@vorda";
    e.contenttype = "im";
    e.params = {{"msgtype", "text"}, {"content", "a benchmark push of ordinary size"}, {"fromdev", "1"}};
    frames.push_back(PeerImFrame(e.ToText()));
  }
  return frames;
}

void BM_BareUdpEcho(benchmark::State& state) { BenchBareUdpEcho(state, PushFrames()); }
BENCHMARK(BM_BareUdpEcho)->UseRealTime()->MinTime(2.0);

void BM_EnginePushes(benchmark::State& state) { BenchTransportPushes(state, PushFrames()); }
BENCHMARK(BM_EnginePushes)->UseRealTime()->MinTime(2.0);

}  // namespace
