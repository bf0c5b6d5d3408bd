// Requests through the test peer's front: the time per request of a small
// POST over one kept-alive client connection and over a new client
// connection each, plain and TLS, and the sockets the front leaves in
// TIME-WAIT between it and its HTTP engine per request (the engine's port is
// the one listening socket of this process that is no front's).
#include <httplib.h>
#include <dirent.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "test_peer.h"

namespace {

const char* const kBody = "{\"transid\":\"12345\",\"account\":\"bench@vorda\"}";

TestPeer& Peer() {
  static TestPeer* peer = [] {
    auto* p = new TestPeer;
    if (!p->Start()) abort();
    p->SetRecording(false);
    TPeerReply reply;
    reply.body = "{\"code\":1,\"msg\":\"ok\",\"result\":{}}";
    p->SetReply("/info/post.do", reply);
    return p;
  }();
  return *peer;
}

// Lines of /proc/net/tcp after its title: local port, remote port, state and
// inode.
struct TSocketLine {
  int localPort;
  int remotePort;
  int state;
  std::string inode;
};

std::vector<TSocketLine> SocketLines() {
  std::vector<TSocketLine> lines;
  std::ifstream in("/proc/net/tcp");
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
    lines.push_back({static_cast<int>(std::strtol(local.substr(local.find(':') + 1).c_str(), nullptr, 16)),
                     static_cast<int>(std::strtol(remote.substr(remote.find(':') + 1).c_str(), nullptr, 16)),
                     static_cast<int>(std::strtol(state.c_str(), nullptr, 16)), inode});
  }
  return lines;
}

int EnginePort() {
  std::set<std::string> ours;
  if (DIR* fds = opendir("/proc/self/fd")) {
    while (dirent* entry = readdir(fds)) {
      char target[64] = {};
      const std::string path = std::string("/proc/self/fd/") + entry->d_name;
      if (readlink(path.c_str(), target, sizeof target - 1) > 0 && std::string(target).rfind("socket:[", 0) == 0)
        ours.insert(std::string(target + 8, std::string(target).size() - 9));
    }
    closedir(fds);
  }
  for (const TSocketLine& s : SocketLines())
    if (s.state == 0x0A && ours.count(s.inode) && s.localPort != Peer().HttpPort() && s.localPort != Peer().HttpsPort())
      return s.localPort;
  return 0;
}

size_t EngineTimeWaits(int enginePort) {
  size_t count = 0;
  for (const TSocketLine& s : SocketLines())
    count += s.state == 0x06 && (s.remotePort == enginePort || s.localPort == enginePort);
  return count;
}

// Small POSTs on one client connection kept alive, or on a new one each that
// the client closes after the answer (as the program's client may, with
// Keep-Alive in every request).
void Posts(benchmark::State& state, bool tls, bool connectionEach) {
  Peer();
  const int enginePort = EnginePort();
  std::unique_ptr<httplib::Client> client;
  auto connect = [&] {
    client = std::make_unique<httplib::Client>(tls ? Peer().HttpsBase() : Peer().HttpBase());
    client->enable_server_certificate_verification(false);
    client->set_keep_alive(true);
    client->set_tcp_nodelay(true);
  };
  connect();
  if (enginePort == 0) state.SkipWithError("no engine port");
  const size_t before = EngineTimeWaits(enginePort);
  for (auto _ : state) {
    if (connectionEach) connect();
    const httplib::Result answer = client->Post("/info/post.do", kBody, "application/json");
    if (!answer || answer->status != 200) state.SkipWithError("request failed");
  }
  state.counters["engine_time_waits_per_request"] =
      (static_cast<double>(EngineTimeWaits(enginePort)) - static_cast<double>(before)) /
      static_cast<double>(state.iterations());
}

void KeptAlivePlain(benchmark::State& state) { Posts(state, false, false); }
void KeptAliveTls(benchmark::State& state) { Posts(state, true, false); }
void ConnectionEachPlain(benchmark::State& state) { Posts(state, false, true); }

}  // namespace

BENCHMARK(KeptAlivePlain)->Iterations(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(KeptAliveTls)->Iterations(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(ConnectionEachPlain)->Iterations(3000)->Unit(benchmark::kMicrosecond);
