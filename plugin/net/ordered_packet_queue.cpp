/*
 * Shares queued packets among waiting workers under one mutex, running packets with the same
 * non-empty key one after another and keeping unasked ones within a limit. Push files a packet and
 * wakes a worker, Take picks the first one allowed to run and records its key and kind as running,
 * and Done undoes that record. Each packet got from Take therefore needs one Done with the same
 * key and mark.
 */
#include "net/ordered_packet_queue.h"

#include <algorithm>

#include "base/clock.h"
#include "core/plugin_state.h"

bool TOrderedPacketQueue::Push(TQueuedPacket entry, std::string key) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopped_) return false;
    auto at = packets_.end();
    if (entry.packet->asked)
      at = std::find_if(packets_.begin(), packets_.end(), [](const auto& queued) { return !queued.second.packet->asked; });
    packets_.emplace(at, std::move(key), std::move(entry));
  }
  wake_.notify_one();
  return true;
}

std::deque<std::pair<std::string, TQueuedPacket>>::iterator TOrderedPacketQueue::FirstFree() {
  const bool unaskedMayRun = unaskedRunning_ < unaskedLimit_;
  return std::find_if(packets_.begin(), packets_.end(), [&](const auto& queued) {
    return (queued.first.empty() || !held_.count(queued.first)) && (queued.second.packet->asked || unaskedMayRun);
  });
}

TQueuedPacket TOrderedPacketQueue::Take(std::string& key) {
  std::unique_lock<std::mutex> lock(mutex_);
  GetClock().WaitFor(lock, wake_, -1,
                     [this] { return stopped_ || IsPluginExiting() || FirstFree() != packets_.end(); });
  if (stopped_ || IsPluginExiting()) return {};
  auto it = FirstFree();
  if (it == packets_.end()) return {};
  key = std::move(it->first);
  TQueuedPacket entry = std::move(it->second);
  packets_.erase(it);
  if (!key.empty()) held_.insert(key);
  if (!entry.packet->asked) ++unaskedRunning_;
  return entry;
}

void TOrderedPacketQueue::Done(const std::string& key, bool asked) {
  bool freed = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!key.empty()) freed = held_.erase(key) > 0;
    // The count is compared before it drops: with a limit of 2, going from 2 to 1 opens a slot,
    // while going from 1 to 0 unblocks nothing.
    if (!asked) freed = unaskedRunning_-- == unaskedLimit_ || freed;
  }
  // The freed key's next packet, or an unasked one held back by the limit,
  // may suit any waiting worker.
  if (freed) wake_.notify_all();
}

void TOrderedPacketQueue::Stop() {
  // Outlives the lock below, so the dropped packets and their handlers are destroyed after mutex_
  // is released.
  std::deque<std::pair<std::string, TQueuedPacket>> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    dropped.swap(packets_);
  }
  wake_.notify_all();
}
