#include "net/ordered_packet_queue.h"

#include "base/clock.h"
#include "core/plugin_state.h"

bool TOrderedPacketQueue::Push(TQueuedPacket entry, std::string key) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopped_) return false;
    packets_.emplace_back(std::move(key), std::move(entry));
  }
  wake_.notify_one();
  return true;
}

std::deque<std::pair<std::string, TQueuedPacket>>::iterator TOrderedPacketQueue::FirstFree() {
  auto it = packets_.begin();
  while (it != packets_.end() && !it->first.empty() && held_.count(it->first)) ++it;
  return it;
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
  return entry;
}

void TOrderedPacketQueue::Done(const std::string& key) {
  if (key.empty()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    held_.erase(key);
  }
  // The freed key's next packet may suit any waiting worker.
  wake_.notify_all();
}

void TOrderedPacketQueue::Stop() {
  std::deque<std::pair<std::string, TQueuedPacket>> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    dropped.swap(packets_);
  }
  wake_.notify_all();
}
