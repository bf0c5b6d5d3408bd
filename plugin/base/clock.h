// The clock every protocol timer reads. Production uses the monotonic system
// clock; tests install a TManualClock and move time forward by hand, so a
// 90-second time-out takes microseconds.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>

class TClock {
 public:
  virtual ~TClock() = default;
  // Monotonic milliseconds.
  virtual int64_t NowMs() = 0;
  // With `lk` held on the mutex that guards pred's state: blocks until pred()
  // is true or this clock reads deadlineMs or later (deadlineMs < 0: no
  // limit). A deadline already passed, by a step of the clock between the
  // caller's reading and this call included, returns at once. Returns pred().
  virtual bool WaitUntil(std::unique_lock<std::mutex>& lk, std::condition_variable& cv, int64_t deadlineMs,
                         const std::function<bool()>& pred) = 0;
  // WaitUntil `ms` milliseconds from now (ms < 0: no limit). A loop that
  // computes its remaining time from an earlier reading uses WaitUntil.
  bool WaitFor(std::unique_lock<std::mutex>& lk, std::condition_variable& cv, int64_t ms,
               const std::function<bool()>& pred);
};

class TSystemClock : public TClock {
 public:
  int64_t NowMs() override;
  bool WaitUntil(std::unique_lock<std::mutex>& lk, std::condition_variable& cv, int64_t deadlineMs,
                 const std::function<bool()>& pred) override;
};

// Time stands still until Advance. Waiters register their condition variable,
// so Advance wakes them; a short real-time slice covers a wake-up that races
// with registration.
class TManualClock : public TClock {
 public:
  explicit TManualClock(int64_t startMs = 1000000) : now_(startMs) {}
  int64_t NowMs() override;
  bool WaitUntil(std::unique_lock<std::mutex>& lk, std::condition_variable& cv, int64_t deadlineMs,
                 const std::function<bool()>& pred) override;
  void Advance(int64_t ms);
  // Number of threads blocked in WaitUntil or WaitFor right now.
  int Waiters();

 private:
  std::mutex mutex_;
  int64_t now_;
  std::multiset<std::condition_variable*> waiters_;
};

// The clock in force. SetClock(nullptr) restores the system clock; tests set
// it before they start the threads that read it.
TClock& GetClock();
void SetClock(TClock* clock);

// Milliseconds truncated to 32 bits, as a tick count.
uint32_t GetTickCount32();

// Sleeps of a loop that another thread can cut short, for example at stop.
class TWakeEvent {
 public:
  // Sleeps up to ms on the clock in force (ms < 0: until woken). Returns true
  // when woken by Set (and consumes the wake), false on time-out.
  bool SleepFor(int64_t ms);
  // Wakes one pending or future sleep; sticky until a sleep consumes it.
  void Set();
  // Wakes every sleeper now and every later sleep until Reset.
  void SetPermanent();
  void Reset();

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool signaled_ = false;
  bool permanent_ = false;
};
