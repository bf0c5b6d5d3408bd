// Files' permission bits in tests: a umask forced for a scope, so modes do
// not depend on the machine's, and the bits of a path as they are.
#pragma once

#include <sys/stat.h>

#include <string>

class TUmaskScope {
 public:
  explicit TUmaskScope(mode_t mask) : before_(::umask(mask)) {}
  ~TUmaskScope() { ::umask(before_); }
  TUmaskScope(const TUmaskScope&) = delete;
  TUmaskScope& operator=(const TUmaskScope&) = delete;

 private:
  mode_t before_;
};

// The permission bits of path itself (a link is not followed); -1 when it
// does not exist.
inline int ModeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}
