// The post-login synchronisation: a queue of numbered tasks run one at a time
// on the manager's own thread, and a 3-second timer thread that runs during
// the first part of a synchronisation. The engine owns it and starts it on a
// login; its threads make their requests on the HTTP task manager's clients
// of tags 100 and 111.
//
// A login queues the own profile (7), the friend list (0), the group list (3)
// and the login synchronisation (4); task 4 marks the groups with new
// messages, applies the read state, queues the one-to-one history (1) and its
// end (2), fetches the newest messages of the marked groups and the approval
// notices. Task 2 stops the timer and queues the first trimming (6); after
// that every idle 3-second step fetches pending history and task 6 follows
// every 300,000 ms.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "core/api_packet.h"
#include "core/packet_queue.h"
#include "base/clock.h"
#include "base/os_base.h"
#include "logic/msg_handler.h"

class TGroupCache;
class THttpTaskManager;
class TMsgSyncManager;

class TSyncManager {
 public:
  // Task numbers.
  enum {
    kTaskFriendList = 0,
    kTaskHistory = 1,
    kTaskHistoryEnd = 2,
    kTaskGroupList = 3,
    kTaskLogin = 4,
    kTaskTrim = 6,
    kTaskMyDetail = 7
  };
  // Worker tags of the two threads' HTTP clients.
  static constexpr int kSyncTag = 100;
  static constexpr int kTimerTag = 111;
  // The idle step's period, and the spacing of trimmings.
  static constexpr int64_t kIdleMs = 3000;
  static constexpr int64_t kTrimEveryMs = 300000;
  // Groups per last-history request; groups marked at an account's first
  // login on this device.
  static constexpr size_t kLastHistoryBatch = 100;
  static constexpr int kFirstLoginGroups = 300;
  // The room this thread's heap grows by when a sign-in's synchronisation
  // starts (base/heap_region.h): above the allocator's own largest threshold
  // (32 MiB), so that where the room is mapped apart its release leaves the
  // thresholds as they are; within the 64 MiB of a thread's heap.
  static constexpr size_t kSignInHeapRoom = size_t{40} << 20;

  explicit TSyncManager(THttpTaskManager& manager);
  ~TSyncManager();

  // Starts the sync thread once; returns 1.
  int Start();
  // Ends and joins both threads; queued tasks are freed. A trimming under way
  // stops at its next pause.
  void Stop();
  // Queues the synchronisation of a login (flag 0) or re-login (flag 1).
  void StartSync(int flag);
  // What task 7 runs: the refresh of the own details. Set before Start.
  void SetMyDetailRefresh(std::function<void()> refresh) { refreshMyDetail_ = std::move(refresh); }
  // The session the tasks work in, as it is when a task runs (the engine's
  // databases, account and caches). Set before Start; without it no task
  // but 3 and 7 does anything.
  void SetSession(std::function<TMsgSession()> session) { session_ = std::move(session); }
  // What task 2 runs to warm the address cache. Set before Start.
  void SetServerResolve(std::function<void()> resolve) { resolveServers_ = std::move(resolve); }
  void PostTask(std::unique_ptr<TAPIPacket> task);
  // Starts the timer thread unless it runs; an ended one is joined first.
  void StartTimer();
  bool TimerRunning();
  // Frees every queued task and empties the pending history fetches and the
  // group marks (logout).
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
  // Takes the pending fetches and fetches each account's missing messages
  // with a packet of the worker tag, in account order, until the exit flag
  // or Stop.
  void FlushPendingFetches(int tag);

  // The group cache whose list task 3 synchronises; set by the engine before
  // Start. Without one, task 3 does nothing but its events.
  void SetGroupCache(TGroupCache* groups) { groups_ = groups; }

  // The friend list (task 0 without a packet; request 100 with its packet).
  // Without a packet a saved "FRIENDVER" equal to the login's friend version
  // only raises 100010 with an empty text; otherwise getfriend.do is posted
  // with the saved version and 100010 carries the reply. Nothing happens
  // while the companion database is closed.
  void SyncFriendList(TAPIPacket* packet);

  // Steps of task 4, on the sync thread.
  //
  // Decides the first download ("FIRSTDOWNIM" missing: stored, with
  // "logintime") and marks the groups whose history is fetched: at a first
  // download up to 300 groups by modification time, each with 1; otherwise
  // those the service names with their newest message id, filtered. Marks
  // of another account are dropped first. Nothing happens while the
  // companion database is closed.
  void PrepareGroupMarks(const TMsgSession& session);
  // Drops the marks at or below their group's stored mark and raises 100017
  // with how many are left (not at a first download).
  void FilterGroupMarks(const TMsgSession& session);
  // Queues task 1 (the one-to-one history since "logintime"), fetches the
  // newest messages of the marked groups, and queues task 2.
  void QueueLoginHistory(const TMsgSession& session, int flag);
  // The newest messages of the marked groups, kLastHistoryBatch groups per
  // request, in key order.
  void SyncMarkedLastHistory(const TMsgSession& session);
  // Runs the query of group ids on the account database: the ids joined by
  // "," ("" on failure), each also into ids.
  static std::string ListActiveGroups(BaseDBManager& db, const std::string& query, std::set<std::string>& ids);

  // What the sync thread has decided (tests look at them).
  bool FirstDownload() const { return firstDownload_; }
  std::map<std::string, int64_t> GroupMarks();

 private:
  void Run();
  void TimerLoop();
  void RunTask(TAPIPacket& task);
  // True when at least kTrimEveryMs have passed since the last trimming.
  bool TrimDue() const;
  // Waits ms on the clock in force; false when Stop cut it short.
  bool Pause(int64_t ms);
  bool Stopping();

  THttpTaskManager& manager_;
  std::function<void()> refreshMyDetail_;
  std::function<TMsgSession()> session_;
  std::function<void()> resolveServers_;
  TPacketQueue tasks_;
  std::mutex mutex_;
  bool stopping_ = false;      // guarded by mutex_
  bool timerRunning_ = false;  // guarded by mutex_
  // The timer loop has not yet decided to leave (guarded by mutex_): a
  // restart then keeps it instead of joining a thread that goes on.
  bool timerLoopAlive_ = false;
  std::unique_ptr<TBaseThread> thread_;
  std::unique_ptr<TBaseThread> timer_;
  TWakeEvent timerWake_;
  TWakeEvent stopWake_;
  TBaseMutex pendingMutex_;
  std::map<std::string, std::string> pendingFetches_;  // guarded by pendingMutex_
  TGroupCache* groups_ = nullptr;

  // State of the sync thread. The marks are cleared from other threads at
  // logout, so they have a lock of their own.
  std::atomic<bool> firstDownload_{false};
  bool onlineOnce_ = false;
  bool trimRan_ = false;
  int64_t lastTrimMs_ = 0;
  std::mutex marksMutex_;
  std::map<std::string, int64_t> groupMarks_;  // guarded by marksMutex_
  std::string marksAccount_;                   // guarded by marksMutex_: whose groups they are
};
