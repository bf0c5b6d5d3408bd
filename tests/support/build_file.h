// A program or library of this build that a test starts or loads. The
// build names it relative to the test binary's own folder (tests/CMakeLists.txt,
// vorda_test_build_file), so the test's compile flags hold no path of a build
// folder and the normal and sanitizer builds, and other checkouts, share the
// test's objects through ccache; the whole path is made here at run time.
#pragma once

#include <unistd.h>

#include <climits>
#include <string>

inline std::string BuildFile(const char* relative) {
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self);
  if (length <= 0 || length == static_cast<ssize_t>(sizeof self)) return relative;
  const std::string program(self, static_cast<size_t>(length));
  return program.substr(0, program.rfind('/') + 1) + relative;
}
