/*
 * Keeps query results in a locked table under numbers counted up from 1. Readers share ownership
 * of the rows, so these outlive a released handle while still being read.
 */
#include "api/query_handles.h"

int64_t TQueryHandles::Add(std::unique_ptr<TQueryResult> rows) {
  std::lock_guard<std::mutex> lock(lock_);
  const int64_t handle = ++last_;
  live_.emplace(handle, std::shared_ptr<const TQueryResult>(std::move(rows)));
  return handle;
}

std::shared_ptr<const TQueryResult> TQueryHandles::Find(int64_t handle) const {
  std::lock_guard<std::mutex> lock(lock_);
  auto it = live_.find(handle);
  return it == live_.end() ? nullptr : it->second;
}

bool TQueryHandles::Release(int64_t handle) {
  // Must stay declared above `lock`: locals are destroyed in reverse order, so freeing a large
  // result does not hold up other threads.
  std::shared_ptr<const TQueryResult> rows;  // freed after the lock is let go
  std::lock_guard<std::mutex> lock(lock_);
  auto it = live_.find(handle);
  if (it == live_.end()) return false;
  rows = std::move(it->second);
  live_.erase(it);
  return true;
}

size_t TQueryHandles::LiveCount() const {
  std::lock_guard<std::mutex> lock(lock_);
  return live_.size();
}

TQueryHandles& QueryHandles() {
  static TQueryHandles handles;
  return handles;
}
