/*
 * Copies texts into a ring of slots per thread; with 32 slots, the 33rd stored text overwrites the
 * first.
 */
#include "api/string_pool.h"

const char* EmptyText() { return ""; }

const char* TStringPool::Store(std::string_view text) {
  if (text.empty()) return EmptyText();
  std::string& slot = copies_[next_];
  slot.assign(text);
  next_ = (next_ + 1) % copies_.size();
  if (count_ < copies_.size()) ++count_;
  return slot.c_str();
}

TStringPool& ThreadStringPool() {
  thread_local TStringPool pool(kThreadPoolCapacity);
  return pool;
}
