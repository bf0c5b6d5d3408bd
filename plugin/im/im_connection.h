// The IM connection controller: registration, login over UDP and the session.
// It reports login and connection events through its packet sink.
#pragma once

#include "api/packet_sink.h"

class TIMConnection {
 public:
  explicit TIMConnection(TPacketSink sink) : sink_(std::move(sink)) {}
  ~TIMConnection() { Stop(); }

  int Start() { return 1; }
  void Stop() {}

 private:
  TPacketSink sink_;
};
