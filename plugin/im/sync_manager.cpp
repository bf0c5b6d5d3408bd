/*
 * Runs posted tasks one at a time, in posting order, on a worker thread, beside a separate timer
 * thread that only watches for the end. One mutex guards the queue and the stop flags both loops
 * read. Tasks may be posted before Start; they wait in the queue until the worker exists.
 */
#include "im/sync_manager.h"

#include "api/plugin_state.h"

TSyncManager::TSyncManager(THttpTaskManager& manager) : manager_(manager) {}

TSyncManager::~TSyncManager() { Stop(); }

int TSyncManager::Start() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Nothing here clears stopping_, so a stopped manager cannot be started again, and the result is
  // still 1.
  if (thread_ || stopping_) return 1;
  thread_ = std::make_unique<TBaseThread>([this] {
    Run();
    return 0u;
  });
  return 1;
}

void TSyncManager::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    timerRunning_ = false;
  }
  wake_.notify_all();
  timerWake_.SetPermanent();
  // The threads are ended without mutex_ held, since both loops need it to see the flags. The
  // queue is emptied afterwards, when no worker takes from it.
  thread_.reset();
  timer_.reset();
  Clear();
}

void TSyncManager::PostTask(std::unique_ptr<TAPIPacket> task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return;
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void TSyncManager::StartTimer() {
  std::unique_ptr<TBaseThread> ended;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_ || timerRunning_) return;
    timerRunning_ = true;
    ended = std::move(timer_);
  }
  ended.reset();  // joins a timer thread that has left its loop
  std::lock_guard<std::mutex> lock(mutex_);
  timer_ = std::make_unique<TBaseThread>([this] {
    TimerLoop();
    return 0u;
  });
}

bool TSyncManager::TimerRunning() {
  std::lock_guard<std::mutex> lock(mutex_);
  return timerRunning_;
}

void TSyncManager::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  tasks_.clear();
}

size_t TSyncManager::QueuedTasks() {
  std::lock_guard<std::mutex> lock(mutex_);
  return tasks_.size();
}

void TSyncManager::Run() {
  for (;;) {
    std::unique_ptr<TAPIPacket> task;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // The 3000 ms limit lets the loop look at IsPluginExiting() again even when nobody signals
      // wake_.
      GetClock().WaitFor(lock, wake_, 3000, [this] { return stopping_ || !tasks_.empty() || IsPluginExiting(); });
      if (stopping_ || IsPluginExiting()) return;
      if (tasks_.empty()) continue;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    // The task runs outside the lock, so PostTask is not held up by it.
    task->tag = kSyncTag;
    RunTask(*task);
  }
}

void TSyncManager::TimerLoop() {
  for (;;) {
    timerWake_.SleepFor(3000);
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_ || IsPluginExiting()) timerRunning_ = false;
    if (!timerRunning_) return;
  }
}

// The synchronisation tasks' work (history, read state, groups, profile)
// belongs to the messaging core; until it is in place a task is freed
// without effect.
void TSyncManager::RunTask(TAPIPacket&) {}
