// Benchmarks of the program that write settings or files run themselves
// again through the program tests' isolation script (VORDA_ISOLATED_SCRIPT),
// so what they write goes to folders of their own.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <vector>

// True in the isolated run. In the first run it starts the same command line
// through the script in this process's place and returns false only when
// that failed.
inline bool RunIsolated(int argc, char** argv) {
  if (getenv("VORDA_BENCH_ISOLATED")) return true;
  setenv("VORDA_BENCH_ISOLATED", "1", 1);
  std::vector<char*> args = {const_cast<char*>("sh"), const_cast<char*>(VORDA_ISOLATED_SCRIPT)};
  for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  execv("/bin/sh", args.data());
  return false;
}
