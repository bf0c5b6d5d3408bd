#include "logic/sync_manager.h"

#include <utility>
#include <vector>

#include "base/utils.h"
#include "core/plugin_state.h"
#include "logic/group_cache.h"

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

void TSyncManager::Clear() {
  tasks_.Clear();
  ClearPendingFetches();
}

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

namespace {

bool IsDecimalId(const std::string& id) {
  return !id.empty() && id.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

void TSyncManager::PutKeyValue(const std::string& account, const std::string& ids) {
  std::vector<std::string> pieces;
  SplitString(ids, ',', pieces);
  std::vector<std::string> kept;
  for (std::string& id : pieces) {
    if (IsDecimalId(id)) kept.push_back(std::move(id));
  }
  if (kept.empty()) return;
  TMutexLock lock(pendingMutex_);
  auto it = pendingFetches_.find(account);
  if (it == pendingFetches_.end()) {
    std::string list;
    for (const std::string& id : kept) list += (list.empty() ? "" : ",") + id;
    pendingFetches_.emplace(account, std::move(list));
    return;
  }
  std::map<std::string, std::string> merged;
  SplitToKeySet(it->second, ',', merged);
  for (const std::string& id : kept) merged[id] = id;
  it->second = JoinKeys(merged);
}

std::map<std::string, std::string> TSyncManager::TakePendingFetches() {
  TMutexLock lock(pendingMutex_);
  return std::exchange(pendingFetches_, {});
}

void TSyncManager::ClearPendingFetches() {
  TMutexLock lock(pendingMutex_);
  pendingFetches_.clear();
}

// The synchronisation tasks' work belongs to the messaging core; a task whose
// work is not in place yet is freed without effect.
void TSyncManager::RunTask(TAPIPacket& task) {
  switch (task.code) {
    case kTaskGroupList:
      if (groups_) groups_->SyncGroupList();
      break;
    case kTaskMyDetail:
      if (refreshMyDetail_) refreshMyDetail_();
      break;
    default:
      break;
  }
}
