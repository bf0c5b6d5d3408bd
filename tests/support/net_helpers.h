// Small socket helpers of the network tests.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

// A loopback TCP port nobody listens on and nobody else can take.
inline int ClosedPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  // The socket stays bound, never listening, until the process ends: a
  // connect is refused, and no other test process can take the port and
  // answer (or stay silent) in its place.
  return ntohs(addr.sin_port);
}

// Looks at condition every millisecond until it holds (true) or limit has
// passed (false): for states of sockets and servers that nothing signals.
inline bool WaitForCondition(const std::function<bool()>& condition,
                             std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}
