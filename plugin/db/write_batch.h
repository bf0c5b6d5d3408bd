// Groups the writes of many small units of work on one thread (the pushes of
// one receive batch) into one transaction of their database, and holds what
// may happen only once those writes are stored (events to the host, marks in
// other databases) until that transaction commits. With no batch open on the
// thread, or while it is suspended, every call below acts at once, exactly as
// without batching.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "base/os_base.h"

class BaseDBManager;

class TWriteBatch {
 public:
  // Opens the thread's batch. An inner batch on a thread that has one is
  // inert: the outer one stays in charge.
  TWriteBatch();
  // Flush, then the thread has no batch.
  ~TWriteBatch();
  TWriteBatch(const TWriteBatch&) = delete;
  TWriteBatch& operator=(const TWriteBatch&) = delete;

  // Makes the thread's batch hold a transaction of db, taken with `lock`
  // first (the lock every writer of that database takes before its mutex),
  // so the caller's own transaction of db nests inside it. A batch holding
  // another database flushes that one first. Only shared managers join: the
  // batch keeps db alive until it commits.
  static void Join(const std::shared_ptr<BaseDBManager>& db, TBaseMutex& lock);
  // Runs action once the batch's transaction has committed; dropped when the
  // commit fails (nothing it announces was stored).
  static void AfterCommit(std::function<void()> action);
  // Runs write, a write to another database than the batch's (a mark over
  // the rows the batch stores), once the batch's transaction has committed;
  // dropped when it fails. The writes of one flush run before its other
  // actions, in one transaction of their database.
  static void StoreAfterCommit(const std::shared_ptr<BaseDBManager>& db, std::function<void()> write);
  // Runs action after the batch's transaction whether it commits or not.
  // Actions of both kinds run in the order they were given.
  static void AfterWrites(std::function<void()> action);
  // Commits the thread's batch and runs its actions; the batch stays open for
  // what follows. Nothing happens while a unit's own transaction is open
  // inside the batch's. A thread calls it before it waits on the network, so
  // no database is held across the wait and nothing stored waits unannounced.
  static void FlushCurrent();

  // A scope in which the thread's batch is flushed and then stands aside:
  // writes commit on their own and actions run at once. Work whose effects
  // others must see before the next unit runs (a kick-out, a login reply)
  // runs in one.
  class Suspend {
   public:
    Suspend();
    ~Suspend();
    Suspend(const Suspend&) = delete;
    Suspend& operator=(const Suspend&) = delete;

   private:
    TWriteBatch* batch_;
  };

 private:
  struct TAction {
    std::function<void()> run;
    bool needsCommit;
  };
  struct TStore {
    std::shared_ptr<BaseDBManager> db;
    std::function<void()> write;
  };
  // The thread's batch when it takes work, else null.
  static TWriteBatch* Active();
  static void Hold(std::function<void()> action, bool needsCommit);
  void Flush();

  bool owner_ = false;   // false for an inert inner batch
  bool active_ = true;   // false while suspended or running its actions
  std::shared_ptr<BaseDBManager> db_;
  TBaseMutex* lock_ = nullptr;
  std::vector<TStore> stores_;
  std::vector<TAction> actions_;
};
