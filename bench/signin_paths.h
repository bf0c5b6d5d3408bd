// A sign-in's time by the kind of request: ours from one request's arrival
// at the service to the next one's (the last to the sign-in's end), the
// floor's its replayed request and its rows; one sum per run and kind.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "signin_floor.h"

namespace signin_paths {

struct TPathTimes {
  int requests = 0;
  std::vector<double> times;
};
using TPaths = std::map<std::string, TPathTimes>;

inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

inline std::string PathKind(const std::string& path) {
  const std::pair<const char*, const char*> kinds[] = {
      {"/register.do", "sign-in: register.do"},
      {"/login.do", "sign-in: login.do, the sign-in datagram (its one-second pause) and 100004"},
      {"/getdetail.do", "own profile"},
      {"/getfriend.do", "friend list"},
      {"/getdetaillist.do", "detail list"},
      {"/group/info/process.do", "group list"},
      {"history", "history pages"},
      {"/getreaded.do", "read state"}};
  for (const auto& [part, kind] : kinds)
    if (path.find(part) != std::string::npos) return kind;
  return "other (" + path + ")";
}

// One run's steps: each request's path and the time given to it.
inline void NoteSteps(TPaths& paths, const std::vector<std::pair<std::string, double>>& steps) {
  std::map<std::string, double> sums;
  std::map<std::string, int> requests;
  for (const auto& [path, ms] : steps) {
    sums[PathKind(path)] += ms;
    ++requests[PathKind(path)];
  }
  for (const auto& [kind, ms] : sums) {
    paths[kind].times.push_back(ms);
    paths[kind].requests = requests[kind];
  }
}

// Our run's requests as the service received them, the last one's step
// ending at end.
inline void NoteRequestSteps(TPaths& paths, const std::vector<TPeerRequest>& requests,
                             std::chrono::steady_clock::time_point end) {
  std::vector<std::pair<std::string, double>> steps;
  for (size_t i = 0; i < requests.size(); ++i) {
    const auto next = i + 1 < requests.size() ? requests[i + 1].received : end;
    steps.emplace_back(requests[i].path, signin_floor::Ms(next - requests[i].received));
  }
  NoteSteps(paths, steps);
}

inline void NoteFloorSteps(TPaths& paths, const std::vector<signin_floor::TPage>& pages,
                           const std::vector<double>& pageMs) {
  std::vector<std::pair<std::string, double>> steps;
  for (size_t i = 0; i < pages.size() && i < pageMs.size(); ++i) steps.emplace_back(pages[i].request.path, pageMs[i]);
  NoteSteps(paths, steps);
}

// Each kind's median against the floor's.
inline void Print(const TPaths& ours, const TPaths& floor) {
  std::printf("  by path (medians): requests, ours ms, floor ms, ratio\n");
  for (const auto& [kind, times] : ours) {
    const auto reference = floor.find(kind);
    const double oursMs = Median(times.times);
    const double floorMs = reference == floor.end() ? 0 : Median(reference->second.times);
    std::printf("  %-40s %3d %8.1f %8.1f %6.2f\n", kind.c_str(), times.requests, oursMs, floorMs,
                floorMs > 0 ? oursMs / floorMs : 0.0);
  }
}

}  // namespace signin_paths
