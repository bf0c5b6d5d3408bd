// The IM connection controller: registration, login over UDP and the session.
// It reports login and connection events through its packet sink.
#pragma once

#include <deque>
#include <mutex>

#include "api/packet_sink.h"

class TIMConnection {
 public:
  explicit TIMConnection(TPacketSink sink) : sink_(std::move(sink)) {}
  ~TIMConnection() { Stop(); }

  int Start() { return 1; }
  void Stop() {}

  // Queues a command (TIMCommand) for the controller's command thread.
  void PostCommand(int command) {
    std::lock_guard<std::mutex> lock(mutex_);
    commands_.push_back(command);
  }
  // The oldest queued command, or 0 when none is waiting.
  int TakeCommand() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (commands_.empty()) return 0;
    int command = commands_.front();
    commands_.pop_front();
    return command;
  }

 private:
  TPacketSink sink_;
  std::mutex mutex_;
  std::deque<int> commands_;
};
