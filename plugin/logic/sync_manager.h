// The post-login synchronisation: a queue of numbered tasks run one at a time
// on the manager's own thread, and a 3-second timer thread that runs during
// the first part of a synchronisation. The engine owns it and starts it on a
// login; its threads make their requests on the HTTP task manager's clients
// of tags 100 and 111.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "core/api_packet.h"
#include "core/packet_queue.h"
#include "base/clock.h"
#include "base/os_base.h"

class TGroupCache;
class THttpTaskManager;

class TSyncManager {
 public:
  // Task numbers.
  enum { kTaskFriendList = 0, kTaskGroupList = 3, kTaskLogin = 4, kTaskMyDetail = 7 };
  // Worker tags of the two threads' HTTP clients.
  static constexpr int kSyncTag = 100;
  static constexpr int kTimerTag = 111;

  explicit TSyncManager(THttpTaskManager& manager);
  ~TSyncManager();

  // Starts the sync thread once; returns 1.
  int Start();
  // Ends and joins both threads; queued tasks are freed.
  void Stop();
  // Queues the synchronisation of a login (flag 0) or re-login (flag 1).
  void StartSync(int flag);
  // What task 7 runs: the refresh of the own details. Set before Start.
  void SetMyDetailRefresh(std::function<void()> refresh) { refreshMyDetail_ = std::move(refresh); }
  void PostTask(std::unique_ptr<TAPIPacket> task);
  // Starts the timer thread unless it runs; an ended one is joined first.
  void StartTimer();
  bool TimerRunning();
  // Frees every queued task and empties the pending history fetches (logout).
  void Clear();
  size_t QueuedTasks();

  // Pending history fetches: message ids that stored messages name and that
  // are fetched later, by conversation account. PutKeyValue records the ids
  // of a ","-separated list that are decimal numbers (others are dropped, as
  // they end up in SQL); a first list is stored in its order, a later one is
  // merged, each id once, in ascending text order. Safe from any thread.
  void PutKeyValue(const std::string& account, const std::string& ids);
  // Moves the whole map out, leaving it empty: ids recorded afterwards wait
  // for the next take.
  std::map<std::string, std::string> TakePendingFetches();
  // Empties the map (logout).
  void ClearPendingFetches();

  // The group cache whose list task 3 synchronises; set by the engine before
  // Start. Without one, task 3 does nothing.
  void SetGroupCache(TGroupCache* groups) { groups_ = groups; }

 private:
  void Run();
  void TimerLoop();
  void RunTask(TAPIPacket& task);

  THttpTaskManager& manager_;
  std::function<void()> refreshMyDetail_;
  TPacketQueue tasks_;
  std::mutex mutex_;
  bool stopping_ = false;      // guarded by mutex_
  bool timerRunning_ = false;  // guarded by mutex_
  std::unique_ptr<TBaseThread> thread_;
  std::unique_ptr<TBaseThread> timer_;
  TWakeEvent timerWake_;
  TBaseMutex pendingMutex_;
  std::map<std::string, std::string> pendingFetches_;  // guarded by pendingMutex_
  TGroupCache* groups_ = nullptr;
};
