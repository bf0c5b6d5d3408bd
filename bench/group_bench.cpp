// Groups: the list synchronisation of 5,000 new groups from the loopback test
// peer (50 "getupdate" pages, the batch of group and own member rows, the
// cache reload) against its reference, the same 50 requests sent again with
// libcurl, each page's group and own member rows through raw prepared
// inserts in one transaction (and, for information, the raw inserts alone
// in one transaction); and one pushed "msgack" of 500 read positions into a member
// table of 100,000 rows through TGroupCmdHandler::OnGroupNotify against raw
// prepared updates of the same rows in one transaction.
#include <benchmark/benchmark.h>
#include <json/json.h>
#include <sqlite3.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "api/api_interface.h"
#include "bench_scratch.h"
#include "curl_replay.h"
#include "core/plugin_state.h"
#include "db/db_manager.h"
#include "engine/engine.h"
#include "group_service.h"
#include "im/im_packet.h"
#include "im_server.h"
#include "logic/group_cache.h"
#include "logic/group_cmd_handler.h"
#include "test_peer.h"

namespace {

constexpr int kGroups = 5000;
constexpr int kMemberGroups = 200;
constexpr int kMembersPerGroup = 500;  // 200 x 500 = 100,000 member rows
constexpr char kOwn[] = "10001@vorda.test";
constexpr char kAckGroup[] = "1000@group.vorda.test";
constexpr char kEntryTime[] = "2026-03-01 08:00:00";

std::string GroupId(int i) { return std::to_string(1000 + i) + "@group.vorda.test"; }
std::string MemberAccount(int i) { return "m" + std::to_string(i) + "@vorda.test"; }

TPeerGroup BenchGroup(int i) {
  TPeerGroup g;
  g.groupId = GroupId(i);
  g.version = 3;
  g.name = "Group " + std::to_string(i);
  g.fullspell = "group";
  g.initspell = "g";
  g.logo = "http://127.0.0.1/logo/" + std::to_string(i) + ".png";
  g.info = "about group " + std::to_string(i);
  g.board = "board";
  g.topmsg = "pinned message";
  g.surl = "s" + std::to_string(i);
  g.entrytime = kEntryTime;
  g.members[kOwn] = 3;
  g.members["owner@vorda.test"] = 1;
  g.members["admin@vorda.test"] = 2;
  return g;
}

void Ignore(int, int, int, int, const char*) {}

// A started facade on a fresh account database, signed in as kOwn, with the
// group server at `groupServerPort` (0: none).
class TBenchHost {
 public:
  TBenchHost(const TBenchScratch& scratch, int groupServerPort) {
    facade_.Init();
    facade_.SetCallBack(&Ignore);
    facade_.Run();
    scratch.Remove();
    facade_.SetDatabase(scratch.Db().c_str());
    TAPIEngine& engine = *GetAPIEngine();
    if (groupServerPort != 0) engine.SetServerAddress("GROUPSERVER", "127.0.0.1:" + std::to_string(groupServerPort));
    engine.SetAccount("10001", kOwn);
    engine.SetUserProfile("Me", "", "", "", 4, 0, "", 0, 0, 0, 1);
  }
  ~TBenchHost() { facade_.Release(); }
  TBenchHost(const TBenchHost&) = delete;
  TBenchHost& operator=(const TBenchHost&) = delete;

  TAPIEngine& Engine() { return *GetAPIEngine(); }
  TDBManager& Db() { return *Engine().GetDBManager(); }

 private:
  TAPIInterface facade_;
};

void BindText(sqlite3_stmt* stmt, int index, const std::string& text) {
  sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// The requests of one list synchronisation, as the peer recorded them.
std::vector<TPeerRequest>& SyncRequests() {
  static std::vector<TPeerRequest> requests;
  return requests;
}

// The peer with the group server of the 5,000 groups; false when it did
// not start.
bool StartGroupServer(TestPeer& peer, std::unique_ptr<TPeerGroupService>& server) {
  if (!peer.Start()) return false;
  server = std::make_unique<TPeerGroupService>(peer);
  server->SetAccount(kOwn);
  for (int i = 0; i < kGroups; ++i) server->SetGroup(BenchGroup(i));
  return true;
}

void BM_SyncGroupList(benchmark::State& state) {
  TBenchScratch scratch("group_bench");
  TestPeer peer;
  std::unique_ptr<TPeerGroupService> server;
  if (!StartGroupServer(peer, server)) {
    state.SkipWithError("peer did not start");
    return;
  }
  TBenchHost host(scratch, peer.HttpPort());
  for (auto _ : state) {
    state.PauseTiming();
    host.Db().Exec("delete from vd_group");
    host.Db().Exec("delete from vd_groupuser");
    host.Engine().GroupCache().Clear();
    peer.ClearRequests();
    state.ResumeTiming();
    host.Engine().GroupCache().SyncGroupList();
  }
  SyncRequests() = peer.Requests();
  if (host.Db().QueryInt("select count(*) from vd_group", 0) != kGroups ||
      host.Db().QueryInt("select count(*) from vd_groupuser", 0) != kGroups) {
    state.SkipWithError("the groups were not stored");
  }
  state.SetItemsProcessed(state.iterations() * kGroups);
}

// The reference: the same group and own member rows through two prepared
// inserts, bound and stepped in one transaction.
// A group row and the own member row of a group, through two prepared
// inserts (the columns the synchronisation writes).
class TRawGroupInsert {
 public:
  explicit TRawGroupInsert(sqlite3* db) {
    sqlite3_prepare_v2(db,
                       "insert into vd_group(groupid,type,parentid,path,craccount,groupname,grouplogo,groupinfo,"
                       "usercount,entrytime,version,userversion,groupstate,banall,banurl,banpic,banchat,banmsg,"
                       "banscreenshot,banuser,detail,surl,title,role,modifytime,maxmember,banchild,gboard,gmsg,"
                       "parentname,parentlogo,admins,fullspell,initspell) values(?,0,'','',?,?,?,?,?,?,?,0,0,0,0,0,0,"
                       "0,0,0,'',?,0,3,?,?,0,?,?,'','',?,?,?)",
                       -1, &group_, nullptr);
    sqlite3_prepare_v2(db, "insert into vd_groupuser(groupid,account,nick,role,entrytime) values(?,?,'',3,?)", -1,
                       &member_, nullptr);
  }
  ~TRawGroupInsert() { Finalize(); }
  TRawGroupInsert(const TRawGroupInsert&) = delete;
  TRawGroupInsert& operator=(const TRawGroupInsert&) = delete;

  void Insert(const TPeerGroup& g) {
    int p = 0;
    BindText(group_, ++p, g.groupId);
    BindText(group_, ++p, "owner@vorda.test");
    BindText(group_, ++p, g.name);
    BindText(group_, ++p, g.logo);
    BindText(group_, ++p, g.info);
    sqlite3_bind_int(group_, ++p, static_cast<int>(g.members.size()));
    BindText(group_, ++p, g.entrytime);
    sqlite3_bind_int(group_, ++p, g.version);
    BindText(group_, ++p, g.surl);
    BindText(group_, ++p, kEntryTime);
    sqlite3_bind_int(group_, ++p, g.maxmember);
    BindText(group_, ++p, g.board);
    BindText(group_, ++p, g.topmsg);
    BindText(group_, ++p, "admin@vorda.test");
    BindText(group_, ++p, g.fullspell);
    BindText(group_, ++p, g.initspell);
    sqlite3_step(group_);
    sqlite3_reset(group_);
    BindText(member_, 1, g.groupId);
    BindText(member_, 2, kOwn);
    BindText(member_, 3, g.entrytime);
    sqlite3_step(member_);
    sqlite3_reset(member_);
  }
  void Finalize() {
    sqlite3_finalize(group_);
    sqlite3_finalize(member_);
    group_ = member_ = nullptr;
  }

 private:
  sqlite3_stmt* group_ = nullptr;
  sqlite3_stmt* member_ = nullptr;
};

// For information: the same group and own member rows, all in one
// transaction, without fetching.
void BM_RawGroupInserts(benchmark::State& state) {
  TBenchScratch scratch("group_bench_raw");
  std::vector<TPeerGroup> groups;
  for (int i = 0; i < kGroups; ++i) groups.push_back(BenchGroup(i));
  for (auto _ : state) {
    state.PauseTiming();
    sqlite3* db = scratch.FreshRaw();
    auto insert = std::make_unique<TRawGroupInsert>(db);
    state.ResumeTiming();
    sqlite3_exec(db, "begin transaction", nullptr, nullptr, nullptr);
    for (const TPeerGroup& g : groups) insert->Insert(g);
    sqlite3_exec(db, "commit transaction", nullptr, nullptr, nullptr);
    state.PauseTiming();
    insert.reset();
    sqlite3_close(db);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kGroups);
}

// The reference of the synchronisation: its requests again with libcurl,
// each page's groups then written as BM_RawGroupInserts writes them, one
// transaction per page. Which groups a page holds is read from an untimed
// pass first.
void BM_CurlPagesAndRawInserts(benchmark::State& state) {
  if (SyncRequests().empty()) return state.SkipWithError("BM_SyncGroupList records the requests first");
  TBenchScratch scratch("group_bench_curl");
  TestPeer peer;
  std::unique_ptr<TPeerGroupService> server;
  if (!StartGroupServer(peer, server)) return state.SkipWithError("peer did not start");
  curl_global_init(CURL_GLOBAL_DEFAULT);
  CURL* curl = curl_easy_init();
  std::map<std::string, TPeerGroup> byId;
  for (int i = 0; i < kGroups; ++i) byId[GroupId(i)] = BenchGroup(i);
  std::vector<std::vector<const TPeerGroup*>> pages;
  for (const TPeerRequest& request : SyncRequests()) {
    Json::Value reply;
    std::istringstream(curl_replay::Replay(curl, peer, request)) >> reply;
    pages.emplace_back();
    for (const Json::Value& g : reply["result"]["group"]) pages.back().push_back(&byId.at(g["groupid"].asString()));
  }
  for (auto _ : state) {
    state.PauseTiming();
    sqlite3* db = scratch.FreshRaw();
    state.ResumeTiming();
    TRawGroupInsert insert(db);
    for (size_t p = 0; p < pages.size(); ++p) {
      if (curl_replay::Replay(curl, peer, SyncRequests()[p]).empty()) state.SkipWithError("a page failed");
      sqlite3_exec(db, "begin transaction", nullptr, nullptr, nullptr);
      for (const TPeerGroup* g : pages[p]) insert.Insert(*g);
      sqlite3_exec(db, "commit transaction", nullptr, nullptr, nullptr);
    }
    state.PauseTiming();
    insert.Finalize();
    sqlite3_close(db);
    state.ResumeTiming();
  }
  curl_easy_cleanup(curl);
  state.SetItemsProcessed(state.iterations() * kGroups);
}

// 100,000 member rows: 500 members in each of 200 groups.
template <class Insert>
void FillMembers(const Insert& insert) {
  for (int g = 0; g < kMemberGroups; ++g) {
    for (int m = 0; m < kMembersPerGroup; ++m) insert(GroupId(g), MemberAccount(m));
  }
}

// The acknowledgement of all 500 members of the first group, each at a read
// position that rises with the round.
std::string MsgackContent(int round) {
  std::string ids;
  for (int m = 0; m < kMembersPerGroup; ++m) {
    ids += (ids.empty() ? "\"" : ",\"") + MemberAccount(m) + "\":" + std::to_string(round * 1000 + m);
  }
  return "{\"notify\":\"msgack\",\"msgids\":{" + ids + "}}";
}

void BM_MsgackPush(benchmark::State& state) {
  TBenchScratch scratch("group_bench");
  TBenchHost host(scratch, 0);
  TDBManager& db = host.Db();
  db.Begin();
  FillMembers([&db](const std::string& group, const std::string& account) {
    db.Exec(TSqlStatement{"insert into vd_groupuser(groupid,account,role) values(?,?,3)", {group, account}});
  });
  db.Commit();
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TIMPacket packet;
    packet.Parse(PeerGroupNotifyEnvelope(kAckGroup, "1", MsgackContent(++round)).ToText());
    TGroupCmdHandler handler(host.Engine().HttpTaskManager(), host.Engine().GroupCache(),
                             host.Engine().MessageSession());
    std::string out;
    state.ResumeTiming();
    handler.OnGroupNotify(packet, out);
  }
  if (db.QueryInt("select count(*) from vd_groupuser where msgid>0", 0) != kMembersPerGroup) {
    state.SkipWithError("the read positions were not stored");
  }
  state.SetItemsProcessed(state.iterations() * kMembersPerGroup);
}

// The reference: the same 500 rows through one prepared update, bound and
// stepped in one transaction, on a table of the same 100,000 rows.
void BM_RawMsgackUpdates(benchmark::State& state) {
  TBenchScratch scratch("group_bench_raw");
  sqlite3* db = scratch.FreshRaw();
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "insert into vd_groupuser(groupid,account,role) values(?,?,3)", -1, &insert, nullptr);
  sqlite3_exec(db, "begin transaction", nullptr, nullptr, nullptr);
  FillMembers([insert](const std::string& group, const std::string& account) {
    BindText(insert, 1, group);
    BindText(insert, 2, account);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  });
  sqlite3_exec(db, "commit transaction", nullptr, nullptr, nullptr);
  sqlite3_finalize(insert);
  sqlite3_stmt* update = nullptr;
  sqlite3_prepare_v2(db, "update vd_groupuser set msgid=? where groupid=? and account=?", -1, &update, nullptr);
  int round = 0;
  for (auto _ : state) {
    ++round;
    sqlite3_exec(db, "begin transaction", nullptr, nullptr, nullptr);
    for (int m = 0; m < kMembersPerGroup; ++m) {
      sqlite3_bind_int64(update, 1, round * 1000 + m);
      BindText(update, 2, kAckGroup);
      BindText(update, 3, MemberAccount(m));
      sqlite3_step(update);
      sqlite3_reset(update);
    }
    sqlite3_exec(db, "commit transaction", nullptr, nullptr, nullptr);
  }
  sqlite3_finalize(update);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kMembersPerGroup);
}

}  // namespace

BENCHMARK(BM_RawGroupInserts)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SyncGroupList)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_CurlPagesAndRawInserts)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_RawMsgackUpdates)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MsgackPush)->Unit(benchmark::kMillisecond)->Iterations(5);
