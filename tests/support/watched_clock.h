// A manual clock that shows when a thread has looked at the time again. A
// test that proves a step of the clock did NOT end a wait waits for that
// thread's next two looks instead of a fixed time: the first sees the step,
// the second shows that the first did not end the loop around it. A thread
// inside a wait on this clock looks once per pass of the wait (its condition
// checked, after its deadline); any other thread looks when it reads the time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "support/time_limits.h"

class TWatchedClock : public TManualClock {
 public:
  int64_t NowMs() override {
    Look(false);
    return TManualClock::NowMs();
  }

  bool WaitUntil(std::unique_lock<std::mutex>& lk, std::condition_variable& cv, int64_t deadlineMs,
                 const std::function<bool()>& pred) override {
    SetWaiting(true);
    const bool done = TManualClock::WaitUntil(lk, cv, deadlineMs, [&] {
      Look(true);
      return pred();
    });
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

  // Waits until thread has looked at the clock twice since the call. False
  // when it stops looking first, or when it was inside a wait on this clock
  // at the call and leaves that wait.
  bool LooksTwiceMore(std::thread::id thread) {
    std::unique_lock<std::mutex> lock(mutex_);
    const Reader start = readers_[thread];
    const auto leftItsWait = [&] {
      const Reader& now = readers_[thread];
      return start.waiting && (!now.waiting || now.readsOutsideWaits != start.readsOutsideWaits);
    };
    const bool readTwice = read_.wait_for(lock, PromptLimit(10000), [&] {
      return readers_[thread].looks >= start.looks + 2 || leftItsWait();
    });
    return readTwice && !leftItsWait();
  }

 private:
  struct Reader {
    int looks = 0;
    int readsOutsideWaits = 0;
    bool waiting = false;
  };

  // A read of the time outside a wait, or a pass of a wait (inWait).
  void Look(bool inWait) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      Reader& reader = readers_[std::this_thread::get_id()];
      if (reader.waiting == inWait) ++reader.looks;
      if (!reader.waiting) ++reader.readsOutsideWaits;
    }
    read_.notify_all();
  }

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
