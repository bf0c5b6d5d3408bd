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

  // URL builders over the session of the engine in force ("" without one).
  // The scheme is https when the session uses TLS; ports 0, 80 and 443 are
  // left out of the URL.
  // The address of a server kind ("LOGIN": the SetServerInfo address; other
  // kinds: the server map, else the HTTP server, else the SetServerInfo
  // address) followed by the path.
  static std::string BuildServiceURL(const std::string& path, const std::string& kind);
  // For "user@domain": the domain's address from the server map with the port
  // of the kind's address; otherwise BuildServiceURL.
  static std::string BuildAccountURL(const std::string& path, const std::string& account, const std::string& kind);
  // The download server (scheme added when it has none) followed by the path.
  static std::string BuildHostURL(const std::string& path);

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
