#include "db/write_batch.h"

#include <utility>

#include "db/db_manager.h"

namespace {

thread_local TWriteBatch* tCurrent = nullptr;

}  // namespace

TWriteBatch::TWriteBatch() : owner_(tCurrent == nullptr) {
  if (owner_) tCurrent = this;
}

TWriteBatch::~TWriteBatch() {
  if (!owner_) return;
  Flush();
  tCurrent = nullptr;
}

TWriteBatch* TWriteBatch::Active() { return tCurrent && tCurrent->active_ ? tCurrent : nullptr; }

void TWriteBatch::Join(const std::shared_ptr<BaseDBManager>& db, TBaseMutex& lock) {
  TWriteBatch* batch = Active();
  if (!batch || !db) return;
  if (batch->db_ == db) return;
  if (batch->db_) batch->Flush();
  // The caller's own lock and transaction nest inside these: both recursive.
  lock.Lock(-1);
  if (db->Begin() != 1) {
    // Begin holds the manager's mutex even when the statement failed.
    db->Commit();
    lock.Unlock();
    return;
  }
  batch->db_ = db;
  batch->lock_ = &lock;
}

void TWriteBatch::Hold(std::function<void()> action, bool needsCommit) {
  if (TWriteBatch* batch = Active()) {
    batch->actions_.push_back({std::move(action), needsCommit});
    return;
  }
  action();
}

void TWriteBatch::AfterCommit(std::function<void()> action) { Hold(std::move(action), true); }

void TWriteBatch::StoreAfterCommit(const std::shared_ptr<BaseDBManager>& db, std::function<void()> write) {
  if (TWriteBatch* batch = Active()) {
    batch->stores_.push_back({db, std::move(write)});
    return;
  }
  write();
}

void TWriteBatch::AfterWrites(std::function<void()> action) { Hold(std::move(action), false); }

void TWriteBatch::FlushCurrent() {
  TWriteBatch* batch = Active();
  if (!batch) return;
  // A unit's transaction still open inside the batch's: its writes are not
  // whole yet.
  if (batch->db_ && batch->db_->TransactionDepth() > 1) return;
  batch->Flush();
}

void TWriteBatch::Flush() {
  bool committed = true;
  if (db_) {
    committed = db_->Commit() == 1;
    lock_->Unlock();
    db_.reset();
    lock_ = nullptr;
  }
  // Actions run with the batch standing aside: what they write or raise
  // happens at once, never into the list being run.
  std::vector<TStore> stores = std::move(stores_);
  stores_.clear();
  std::vector<TAction> actions = std::move(actions_);
  actions_.clear();
  const bool wasActive = active_;
  active_ = false;
  if (committed) {
    // Every write of one database in one transaction; a database's first
    // write opens it, in the order they came.
    for (size_t first = 0; first < stores.size(); ++first) {
      if (!stores[first].write) continue;
      TDBTransaction transaction(stores[first].db.get());
      for (size_t i = first; i < stores.size(); ++i) {
        if (!stores[i].write || stores[i].db != stores[first].db) continue;
        stores[i].write();
        stores[i].write = nullptr;
      }
    }
  }
  for (TAction& action : actions)
    if (committed || !action.needsCommit) action.run();
  active_ = wasActive;
}

TWriteBatch::Suspend::Suspend() : batch_(Active()) {
  if (!batch_) return;
  batch_->Flush();
  batch_->active_ = false;
}

TWriteBatch::Suspend::~Suspend() {
  if (batch_) batch_->active_ = true;
}
