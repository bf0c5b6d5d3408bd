// The object-storage worker: signed uploads and downloads on its own threads,
// answered through its packet sink.
#pragma once

#include "api/packet_sink.h"

class AliOSSFile {
 public:
  explicit AliOSSFile(TPacketSink sink) : sink_(std::move(sink)) {}
  ~AliOSSFile() { Stop(); }

  int Start() { return 1; }
  void Stop() {}

 private:
  TPacketSink sink_;
};
