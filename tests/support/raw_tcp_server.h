// A TCP server on 127.0.0.1 that answers with exact bytes, for replies a real
// HTTP server would never send (split chunk-size lines, oversized headers, a
// close without length, a reset, silence). Connections are served one at a
// time.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The script of one connection.
struct TRawReply {
  std::vector<std::string> pieces;  // sent in order
  int pauseMs = 20;                 // between pieces, so each lands in its own read
  bool closeAfter = true;           // else held open until the client closes
  bool resetAfter = false;          // reset (SO_LINGER 0) right after the pieces
  bool paced = false;               // each piece after the first waits for Release
};

class TRawTcpServer {
 public:
  TRawTcpServer() = default;
  ~TRawTcpServer();
  TRawTcpServer(const TRawTcpServer&) = delete;
  TRawTcpServer& operator=(const TRawTcpServer&) = delete;

  // Listens on a free port. False when that fails.
  bool Start();
  void Stop();
  int Port() const { return port_; }

  // Scripts of the next connections in order; the last one also serves every
  // later connection. Before answering, each connection's request is read up
  // to its empty line and its Content-Length body (an answer to a silent or
  // non-HTTP client comes when the client stops sending for 200 ms).
  void SetReplies(std::vector<TRawReply> replies);
  // Shorthand: one reply of the given pieces, then close.
  void SetReply(std::vector<std::string> pieces);

  // Connections held open whose pieces have all been sent and taken by the
  // client's side of the connection.
  int Delivered() const { return delivered_.load(); }
  // Lets the next piece of a paced reply go.
  void Release();
  // Pieces sent whole so far, on every connection.
  int PiecesSent() const { return piecesSent_.load(); }

  // The bytes received on each connection so far, oldest first.
  std::vector<std::string> Requests() const;

 private:
  void Loop();
  void Serve(int fd, const TRawReply& reply);
  bool Wait(int fd, short events, int ms) const;

  int listenFd_ = -1;
  int wakeFd_ = -1;
  int releaseFd_ = -1;  // a semaphore of released pieces
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> delivered_{0};
  std::atomic<int> piecesSent_{0};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<TRawReply> replies_;
  size_t served_ = 0;
  std::vector<std::string> requests_;
};
