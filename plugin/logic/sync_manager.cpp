#include "logic/sync_manager.h"

#include "core/plugin_state.h"

TSyncManager::TSyncManager(THttpTaskManager& manager) : manager_(manager) {}

TSyncManager::~TSyncManager() { Stop(); }

int TSyncManager::Start() {
  std::lock_guard<std::mutex> lock(mutex_);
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
  tasks_.Stop();
  timerWake_.SetPermanent();
  thread_.reset();
  timer_.reset();
}

void TSyncManager::StartSync(int flag) {
  PostTask(MakeRequestPacket(kTaskMyDetail, flag));
  PostTask(MakeRequestPacket(kTaskFriendList, 0));
  StartTimer();
  PostTask(MakeRequestPacket(kTaskGroupList, 0));
  PostTask(MakeRequestPacket(kTaskLogin, flag));
}

void TSyncManager::PostTask(std::unique_ptr<TAPIPacket> task) { tasks_.Push(std::move(task)); }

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

void TSyncManager::Clear() { tasks_.Clear(); }

size_t TSyncManager::QueuedTasks() { return tasks_.Size(); }

void TSyncManager::Run() {
  for (;;) {
    std::unique_ptr<TAPIPacket> task = tasks_.Take(3000);
    if (tasks_.Stopped() || IsPluginExiting()) return;
    if (!task) continue;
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
