// The library's clock for the sign-in benchmarks: the system clock, moved on
// by hand past the one-second pause the library makes between the address
// probe and the sign-in datagram, so that a run shows the sign-in without it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "base/clock.h"

// Once armed, the first wait of one second is skipped by moving the clock
// past its end. Moving on only ever shortens waits: one begun before a move
// ends no later than it would have.
class TPauseSkippingClock : public TClock {
 public:
  int64_t NowMs() override { return system_.NowMs() + offset_.load(); }
  bool WaitUntil(std::unique_lock<std::mutex>& lk, std::condition_variable& cv, int64_t deadlineMs,
                 const std::function<bool()>& pred) override {
    if (deadlineMs >= 0 && armed_.load()) {
      const int64_t wait = deadlineMs - NowMs();
      // The pause's deadline is computed a moment before the wait begins.
      if (wait > 990 && wait <= 1000 && armed_.exchange(false)) {
        offset_ += wait;
        skipped_ += wait;
      }
    }
    return system_.WaitUntil(lk, cv, deadlineMs < 0 ? -1 : deadlineMs - offset_.load(), pred);
  }
  void Arm() { armed_ = true; }
  // What the last armed run skipped (0 when nothing was).
  int64_t TakeSkipped() {
    armed_ = false;
    return skipped_.exchange(0);
  }

 private:
  TSystemClock system_;
  std::atomic<int64_t> offset_{0};
  std::atomic<int64_t> skipped_{0};
  std::atomic<bool> armed_{false};
};
