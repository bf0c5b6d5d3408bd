// The peer's listening side. It accepts plain or TLS connections on
// 127.0.0.1, reads each request whole, hands its header block to the owner
// exactly as it arrived (byte for byte, before the HTTP engine parses it
// away), and passes the request to the peer's HTTP engine on an internal
// port, one engine connection per request. Requests whose framing is wrong,
// or that stall, are refused here with 400, 408, 411, 413 or 431 and the
// connection closed; idle connections are closed.
#pragma once

#include <openssl/ssl.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class TPeerFront {
 public:
  struct Listener {
    // A request header block goes to the engine on the relay connection
    // whose local port (as the engine sees it: the request's remote port) is
    // enginePort.
    std::function<void(int enginePort, const std::string& rawHeader)> onHeader;
    // A relay connection to the engine opened on enginePort (a port an
    // earlier, closed connection may have used).
    std::function<void(int enginePort)> onOpened;
    // The relay connection of enginePort ended, normally once the engine
    // answered; when the front stops, the engine may still be answering.
    std::function<void(int enginePort)> onClosed;
  };

  // tls: a server context (not owned), or null for plain TCP; port: the
  // port to listen on, 0 for a free one.
  TPeerFront(SSL_CTX* tls, int enginePort, Listener listener, int port = 0);
  ~TPeerFront();
  TPeerFront(const TPeerFront&) = delete;
  TPeerFront& operator=(const TPeerFront&) = delete;

  // Requests with a longer body are refused with 413 (0, the default: no
  // limit). Before Start.
  void SetBodyLimit(size_t bytes) { bodyLimit_ = bytes; }
  // Listens on 127.0.0.1. False when that fails.
  bool Start();
  // Stops accepting, ends every connection and joins all threads.
  void Stop();
  int Port() const { return port_; }

 private:
  struct Connection {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };

  void AcceptLoop();
  SSL* Handshake(int clientFd);
  void Serve(int clientFd);
  void ReapFinished(bool all);

  SSL_CTX* tls_;
  int enginePort_;
  Listener listener_;
  int listenFd_ = -1;
  int wakeFd_ = -1;
  int port_ = 0;
  size_t bodyLimit_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptThread_;
  std::mutex connectionsMutex_;
  std::list<Connection> connections_;
};
