#include "api/string_pool.h"

const char* EmptyText() { return ""; }

const char* TStringPool::Store(std::string text) {
  if (text.empty()) return EmptyText();
  if (copies_.size() >= capacity_) copies_.pop_front();
  copies_.push_back(std::move(text));
  return copies_.back().c_str();
}

TStringPool& ThreadStringPool() {
  thread_local TStringPool pool(32);
  return pool;
}
