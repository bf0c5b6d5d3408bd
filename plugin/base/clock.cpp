/*
 * Supplies the time and timed waits through one replaceable clock. TWakeEvent sleeps through
 * whichever clock is set, so with a manual clock its timeouts follow Advance instead of real time.
 */
#include "base/clock.h"

#include <atomic>
#include <chrono>

bool TClock::WaitFor(std::unique_lock<std::mutex>& lk, std::condition_variable& cv, int64_t ms,
                     const std::function<bool()>& pred) {
  // A negative time means no deadline and is passed on as -1.
  return WaitUntil(lk, cv, ms < 0 ? -1 : NowMs() + ms, pred);
}

int64_t TSystemClock::NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool TSystemClock::WaitUntil(std::unique_lock<std::mutex>& lk, std::condition_variable& cv, int64_t deadlineMs,
                             const std::function<bool()>& pred) {
  if (deadlineMs < 0) {
    cv.wait(lk, pred);
    return true;
  }
  using namespace std::chrono;
  return cv.wait_until(lk, steady_clock::time_point(milliseconds(deadlineMs)), pred);
}

int64_t TManualClock::NowMs() {
  std::lock_guard<std::mutex> g(mutex_);
  return now_;
}

bool TManualClock::WaitUntil(std::unique_lock<std::mutex>& lk, std::condition_variable& cv, int64_t deadlineMs,
                             const std::function<bool()>& pred) {
  {
    std::lock_guard<std::mutex> g(mutex_);
    // Registered before the first check of `pred`, so Advance can notify this waiter from then on.
    waiters_.insert(&cv);
  }
  bool done = pred();
  while (!done) {
    if (deadlineMs >= 0 && NowMs() >= deadlineMs) break;
    // Advance notifies without holding `lk`, so a wake-up can be missed; the 2 ms poll in real
    // time then notices the new time.
    cv.wait_for(lk, std::chrono::milliseconds(2));
    done = pred();
  }
  std::lock_guard<std::mutex> g(mutex_);
  // Erases by iterator, so one entry goes and not those of other waiters on the same variable.
  waiters_.erase(waiters_.find(&cv));
  return done;
}

void TManualClock::Advance(int64_t ms) {
  std::lock_guard<std::mutex> g(mutex_);
  now_ += ms;
  for (auto* cv : waiters_) cv->notify_all();
}

int TManualClock::Waiters() {
  std::lock_guard<std::mutex> g(mutex_);
  return static_cast<int>(waiters_.size());
}

namespace {
TSystemClock g_systemClock;
std::atomic<TClock*> g_clock{&g_systemClock};
}  // namespace

TClock& GetClock() { return *g_clock.load(); }

// Null puts the system clock back. The caller keeps ownership of its clock.
void SetClock(TClock* clock) { g_clock.store(clock ? clock : &g_systemClock); }

// Wraps to 0 after 2^32 ms, about 49.7 days.
uint32_t GetTickCount32() { return static_cast<uint32_t>(GetClock().NowMs()); }

bool TWakeEvent::SleepFor(int64_t ms) {
  std::unique_lock<std::mutex> lk(mutex_);
  bool woken = GetClock().WaitFor(lk, cv_, ms, [this] { return signaled_ || permanent_; });
  // One Set ends one sleep, while a permanent signal ends each sleep at once until Reset.
  if (!permanent_) signaled_ = false;
  return woken;
}

void TWakeEvent::Set() {
  std::lock_guard<std::mutex> g(mutex_);
  signaled_ = true;
  cv_.notify_all();
}

void TWakeEvent::SetPermanent() {
  std::lock_guard<std::mutex> g(mutex_);
  permanent_ = true;
  cv_.notify_all();
}

void TWakeEvent::Reset() {
  std::lock_guard<std::mutex> g(mutex_);
  signaled_ = false;
  permanent_ = false;
}
