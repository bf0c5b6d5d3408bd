/*
 * Counts written bytes against a bound; once too large, a sink refuses everything until Restart.
 */
#include "base/bounded_sink.h"

bool TBoundedSink::Admits(int64_t length) {
  if (length > bound_) tooLarge_ = true;
  return !tooLarge_;
}

bool TBoundedSink::Write(const char* data, size_t n) {
  // Subtracting avoids overflow: with bound 10 and 8 written, 3 bytes are refused.
  if (tooLarge_ || static_cast<uint64_t>(n) > static_cast<uint64_t>(bound_ - written_)) {
    tooLarge_ = true;
    return false;
  }
  if (n > 0 && (!file_ || std::fwrite(data, 1, n, file_) != n)) return false;
  written_ += static_cast<int64_t>(n);
  return true;
}

void TBoundedSink::Restart(std::FILE* file) {
  file_ = file;
  written_ = 0;
  tooLarge_ = false;
}
