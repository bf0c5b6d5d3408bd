#include "base/clock.h"

#include <atomic>
#include <chrono>

int64_t TSystemClock::NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool TSystemClock::WaitFor(std::unique_lock<std::mutex>& lk, std::condition_variable& cv, int64_t ms,
                           const std::function<bool()>& pred) {
  if (ms < 0) {
    cv.wait(lk, pred);
    return true;
  }
  return cv.wait_for(lk, std::chrono::milliseconds(ms), pred);
}

int64_t TManualClock::NowMs() {
  std::lock_guard<std::mutex> g(mutex_);
  return now_;
}

bool TManualClock::WaitFor(std::unique_lock<std::mutex>& lk, std::condition_variable& cv, int64_t ms,
                           const std::function<bool()>& pred) {
  int64_t deadline;
  {
    std::lock_guard<std::mutex> g(mutex_);
    deadline = now_ + ms;
    waiters_.insert(&cv);
  }
  bool done = pred();
  while (!done) {
    if (ms >= 0 && NowMs() >= deadline) break;
    cv.wait_for(lk, std::chrono::milliseconds(2));
    done = pred();
  }
  std::lock_guard<std::mutex> g(mutex_);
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

void SetClock(TClock* clock) { g_clock.store(clock ? clock : &g_systemClock); }

uint32_t GetTickCount32() { return static_cast<uint32_t>(GetClock().NowMs()); }

bool TWakeEvent::SleepFor(int64_t ms) {
  std::unique_lock<std::mutex> lk(mutex_);
  bool woken = GetClock().WaitFor(lk, cv_, ms, [this] { return signaled_ || permanent_; });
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
