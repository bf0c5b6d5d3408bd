// The HTTP core: queues request packets to its worker threads, runs them, and
// hands each finished packet back through the packet sink.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "api/packet_sink.h"
#include "base/os_base.h"

class THttpTaskManager {
 public:
  static constexpr int kMainWorkers = 4;

  explicit THttpTaskManager(TPacketSink sink);
  ~THttpTaskManager();

  // Starts the workers once; returns 1.
  int Start();
  // Wakes and joins every worker; queued packets are freed undelivered.
  void Stop();

  // Queues a request; returns at once.
  void PostTask(std::unique_ptr<TAPIPacket> packet);
  // Hands a new event packet (timer 0) to the sink.
  void RaiseEvent(int code, int status, int dialogID, std::string text);

 private:
  void WorkerLoop(int tag);
  void RunTask(std::unique_ptr<TAPIPacket> packet);
  std::unique_ptr<TAPIPacket> TakeTask();

  TPacketSink sink_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::unique_ptr<TAPIPacket>> tasks_;  // guarded by mutex_
  bool stopping_ = false;                          // guarded by mutex_
  bool started_ = false;
  std::vector<std::unique_ptr<TBaseThread>> workers_;
};
