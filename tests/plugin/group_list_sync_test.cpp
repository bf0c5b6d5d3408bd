// The group list synchronisation against the peer's group server: pages of
// "getupdate", the marks of groups left and gone, the batch of new and
// changed groups, the reloaded cache and event 100009.
#include <gtest/gtest.h>

#include <functional>

#include "base/json_util.h"
#include "core/packet_queue.h"
#include "logic/group_update_page.h"
#include "logic/sync_manager.h"
#include "support/one_pass_cases.h"
#include "support/group_fixture.h"
#include "support/time_limits.h"

namespace {

// Local groups, all active: left at the server (role 0), gone at the server,
// no longer listed, and changed at the server.
constexpr char kLeft[] = "11@group.vorda.test";
constexpr char kGone[] = "12@group.vorda.test";
constexpr char kVanished[] = "13@group.vorda.test";
constexpr char kChanged[] = "14@group.vorda.test";
// Groups only the server has: new, new with a negative own role, new with an
// entry time.
constexpr char kNew[] = "15@group.vorda.test";
constexpr char kNegative[] = "16@group.vorda.test";
constexpr char kEntered[] = "17@group.vorda.test";
// A group another writer stores while the pages are read.
constexpr char kRacing[] = "18@group.vorda.test";

class GroupListSyncTest : public GroupFixture {
 protected:
  void SetUp() override {
    GroupFixture::SetUp();
    groupServer->SetPageSize(2);
    for (auto [id, version] : {std::pair{kLeft, 3}, {kGone, 2}, {kVanished, 1}, {kChanged, 1}}) {
      ASSERT_EQ(db().Exec({"insert into vd_group(groupid,groupname,version,groupstate,role,maxmember,gboard,gmsg,"
                           "groupinfo,modifytime) values(?,'local',?,0,3,100,'old board','old top','old info',"
                           "'2000-01-01 00:00:00')",
                           {id, version}}),
                1);
      ASSERT_EQ(db().Exec({"insert into vd_groupuser(groupid,account,role) values(?,?,3)", {id, kGroupOwn}}), 1);
    }
    cache().Load();

    TPeerGroup left = PeerGroup(kLeft, "local", 0);
    left.version = 3;
    TPeerGroup gone = PeerGroup(kGone, "local");
    gone.version = 2;
    gone.gone = true;
    TPeerGroup vanished = PeerGroup(kVanished, "local");
    vanished.members.clear();  // the own account left it
    TPeerGroup changed = PeerGroup(kChanged, "Renamed", 2);
    changed.version = 5;
    changed.maxmember = 300;
    changed.board = "new board";
    changed.topmsg = "a b\"c\"%";
    changed.info = "new info";
    TPeerGroup fresh = PeerGroup(kNew, "Fresh");
    fresh.version = 2;
    fresh.logo = "http://l/15.png";
    fresh.type = 1;
    fresh.banpic = 1;
    fresh.surl = "s15";
    fresh.parentid = kChanged;
    fresh.members["30003@vorda.test"] = 1;
    fresh.members["50005@vorda.test"] = 2;
    fresh.members["40004@vorda.test"] = 2;
    TPeerGroup negative = PeerGroup(kNegative, "Negative", -1);
    TPeerGroup entered = PeerGroup(kEntered, "Entered");
    entered.entrytime = "2026-03-01 08:00:00";
    for (TPeerGroup* g : {&left, &gone, &vanished, &changed, &fresh, &negative, &entered}) groupServer->SetGroup(*g);
  }

  // Every row of the two tables, for "nothing changed".
  std::string Tables() {
    std::string text;
    for (const char* sql : {"select * from vd_group order by groupid", "select * from vd_groupuser order by groupid"}) {
      TQueryResult rows;
      db().Exec(sql, &rows);
      for (int r = 0; r < rows.RowCount(); ++r) {
        for (int c = 0; c < rows.ColumnCount(); ++c) text += rows.GetString(r, c) + "|";
        text += "\n";
      }
    }
    return text;
  }
  std::vector<TPeerRequest> Pages() {
    std::vector<TPeerRequest> out;
    for (const TPeerRequest& r : peer.Requests()) {
      if (r.path == "/group/info/process.do") out.push_back(r);
    }
    return out;
  }
  std::vector<HostEvent> StatusEvents() {
    std::vector<HostEvent> out;
    for (const HostEvent& e : Events(_EVENT_COME_GROUPNOTIFY)) {
      if (e.text.find("\"status\"") != std::string::npos) out.push_back(e);
    }
    return out;
  }
  std::string Member(const std::string& groupId) {
    return Column("vd_groupuser", "groupid=? and account=?", "role||' '||ifnull(entrytime,'')", {groupId, kGroupOwn});
  }
};

TEST_F(GroupListSyncTest, ThreePagesMarkLeftAndGoneGroupsAndWriteNewAndChangedOnes) {
  cache().SyncGroupList();

  // Three pages of two, each with the local list; the next one from the last "endid".
  const std::vector<TPeerRequest> pages = Pages();
  ASSERT_EQ(pages.size(), 3u);
  const std::string list =
      "\"group\":[{\"id\": \"11@group.vorda.test\",\"ver\": 3},{\"id\": \"12@group.vorda.test\",\"ver\": 2},"
      "{\"id\": \"13@group.vorda.test\",\"ver\": 1},{\"id\": \"14@group.vorda.test\",\"ver\": 1}]}";
  for (size_t i = 0; i < pages.size(); ++i) {
    const std::string transid = Plugin().GetJsonString(Plugin().ParseJson(pages[i].body), "transid");
    const std::string from = i == 0 ? "\"fromtable\": 0,\"fromid\": 0" : "\"fromtable\": 1,\"fromid\": " + std::to_string(2 * i);
    EXPECT_EQ(pages[i].body, "{\"name\": \"Me\",\"device\": 0,\"fromver\": 4,\"transid\": \"" + transid +
                                 "\",\"cmd\": \"getupdate\"," + from + ",\"getver\": 2," + list);
  }
  EXPECT_TRUE(groupServer->Failures().empty());

  struct Row {
    const char* group;
    const char* columns;
    std::string want;
  };
  const Row rows[] = {
      {kLeft, "groupstate||' '||role||' '||groupname", "1 0 local"},
      {kGone, "groupstate||' '||role||' '||groupname", "2 0 local"},
      {kVanished, "groupstate||' '||role", "1 0"},
      {kChanged, "groupstate||' '||role||' '||version||' '||groupname", "0 2 5 Renamed"},
      {kChanged, "maxmember||'|'||gboard||'|'||gmsg||'|'||groupinfo", "300|new board|a b\"c\"%|new info"},
      {kNew, "groupstate||' '||role||' '||version||' '||usercount||' '||type||' '||banpic",
       "0 3 2 4 1 1"},
      {kNew, "groupname||'|'||grouplogo||'|'||surl||'|'||parentid||'|'||craccount||'|'||admins",
       "Fresh|http://l/15.png|s15|14@group.vorda.test|30003@vorda.test|40004@vorda.test,50005@vorda.test"},
      {kEntered, "groupstate||' '||ifnull(entrytime,'')", "0 2026-03-01 08:00:00"},
  };
  for (const Row& r : rows) EXPECT_EQ(GroupColumn(r.group, r.columns), r.want) << r.group << " " << r.columns;
  EXPECT_EQ(Count("vd_group", "groupid=?", {kNegative}), 0) << "a negative role is not written";
  EXPECT_NE(GroupColumn(kChanged, "modifytime"), "2000-01-01 00:00:00");

  EXPECT_EQ(Member(kChanged), "2 ");
  EXPECT_EQ(Member(kNew), "3 ");
  EXPECT_EQ(Member(kEntered), "3 2026-03-01 08:00:00");
  EXPECT_EQ(Member(kLeft), "3 ") << "the own row of a group left stays";
  EXPECT_EQ(Count("vd_groupuser", "account=?", {kGroupOwn}), 6);

  // The cache: groups left and gone read so without a fetch, new ones are there.
  const Plugin json;
  for (auto [id, state] : {std::pair{kLeft, 1}, {kGone, 2}, {kVanished, 1}, {kChanged, 0}, {kNew, 0}}) {
    const Json::Value g = json.ParseJson(cache().GetGroupInfo(id, 1));
    EXPECT_EQ(json.GetJsonInt(g, "groupstate"), state) << id;
    EXPECT_EQ(json.GetJsonInt(g, "role"), state == 0 ? (id == kChanged ? 2 : 3) : 0) << id;
  }
  EXPECT_EQ(GroupRequests("getinfo"), 0u);

  const std::vector<HostEvent> events = StatusEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].status, 0);
  EXPECT_EQ(events[0].dialogID, 0);
  EXPECT_EQ(events[0].text,
            "{\n\"notify\": \"status\",\"group\":[\n{\n\"groupid\": \"14@group.vorda.test\"\n},\n{\n"
            "\"groupid\": \"15@group.vorda.test\"\n},\n{\n\"groupid\": \"17@group.vorda.test\"\n}\n]}");
}

TEST_F(GroupListSyncTest, WithoutAnEntryTimeTheDetailsOfExistingRowsStay) {
  groupServer->EditGroup(kEntered, [](TPeerGroup& g) { g.entrytime.clear(); });
  cache().SyncGroupList();
  EXPECT_EQ(GroupColumn(kChanged, "groupname||'|'||version"), "Renamed|5");
  EXPECT_EQ(GroupColumn(kChanged, "maxmember||'|'||gboard||'|'||gmsg||'|'||groupinfo||'|'||modifytime"),
            "100|old board|old top|old info|2000-01-01 00:00:00");
}

TEST_F(GroupListSyncTest, AFailedPageChangesNothing) {
  struct Case {
    const char* what;
    int page;
    TPeerPageFault fault;
    size_t requests;
  };
  const Case cases[] = {
      {"HTTP 500 on page 3", 3, TPeerPageFault::kHttp500, 3},
      {"not JSON on page 3", 3, TPeerPageFault::kNotJson, 3},
      {"code 0 on page 3", 3, TPeerPageFault::kCode0, 3},
      {"no group list on page 3", 3, TPeerPageFault::kNoGroup, 3},
      {"no group list on page 1", 1, TPeerPageFault::kNoGroup, 1},
      {"page 2 repeats its own position", 2, TPeerPageFault::kRepeatEndid, 2},
  };
  const std::string before = Tables();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    peer.ClearRequests();
    groupServer->ClearPageFaults();
    groupServer->SetPageFault(c.page, c.fault);
    cache().SyncGroupList();
    EXPECT_EQ(Pages().size(), c.requests);
    EXPECT_EQ(Tables(), before);
    EXPECT_TRUE(StatusEvents().empty());
    EXPECT_EQ(cache().FindGroup(kVanished, 1)->groupstate, 0);
  }
}

TEST_F(GroupListSyncTest, WithoutLocalGroupsTheListIsEmptyAndServerGroupsAreWritten) {
  db().Exec("delete from vd_group");
  cache().Clear();
  cache().SyncGroupList();
  const std::vector<TPeerRequest> pages = Pages();
  ASSERT_FALSE(pages.empty());
  EXPECT_NE(pages[0].body.find("\"getver\": 2,\"group\":[]}"), std::string::npos) << pages[0].body;
  EXPECT_EQ(GroupColumn(kNew, "groupname"), "Fresh");
  EXPECT_EQ(GroupColumn(kLeft, "groupstate||' '||role"), "1 0") << "listed with role 0: written as left";
  EXPECT_EQ(GroupColumn(kGone, "groupstate||' '||role"), "2 3") << "listed as gone: written gone";
}

// Every field of a cached record, so that two caches compare whole.
std::string DescribeRecord(const std::optional<TGroupInfo>& g) {
  if (!g) return "none";
  std::string out;
  for (const std::string* t : {&g->groupid, &g->parentid, &g->parentname, &g->parentlogo, &g->path, &g->craccount,
                               &g->admins, &g->groupname, &g->fullspell, &g->initspell, &g->grouplogo, &g->groupinfo,
                               &g->gboard, &g->gmsg, &g->nick, &g->entrytime, &g->surl})
    out += *t + "|";
  for (int n : {g->status, g->usercount, g->maxmember, g->version, g->userversion, g->groupstate, g->type, g->role,
                g->banall, g->banurl, g->banpic, g->banchat, g->banmsg, g->banchild, g->banscreenshot, g->banuser,
                g->title, g->writeGroupInfo, g->writeGboard, g->writeGmsg, g->writeParentId, g->writeAdmins,
                g->changed})
    out += std::to_string(n) + " ";
  return out;
}

// Into a table without active groups the pass only inserts: the cache then
// holds what a reload from the table would give, for every active group
// (one the cache missed would be read from the table, with its info).
TEST_F(GroupListSyncTest, AfterOnlyInsertsTheCacheEqualsAReload) {
  db().Exec("delete from vd_group");
  cache().Clear();
  cache().SyncGroupList();
  ASSERT_EQ(GroupColumn(kChanged, "groupinfo"), "new info");
  std::vector<std::string> after;
  for (const char* id : {kChanged, kNew, kEntered}) after.push_back(DescribeRecord(cache().FindGroup(id, 1)));
  cache().Clear();
  cache().Load();
  std::vector<std::string> reloaded;
  for (const char* id : {kChanged, kNew, kEntered}) reloaded.push_back(DescribeRecord(cache().FindGroup(id, 1)));
  EXPECT_EQ(after, reloaded);
}

// Another writer stores a group and the own member row while the pages are
// read: the batch updates them instead of failing on the key or adding a
// second member row.
TEST_F(GroupListSyncTest, RowsStoredWhileThePagesAreReadAreUpdatedNotInsertedAgain) {
  groupServer->SetCommand("getupdate", [this](const Json::Value&) {
    TGroupInfo g;
    g.groupid = kRacing;
    g.groupname = "stored meanwhile";
    g.groupstate = 0;
    cache().UpsertGroup(g);
    db().Exec({"insert into vd_groupuser(groupid,account,role) values(?,?,3)", {kRacing, kGroupOwn}});
    TPeerReply reply;
    reply.body = "{\"code\":1,\"result\":{\"endtable\":1,\"endid\":0,\"group\":[{\"groupid\":\"18@group.vorda.test\","
                 "\"role\":2,\"status\":0,\"version\":4,\"groupname\":\"Eighteen\"}]}}";
    return reply;
  });
  cache().SyncGroupList();
  EXPECT_EQ(GroupColumn(kRacing, "groupname||' '||role||' '||version"), "Eighteen 2 4");
  EXPECT_EQ(Count("vd_groupuser", "groupid=?", {kRacing}), 1);
  EXPECT_EQ(Member(kRacing), "2 ");
  ASSERT_EQ(StatusEvents().size(), 1u);
  EXPECT_NE(StatusEvents()[0].text.find(kRacing), std::string::npos);
}

// The own member row of each written group exists once afterwards, whatever
// was stored before: none, another account's row only, or the own row, in
// groups far enough apart in the list to be looked up in different chunks.
TEST_F(GroupListSyncTest, EachWrittenGroupEndsWithOneOwnMemberRow) {
  groupServer->SetPageSize(300);
  std::vector<std::string> ids;
  for (int n = 0; n < 1200; ++n) {
    ids.push_back(std::to_string(100000 + n) + "@group.vorda.test");
    TPeerGroup g = PeerGroup(ids.back(), "many", 2);
    g.version = 1;
    groupServer->SetGroup(g);
  }
  const std::string other = "77007@vorda.test";
  for (const std::string& id : {ids[0], ids[700], ids[1199]}) {
    db().Exec({"insert into vd_groupuser(groupid,account,role) values(?,?,3)", {id, other}});
  }
  for (const std::string& id : {ids[1], ids[650], ids[1198]}) {
    db().Exec({"insert into vd_groupuser(groupid,account,role) values(?,?,3)", {id, kGroupOwn}});
  }
  cache().SyncGroupList();
  for (const std::string& id : ids) {
    ASSERT_EQ(Count("vd_groupuser", "groupid=? and account=?", {id, kGroupOwn}), 1) << id;
    ASSERT_EQ(Member(id), "2 ") << id;
  }
  EXPECT_EQ(Count("vd_groupuser", "account=?", {other}), 3);
}

// Every field a page gives the pass, as text, so that two readings compare whole.
std::string Describe(const TGroupUpdatePage& p) {
  std::string out = std::to_string(p.object) + " code=" + std::to_string(p.code) + " result=" +
                    std::to_string(p.result) + " list=" + std::to_string(p.list) + " end=" +
                    std::to_string(p.endtable) + "/" + std::to_string(p.endid) + " details=" +
                    std::to_string(p.details);
  for (const TGroupInfo& g : p.groups) {
    out += "\n " + g.groupid + " role=" + std::to_string(g.role) + " status=" + std::to_string(g.status) +
           " version=" + std::to_string(g.version) + " changed=" + std::to_string(g.changed);
    for (int n : {g.type, g.banall, g.banurl, g.banchat, g.banpic, g.banmsg, g.banscreenshot, g.banuser, g.banchild,
                  g.title, g.maxmember, g.usercount, g.writeParentId})
      out += " " + std::to_string(n);
    for (const std::string* t : {&g.parentid, &g.parentname, &g.parentlogo, &g.groupname, &g.fullspell, &g.initspell,
                                 &g.grouplogo, &g.surl, &g.entrytime, &g.gboard, &g.groupinfo, &g.gmsg, &g.craccount,
                                 &g.admins})
      out += " |" + *t;
  }
  return out;
}

// A page is read in one pass when it is plain JSON, and then reads as the
// JSON library's document of it reads: members of every kind, the owner and
// admin lists by their first object's names, elements that are no objects,
// members the pass ignores. Any other text is read through the document.
TEST(GroupUpdatePage, OnePassReadingGivesWhatTheDocumentGives) {
  const std::string page =
      R"({"code":1,"msg":"OK","result":{"endid":2,"endtable":1,"group":[{"admin":[{"50005@vorda.test":2,)"
      R"("40004@vorda.test":2}],"banall":0,"banchat":1,"banchild":0,"banmsg":0,"banpic":1,"banscreenshot":0,)"
      R"("banuser":0,"banurl":0,"entrytime":"2026-03-01 08:00:00","fullspell":"fresh","groupboard":"b \"q\" \\ \/",)"
      R"("groupid":"15@group.vorda.test","groupname":"Fresh \u00e9","info":"i\n\t","initspell":"f",)"
      R"("logo":"http://l/15.png","maxmember":500,"membercount":4,"owner":[{"30003@vorda.test":1}],)"
      R"("parentid":"14@group.vorda.test","parentlogo":"","parentname":"P","role":3,"status":0,"surl":"s15",)"
      R"("title":2,"topmsg":"a%20b%22","type":1,"version":2},{"groupid":"11@group.vorda.test","role":0,)"
      R"("status":0,"version":0,"groupname":"not read"}]}})";
  const TOnePassCase cases[] = {
      {page, false},  // "\u" is left to the library
      {std::string(page).replace(page.find(" \\u00e9"), 7, " \xC3\xA9 \xF0\x9F\x98\x80"), true},
      {R"( {"code" : "1" ,"result":{"endtable":true,"endid":"7","group":[{"groupid":12,"role":"2x","status":null,)"
       R"("version":99999999999,"type":false,"title":-3,"parentid":null,"owner":[],"admin":[[{"a":1}],{"b":1}],)"
       R"("groupname":{"x":[1,{"y":[]}]},"logo":[1,"a"],"other":1,"other":[2]},1,"x",null,[],{}]}} )" "\r\n",
       true},
      {R"({"code":1,"result":{"endid":0,"group":[{"groupid":"g","version":1,"owner":[{"b":1,"a":2,"b":3},{"c":1}],)"
       R"("admin":[{"z":1,"y":{"n":[]},"z":2}],"entrytime":""},{"groupid":"g","version":3,"owner":{"a":1}}]}})",
       true},
      {R"({"code":1,"result":{"group":{"groupid":"1"},"endid":3},"code2":{}})", true},
      {R"({"code":1,"result":[{"group":[]}]})", true},
      {R"({"result":{},"code":false})", true},
      {R"({})", true},
      {R"({"code":1,"result":{"group":[{"groupid":"a","groupid":"b"}]}})", false},  // the last one counts
      {R"({"code":1,"result":{"group":[{"owner":[{"a":1}],"owner":[{"b":1}]}]}})", false},
      {R"({"code":1,"code":2})", false},
      {R"({"code":1,"result":{"endid":1,"endid":0,"group":[]}})", false},
      {R"({"code":1,"result":{"group":[{"version":1.5,"role":1e3}]}})", false},
      {R"({"code":1,"result":{"group":[{"version":007}]}})", false},
      {R"({"code":1,"result":{"group":[{"version":1234567890123456789}]}})", false},
      {R"({"code":1,/* a comment */"result":{"group":[{"version":1,}],}})", false},
      {"\xEF\xBB\xBF{\"code\":1}", false},
      {R"({"code":1} trailing)", false},
      {R"({"code":1,"result":{"group":[{"version":1}]})", false},
      {R"([{"code":1}])", false},
      {R"({"code":tru})", false},
      {R"({"code":1,"result":{"group":[{"groupname":"\x"}]}})", false},
      {"", false},
  };
  ExpectOnePassReadsAsDocument<TGroupUpdatePage>(cases, ReadPlainGroupUpdatePage, ReadGroupUpdateDocument,
                                                 ReadGroupUpdatePage, Describe);
  // The fields of a full element, as the pass stores them.
  const TGroupUpdatePage read = ReadGroupUpdatePage(page);
  ASSERT_EQ(read.groups.size(), 2u);
  const TGroupInfo& g = read.groups[0];
  EXPECT_EQ(g.craccount, "30003@vorda.test");
  EXPECT_EQ(g.admins, "40004@vorda.test,50005@vorda.test");
  EXPECT_EQ(g.gmsg, "a b\"");
  EXPECT_EQ(g.gboard, "b \"q\" \\ /");
  EXPECT_EQ(g.groupname, "Fresh \xC3\xA9");
  EXPECT_EQ(g.usercount, 4);
  EXPECT_EQ(g.writeParentId, 1);
  EXPECT_TRUE(read.details);
  EXPECT_EQ(read.groups[1].groupname, "") << "a group at its version keeps its role and status only";
  EXPECT_EQ(read.groups[1].changed, 0);
}

// Task 3 of the synchronisation manager runs the pass on its thread.
TEST_F(GroupListSyncTest, SynchronisationTaskThreeRunsThePass) {
  engine().SyncManager().PostTask(MakeRequestPacket(TSyncManager::kTaskGroupList, 0));
  ASSERT_TRUE(host.WaitFor(
      [](const std::vector<HostEvent>& events) {
        for (const HostEvent& e : events) {
          if (e.method == _EVENT_COME_GROUPNOTIFY && e.text.find("\"status\"") != std::string::npos) return true;
        }
        return false;
      },
      PromptLimit(10000)));
  EXPECT_EQ(GroupColumn(kVanished, "groupstate"), "1");
  EXPECT_EQ(GroupColumn(kNew, "groupname"), "Fresh");
}

}  // namespace
