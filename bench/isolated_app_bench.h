// The main of a benchmark of the program's objects: it runs itself again
// through the program tests' isolation script (VORDA_ISOLATED_SCRIPT), so
// the settings and files it writes go to folders of its own, turns the
// program's debug lines off as in a production build, runs the benchmarks,
// then cleanUp and the core's release.
#pragma once

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <functional>
#include <vector>

#include "core/im_ui_interface.h"

inline int RunIsolatedAppBenchmarks(int argc, char** argv, const std::function<void()>& cleanUp) {
  if (!getenv("VORDA_BENCH_ISOLATED")) {
    setenv("VORDA_BENCH_ISOLATED", "1", 1);
    std::vector<char*> args = {const_cast<char*>("sh"), const_cast<char*>(VORDA_ISOLATED_SCRIPT)};
    for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    execv("/bin/sh", args.data());
    return 1;
  }
  QLoggingCategory::setFilterRules("vorda.app.debug=false");
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  cleanUp();
  ImUiInterface::instance()->Release();
  return 0;
}
