// Pushes per second that the IM datagram engine receives, acknowledges,
// de-duplicates and hands to its processing thread on loopback, against a
// bare UDP echo loop over the same sockets (the physical limit here). Both
// keep the same number of datagrams in flight; the driver counts one item
// per acknowledgement (or echo) it gets back.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "im/im_server.h"
#include "im_server.h"  // the peer's framing
#include "net/socket_util.h"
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

void BM_EnginePushes(benchmark::State& state) {
  std::vector<std::string> frames = PushFrames();
  int server = UdpBind("127.0.0.1", 0);
  int serverPort = LocalPort(server);
  std::atomic<int64_t> handed{0};
  TIMClient client([&](const std::string&, const std::string&, int) { handed.fetch_add(1); },
                   [serverPort] { return TIMAddress{"127.0.0.1", serverPort}; });
  client.SetResendPoolSize(500);
  client.SetKeyRingSize(500);
  client.Start(1);
  int sock = UdpBind("127.0.0.1", 0);
  int clientPort = LocalPort(sock);
  client.SetSocket(sock);
  // Wait until the receive loop has taken the socket.
  while (client.Send("o", "127.0.0.1", serverPort) == 0) std::this_thread::yield();
  char buf[64];
  while (recv(server, buf, sizeof buf, 0) <= 0) {
  }

  int64_t sent = DriveWindow(state, server, Loopback(clientPort), frames);
  // Every push that arrived must also have reached the processing thread.
  for (int i = 0; i < 2000 && handed.load() < sent; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  state.counters["handed_on"] = static_cast<double>(handed.load());
  state.counters["sent"] = static_cast<double>(sent);
  client.Stop();
  CloseSocket(server);
}
BENCHMARK(BM_EnginePushes)->UseRealTime()->MinTime(2.0);

}  // namespace
