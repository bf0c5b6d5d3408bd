/*
 * Writes masked, time-stamped lines to file_ when it is set. Open closes a stream still held and
 * leaves file_ null, which makes Write return before it formats anything.
 */
#include "base/log_file.h"

#include <cstdarg>
#include <ctime>
#include <vector>

#include "base/clock.h"
#include "base/log_mask.h"
#include "base/os_base.h"

namespace {
constexpr size_t kMaxMessage = 8192;
}

TLogFile::TLogFile() = default;

TLogFile::~TLogFile() {
  if (file_) std::fclose(file_);
}

void TLogFile::Open(const std::string& /*path*/) {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

bool TLogFile::IsOpen() const { return file_ != nullptr; }

void TLogFile::Write(const char* format, ...) {
  if (!file_) return;
  // One byte more than the limit leaves room for the terminator. Formatting happens before the
  // lock, which then covers just the stamping and writing.
  std::vector<char> message(kMaxMessage + 1);
  va_list args;
  va_start(args, format);
  std::vsnprintf(message.data(), message.size(), format, args);
  va_end(args);

  if (mutex_) mutex_->Lock(-1);
  const std::time_t now = std::time(nullptr);
  const uint32_t tick = GetTickCount32();
  std::tm tm{};
  localtime_r(&now, &tm);
  std::fprintf(file_, "[%04d-%02d-%02d %02d:%02d:%02d.%u] :%s\n", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
               tm.tm_hour, tm.tm_min, tm.tm_sec, tick, MaskSecrets(message.data()).c_str());
  std::fflush(file_);
  if (mutex_) mutex_->Unlock();
}
