// Read state of a group message answered locally: "msgstatus" of a
// 1,000-member group, among 100,000 member rows, queued through the facade
// and waited for (answers per second), against the same two queries as raw
// prepared SQLite statements (the readers and the member count) with the
// readers joined as the answer lists them.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <condition_variable>
#include <mutex>
#include <string>

#include "api/api_interface.h"
#include "bench_scratch.h"
#include "core/api_codes.h"
#include "core/plugin_state.h"
#include "db/db_manager.h"
#include "engine/engine.h"
#include "logic/group_cache.h"

namespace {

constexpr int kGroups = 100;
constexpr int kMembersPerGroup = 1000;  // 100 x 1,000 = 100,000 member rows
constexpr int kMsgid = 500;             // half of each group has read it
constexpr char kOwn[] = "10001@vorda.test";

std::string GroupId(int i) { return std::to_string(1000 + i) + "@group.vorda.test"; }
std::string MemberAccount(int i) { return "m" + std::to_string(i) + "@vorda.test"; }
const std::string kTarget = GroupId(kGroups / 2);

// The answers of 200301 delivered so far, for the waiting loop.
struct TAnswers {
  std::mutex mutex;
  std::condition_variable arrived;
  int count = 0;
  bool ok = true;
};

TAnswers& Answers() {
  static TAnswers answers;
  return answers;
}

void OnPacket(int method, int status, int, int, const char* text) {
  if (method != _REQUEST_HTTP_GROUPCOMMAND) return;
  TAnswers& answers = Answers();
  {
    std::lock_guard<std::mutex> lock(answers.mutex);
    ++answers.count;
    if (status != 0 || std::string(text).find("\"read\": 500") == std::string::npos) answers.ok = false;
  }
  answers.arrived.notify_all();
}

template <class Insert>
void FillMembers(const Insert& insert) {
  for (int g = 0; g < kGroups; ++g) {
    for (int m = 0; m < kMembersPerGroup; ++m) insert(GroupId(g), MemberAccount(m), m);
  }
}

void BM_FacadeMsgStatus(benchmark::State& state) {
  TBenchScratch scratch("group_msgstatus_bench");
  TAPIInterface facade;
  facade.Init();
  facade.SetCallBack(&OnPacket);
  facade.Run();
  scratch.Remove();
  facade.SetDatabase(scratch.Db().c_str());
  TAPIEngine& engine = *GetAPIEngine();
  engine.SetAccount("10001", kOwn);
  TDBManager& db = *engine.GetDBManager();
  db.Begin();
  FillMembers([&db](const std::string& group, const std::string& account, int msgid) {
    db.Exec(TSqlStatement{"insert into vd_groupuser(groupid,account,role,msgid) values(?,?,3,?)",
                          {group, account, int64_t{msgid}}});
  });
  db.Commit();
  TGroupInfo g;
  g.groupid = kTarget;
  g.usercount = kMembersPerGroup;
  g.groupstate = 0;
  g.role = 3;
  engine.GroupCache().UpsertGroup(g);

  const std::string command = "{\"cmd\": \"msgstatus\", \"groupid\": \"" + kTarget +
                              "\", \"transid\": \"t\", \"msgid\": " + std::to_string(kMsgid) + "}";
  TAnswers& answers = Answers();
  int awaited = 0;
  {
    std::lock_guard<std::mutex> lock(answers.mutex);
    awaited = answers.count;  // answers of earlier runs
  }
  for (auto _ : state) {
    facade.GroupCommand(facade.CreateDialogID(), command.c_str());
    ++awaited;
    std::unique_lock<std::mutex> lock(answers.mutex);
    answers.arrived.wait(lock, [&] { return answers.count >= awaited; });
  }
  if (!answers.ok) state.SkipWithError("an answer was not the local read state");
  facade.Release();
  state.SetItemsProcessed(state.iterations());
}

void BindText(sqlite3_stmt* stmt, int index, const std::string& text) {
  sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// The reference: the readers and the member count through two prepared
// statements on the same 100,000 rows.
void BM_RawMsgStatusQueries(benchmark::State& state) {
  TBenchScratch scratch("group_msgstatus_bench_raw");
  sqlite3* db = scratch.FreshRaw();
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "insert into vd_groupuser(groupid,account,role,msgid) values(?,?,3,?)", -1, &insert, nullptr);
  sqlite3_exec(db, "begin transaction", nullptr, nullptr, nullptr);
  FillMembers([insert](const std::string& group, const std::string& account, int msgid) {
    BindText(insert, 1, group);
    BindText(insert, 2, account);
    sqlite3_bind_int64(insert, 3, msgid);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  });
  sqlite3_exec(db, "commit transaction", nullptr, nullptr, nullptr);
  sqlite3_finalize(insert);
  sqlite3_stmt* group = nullptr;
  sqlite3_prepare_v2(db, "insert into vd_group(groupid,usercount,groupstate,role) values(?,?,0,3)", -1, &group,
                     nullptr);
  BindText(group, 1, kTarget);
  sqlite3_bind_int(group, 2, kMembersPerGroup);
  sqlite3_step(group);
  sqlite3_finalize(group);

  sqlite3_stmt* readers = nullptr;
  sqlite3_stmt* count = nullptr;
  sqlite3_prepare_v2(db, "select account from vd_groupuser where groupid=? and msgid>=?", -1, &readers, nullptr);
  sqlite3_prepare_v2(db, "select usercount from vd_group where groupid=?", -1, &count, nullptr);
  int read = 0;
  for (auto _ : state) {
    std::string users;
    read = 0;
    BindText(readers, 1, kTarget);
    sqlite3_bind_int64(readers, 2, kMsgid);
    while (sqlite3_step(readers) == SQLITE_ROW) {
      if (!users.empty()) users += ",";
      users += reinterpret_cast<const char*>(sqlite3_column_text(readers, 0));
      ++read;
    }
    sqlite3_reset(readers);
    BindText(count, 1, kTarget);
    int usercount = 0;
    if (sqlite3_step(count) == SQLITE_ROW) usercount = sqlite3_column_int(count, 0);
    sqlite3_reset(count);
    benchmark::DoNotOptimize(users);
    benchmark::DoNotOptimize(usercount);
  }
  if (read != kMembersPerGroup - kMsgid) state.SkipWithError("the readers were not found");
  sqlite3_finalize(readers);
  sqlite3_finalize(count);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_RawMsgStatusQueries)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FacadeMsgStatus)->Unit(benchmark::kMicrosecond)->UseRealTime();
