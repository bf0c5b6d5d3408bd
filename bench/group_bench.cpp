// Groups: the list synchronisation of 5,000 new groups from the loopback test
// peer (50 "getupdate" pages, the batch of group and own member rows, the
// cache reload) against raw prepared inserts of the same rows in one
// transaction; and one pushed "msgack" of 500 read positions into a member
// table of 100,000 rows through TGroupCmdHandler::OnGroupNotify against raw
// prepared updates of the same rows in one transaction.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "api/api_interface.h"
#include "bench_scratch.h"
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

void BM_SyncGroupList(benchmark::State& state) {
  TBenchScratch scratch("group_bench");
  TestPeer peer;
  if (!peer.Start()) {
    state.SkipWithError("peer did not start");
    return;
  }
  TPeerGroupService server(peer);
  server.SetAccount(kOwn);
  for (int i = 0; i < kGroups; ++i) server.SetGroup(BenchGroup(i));
  TBenchHost host(scratch, peer.HttpPort());
  for (auto _ : state) {
    state.PauseTiming();
    host.Db().Exec("delete from vd_group");
    host.Db().Exec("delete from vd_groupuser");
    host.Engine().GroupCache().Clear();
    state.ResumeTiming();
    host.Engine().GroupCache().SyncGroupList();
  }
  if (host.Db().QueryInt("select count(*) from vd_group", 0) != kGroups ||
      host.Db().QueryInt("select count(*) from vd_groupuser", 0) != kGroups) {
    state.SkipWithError("the groups were not stored");
  }
  state.SetItemsProcessed(state.iterations() * kGroups);
}

// The reference: the same group and own member rows through two prepared
// inserts, bound and stepped in one transaction.
void BM_RawGroupInserts(benchmark::State& state) {
  TBenchScratch scratch("group_bench_raw");
  std::vector<TPeerGroup> groups;
  for (int i = 0; i < kGroups; ++i) groups.push_back(BenchGroup(i));
  for (auto _ : state) {
    state.PauseTiming();
    sqlite3* db = scratch.FreshRaw();
    sqlite3_stmt* group = nullptr;
    sqlite3_stmt* member = nullptr;
    sqlite3_prepare_v2(db,
                       "insert into vd_group(groupid,type,parentid,path,craccount,groupname,grouplogo,groupinfo,"
                       "usercount,entrytime,version,userversion,groupstate,banall,banurl,banpic,banchat,banmsg,"
                       "banscreenshot,banuser,detail,surl,title,role,modifytime,maxmember,banchild,gboard,gmsg,"
                       "parentname,parentlogo,admins,fullspell,initspell) values(?,0,'','',?,?,?,?,?,?,?,0,0,0,0,0,0,"
                       "0,0,0,'',?,0,3,?,?,0,?,?,'','',?,?,?)",
                       -1, &group, nullptr);
    sqlite3_prepare_v2(db, "insert into vd_groupuser(groupid,account,nick,role,entrytime) values(?,?,'',3,?)", -1,
                       &member, nullptr);
    state.ResumeTiming();
    sqlite3_exec(db, "begin transaction", nullptr, nullptr, nullptr);
    for (const TPeerGroup& g : groups) {
      int p = 0;
      BindText(group, ++p, g.groupId);
      BindText(group, ++p, "owner@vorda.test");
      BindText(group, ++p, g.name);
      BindText(group, ++p, g.logo);
      BindText(group, ++p, g.info);
      sqlite3_bind_int(group, ++p, static_cast<int>(g.members.size()));
      BindText(group, ++p, g.entrytime);
      sqlite3_bind_int(group, ++p, g.version);
      BindText(group, ++p, g.surl);
      BindText(group, ++p, kEntryTime);
      sqlite3_bind_int(group, ++p, g.maxmember);
      BindText(group, ++p, g.board);
      BindText(group, ++p, g.topmsg);
      BindText(group, ++p, "admin@vorda.test");
      BindText(group, ++p, g.fullspell);
      BindText(group, ++p, g.initspell);
      sqlite3_step(group);
      sqlite3_reset(group);
      BindText(member, 1, g.groupId);
      BindText(member, 2, kOwn);
      BindText(member, 3, g.entrytime);
      sqlite3_step(member);
      sqlite3_reset(member);
    }
    sqlite3_exec(db, "commit transaction", nullptr, nullptr, nullptr);
    state.PauseTiming();
    sqlite3_finalize(group);
    sqlite3_finalize(member);
    sqlite3_close(db);
    state.ResumeTiming();
  }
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
BENCHMARK(BM_RawMsgackUpdates)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MsgackPush)->Unit(benchmark::kMillisecond)->Iterations(5);
