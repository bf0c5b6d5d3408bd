// The one bound on what a download writes. Every byte of a downloaded body
// goes through a sink: as it arrives (announced, chunked or up to the
// connection's close) and again as it decodes from gzip, so no way of
// serving a body passes the bound. A body beyond it is "too large", which
// callers tell apart from a failed write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>

class TBoundedSink {
 public:
  // The bound of a sink that takes any size.
  static constexpr int64_t kUnbounded = std::numeric_limits<int64_t>::max();

  // Writes to file (not owned) at most bound bytes in all; a negative bound
  // takes nothing.
  TBoundedSink(std::FILE* file, int64_t bound) : file_(file), bound_(bound < 0 ? 0 : bound) {}

  // Whether a body announced as length bytes fits; a longer one marks the
  // sink too large before any of it is read.
  bool Admits(int64_t length);
  // Appends n bytes. False when they would pass the bound (the sink is then
  // too large and none of them is written) or when the write fails.
  bool Write(const char* data, size_t n);
  // Writes from now on to file, counting from 0 under the same bound: the
  // decoded form of a body is held to the bound of the body.
  void Restart(std::FILE* file);

  bool TooLarge() const { return tooLarge_; }
  int64_t Written() const { return written_; }

 private:
  std::FILE* file_;
  int64_t bound_;
  int64_t written_ = 0;
  bool tooLarge_ = false;
};
