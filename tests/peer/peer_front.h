// The peer's listening side. It accepts plain or TLS connections on
// 127.0.0.1, reads each request whole, hands its header block to the owner
// exactly as it arrived (byte for byte, before the HTTP engine parses it
// away), and passes the request to the peer's HTTP engine on an internal
// port, over a few engine connections it keeps open and reuses. Requests
// whose framing is wrong, that break a limit of peer_limits.h, or that do
// not arrive whole in time, are refused here with 400, 408, 411, 413 or 431
// and the connection closed; idle connections are closed.
#pragma once

#include <openssl/ssl.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "peer_limits.h"

class TPeerFront {
 public:
  struct Listener {
    // A request header block goes to the engine on the engine connection
    // whose local port (as the engine sees it: the request's remote port) is
    // enginePort.
    std::function<void(int enginePort, const std::string& rawHeader)> onHeader;
    // The request on enginePort is over: the engine answered it (a header
    // it did not take was of a request it refused without a handler), or
    // the front stopped while the engine worked on it.
    std::function<void(int enginePort)> onDone;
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
  // An engine connection not in use.
  struct EngineConnection {
    int fd;
    int port;  // its local port
    int64_t since;  // when it was last used
  };

  void AcceptLoop();
  SSL* Handshake(int clientFd);
  void Serve(TPeerSlots::Slot& slot, int clientFd);
  // An engine connection, reused (reused set) or new; -1 when none opens
  // or the front stops.
  int TakeEngine(int& port, bool& reused);
  // Takes back an engine connection, kept for the next request when
  // reusable, else closed.
  void GiveBackEngine(int fd, int port, bool reusable);
  void CloseIdleEngines(int64_t idleBefore);

  SSL_CTX* tls_;
  int enginePort_;
  Listener listener_;
  int listenFd_ = -1;
  int wakeFd_ = -1;
  int port_ = 0;
  size_t bodyLimit_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptThread_;
  TPeerSlots slots_;
  std::mutex engineMutex_;
  std::condition_variable engineFree_;
  std::vector<EngineConnection> idleEngines_;
  size_t enginesOpen_ = 0;
};
