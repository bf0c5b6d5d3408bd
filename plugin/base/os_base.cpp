#include "base/os_base.h"

#include <chrono>

int TBaseMutex::Lock(int ms) {
  bool acquired;
  if (ms < 0) {
    mutex_.lock();
    acquired = true;
  } else if (ms == 0) {
    acquired = mutex_.try_lock();
  } else {
    acquired = mutex_.try_lock_for(std::chrono::milliseconds(ms));
  }
  if (!acquired) return kTimeout;
  ++depth_;
  owner_.store(std::this_thread::get_id());
  return kAcquired;
}

int TBaseMutex::Unlock() {
  if (owner_.load() != std::this_thread::get_id() || depth_ <= 0) return 0;
  if (--depth_ == 0) owner_.store(std::thread::id());
  mutex_.unlock();
  return 1;
}

uint32_t CurrentThreadId() {
  static std::atomic<uint32_t> next{1};
  thread_local uint32_t id = next.fetch_add(1);
  return id;
}

TBaseThread::TBaseThread(StartFunction fn, void* arg, unsigned, unsigned) {
  Start([fn, arg] { return fn(arg); });
}

TBaseThread::TBaseThread(std::function<unsigned()> body) { Start(std::move(body)); }

void TBaseThread::Start(std::function<unsigned()> body) {
  thread_ = std::thread([this, body = std::move(body)] {
    threadId_.store(CurrentThreadId());
    exitCode_.store(body());
    finished_.store(true);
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

bool TBaseThread::Terminate(unsigned) {
  stop_.store(true);
  Join();
  return finished_.load();
}
