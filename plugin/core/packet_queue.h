// A FIFO of request packets that worker threads block on. Stop wakes every
// waiting worker; packets still queued then are freed undelivered.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "core/api_packet.h"

// A new request packet with its code, dialog id and arguments.
std::unique_ptr<TAPIPacket> MakeRequestPacket(int code, int dialogID, std::string param1 = "",
                                              std::string param2 = "", std::string param3 = "");
// A new event packet (timer 0).
std::unique_ptr<TAPIPacket> MakeEventPacket(int code, int status, int dialogID, std::string text = "");

class TPacketQueue {
 public:
  // Appends; false (and the packet freed) once the queue is stopped.
  bool Push(std::unique_ptr<TAPIPacket> packet);
  // The oldest packet; waits up to ms on the clock in force (ms < 0: until one
  // arrives). Null on time-out, after Stop, or once the plugin is exiting.
  std::unique_ptr<TAPIPacket> Take(int64_t ms = -1);
  void Stop();
  bool Stopped();
  void Clear();
  size_t Size();

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::unique_ptr<TAPIPacket>> packets_;  // guarded by mutex_
  bool stopped_ = false;                             // guarded by mutex_
};
