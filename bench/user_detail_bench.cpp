// One getdetaillist.do page of 1,000 users stored by the user service
// (TUserHandler::StoreDetailList: the page read, each mobile decrypted, each
// item written back in styled form, the cache records and the bound
// vd_contact rows in one transaction) against the raw reference: one
// prepared SQLite statement replacing the same rows, bound and stepped in one
// transaction. The closing note gives the ratio of the two times.
#include <benchmark/benchmark.h>
#include <json/json.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "api/api_interface.h"
#include "bench_scratch.h"
#include "core/plugin_state.h"
#include "engine/engine.h"
#include "logic/contact_cache.h"
#include "logic/user_handler.h"
#include "peer_json.h"
#include "user_detail.h"

namespace {

constexpr int kUsers = 1000;
const std::string kTime = "2026-01-01 12:00:00";

const std::vector<TPeerUser>& Users() {
  static const std::vector<TPeerUser> users = [] {
    std::vector<TPeerUser> list;
    for (int i = 0; i < kUsers; ++i) {
      TPeerUser u;
      u.userid = std::to_string(200000 + i);
      u.account = u.userid + "@vorda.test";
      u.mobile = "139" + u.userid;
      u.email = u.userid + "@example.com";
      u.name = "Friend " + u.userid + " 名";
      u.fullspell = "friend" + u.userid;
      u.initspell = "f" + u.userid;
      u.summary = "It's the summary of a user of ordinary length.";
      u.logo = "http://127.0.0.1/avatars/" + u.userid + ".png";
      u.biglogo = "http://127.0.0.1/avatars/" + u.userid + "-big.png";
      u.userversion = 3;
      u.legalizetag = "tag";
      u.crowntype = 1;
      u.authtype = 2;
      list.push_back(u);
    }
    return list;
  }();
  return users;
}

// The page as the service sends it (mobiles encrypted).
std::string PageText() {
  Json::Value result;
  result["count"] = kUsers;
  for (const TPeerUser& u : Users()) result["array"].append(TPeerUserDetail::UserJson(u));
  return PeerResultReply(result).body;
}

// The library with its engine and an account database, and nothing running.
class TBenchHost : public TAPIInterface {
 public:
  ~TBenchHost() override { Release(); }
};

void BM_StoreDetailListPage(benchmark::State& state) {
  TBenchScratch scratch("user_detail_bench");
  TBenchHost host;
  host.Init();
  if (host.SetDatabase(scratch.Db().c_str()) != 2) return state.SkipWithError("no database");
  TAPIEngine& engine = *GetAPIEngine();
  const std::string page = PageText();
  for (auto _ : state) {
    state.PauseTiming();
    engine.ContactCache().Load(nullptr);  // empty: every user is written
    std::string items;
    int count = 0;
    state.ResumeTiming();
    TUserHandler(engine, engine.ContactCache()).StoreDetailList(page, 1, items, count);
    benchmark::DoNotOptimize(items.data());
    if (count != kUsers) state.SkipWithError("users missing");
  }
  state.SetItemsProcessed(state.iterations() * kUsers);
}

void BM_RawPreparedReplaceOfThePage(benchmark::State& state) {
  TBenchScratch scratch("user_detail_bench_raw");
  sqlite3* db = scratch.FreshRaw();
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db,
                     "replace into vd_contact(userid,account,mobile,email,name,fullspell,initspell,summary,logo,"
                     "biglogo,isfriend,version,modifytime,champflag,legalizetag,crowntype,authtype) "
                     "values(?,?,?,?,?,?,?,?,?,?,1,?,?,0,?,1,2)",
                     -1, &stmt, nullptr);
  auto text = [&](int index, const std::string& value) {
    sqlite3_bind_text(stmt, index, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
  };
  std::vector<int64_t> ids;
  for (const TPeerUser& u : Users()) ids.push_back(std::stoll(u.userid));
  for (auto _ : state) {
    sqlite3_exec(db, "begin transaction", nullptr, nullptr, nullptr);
    for (size_t i = 0; i < Users().size(); ++i) {
      const TPeerUser& u = Users()[i];
      sqlite3_bind_int64(stmt, 1, ids[i]);
      text(2, u.account);
      text(3, u.mobile);
      text(4, u.email);
      text(5, u.name);
      text(6, u.fullspell);
      text(7, u.initspell);
      text(8, u.summary);
      text(9, u.logo);
      text(10, u.biglogo);
      sqlite3_bind_int64(stmt, 11, u.userversion);
      text(12, kTime);
      text(13, u.legalizetag);
      if (sqlite3_step(stmt) != SQLITE_DONE) state.SkipWithError("step failed");
      sqlite3_reset(stmt);
    }
    sqlite3_exec(db, "commit transaction", nullptr, nullptr, nullptr);
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kUsers);
}

}  // namespace

BENCHMARK(BM_StoreDetailListPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawPreparedReplaceOfThePage)->Unit(benchmark::kMillisecond);
