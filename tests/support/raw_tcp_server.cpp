/*
 * Runs one background thread that accepts loopback connections one after another, records what
 * each client sent and plays back a scripted reply. Start opens the listener and both eventfds
 * before the thread exists; Loop then picks a script and hands the socket to Serve. The mutex
 * guards the scripts and the recorded requests, while atomics carry the stop flag and the
 * counters.
 */
#include "support/raw_tcp_server.h"
#include "peer_listen.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <linux/sockios.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include <strings.h>

TRawTcpServer::~TRawTcpServer() { Stop(); }

bool TRawTcpServer::Start() {
  listenFd_ = PeerListenLoopback(16, port_);
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  // In semaphore mode each read takes one unit, so three Release calls let three paced pieces go,
  // even when made before the server waits for them.
  releaseFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC | EFD_SEMAPHORE);
  if (listenFd_ < 0 || wakeFd_ < 0 || releaseFd_ < 0) return false;
  thread_ = std::thread([this] { Loop(); });
  return true;
}

// The exchange turns a second call, such as the destructor's, into a no-op. The descriptors are
// closed only after the join because the thread still polls them.
void TRawTcpServer::Stop() {
  if (stopping_.exchange(true)) return;
  if (wakeFd_ >= 0) {
    uint64_t one = 1;
    (void)!write(wakeFd_, &one, sizeof one);
  }
  if (thread_.joinable()) thread_.join();
  if (listenFd_ >= 0) close(listenFd_);
  if (wakeFd_ >= 0) close(wakeFd_);
  if (releaseFd_ >= 0) close(releaseFd_);
  listenFd_ = wakeFd_ = releaseFd_ = -1;
}

void TRawTcpServer::Release() {
  uint64_t one = 1;
  (void)!write(releaseFd_, &one, sizeof one);
}

void TRawTcpServer::SetReplies(std::vector<TRawReply> replies) {
  std::lock_guard<std::mutex> lock(mutex_);
  replies_ = std::move(replies);
  served_ = 0;
}

void TRawTcpServer::SetReply(std::vector<std::string> pieces) {
  TRawReply reply;
  reply.pieces = std::move(pieces);
  SetReplies({reply});
}

std::vector<std::string> TRawTcpServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

// True when fd has the events within ms; false on time-out or stop.
bool TRawTcpServer::Wait(int fd, short events, int ms) const {
  pollfd p[2] = {{fd, events, 0}, {wakeFd_, POLLIN, 0}};
  int r;
  do {
    r = poll(p, 2, ms);
  } while (r < 0 && errno == EINTR);
  // wakeFd_ is never drained, so after Stop each Wait returns false at once, even if fd is ready
  // too. An error or hang-up on fd counts as ready and is left to the caller's next call on it.
  return r > 0 && p[1].revents == 0 && p[0].revents != 0;
}

void TRawTcpServer::Loop() {
  while (!stopping_) {
    if (!Wait(listenFd_, POLLIN, 1000)) continue;
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    TRawReply reply;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // With two scripts, served_ values 0, 1, 2 pick indexes 0, 1, 1. With none, the default
      // reply sends nothing and closes.
      if (!replies_.empty()) reply = replies_[std::min(served_, replies_.size() - 1)];
      ++served_;
      requests_.emplace_back();
    }
    Serve(fd, reply);
    close(fd);
  }
}

void TRawTcpServer::Serve(int fd, const TRawReply& reply) {
  // Read the request first: closing with unread input would reset the
  // connection and could destroy the reply before the client reads it.
  std::string request;
  char buffer[16384];
  for (;;) {
    size_t end = request.find("\r\n\r\n");
    if (end != std::string::npos) {
      size_t body = 0;
      const char* cl = strcasestr(request.c_str(), "\r\nContent-Length:");
      // 17 is the length of the searched text with its CRLF. With end 60 and a length of 5, the
      // request is complete at 69 bytes. A match beyond the headers is ignored.
      if (cl && cl < request.c_str() + end) body = strtoul(cl + 17, nullptr, 10);
      if (request.size() >= end + 4 + body) break;
    }
    if (!Wait(fd, POLLIN, request.empty() ? 5000 : 200)) break;
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    request.append(buffer, static_cast<size_t>(n));
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.back() = request;
  }
  for (size_t i = 0; i < reply.pieces.size() && !stopping_; ++i) {
    if (i > 0 && reply.paced) {
      uint64_t released = 0;
      while (!stopping_ && read(releaseFd_, &released, sizeof released) != sizeof released) Wait(releaseFd_, POLLIN, 1000);
    }
    // Waiting on wakeFd_ itself is a sleep that Stop cuts short.
    if (i > 0 && reply.pauseMs > 0) Wait(wakeFd_, POLLIN, reply.pauseMs);
    const std::string& piece = reply.pieces[i];
    size_t sent = 0;
    while (sent < piece.size()) {
      ssize_t n = send(fd, piece.data() + sent, piece.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += static_cast<size_t>(n);
    }
    ++piecesSent_;
  }
  if (reply.resetAfter) {
    // Closing with a zero linger time sends RST instead of FIN and drops
    // what is still queued, so the pieces must have been taken first.
    int queued = 0;
    while (!stopping_ && ioctl(fd, SIOCOUTQ, &queued) == 0 && queued > 0) Wait(wakeFd_, POLLIN, 1);
    linger reset{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    return;
  }
  if (!reply.closeAfter) {
    int queued = 0;
    while (!stopping_ && ioctl(fd, SIOCOUTQ, &queued) == 0 && queued > 0) Wait(wakeFd_, POLLIN, 1);
    ++delivered_;
    // Hold the connection until the client closes it (or the server stops).
    while (!stopping_) {
      if (!Wait(fd, POLLIN, 1000)) continue;
      ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
      // Bytes the client sends now are dropped unrecorded; EAGAIN just means another wait.
      if (n == 0 || (n < 0 && errno != EAGAIN)) return;
    }
    return;
  }
  shutdown(fd, SHUT_WR);
}
