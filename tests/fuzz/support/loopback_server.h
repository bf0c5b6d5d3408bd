// A TCP server on 127.0.0.1 for the targets whose reader opens its own
// connections (file storage, the HTTP login): each accepted connection takes
// the next scripted reply, reads the client's request until the script says
// it is whole (or the client stops or closes), writes the reply and closes.
// Connections are served one at a time, on the server's own thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// Whether the bytes received so far make the whole request.
using TRequestComplete = std::function<bool(const std::string& received)>;

struct TLoopbackReply {
  std::string bytes;
  TRequestComplete complete;
};

// An HTTP request is whole with its empty line and its Content-Length body.
bool HttpRequestComplete(const std::string& received);

class TLoopbackServer {
 public:
  // The one server of the process, listening from its first use on; aborts
  // when no port can be had. It is never freed.
  static TLoopbackServer& Get();

  int Port() const { return port_; }
  // The scripts of the next connections, replacing any not yet taken. A
  // connection without one is closed at once.
  void SetReplies(std::vector<TLoopbackReply> replies);

 private:
  TLoopbackServer();
  void Loop();
  void Serve(int fd, const TLoopbackReply& reply);

  int listenFd_ = -1;
  int port_ = 0;
  std::mutex mutex_;
  std::deque<TLoopbackReply> replies_;
};
