// The result sets the facade has handed to the host, by handle. A handle is a
// number given out once per process, never an address and never reused, so a
// released, repeated or made-up handle finds nothing: it reads as empty and
// frees nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "db/sqlite_db.h"

// Thread-safe: one lock guards the table. Readers get a shared reference, so
// a release on another thread never frees rows a reader is still reading.
class TQueryHandles {
 public:
  TQueryHandles() = default;
  TQueryHandles(const TQueryHandles&) = delete;
  TQueryHandles& operator=(const TQueryHandles&) = delete;

  // Keeps the rows and returns their new handle, never 0.
  int64_t Add(std::unique_ptr<TQueryResult> rows);
  // The rows of a live handle; null for 0, a released or an unknown handle.
  std::shared_ptr<const TQueryResult> Find(int64_t handle) const;
  // Drops a live handle and frees its rows (once no reader holds them).
  // Returns false, freeing nothing, for any other handle.
  bool Release(int64_t handle);
  size_t LiveCount() const;

 private:
  // A plain lock: the host reads every cell through Find.
  mutable std::mutex lock_;
  int64_t last_ = 0;                                                         // guarded by lock_
  std::unordered_map<int64_t, std::shared_ptr<const TQueryResult>> live_;  // guarded by lock_
};

// The process's table of the facade's query handles.
TQueryHandles& QueryHandles();
