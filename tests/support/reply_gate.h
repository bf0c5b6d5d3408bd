// A peer reply held until the test opens it: the handler enters and waits,
// the test sees the entry, does what must happen meanwhile, then opens.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

class TReplyGate {
 public:
  // Called by the handler: marks the entry, then waits until opened (or the
  // limit, so a failed test does not hang).
  void Enter(std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    std::unique_lock<std::mutex> lock(mutex_);
    entered_ = true;
    changed_.notify_all();
    changed_.wait_for(lock, limit, [this] { return open_; });
  }
  // True once a handler entered within the limit.
  bool WaitEntered(std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, limit, [this] { return entered_; });
  }
  void Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool entered_ = false;
  bool open_ = false;
};
