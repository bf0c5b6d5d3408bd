// The console report of a benchmark program that measures paths against
// their references: after the usual table, one line per pair gives ours,
// the reference and their ratio, in wall time and in CPU time (the steadier
// of the two on a busy machine). Runs are named as the table names them
// ("BM_Name/arg/real_time"); with repetitions the fastest run counts (the
// one the machine disturbed least), and a pair with a run missing prints
// nothing.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct TRatioPair {
  std::string ours;
  std::string reference;
};

class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  // Plain text, so the ratio lines read the same in a terminal and a file.
  explicit TRatioReporter(std::vector<TRatioPair> pairs) : ConsoleReporter(OO_Tabular), pairs_(std::move(pairs)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && !run.error_occurred)
        keepFastest(run.benchmark_name(), {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()});
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const TRatioPair& pair : pairs_) {
      const auto ours = times_.find(pair.ours);
      const auto reference = times_.find(pair.reference);
      if (ours == times_.end() || reference == times_.end()) continue;
      std::printf("%s against %s: wall %.2f / %.2f ms = %.2fx, CPU %.2f / %.2f ms = %.2fx\n", pair.ours.c_str(),
                  pair.reference.c_str(), ours->second.first, reference->second.first,
                  ours->second.first / reference->second.first, ours->second.second, reference->second.second,
                  ours->second.second / reference->second.second);
    }
  }

 private:
  void keepFastest(const std::string& name, std::pair<double, double> times) {
    auto found = times_.find(name);
    if (found == times_.end()) {
      times_.emplace(name, times);
    } else {
      found->second.first = std::min(found->second.first, times.first);
      found->second.second = std::min(found->second.second, times.second);
    }
  }

  std::vector<TRatioPair> pairs_;
  // Run name -> (wall, CPU) per iteration in the run's unit.
  std::map<std::string, std::pair<double, double>> times_;
};
