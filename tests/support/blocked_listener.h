// A TCP listener on 127.0.0.1 whose accept queue is full and never drained:
// the kernel drops every further SYN, so a connect to it neither completes
// nor fails until the client gives up, as with a host that drops SYNs.
#pragma once

#include <vector>

class TBlockedListener {
 public:
  // Listens with backlog 0 and fills the queue with connections of its own.
  TBlockedListener();
  ~TBlockedListener();
  TBlockedListener(const TBlockedListener&) = delete;
  TBlockedListener& operator=(const TBlockedListener&) = delete;

  // True when the queue is full, so a connect to Port() hangs.
  bool Ready() const { return ready_; }
  int Port() const { return port_; }
  // Connects to Port() still waiting for an answer to their SYN (the
  // listener's own fillers never are).
  int PendingConnects() const;

 private:
  int listenFd_ = -1;
  int port_ = 0;
  bool ready_ = false;
  std::vector<int> fillers_;
};
