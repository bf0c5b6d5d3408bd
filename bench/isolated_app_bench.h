// The main of a benchmark of the program's objects: it runs itself again
// through the program tests' isolation script (VORDA_ISOLATED_SCRIPT), so
// the settings and files it writes go to folders of its own, turns the
// program's debug lines off as in a production build, runs the benchmarks,
// then cleanUp and the core's release. Pairs of ours and a reference, when
// given, get their ratio printed after the table (ratio_report.h). A
// benchmark that shows windows names QApplication as TApp.
#pragma once

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <functional>
#include <vector>

#include "core/im_ui_interface.h"
#include "isolated_run.h"
#include "ratio_report.h"
#include "shell/manager_links.h"

template <class TApp = QCoreApplication>
int RunIsolatedAppBenchmarks(int argc, char** argv, const std::function<void()>& cleanUp,
                             const std::vector<TRatioPair>& ratios = {}) {
  if (!RunIsolated(argc, argv, VORDA_ISOLATED_SCRIPT)) return 1;
  QLoggingCategory::setFilterRules("vorda.app.debug=false");
  TApp app(argc, argv);
  installManagerLinks();
  benchmark::Initialize(&argc, argv);
  if (ratios.empty()) {
    benchmark::RunSpecifiedBenchmarks();
  } else {
    TRatioReporter reporter(ratios);
    benchmark::RunSpecifiedBenchmarks(&reporter);
  }
  cleanUp();
  ImUiInterface::instance()->Release();
  return 0;
}
