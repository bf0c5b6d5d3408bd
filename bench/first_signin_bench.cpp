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
#include "base/clock.h"
#include "bench_scratch.h"
#include "core/api_codes.h"
#include "curl_replay.h"
#include "demo_large.h"
#include "demo_service.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The system clock moved on by hand: once armed, the first wait of one
// second is skipped by moving the clock past its end. Moving on only ever
// shortens waits: one begun before a move ends no later than it would have.
class TPauseSkippingClock : public TClock {
 public:
  int64_t NowMs() override { return system_.NowMs() + offset_.load(); }
  bool WaitUntil(std::unique_lock<std::mutex>& lk, std::condition_variable& cv, int64_t deadlineMs,
                 const std::function<bool()>& pred) override {
    if (deadlineMs >= 0 && armed_.load()) {
      const int64_t wait = deadlineMs - NowMs();
      // The pause's deadline is computed a moment before the wait begins.
      if (wait > 990 && wait <= 1000 && armed_.exchange(false)) {
        offset_ += wait;
        skipped_ += wait;
      }
    }
    return system_.WaitUntil(lk, cv, deadlineMs < 0 ? -1 : deadlineMs - offset_.load(), pred);
  }
  void Arm() { armed_ = true; }
  // What the last armed run skipped (0 when nothing was).
  int64_t TakeSkipped() {
    armed_ = false;
    return skipped_.exchange(0);
  }

 private:
  TSystemClock system_;
  std::atomic<int64_t> offset_{0};
  std::atomic<int64_t> skipped_{0};
  std::atomic<bool> armed_{false};
};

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
    TPeerDemoOptions options;
    options.showcase = false;
    options.largeAccount = true;
    const auto start = Clock::now();
    if (!s->demo.Start(options)) {
      std::fprintf(stderr, "the demo service did not start\n");
      std::abort();
    }
    s->startMs = Ms(Clock::now() - start);
    curl_global_init(CURL_GLOBAL_DEFAULT);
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

// One value of a stored row.
struct TCell {
  int type = SQLITE_NULL;
  int64_t number = 0;
  double real = 0;
  std::string text;
};
using TRow = std::vector<TCell>;

// The rows of one table that one page brought.
struct TTableRows {
  std::string table;
  std::vector<TRow> rows;
};

// One request of the sign-in and the rows of its reply.
struct TPage {
  TPeerRequest request;
  std::vector<TTableRows> tables;
};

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

// Every row of a table of the database.
std::vector<TRow> ReadRows(sqlite3* db, const std::string& table) {
  std::vector<TRow> rows;
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, ("select * from " + table).c_str(), -1, &stmt, nullptr);
  while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
    TRow row(static_cast<size_t>(sqlite3_column_count(stmt)));
    for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
      TCell& cell = row[static_cast<size_t>(c)];
      cell.type = sqlite3_column_type(stmt, c);
      if (cell.type == SQLITE_INTEGER) cell.number = sqlite3_column_int64(stmt, c);
      if (cell.type == SQLITE_FLOAT) cell.real = sqlite3_column_double(stmt, c);
      if (cell.type == SQLITE_TEXT || cell.type == SQLITE_BLOB)
        cell.text.assign(static_cast<const char*>(sqlite3_column_blob(stmt, c)),
                         static_cast<size_t>(sqlite3_column_bytes(stmt, c)));
    }
    rows.push_back(std::move(row));
  }
  sqlite3_finalize(stmt);
  return rows;
}

int ColumnIndex(sqlite3* db, const std::string& table, const std::string& column) {
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, ("select * from " + table + " limit 0").c_str(), -1, &stmt, nullptr);
  int index = -1;
  for (int c = 0; stmt && c < sqlite3_column_count(stmt); ++c)
    if (column == sqlite3_column_name(stmt, c)) index = c;
  sqlite3_finalize(stmt);
  return index;
}

std::string Key(const TCell& cell) { return cell.type == SQLITE_INTEGER ? std::to_string(cell.number) : cell.text; }

// The tables a sign-in writes, and the column that ties a row to a page.
struct TTableKey {
  const char* table;
  const char* column;
};
constexpr TTableKey kTables[] = {{"vd_contact", "userid"},  {"vd_group", "groupid"},   {"vd_groupuser", "groupid"},
                                 {"vd_message", "msgid"},   {"vd_messagenew", "lastid"}, {"vd_remark", "account"}};

// The pages of the sign-in, each with the stored rows its reply brought
// (the replies fetched once more, untimed); rows no page names go with the
// last page.
std::vector<TPage> BuildPages(const TSignIn& signIn, size_t& untied) {
  sqlite3* db = nullptr;
  sqlite3_open(signIn.dbPath.c_str(), &db);
  // table -> key -> rows
  std::map<std::string, std::map<std::string, std::vector<TRow>>> byKey;
  for (const TTableKey& t : kTables) {
    const int column = ColumnIndex(db, t.table, t.column);
    for (TRow& row : ReadRows(db, t.table)) byKey[t.table][Key(row[static_cast<size_t>(column)])].push_back(std::move(row));
  }
  sqlite3_close(db);

  std::vector<TPage> pages;
  CURL* curl = curl_easy_init();
  Json::CharReaderBuilder builder;
  for (const TPeerRequest& request : signIn.requests) {
    TPage page{request, {}};
    const std::string reply = curl_replay::Replay(curl, Service().demo.http, request);
    Json::Value root;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    reader->parse(reply.data(), reply.data() + reply.size(), &root, &errors);
    const Json::Value result = root.isObject() ? root["result"] : Json::Value();
    auto take = [&](const std::string& table, const std::string& key) {
      auto& rows = byKey[table];
      auto it = rows.find(key);
      if (it == rows.end()) return;
      auto slot = std::find_if(page.tables.begin(), page.tables.end(),
                               [&](const TTableRows& t) { return t.table == table; });
      if (slot == page.tables.end()) slot = page.tables.insert(page.tables.end(), TTableRows{table, {}});
      for (TRow& row : it->second) slot->rows.push_back(std::move(row));
      rows.erase(it);
    };
    if (result.isObject() && result["array"].isArray()) {
      for (const Json::Value& item : result["array"]) {
        if (item.isMember("userid")) take("vd_contact", item["userid"].asString());
        if (item.isMember("id")) {
          const std::string id = std::to_string(item["id"].asInt64());
          take("vd_message", id);
          take("vd_messagenew", id);
        }
      }
    }
    if (result.isObject() && result["group"].isArray()) {
      for (const Json::Value& item : result["group"]) {
        take("vd_group", item["groupid"].asString());
        take("vd_groupuser", item["groupid"].asString());
      }
    }
    if (result.isObject() && result["remarks"].isArray())
      for (const Json::Value& item : result["remarks"]) take("vd_remark", item["acc"].asString());
    pages.push_back(std::move(page));
  }
  curl_easy_cleanup(curl);
  untied = 0;
  for (auto& [table, rows] : byKey) {
    TTableRows rest{table, {}};
    for (auto& [key, list] : rows)
      for (TRow& row : list) rest.rows.push_back(std::move(row));
    untied += rest.rows.size();
    if (!rest.rows.empty() && !pages.empty()) pages.back().tables.push_back(std::move(rest));
  }
  return pages;
}

// The floor: each request again with libcurl, then its page's rows through
// one prepared insert per table in one transaction.
double Floor(const std::vector<TPage>& pages, sqlite3* db, std::vector<double>& pageMs) {
  std::map<std::string, sqlite3_stmt*> inserts;
  const auto start = Clock::now();
  CURL* curl = curl_easy_init();
  pageMs.clear();
  for (const TPage& page : pages) {
    const auto pageStart = Clock::now();
    struct TStamp {
      std::vector<double>& out;
      Clock::time_point from;
      ~TStamp() { out.push_back(Ms(Clock::now() - from)); }
    } stamp{pageMs, pageStart};
    if (curl_replay::Replay(curl, Service().demo.http, page.request).empty()) std::fprintf(stderr, "a replayed request failed: %s\n", page.request.target.c_str());
    if (page.tables.empty()) continue;
    sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
    for (const TTableRows& table : page.tables) {
      sqlite3_stmt*& insert = inserts[table.table];
      if (!insert) {
        std::string marks;
        for (size_t i = 0; i < table.rows.front().size(); ++i) marks += i ? ",?" : "?";
        sqlite3_prepare_v2(db, ("insert into " + table.table + " values(" + marks + ")").c_str(), -1, &insert,
                           nullptr);
      }
      for (const TRow& row : table.rows) {
        for (size_t c = 0; c < row.size(); ++c) {
          const int at = static_cast<int>(c + 1);
          const TCell& cell = row[c];
          if (cell.type == SQLITE_INTEGER) sqlite3_bind_int64(insert, at, cell.number);
          else if (cell.type == SQLITE_FLOAT) sqlite3_bind_double(insert, at, cell.real);
          else if (cell.type == SQLITE_TEXT)
            sqlite3_bind_text(insert, at, cell.text.data(), static_cast<int>(cell.text.size()), SQLITE_STATIC);
          else if (cell.type == SQLITE_BLOB)
            sqlite3_bind_blob(insert, at, cell.text.data(), static_cast<int>(cell.text.size()), SQLITE_STATIC);
          else sqlite3_bind_null(insert, at);
        }
        if (sqlite3_step(insert) != SQLITE_DONE) std::fprintf(stderr, "a raw insert into %s failed\n", table.table.c_str());
        sqlite3_reset(insert);
      }
    }
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
  }
  curl_easy_cleanup(curl);
  const double ms = Ms(Clock::now() - start);
  for (auto& [table, insert] : inserts) sqlite3_finalize(insert);
  return ms;
}

// What each step of the runs took, by path: ours from one request's
// arrival at the service to the next one's (the last to the final event),
// the floor's its request and its rows; one sum per run.
struct TPathTimes {
  int requests = 0;
  std::vector<double> times;
};
using TPaths = std::map<std::string, TPathTimes>;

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

std::string PathKind(const std::string& path) {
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
void NoteSteps(TPaths& paths, const std::vector<std::pair<std::string, double>>& steps) {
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

void NoteOurSteps(TPaths& paths, const TSignIn& run) {
  std::vector<std::pair<std::string, double>> steps;
  for (size_t i = 0; i < run.requests.size(); ++i) {
    const Clock::time_point next = i + 1 < run.requests.size() ? run.requests[i + 1].received : run.ended;
    steps.emplace_back(run.requests[i].path, Ms(next - run.requests[i].received));
  }
  NoteSteps(paths, steps);
}

void NoteFloorSteps(TPaths& paths, const std::vector<TPage>& pages, const std::vector<double>& pageMs) {
  std::vector<std::pair<std::string, double>> steps;
  for (size_t i = 0; i < pages.size() && i < pageMs.size(); ++i) steps.emplace_back(pages[i].request.path, pageMs[i]);
  NoteSteps(paths, steps);
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void NoteOurs(TRuns& runs, const TSignIn& run) {
  runs.total.push_back(run.totalMs);
  runs.login.push_back(run.loginMs);
  NoteOurSteps(runs.paths, run);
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
  const std::vector<TPage> pages = BuildPages(first, untied);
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
    g_floor.total.push_back(Floor(pages, db, pageMs));
    NoteFloorSteps(g_floor.paths, pages, pageMs);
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
  std::printf("  by path (medians): requests, ours ms, floor ms, ratio\n");
  for (const auto& [kind, times] : ours.paths) {
    const auto reference = g_floor.paths.find(kind);
    const double oursMs = Median(times.times);
    const double floorMs = reference == g_floor.paths.end() ? 0 : Median(reference->second.times);
    std::printf("  %-40s %3d %8.1f %8.1f %6.2f\n", kind.c_str(), times.requests, oursMs, floorMs,
                floorMs > 0 ? oursMs / floorMs : 0.0);
  }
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
