/*
 * Exercises the group cache through the engine, comparing what a call leaves in three places: the
 * vd_group row, the cached record and the events the host collects. The second argument of
 * FindGroup and GetGroupInfo decides the path of a lookup: with 1 it stays with cache and table,
 * with 0 it may also ask the group server. The first fixture opens a database in a temporary
 * directory; the second adds a peer whose scripted replies stand behind such a fetch. Tests that
 * insert rows by SQL bypass the cache, so they call Clear and Load, or look up an id not cached
 * yet.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>

#include "core/api_codes.h"
#include "engine/engine.h"
#include "core/plugin_state.h"
#include "base/json_util.h"
#include "db/db_manager.h"
#include "logic/group_cache.h"
#include "group_service.h"
#include "support/temp_dir.h"
#include "support/test_host.h"
#include "test_peer.h"

namespace {

class GroupCacheTest : public ::testing::Test {
 protected:
  // The host has to be started before it is given the database path. A wrong return value here is
  // a fatal failure in SetUp, so the test body does not run against a half-built engine.
  void SetUp() override {
    host.Start();
    ASSERT_EQ(host.SetDatabase(dir.File("VordaChat.db").c_str()), 2);
  }

  // Dereferences the global engine pointer unchecked, so this and the accessors built on it can be
  // used only once SetUp has started the host.
  TAPIEngine& engine() { return *GetAPIEngine(); }
  TGroupCache& cache() { return engine().GroupCache(); }
  TDBManager& db() { return *engine().GetDBManager(); }
  // The column name is joined into the statement because SQL cannot bind an identifier; pass
  // literal names here. The group id is bound, which is why an id with a quote in it, such as g'1,
  // still finds its row.
  std::string Column(const std::string& groupId, const std::string& column) {
    return db().QueryString("select " + column + " from vd_group where groupid=?", {groupId});
  }
  // Counts from the start of the test, not since the last call, so the expected values are running
  // totals.
  size_t GroupEvents() { return host.EventsOf(_EVENT_COME_GROUPNOTIFY).size(); }

  // Sets state 0, the state the bulk load picks up: in the load test a row with state 0 is loaded
  // and one with state 1 is left out.
  static TGroupInfo Named(const std::string& id, const std::string& name) {
    TGroupInfo g;
    g.groupid = id;
    g.groupname = name;
    g.groupstate = 0;
    return g;
  }

  // Members are destroyed in reverse order of declaration, so the host goes before the directory
  // whose path holds its database file. Keep dir above host.
  TempDir dir;
  TestHost host;
};

TEST_F(GroupCacheTest, UpsertInsertsOnceAndAnnouncesOnlyNewGroups) {
  // UpsertGroup returns 1 for an insert as well as an update, so the return value cannot tell them
  // apart. The test uses the row and the number of notices for that: one notice after the insert,
  // and still one after both later calls.
  TGroupInfo empty;
  EXPECT_EQ(cache().UpsertGroup(empty), 0) << "no group id";

  TGroupInfo g = Named("g'1", "It's ours");  // quotes travel as bound values
  g.maxmember = 500;
  EXPECT_EQ(cache().UpsertGroup(g), 1);
  EXPECT_EQ(Column("g'1", "groupname"), "It's ours");
  EXPECT_EQ(Column("g'1", "maxmember"), "500");
  EXPECT_EQ(Column("g'1", "banall"), "-1") << "unset switches are inserted as -1";
  ASSERT_EQ(GroupEvents(), 1u);
  EXPECT_EQ(host.EventsOf(_EVENT_COME_GROUPNOTIFY)[0].text, "{\"notify\":\"groupchange\"}");

  // A record with nothing set runs no update (modifytime stays) and raises nothing.
  db().Exec("update vd_group set modifytime='2000-01-01 00:00:00'");
  TGroupInfo unset;
  unset.groupid = "g'1";
  EXPECT_EQ(cache().UpsertGroup(unset), 1);
  EXPECT_EQ(Column("g'1", "modifytime"), "2000-01-01 00:00:00");

  // The record still holds its old limit, and just the name differs. That modifytime has moved
  // away from the planted value shows that a real update stamps the row, in contrast to the call
  // with nothing set.
  g.groupname = "Renamed";
  EXPECT_EQ(cache().UpsertGroup(g), 1);
  EXPECT_EQ(Column("g'1", "groupname"), "Renamed");
  EXPECT_NE(Column("g'1", "modifytime"), "2000-01-01 00:00:00");
  EXPECT_EQ(GroupEvents(), 1u) << "updates are not announced";
}

// An empty text is ambiguous: it can mean "not given" or "make it empty". The write marks settle
// it, and the loop puts the same empty text through with the mark off and then on for five
// columns.
TEST_F(GroupCacheTest, WriteMarksDecideWhetherEmptyTextsAreWritten) {
  TGroupInfo full = Named("g1", "G");
  full.groupinfo = full.gboard = full.gmsg = full.admins = "old";
  full.parentid = "p0";
  full.path = "/p0/g1";
  full.writeGroupInfo = full.writeGboard = full.writeGmsg = full.writeAdmins = full.writeParentId = 1;
  ASSERT_EQ(cache().UpsertGroup(full), 1);

  // Pointers to members pair each text with its mark, so one loop body serves all five. A new
  // marked text needs just another row here, plus a key in the mapping below if its JSON name
  // differs from its column.
  struct Case {
    const char* column;
    std::string TGroupInfo::*field;
    int TGroupInfo::*mark;
  } cases[] = {
      {"groupinfo", &TGroupInfo::groupinfo, &TGroupInfo::writeGroupInfo},
      {"gboard", &TGroupInfo::gboard, &TGroupInfo::writeGboard},
      {"gmsg", &TGroupInfo::gmsg, &TGroupInfo::writeGmsg},
      {"admins", &TGroupInfo::admins, &TGroupInfo::writeAdmins},
      {"parentid", &TGroupInfo::parentid, &TGroupInfo::writeParentId},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    TGroupInfo change;
    change.groupid = "g1";
    change.*(c.field) = "";
    ASSERT_EQ(cache().UpsertGroup(change), 1);
    const std::string before = Column("g1", c.column);
    EXPECT_FALSE(before.empty()) << "mark 0: an empty text is not written";

    // The same record is sent again with nothing but the mark changed, so the different outcome
    // can come only from the mark.
    change.*(c.mark) = 1;
    ASSERT_EQ(cache().UpsertGroup(change), 1);
    EXPECT_EQ(Column("g1", c.column), "") << "mark 1: the empty text is written";
    const std::string json = cache().GetGroupInfo("g1", 1);
    // Two columns have other names in the JSON: gboard appears as groupboard and gmsg as topmsg.
    // Wrapping one side in std::string makes the comparison look at the text instead of the
    // pointers.
    const std::string key = c.column == std::string("gboard")  ? "groupboard"
                            : c.column == std::string("gmsg") ? "topmsg"
                                                              : c.column;
    EXPECT_EQ(Plugin().GetJsonString(Plugin().ParseJson(json), key), "") << "and merged into the cache";
  }
  // The group was stored with path "/p0/g1". The parentid case sent an empty path along with
  // writeParentId = 1, so the merge took the empty path too, although path has no mark of its own.
  EXPECT_EQ(cache().LookupGroup("g1")->path, "") << "path follows the parentid mark in the merge";
}

TEST_F(GroupCacheTest, ClearingAParentRewritesItsChildrensPaths) {
  ASSERT_EQ(cache().UpsertGroup(Named("top", "T")), 1);
  TGroupInfo child = Named("kid", "K");
  child.parentid = "top";
  // A value no correct computation would give, so the rewrite can be seen. When "top" loses its
  // parent its own path becomes the start of the tree, and the child's becomes "/" + "top" + "/" +
  // "kid". The child is not upserted again, so the new path comes from the parent's update.
  child.path = "/stale";
  child.writeParentId = 1;
  ASSERT_EQ(cache().UpsertGroup(child), 1);

  TGroupInfo orphan;
  orphan.groupid = "top";
  orphan.writeParentId = 1;  // parentid "" written: "top" has no parent now
  ASSERT_EQ(cache().UpsertGroup(orphan), 1);
  EXPECT_EQ(Column("kid", "path"), "/top/kid");
}

// Shows which values count as "not set" in a merge. They differ by field: 0 for maxmember, a
// negative number for usercount, -1 for role and changed, and an empty text for the logo, while 0
// is a real value for role and the ban switches.
TEST_F(GroupCacheTest, MergeCopiesOnlySetFields) {
  TGroupInfo base = Named("g1", "Name");
  base.maxmember = 200;
  base.usercount = 10;
  base.role = 2;
  base.banpic = 1;
  base.grouplogo = "logo";
  ASSERT_EQ(cache().UpsertGroup(base), 1);

  // The cases run on one cached record and build on each other. "role -1" expects the 2 from the
  // base record, so it must stand before "role 0"; in the same way "changed -1" must stand before
  // "changed 1".
  struct Case {
    const char* what;
    std::function<void(TGroupInfo&)> change;
    std::function<bool(const TGroupInfo&)> holds;
  } cases[] = {
      {"maxmember 0 keeps the limit", [](TGroupInfo& g) { g.maxmember = 0; },
       [](const TGroupInfo& g) { return g.maxmember == 200; }},
      {"usercount -3 keeps the count", [](TGroupInfo& g) { g.usercount = -3; },
       [](const TGroupInfo& g) { return g.usercount == 10; }},
      {"role -1 keeps the role", [](TGroupInfo& g) { g.role = -1; }, [](const TGroupInfo& g) { return g.role == 2; }},
      {"role 0 is copied", [](TGroupInfo& g) { g.role = 0; }, [](const TGroupInfo& g) { return g.role == 0; }},
      {"ban 0 is copied", [](TGroupInfo& g) { g.banpic = 0; }, [](const TGroupInfo& g) { return g.banpic == 0; }},
      {"empty logo keeps the logo", [](TGroupInfo& g) { g.grouplogo = ""; },
       [](const TGroupInfo& g) { return g.grouplogo == "logo"; }},
      {"changed -1 keeps the mark", [](TGroupInfo& g) { g.changed = -1; },
       [](const TGroupInfo& g) { return g.changed == 0; }},
      {"changed 1 is copied", [](TGroupInfo& g) { g.changed = 1; }, [](const TGroupInfo& g) { return g.changed == 1; }},
  };
  for (const Case& c : cases) {
    TGroupInfo change;
    change.groupid = "g1";
    c.change(change);
    cache().MergeRecord(change);
    std::optional<TGroupInfo> got = cache().LookupGroup("g1");
    ASSERT_TRUE(got);
    EXPECT_TRUE(c.holds(*got)) << c.what;
  }

  TGroupInfo unknown = Named("new", "New");
  cache().MergeRecord(unknown);
  EXPECT_EQ(cache().LookupGroup("new")->groupname, "New") << "an unknown group is cached whole";
}

TEST_F(GroupCacheTest, BulkLoadMarksGroupsChangedAndLeavesOutTheirDescription) {
  // Written by SQL, so the cache knows nothing of these rows until Load. Both rows have a
  // description, which makes an empty groupinfo the sign that a record came from the bulk load and
  // was not read singly.
  db().Exec(
      "insert into vd_group(groupid,groupname,groupinfo,groupstate,role,usercount) values"
      "('a','A','about a',0,1,3),('b','B','about b',1,1,3)");
  cache().Clear();
  cache().Load();

  Plugin json;
  const Json::Value a = json.ParseJson(cache().GetGroupInfo("a", 1));
  EXPECT_EQ(json.GetJsonString(a, "groupname"), "A");
  EXPECT_EQ(json.GetJsonString(a, "groupinfo"), "") << "the bulk load does not read the description";
  EXPECT_EQ(json.GetJsonInt(a, "groupchanged"), 1);
  EXPECT_EQ(json.GetJsonInt(a, "usercount"), 3);
  // The key is absent altogether, which reading it as a text would not show: that gives the same
  // empty result for a missing key as for an empty value.
  EXPECT_FALSE(json.HasJsonMember(a, "banmsg"));

  // A group outside the bulk load (left) is read from the table on demand, whole.
  const Json::Value b = json.ParseJson(cache().GetGroupInfo("b", 1));
  EXPECT_EQ(json.GetJsonString(b, "groupinfo"), "about b");
  EXPECT_EQ(cache().GetGroupInfo("nowhere", 1), "");
  EXPECT_FALSE(cache().FindGroup("nowhere", 1));
}

// The bulk load takes every active group up to its limit of 5120, and
// beyond it the most recently modified ones: what it left out is read from
// the table on demand, whole.
TEST_F(GroupCacheTest, BulkLoadKeepsTheMostRecentlyModifiedBeyondItsLimit) {
  // One case exactly at the limit and one a single group above it, where g0, the oldest, is the
  // one that has to drop out.
  const struct {
    int groups;
    bool oldestLoaded;
  } cases[] = {{5120, true}, {5121, false}};
  for (const auto& c : cases) {
    db().Exec("delete from vd_group");
    cache().Clear();
    {
      // The oldest group is written first: the table's own order would keep it.
      TDBTransaction writes(&db());
      // Group i gets a time i seconds after midnight, so no two are equal. For the last of 5121
      // groups, i = 5120 gives 1 hour, 85 % 60 = 25 minutes and 20 seconds, "01:25:20". The zero
      // padding makes text order the same as time order.
      for (int i = 0; i < c.groups; ++i) {
        char modified[32];
        std::snprintf(modified, sizeof modified, "2026-01-01 %02d:%02d:%02d", i / 3600, i / 60 % 60, i % 60);
        db().Exec({"insert into vd_group(groupid,groupinfo,groupstate,modifytime) values(?,'about',0,?)",
                   {"g" + std::to_string(i), std::string(modified)}});
      }
    }
    cache().Load();
    Plugin json;
    // With 5121 groups the newest is g5120. The description again serves as the probe: empty means
    // bulk-loaded, "about" means read from the table on demand.
    const std::string newest = "g" + std::to_string(c.groups - 1);
    EXPECT_EQ(json.GetJsonString(json.ParseJson(cache().GetGroupInfo(newest, 1)), "groupinfo"), "") << c.groups;
    EXPECT_EQ(json.GetJsonString(json.ParseJson(cache().GetGroupInfo("g0", 1)), "groupinfo"),
              c.oldestLoaded ? "" : "about")
        << c.groups;
  }
}

TEST_F(GroupCacheTest, FieldsByType) {
  TGroupInfo g = Named("g1", "Name");
  g.grouplogo = "logo";
  g.groupinfo = "info";
  g.gmsg = "top";
  g.gboard = "board";
  g.surl = "s";
  g.admins = "a1,a2";
  g.craccount = "owner";
  g.parentid = "p";
  g.parentname = "pn";
  g.parentlogo = "pl";
  g.writeGroupInfo = g.writeGmsg = g.writeGboard = g.writeAdmins = g.writeParentId = 1;
  // The numbers from 7 to 11 and from 17 to 23 equal the type that returns them, so a field
  // answered under the wrong type shows up as a wrong number.
  g.type = 7;
  g.role = 8;
  g.usercount = 9;
  g.maxmember = 10;
  g.title = 11;
  g.banall = 17;
  g.banurl = 18;
  g.banpic = 19;
  g.banchat = 20;
  g.banchild = 21;
  g.banscreenshot = 22;
  g.banuser = 23;
  g.changed = 0;
  ASSERT_EQ(cache().UpsertGroup(g), 1);

  // The position in this list is the type asked for: 0 is the name, 12 the board, 16 the parent's
  // logo, 24 the changed mark. Numbers are answered as text. Inserting an entry in the middle
  // shifts the types of those after it.
  const char* want[] = {"Name", "logo", "info", "top", "s",  "a1,a2", "0",  "7",  "8",  "9",  "10", "11", "board",
                        "owner", "p",  "pn",   "pl",  "17", "18",   "19", "20", "21", "22", "23", "0"};
  for (int type = 0; type <= 24; ++type) EXPECT_EQ(cache().GetGroupInfobytype("g1", type), want[type]) << type;
  EXPECT_EQ(cache().GetGroupInfobytype("g1", 25), "");
  EXPECT_EQ(cache().GetGroupInfobytype("g1", -1), "");
  EXPECT_EQ(cache().GetGroupInfobytype("missing", 0), "");

  // Compared as exact text, so the order of the members and the space after each colon count, as
  // does writing state, role and title as numbers without quotes.
  EXPECT_EQ(cache().GetGroupBasic("g1"),
            "{\"groupid\": \"g1\",\"parentid\": \"p\",\"parentname\": \"pn\",\"parentlogo\": \"pl\","
            "\"groupname\": \"Name\",\"grouplogo\": \"logo\",\"groupstate\": 0,\"role\": 8,\"title\": 11}");
}

// Readers hold copies: merging and clearing on other threads never changes or
// frees what they read.
TEST_F(GroupCacheTest, CopiesStayIntactWhileOtherThreadsMergeAndClear) {
  ASSERT_EQ(cache().UpsertGroup(Named("g1", "sssss")), 1);
  // Written by the test thread while the writer reads it; a plain bool would be a data race.
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    for (int i = 0; !stop; ++i) {
      TGroupInfo change;
      change.groupid = "g1";
      // A name is one letter repeated, so a mixture of two names would show a second letter. For i
      // = 30 it is 46 times 'e', as 16 + 30 = 46 and 30 % 26 = 4. The length changes on nearly
      // every pass as well.
      change.groupname = std::string(static_cast<size_t>(16 + i % 300), static_cast<char>('a' + i % 26));
      change.changed = 0;
      cache().MergeRecord(change);
      if (i % 50 == 0) {
        cache().Clear();
        cache().Load();
      }
    }
  });
  for (int i = 0; i < 2000; ++i) {
    std::optional<TGroupInfo> g = cache().FindGroup("g1", 1);
    if (!g) continue;
    const std::string name = g->groupname;
    // Gives the writer a chance to merge or clear between taking the copy and comparing it. The
    // checks are EXPECT on purpose: an ASSERT would return while the writer is still joinable, and
    // destroying such a std::thread ends the process.
    std::this_thread::yield();
    EXPECT_EQ(g->groupname, name);
    EXPECT_EQ(name.find_first_not_of(name[0]), std::string::npos) << "a torn name";
  }
  stop = true;
  writer.join();
}

// "getinfo" against the peer's group server.
class GroupFetchTest : public GroupCacheTest {
 protected:
  // The peer has to be up before the service is built on it and before its port is known. The
  // engine settings come after the base SetUp, which starts the host the engine depends on.
  void SetUp() override {
    ASSERT_TRUE(peer.Start());
    service = std::make_unique<TPeerGroupService>(peer);
    GroupCacheTest::SetUp();
    engine().SetServerAddress("GROUPSERVER", "127.0.0.1:" + std::to_string(peer.HttpPort()));
    engine().SetAccount("9", "me@vorda.test");
    // The 4 here and the device type 2 below come back as "fromver" and "device" in the request
    // body that the first fetch test compares in full.
    engine().SetUserProfile("Me", "", "", "", 4, 0, "", 0, 0, 0, 1);
    host.SetDeviceType(2);
  }

  // Keeps just the requests to the group server's path, since the peer records others too. The
  // list grows over the test, so a check that nothing was asked compares its size before and
  // after.
  std::vector<TPeerRequest> Fetches() {
    std::vector<TPeerRequest> out;
    for (const TPeerRequest& r : peer.Requests())
      if (r.path == "/group/info/process.do") out.push_back(r);
    return out;
  }

  TestPeer peer;
  std::unique_ptr<TPeerGroupService> service;
};

TEST_F(GroupFetchTest, AnUnknownGroupIsFetchedStoredAndAnnouncedOnce) {
  // The member count is given as a text and must still arrive as the number 12. The owner and
  // admin lists become craccount "o1" and the comma-joined "a1,a2".
  service->SetInfoReply("g1", 1,
                    "{\"groupname\":\"Fetched\",\"logo\":\"l.png\",\"info\":\"about\",\"role\":2,"
                    "\"membercount\":\"12\",\"version\":3,\"maxmember\":500,\"banpic\":1,"
                    "\"owner\":[{\"id\":\"o1\"}],\"admin\":[{\"id\":\"a1\"},{\"id\":\"a2\"}]}");
  Plugin json;
  const Json::Value g = json.ParseJson(cache().GetGroupInfo("g1", 0));
  EXPECT_EQ(json.GetJsonString(g, "groupname"), "Fetched");
  EXPECT_EQ(json.GetJsonString(g, "grouplogo"), "l.png");
  EXPECT_EQ(json.GetJsonString(g, "groupinfo"), "about");
  EXPECT_EQ(json.GetJsonString(g, "craccount"), "o1");
  EXPECT_EQ(json.GetJsonString(g, "admins"), "a1,a2");
  EXPECT_EQ(json.GetJsonInt(g, "usercount"), 12);
  EXPECT_EQ(json.GetJsonInt(g, "groupstate"), 0);
  EXPECT_EQ(json.GetJsonInt(g, "groupchanged"), 0);
  EXPECT_EQ(Column("g1", "admins"), "a1,a2");
  EXPECT_EQ(Column("g1", "maxmember"), "500");
  EXPECT_EQ(GroupEvents(), 1u);

  auto fetches = Fetches();
  ASSERT_EQ(fetches.size(), 1u);
  // The transaction id is made anew by the client and cannot be known beforehand, so it is read
  // out of the body and put into the expected text. The rest of the body is compared character by
  // character.
  const std::string tid = json.GetJsonString(json.ParseJson(fetches[0].body), "transid");
  EXPECT_EQ(fetches[0].body, "{\"name\": \"Me\",\"device\": 2,\"fromver\": 4,\"transid\": \"" + tid +
                                 "\",\"account\": \"me@vorda.test\",\"groupstate\": -1,\"cmd\": \"getinfo\","
                                 "\"groupid\": \"g1\"}");
  EXPECT_TRUE(service->Failures().empty());

  // Fetched and current: later lookups do not ask again, and a refetch of a
  // known group is an update, not an announcement.
  cache().GetGroupInfo("g1", 0);
  EXPECT_EQ(Fetches().size(), 1u);
  // Sets nothing but the changed mark, which makes a complete cached record due for fetching. The
  // next FindGroup with 0 therefore asks the server a second time.
  cache().MergeRecord([] {
    TGroupInfo mark;
    mark.groupid = "g1";
    mark.changed = 1;
    return mark;
  }());
  EXPECT_TRUE(cache().FindGroup("g1", 0));
  EXPECT_EQ(Fetches().size(), 2u);
  EXPECT_EQ(GroupEvents(), 1u);
}

// Every admin a reply lists is kept, whether its elements name the account
// by "account" (as the group server does) or by "id", and whatever else they
// hold; the owner is the first one listed.
TEST_F(GroupFetchTest, EveryListedAdminIsKept) {
  struct Case {
    const char* what;
    std::string lists;  // members of the reply
    std::string craccount;
    std::string admins;
  } cases[] = {
      {"by account", "\"owner\":[{\"account\":\"o1\"}],\"admin\":[{\"account\":\"a1\",\"nick\":\"first\"},"
       "{\"account\":\"a2\",\"nick\":\"second\"}]", "o1", "a1,a2"},
      {"by id", "\"owner\":[{\"id\":\"o1\",\"nick\":\"n\"}],\"admin\":[{\"id\":\"a1\",\"nick\":\"first\"},"
       "{\"id\":\"a2\"}]", "o1", "a1,a2"},
      {"lists that are no arrays", "\"owner\":\"o1\",\"admin\":{\"account\":\"a1\"}", "", ""},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh id for each case keeps the group unknown, so the lookup really goes to the server
    // instead of being answered from the case before.
    const std::string group = "g" + std::to_string(++index);
    service->SetInfoReply(group, 1, "{\"groupname\":\"G\",\"role\":3," + c.lists + "}");
    const std::optional<TGroupInfo> g = cache().FindGroup(group, 0);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->craccount, c.craccount);
    EXPECT_EQ(g->admins, c.admins);
    EXPECT_EQ(Column(group, "admins"), c.admins);
  }
}

TEST_F(GroupFetchTest, GoneGroupsAndUnusableRepliesFollowTheirCodes) {
  db().Exec("insert into vd_group(groupid,groupname,groupstate,role) values('old','Old',0,1)");
  cache().Load();  // loaded groups carry the changed mark

  // -18: the group is gone; it is not asked for again.
  service->SetInfoReply("old", -18, "");
  // The mark makes this lookup ask the server. The -18 reply sets state 2 and role 0 and also
  // clears the mark; with the mark left standing, the next lookup would ask again and the count of
  // 1 below would fail.
  std::optional<TGroupInfo> gone = cache().FindGroup("old", 0);
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->groupstate, 2);
  EXPECT_EQ(gone->role, 0);
  EXPECT_EQ(gone->changed, 0);
  EXPECT_EQ(Column("old", "groupstate"), "2");
  cache().GetGroupInfo("old", 0);
  EXPECT_EQ(Fetches().size(), 1u);
  EXPECT_EQ(GroupEvents(), 0u) << "an existing group is not announced";

  // A negative role in a code-1 reply means the group was left.
  service->SetInfoReply("left", 1, "{\"groupname\":\"L\",\"role\":-1}");
  EXPECT_EQ(cache().FindGroup("left", 0)->groupstate, 1);

  // Other codes change nothing: a missing group stays missing.
  service->SetInfoReply("odd", 5, "");
  EXPECT_EQ(cache().GetGroupInfo("odd", 0), "");
  EXPECT_FALSE(cache().FindGroup("odd", 0));

  // Without fetching, GetGroupInfo marks a group that needs fetching; FindGroup does not.
  const size_t before = Fetches().size();
  // Inserted behind the cache, so the first lookup has to read the table, and that reading sets
  // the mark. The merge then clears it, which lets the next two lines show the difference between
  // FindGroup and GetGroupInfo on the same record.
  db().Exec("insert into vd_group(groupid,groupname,groupstate) values('quiet','Q',-1)");
  EXPECT_EQ(cache().FindGroup("quiet", 1)->changed, 1) << "read from the table with the mark";
  cache().MergeRecord([] {
    TGroupInfo clear;
    clear.groupid = "quiet";
    clear.changed = 0;
    return clear;
  }());
  EXPECT_EQ(cache().FindGroup("quiet", 1)->changed, 0);
  EXPECT_EQ(Plugin().GetJsonInt(Plugin().ParseJson(cache().GetGroupInfo("quiet", 1)), "groupchanged"), 1);
  // With 1 as second argument none of the lookups since the count was taken may reach the server,
  // marked or not.
  EXPECT_EQ(Fetches().size(), before);
}

}  // namespace
