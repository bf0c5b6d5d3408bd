// The first sign-in of the demo service's large account (3,000 friends,
// 1,000 groups, 200,000 messages on the service; tests/peer/demo_large.h):
// from MakeRegister to the synchronisation's last event (100013, the
// conversation rows and their unread counts stored) on a fresh account
// database, against the floor measured in the same run: every HTTP request
// the sign-in made, sent again in the same order with libcurl (a fresh
// connection each, as our client makes), each page's rows written after it
// by raw prepared inserts in one transaction per page. The rows are the
// ones our sign-in stored (read back from its database), each given to the
// page that brought it: a profile to its detail page, a group and its own
// member row to their "getupdate" page, a message and the conversation row
// it ends to its history page. The floor leaves out the sign-in datagram
// and the companion database's marks.
//
// Our sign-in runs twice: as it is, with the one-second pause between the
// address probe and the sign-in datagram, and with the clock moved past
// that pause (the library's clock, injected here, jumps over the first
// wait of one second begun after MakeRegister), so both ratios show.
#include <benchmark/benchmark.h>
#include <json/json.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "api/api_interface.h"
#include "bench_scratch.h"
#include "core/api_codes.h"
#include "curl_replay.h"
#include "demo_large.h"
#include "demo_service.h"
#include "pause_skipping_clock.h"
#include "signin_floor.h"
#include "signin_paths.h"

namespace {

using signin_floor::BuildPages;
using signin_floor::Floor;
using signin_floor::TPage;
using signin_floor::TTableRows;

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

TPauseSkippingClock& BenchClock() {
  static TPauseSkippingClock* clock = new TPauseSkippingClock;
  return *clock;
}

// The service with the large account, started once per process.
struct TService {
  TPeerDemo demo;
  double startMs = 0;
};

TService& Service() {
  static TService* service = [] {
    auto* s = new TService;
    const auto start = Clock::now();
    signin_floor::StartLargeAccountService(s->demo);
    s->startMs = Ms(Clock::now() - start);
    return s;
  }();
  return *service;
}

// The host's events: the login (100004) and the end of the history (100013).
struct TEvents {
  std::mutex mutex;
  std::condition_variable changed;
  Clock::time_point login;
  Clock::time_point ended;
  bool loggedIn = false;
  bool historyEnded = false;
};
TEvents g_events;

void OnEvent(int method, int, int, int, const char*) {
  if (method != _EVENT_LOGIN_SUCCESS && method != _EVENT_COME_FINISHIMHISTORY) return;
  std::lock_guard<std::mutex> lock(g_events.mutex);
  if (method == _EVENT_LOGIN_SUCCESS && !g_events.loggedIn) {
    g_events.loggedIn = true;
    g_events.login = Clock::now();
  }
  if (method == _EVENT_COME_FINISHIMHISTORY && !g_events.historyEnded) {
    g_events.historyEnded = true;
    g_events.ended = Clock::now();
  }
  g_events.changed.notify_all();
}

// What the last sign-in of ours left: its requests, its database.
struct TSignIn {
  std::vector<TPeerRequest> requests;
  std::string dbPath;
  double loginMs = 0;
  double totalMs = 0;
  Clock::time_point ended;
  int64_t skippedMs = 0;  // the pause the clock moved past
};

// Our sign-in into a fresh database of the scratch folder; with skipPause
// the clock moves past the pause before the sign-in datagram.
TSignIn SignIn(TBenchScratch& scratch, benchmark::State* state, bool skipPause) {
  TService& service = Service();
  scratch.Remove();
  const std::string info = scratch.Db().substr(0, scratch.Db().size() - 3) + "_info.db";
  unlink(info.c_str());
  {
    std::lock_guard<std::mutex> lock(g_events.mutex);
    g_events.loggedIn = g_events.historyEnded = false;
  }
  const TPeerAccount account = TPeerLarge::Account();
  TAPIInterface host;
  host.Init();
  host.SetCallBack(&OnEvent);
  host.Run();
  host.SetServerInfo("127.0.0.1", service.demo.http.HttpPort());
  host.SetDeviceType(2);
  host.SetDatabase(scratch.Db().c_str());
  host.SetMobileLogin(account.phone.c_str(), account.nationCode.c_str(), account.verifyCode.c_str(),
                      account.deviceId.c_str(), 1);
  service.demo.http.ClearRequests();
  if (skipPause) BenchClock().Arm();
  const auto start = Clock::now();
  host.MakeRegister();
  TSignIn out;
  {
    std::unique_lock<std::mutex> lock(g_events.mutex);
    if (!g_events.changed.wait_for(lock, std::chrono::seconds(120), [] { return g_events.historyEnded; })) {
      if (state) state->SkipWithError("the synchronisation did not end");
      return out;
    }
    out.loginMs = Ms(g_events.login - start);
    out.totalMs = Ms(g_events.ended - start);
    out.ended = g_events.ended;
  }
  out.requests = service.demo.http.Requests();
  out.dbPath = scratch.Db();
  out.skippedMs = BenchClock().TakeSkipped();
  host.Release();
  if (skipPause && out.skippedMs == 0 && state) state->SkipWithError("the pause was not skipped");
  return out;
}

using signin_paths::Median;
using signin_paths::TPaths;

// The runs of one way of signing in (or of the floor), for the closing lines.
struct TRuns {
  std::vector<double> total;
  std::vector<double> login;
  TPaths paths;
};
// Ours with the pause, ours with the clock moved past it, the floor.
TRuns g_ours;
TRuns g_oursSkipped;
TRuns g_floor;

void NoteOurs(TRuns& runs, const TSignIn& run) {
  runs.total.push_back(run.totalMs);
  runs.login.push_back(run.loginMs);
  signin_paths::NoteRequestSteps(runs.paths, run.requests, run.ended);
}

// Rounds of the three, one after another in each round, so that all three
// meet the same load of the machine: ours with the pause, ours with the
// clock moved past it, and the floor (whose pages and rows come from one
// sign-in of ours, untimed). The time of a round is ours without the pause.
void BM_FirstSignIn(benchmark::State& state) {
  TBenchScratch scratch("first_signin_bench");
  TBenchScratch floorScratch("first_signin_bench_floor");
  const TSignIn first = SignIn(scratch, nullptr, true);
  size_t untied = 0;
  const std::vector<TPage> pages = BuildPages(Service().demo.http, first.requests, first.dbPath, untied);
  size_t rows = 0;
  for (const TPage& page : pages)
    for (const TTableRows& table : page.tables) rows += table.rows.size();
  state.counters["requests"] = static_cast<double>(pages.size());
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["rows_without_page"] = static_cast<double>(untied);
  std::vector<double> pageMs;
  for (auto _ : state) {
    NoteOurs(g_ours, SignIn(scratch, &state, false));
    const TSignIn skipped = SignIn(scratch, &state, true);
    NoteOurs(g_oursSkipped, skipped);
    sqlite3* db = floorScratch.FreshRaw();
    g_floor.total.push_back(Floor(Service().demo.http, pages, db, pageMs));
    signin_paths::NoteFloorSteps(g_floor.paths, pages, pageMs);
    sqlite3_close(db);
    state.SetIterationTime(skipped.totalMs / 1000);
  }
}

}  // namespace

BENCHMARK(BM_FirstSignIn)->Name("FirstSignIn/rounds")->Unit(benchmark::kMillisecond)->Iterations(9)->UseManualTime();

namespace {

// The whole and each path of one way of ours against the floor.
void Report(const char* what, const TRuns& ours) {
  if (ours.total.empty() || g_floor.total.empty()) return;
  const double floor = Median(g_floor.total);
  std::printf("first sign-in, %s (medians): ours %.1f ms (login event at %.1f ms), floor %.1f ms, ratio %.2f\n", what,
              Median(ours.total), Median(ours.login), floor, Median(ours.total) / floor);
  signin_paths::Print(ours.paths, g_floor.paths);
}

}  // namespace

int main(int argc, char** argv) {
  SetClock(&BenchClock());
  benchmark::Initialize(&argc, argv);
  std::printf("large account seeded with the service's start in %.0f ms\n", Service().startMs);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Report("with the one-second pause", g_ours);
  Report("the clock moved past the pause", g_oursSkipped);
  return 0;
}
