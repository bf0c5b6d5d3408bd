// A manual clock that shows when a thread has looked at the time again. A
// test that proves a step of the clock did NOT end a wait waits for that
// thread's next two readings instead of a fixed time: the first reading sees
// the step, the second shows that the first did not end the loop around it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "support/time_limits.h"

class TWatchedClock : public TManualClock {
 public:
  int64_t NowMs() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      Reader& reader = readers_[std::this_thread::get_id()];
      ++reader.reads;
      if (!reader.waiting) ++reader.readsOutsideWaits;
    }
    read_.notify_all();
    return TManualClock::NowMs();
  }

  bool WaitUntil(std::unique_lock<std::mutex>& lk, std::condition_variable& cv, int64_t deadlineMs,
                 const std::function<bool()>& pred) override {
    SetWaiting(true);
    const bool done = TManualClock::WaitUntil(lk, cv, deadlineMs, pred);
    SetWaiting(false);
    return done;
  }

  // The threads inside a wait on this clock now.
  std::vector<std::thread::id> WaitingThreads() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::thread::id> waiting;
    for (const auto& [id, reader] : readers_)
      if (reader.waiting) waiting.push_back(id);
    return waiting;
  }

  // Waits until thread has read the clock twice since the call. False when it
  // stops reading first, or when it was inside a wait on this clock at the
  // call and leaves that wait.
  bool ReadTwiceMore(std::thread::id thread) {
    std::unique_lock<std::mutex> lock(mutex_);
    const Reader start = readers_[thread];
    const auto leftItsWait = [&] {
      const Reader& now = readers_[thread];
      return start.waiting && (!now.waiting || now.readsOutsideWaits != start.readsOutsideWaits);
    };
    const bool readTwice = read_.wait_for(lock, PromptLimit(10000), [&] {
      return readers_[thread].reads >= start.reads + 2 || leftItsWait();
    });
    return readTwice && !leftItsWait();
  }

 private:
  struct Reader {
    int reads = 0;
    int readsOutsideWaits = 0;
    bool waiting = false;
  };

  void SetWaiting(bool waiting) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      readers_[std::this_thread::get_id()].waiting = waiting;
    }
    read_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable read_;
  std::map<std::thread::id, Reader> readers_;
};
