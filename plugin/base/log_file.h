// The library's log sink: one line per Write, stamped with the local time and
// the millisecond tick count, serialised by the sink's own mutex.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

class TBaseMutex;

class TLogFile {
 public:
  TLogFile();
  ~TLogFile();
  TLogFile(const TLogFile&) = delete;
  TLogFile& operator=(const TLogFile&) = delete;

  // Leaves the sink closed: the path is accepted but no file is opened or
  // created, so nothing is ever logged through it.
  void Open(const std::string& path);
  bool IsOpen() const;

  // On an open sink writes "[YYYY-MM-DD hh:mm:ss.TICK] :message\n" and
  // flushes; the message is cut at 8192 bytes and its secrets are masked
  // (MaskSecrets, log_mask.h). A closed sink does nothing and does not
  // format the message.
  void Write(const char* format, ...) __attribute__((format(printf, 2, 3)));

 private:
  friend class TLogFileTestAccess;

  std::FILE* file_ = nullptr;
  std::unique_ptr<TBaseMutex> mutex_;
};
