/*
 * Lets a test stop a service at a chosen request: the service passes each request through Count,
 * WaitIfHeld and Answered, while the test calls Hold, waits for the arrival and calls Release. One
 * mutex guards the counts and marks, and one condition variable wakes both sides.
 */
#include "request_gate.h"

namespace {

int CountOf(const std::map<std::string, int>& counts, const std::string& path) {
  auto it = counts.find(path);
  return it == counts.end() ? 0 : it->second;
}

}  // namespace

void TPeerRequestGate::End() {
  std::lock_guard<std::mutex> lock(mutex_);
  ending_ = true;
  changed_.notify_all();
}

int TPeerRequestGate::Count(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  return ++requests_[path];
}

void TPeerRequestGate::WaitIfHeld(const std::string& path, int n) {
  std::unique_lock<std::mutex> lock(mutex_);
  auto hold = holds_.find(path);
  // After Hold(path, 2) the first and third requests pass here and only the second waits.
  if (hold == holds_.end() || hold->second != n) return;
  arrived_.insert(path);
  changed_.notify_all();
  changed_.wait(lock, [&] { return ending_ || released_.count(path) > 0; });
}

void TPeerRequestGate::Answered(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++answered_[path];
  changed_.notify_all();
}

// The number counts from the gate's start, not from this call. Old marks are erased, or an earlier
// release would let the new request straight through.
void TPeerRequestGate::Hold(const std::string& path, int n) {
  std::lock_guard<std::mutex> lock(mutex_);
  holds_[path] = n;
  arrived_.erase(path);
  released_.erase(path);
}

bool TPeerRequestGate::WaitHeld(const std::string& path, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  // No timeout only looks: a wait that has already expired still put the
  // thread to sleep once, and a watcher that looks in a loop did so
  // thousands of times a second.
  if (timeout.count() <= 0) return arrived_.count(path) > 0;
  return changed_.wait_for(lock, timeout, [&] { return arrived_.count(path) > 0; });
}

bool TPeerRequestGate::WaitAnsweredOrHeld(const std::string& path, int answers, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return CountOf(answered_, path) >= answers || arrived_.count(path) > 0; });
}

// The arrival mark stays until the next Hold. A release before the arrival cancels the hold, so
// that request never waits.
void TPeerRequestGate::Release(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  released_.insert(path);
  holds_.erase(path);
  changed_.notify_all();
}

int TPeerRequestGate::RequestCount(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return CountOf(requests_, path);
}

int TPeerRequestGate::AnsweredCount(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return CountOf(answered_, path);
}
