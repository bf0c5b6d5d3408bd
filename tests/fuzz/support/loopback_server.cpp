/*
 * Plays scripted replies to real TCP clients. SetReplies() fills a queue from the target's thread,
 * and the detached Loop() thread takes one script per accepted connection and passes it to
 * Serve(); mutex_ guards only that queue. Scripts must be set before the client connects, or its
 * connection finds none.
 */
#include "support/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <strings.h>
#include <thread>

#include "support/fuzz_support.h"

namespace {

// A client that stops sending for this long gets its reply anyway.
constexpr int kRequestIdleMs = 2000;

}  // namespace

// For "POST / HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}" the empty line is found at 34, so 34 + 4 +
// 2 = 40 bytes are needed. Without a Content-Length the headers alone suffice.
bool HttpRequestComplete(const std::string& received) {
  const size_t end = received.find("\r\n\r\n");
  if (end == std::string::npos) return false;
  size_t length = 0;
  for (size_t line = received.find("\r\n"); line < end; line = received.find("\r\n", line + 2)) {
    static const char kName[] = "Content-Length:";
    if (strncasecmp(received.c_str() + line + 2, kName, sizeof kName - 1) == 0) {
      length = std::strtoul(received.c_str() + line + 2 + sizeof kName - 1, nullptr, 10);
    }
  }
  return received.size() >= end + 4 + length;
}

TLoopbackServer& TLoopbackServer::Get() {
  // Never deleted, because the detached thread goes on using the object until the process ends.
  static TLoopbackServer* server = new TLoopbackServer();
  return *server;
}

TLoopbackServer::TLoopbackServer() {
  listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  FUZZ_CHECK(listenFd_ >= 0);
  FUZZ_CHECK(bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
  FUZZ_CHECK(listen(listenFd_, 16) == 0);
  // The address was bound with port 0, which lets the system choose; this call reads back the port
  // it chose.
  FUZZ_CHECK(getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) == 0);
  port_ = ntohs(address.sin_port);
  std::thread([this] { Loop(); }).detach();
}

void TLoopbackServer::SetReplies(std::vector<TLoopbackReply> replies) {
  std::lock_guard<std::mutex> lock(mutex_);
  replies_.assign(std::make_move_iterator(replies.begin()), std::make_move_iterator(replies.end()));
}

void TLoopbackServer::Loop() {
  for (;;) {
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    TLoopbackReply reply;
    bool scripted = false;
    {
      // The lock ends before Serve, so a slow client does not hold up SetReplies.
      std::lock_guard<std::mutex> lock(mutex_);
      if (!replies_.empty()) {
        reply = std::move(replies_.front());
        replies_.pop_front();
        scripted = true;
      }
    }
    if (scripted) Serve(fd, reply);
    close(fd);
  }
}

void TLoopbackServer::Serve(int fd, const TLoopbackReply& reply) {
  std::string received;
  char piece[16384];
  // A script without a complete function reads until the client idles or closes.
  while (!reply.complete || !reply.complete(received)) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, kRequestIdleMs) <= 0) break;
    ssize_t n = recv(fd, piece, sizeof piece, 0);
    if (n <= 0) break;
    received.append(piece, static_cast<size_t>(n));
  }
  size_t sent = 0;
  while (sent < reply.bytes.size()) {
    // send may take only part of the bytes, hence the loop; MSG_NOSIGNAL makes a closed peer an
    // error here rather than a SIGPIPE that would end the process.
    ssize_t n = send(fd, reply.bytes.data() + sent, reply.bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
}
