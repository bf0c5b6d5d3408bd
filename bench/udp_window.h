// The loopback UDP reference of the IM benchmarks: a driver that keeps a
// window of datagrams in flight and counts one item per datagram that comes
// back, and a bare echo loop over the same sockets (the physical limit here).
#pragma once

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "im/im_server.h"
#include "net/socket_util.h"

inline constexpr int kBenchWindow = 16;

inline int LocalPort(int sock) {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &len);
  return ntohs(addr.sin_port);
}

inline sockaddr_in Loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  return a;
}

// Sends frames to `to` keeping kBenchWindow in flight; one item per datagram
// that comes back. Returns the number sent.
inline int64_t DriveWindow(benchmark::State& state, int sock, const sockaddr_in& to,
                           const std::vector<std::string>& frames) {
  char buf[2048];
  int64_t sent = 0, back = 0;
  size_t next = 0;
  auto sendOne = [&] {
    const std::string& f = frames[next];
    next = (next + 1) % frames.size();
    sendto(sock, f.data(), f.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    ++sent;
  };
  for (int i = 0; i < kBenchWindow; ++i) sendOne();
  for (auto _ : state) {
    pollfd p{sock, POLLIN, 0};
    if (poll(&p, 1, 1000) <= 0) {
      // A datagram was lost: put another in flight.
      sendOne();
      continue;
    }
    if (recv(sock, buf, sizeof buf, 0) > 0) ++back;
    sendOne();
  }
  // Collect what is still in flight, outside the timing.
  for (pollfd p{sock, POLLIN, 0}; back < sent && poll(&p, 1, 200) > 0;)
    if (recv(sock, buf, sizeof buf, 0) > 0) ++back;
  state.SetItemsProcessed(state.iterations());
  return sent;
}

// The frames echoed by a bare loop on a second socket, driven as above.
inline void BenchBareUdpEcho(benchmark::State& state, const std::vector<std::string>& frames) {
  int echo = UdpBind("127.0.0.1", 0);
  int driver = UdpBind("127.0.0.1", 0);
  std::atomic<bool> running{true};
  std::thread echoer([&] {
    char buf[2048];
    while (running) {
      pollfd p{echo, POLLIN, 0};
      if (poll(&p, 1, 10) <= 0) continue;
      sockaddr_in from{};
      socklen_t len = sizeof from;
      ssize_t n = recvfrom(echo, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
      if (n > 0) sendto(echo, buf, static_cast<size_t>(n), 0, reinterpret_cast<sockaddr*>(&from), len);
    }
  });
  DriveWindow(state, driver, Loopback(LocalPort(echo)), frames);
  running = false;
  echoer.join();
  CloseSocket(echo);
  CloseSocket(driver);
}

// The IM datagram engine alone on the same frames: it receives, acknowledges,
// de-duplicates and hands each push to its processing thread; one item per
// acknowledgement that comes back.
inline void BenchTransportPushes(benchmark::State& state, const std::vector<std::string>& frames) {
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
