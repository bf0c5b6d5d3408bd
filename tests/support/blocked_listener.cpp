/*
 * Sets up a loopback TCP listener whose accept queue is full, so that further connects stay
 * waiting in the handshake, and counts the ones that wait. The constructor adds filler connections
 * until the kernel reports the queue as full and then sets ready_; on a failure it returns without
 * setting it. The fillers stay open until the destructor, since they are what keeps the queue
 * full. It relies on Linux socket details and /proc.
 */
#include "support/blocked_listener.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "peer_listen.h"

namespace {

constexpr int kMaxFillers = 8;
constexpr auto kFillLimit = std::chrono::seconds(10);
constexpr char kSynSent[] = "02";

// Connections ready for accept and the queue's limit (Linux reports them for
// a listening socket in the unacked and sacked fields).
bool QueueState(int listenFd, unsigned& queued, unsigned& limit) {
  tcp_info info{};
  socklen_t len = sizeof info;
  if (getsockopt(listenFd, IPPROTO_TCP, TCP_INFO, &info, &len) != 0) return false;
  queued = info.tcpi_unacked;
  limit = info.tcpi_sacked;
  return true;
}

}  // namespace

TBlockedListener::TBlockedListener() {
  listenFd_ = PeerListenLoopback(0, port_);
  if (listenFd_ < 0) return;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port_));
  auto deadline = std::chrono::steady_clock::now() + kFillLimit;
  for (int i = 0; i < kMaxFillers; ++i) {
    unsigned queued = 0, limit = 0;
    if (!QueueState(listenFd_, queued, limit)) return;
    // Linux treats the queue as full once it exceeds its limit: with limit 0, one filler gives 1 >
    // 0.
    if (queued > limit) {
      ready_ = true;
      return;
    }
    // The queue has room: this connect completes, and the queue grows by one.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return;
    // Stored before connecting, so the destructor closes it on the early returns too.
    fillers_.push_back(fd);
    connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    pollfd p{fd, POLLOUT, 0};
    if (poll(&p, 1, 5000) != 1) return;
    unsigned now = queued;
    // The client side can finish before the listener counts the connection. The deadline is shared
    // by all fillers.
    while (now == queued && std::chrono::steady_clock::now() < deadline) {
      poll(nullptr, 0, 1);
      if (!QueueState(listenFd_, now, limit)) return;
    }
  }
}

TBlockedListener::~TBlockedListener() {
  for (int fd : fillers_) close(fd);
  if (listenFd_ >= 0) close(listenFd_);
}

int TBlockedListener::PendingConnects() const {
  // Rows of /proc/net/tcp: "sl local rem st ...", addresses as HEX_IP:HEX_PORT.
  char portText[8];
  // Port 8080 gives ":1F90", five characters, which is the length compared below.
  snprintf(portText, sizeof portText, ":%04X", static_cast<unsigned>(port_));
  int count = 0;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
      std::istringstream row(line);
      std::string slot, local, remote, state;
      row >> slot >> local >> remote >> state;
      // The size test keeps the subtraction from wrapping round on a short field.
      if (state == kSynSent && remote.size() > 5 && remote.compare(remote.size() - 5, 5, portText) == 0) ++count;
    }
  }
  return count;
}
