// The program's benchmarks run in folders of their own: the process starts
// itself again through the program tests' isolation script (fresh settings,
// data, cache and runtime folders, the offscreen platform), as the settings
// store and the bridge exist before main.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <vector>

// In the first process, replaces it with `sh script argv...` and does not
// return (unless exec fails: then false); in the isolated process, returns
// true at once.
inline bool RunIsolated(int argc, char** argv, const char* script) {
  if (getenv("VORDA_BENCH_ISOLATED")) return true;
  setenv("VORDA_BENCH_ISOLATED", "1", 1);
  std::vector<char*> args = {const_cast<char*>("sh"), const_cast<char*>(script)};
  for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  execv("/bin/sh", args.data());
  return false;
}
