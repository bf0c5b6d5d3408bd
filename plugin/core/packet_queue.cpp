/*
 * Builds packets and passes them to worker threads in arrival order. Push appends under the mutex
 * and wakes one waiter, while Take sleeps until a packet, a stop or the plugin's exit ends its
 * wait. Stop is final, since nothing here resets its flag.
 */
#include "core/packet_queue.h"

#include "core/plugin_state.h"
#include "base/clock.h"

std::unique_ptr<TAPIPacket> MakeRequestPacket(int code, int dialogID, std::string param1, std::string param2,
                                              std::string param3) {
  auto packet = std::make_unique<TAPIPacket>();
  packet->code = code;
  packet->dialogID = dialogID;
  packet->param1 = std::move(param1);
  packet->param2 = std::move(param2);
  packet->param3 = std::move(param3);
  return packet;
}

std::unique_ptr<TAPIPacket> MakeEventPacket(int code, int status, int dialogID, std::string text) {
  auto packet = std::make_unique<TAPIPacket>();
  packet->code = code;
  packet->status = status;
  packet->dialogID = dialogID;
  packet->result = std::move(text);
  return packet;
}

bool TPacketQueue::Push(std::unique_ptr<TAPIPacket> packet) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopped_) return false;
    packets_.push_back(std::move(packet));
  }
  wake_.notify_one();
  return true;
}

std::unique_ptr<TAPIPacket> TPacketQueue::Take(int64_t ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  GetClock().WaitFor(lock, wake_, ms, [this] { return stopped_ || !packets_.empty() || IsPluginExiting(); });
  // Tested again because a time-out also ends the wait. Stop and exit win over queued packets, so
  // no new work is handed out then.
  if (stopped_ || IsPluginExiting() || packets_.empty()) return nullptr;
  auto packet = std::move(packets_.front());
  packets_.pop_front();
  return packet;
}

void TPacketQueue::Stop() {
  // Declared outside the lock's scope, so the packets are destroyed after the mutex is released.
  std::deque<std::unique_ptr<TAPIPacket>> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    dropped.swap(packets_);
  }
  wake_.notify_all();
}

bool TPacketQueue::Stopped() {
  std::lock_guard<std::mutex> lock(mutex_);
  return stopped_;
}

void TPacketQueue::Clear() {
  // Declared before the lock and therefore destroyed after it, again freeing the packets with the
  // mutex released.
  std::deque<std::unique_ptr<TAPIPacket>> dropped;
  std::lock_guard<std::mutex> lock(mutex_);
  dropped.swap(packets_);
}

size_t TPacketQueue::Size() {
  std::lock_guard<std::mutex> lock(mutex_);
  return packets_.size();
}
