// The FIFO of a worker pool that keeps some packets in step: packets that
// carry the same non-empty order key are handed out one at a time, in the
// order they were queued, while packets of other keys (or none) go to the
// free workers meanwhile. No worker ever waits for another's packet: a
// worker is given the oldest packet whose key no worker holds. Each packet
// travels with the handler made for it when it was queued.
//
// Packets a person asked for there and then (TAPIPacket::asked) go ahead of
// every waiting packet without the mark; and with LimitUnasked, packets
// without it are handed out only while fewer than the limit of them run, so
// the workers beyond it are always free for the asked ones.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "core/api_packet.h"

// A queued packet and the handler that runs it.
struct TQueuedPacket {
  std::unique_ptr<TAPIPacket> packet;
  std::function<int(TAPIPacket&)> task;
};

class TOrderedPacketQueue {
 public:
  // Packets without the asked mark run at most limit at a time (by default
  // any number). Set before the first Push.
  void LimitUnasked(size_t limit) { unaskedLimit_ = limit; }
  // Appends, or for an asked packet inserts it after the asked ones already
  // waiting; false (and the packet freed) once the queue is stopped.
  bool Push(TQueuedPacket entry, std::string key);
  // The oldest packet whose key is free, its key in `key`; the key stays held
  // until Done. Waits until there is one. No packet after Stop or once the
  // plugin is exiting.
  TQueuedPacket Take(std::string& key);
  // The packet taken with `key` (asked as it was marked) has been run: the
  // next one of its key, or of the unasked ones held back, may go.
  void Done(const std::string& key, bool asked);
  // Wakes every waiting worker; packets still queued are freed undelivered.
  void Stop();

 private:
  // The first queued packet whose key is free and whose kind may run now,
  // or end.
  std::deque<std::pair<std::string, TQueuedPacket>>::iterator FirstFree();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::pair<std::string, TQueuedPacket>> packets_;  // guarded by mutex_
  std::set<std::string> held_;  // keys of packets being run; guarded by mutex_
  size_t unaskedLimit_ = SIZE_MAX;
  size_t unaskedRunning_ = 0;   // guarded by mutex_
  bool stopped_ = false;        // guarded by mutex_
};
