/*
 * Provides a recursive mutex with a timeout, small thread numbers and a thread wrapper that joins
 * on destruction.
 */
#include "base/os_base.h"

#include <pthread.h>

#include <chrono>
#include <cstring>

int TBaseMutex::Lock(int ms) {
  const auto self = std::this_thread::get_id();
  std::unique_lock<std::mutex> lock(state_);
  // The owner may lock again without waiting; each such call needs its own Unlock, since the mutex
  // is released only when depth_ returns to 0.
  if (depth_ > 0 && owner_ == self) {
    ++depth_;
    return kAcquired;
  }
  auto isFree = [this] { return depth_ == 0; };
  if (ms < 0) {
    released_.wait(lock, isFree);
  } else if (!released_.wait_for(lock, std::chrono::milliseconds(ms), isFree)) {
    return kTimeout;
  }
  owner_ = self;
  depth_ = 1;
  return kAcquired;
}

int TBaseMutex::Unlock() {
  std::lock_guard<std::mutex> lock(state_);
  if (depth_ == 0 || owner_ != std::this_thread::get_id()) return 0;
  if (--depth_ == 0) {
    owner_ = std::thread::id();
    released_.notify_one();
  }
  return 1;
}

uint32_t CurrentThreadId() {
  static std::atomic<uint32_t> next{1};
  thread_local uint32_t id = next.fetch_add(1);
  return id;
}

void NameCurrentThread(const char* name) {
  // Linux limits a thread name to 15 characters and a terminator; a longer one would be refused,
  // so it is cut.
  char shortName[16] = {};
  std::strncpy(shortName, name, sizeof shortName - 1);
  pthread_setname_np(pthread_self(), shortName);
}

TBaseThread::TBaseThread(StartFunction fn, void* arg, unsigned, unsigned) {
  Start([fn, arg] { return fn(arg); });
}

TBaseThread::TBaseThread(std::function<unsigned()> body) { Start(std::move(body)); }

void TBaseThread::Start(std::function<unsigned()> body) {
  // The lambda captures state_ but not this, because the body may destroy the thread object while
  // it runs. finished is set last, so whoever sees it true finds the exit code stored.
  thread_ = std::thread([state = state_, body = std::move(body)] {
    state->threadId.store(CurrentThreadId());
    state->exitCode.store(body());
    state->finished.store(true);
  });
}

TBaseThread::~TBaseThread() {
  // A body that destroys its own thread object cannot join itself.
  if (thread_.joinable() && thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();
    return;
  }
  Join();
}

void TBaseThread::Join() {
  std::lock_guard<std::mutex> lock(joinMutex_);
  if (!thread_.joinable() || thread_.get_id() == std::this_thread::get_id()) return;
  thread_.join();
}

// Raises stop_ and waits for the body to return by itself, however long that takes. Called from
// the thread's own body, Join returns at once and the result is false.
bool TBaseThread::Terminate(unsigned) {
  stop_.store(true);
  Join();
  return state_->finished.load();
}
