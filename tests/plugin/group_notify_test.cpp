// Pushed group notices (msgtype "groupnotify") through TGroupCmdHandler::
// OnGroupNotify, each from a parsed envelope as the IM server sends it.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <utility>

#include "base/deployment.h"
#include "base/json_util.h"
#include "im/im_packet.h"
#include "im_server.h"
#include "logic/msg_store.h"
#include "support/group_fixture.h"

namespace {

// Pushes notices at the group handler as parsed packets and checks what they leave in the tables,
// in the group cache, in the events and in the requests to the test's group server. The largest
// test seeds one known group anew for each case, sends one notice and compares all watched
// columns, so a change the case doesn't name fails it too. The other tests cover notices that
// reach further: to child groups, to groups not yet stored, which are fetched and announced, and
// to the approval tables. Table and cache hold the same group, so they have to be reset together.
constexpr char kGroup[] = "7@group.vorda.test";
constexpr char kParent[] = "1@group.vorda.test";
constexpr char kPeer[] = "20002@vorda.test";

using Columns = std::map<std::string, std::string>;

class GroupNotifyTest : public GroupFixture {
 protected:
  // Applies one pushed notice to `to`; the handler's result and out text.
  std::pair<int, std::string> Notify(const std::string& content, const std::string& to = kGroup) {
    // The envelope goes through its text form and the packet parser, so the handler gets what a
    // real push would give it. The check is an EXPECT because ASSERT can't be used in a method
    // that returns a value.
    TIMPacket packet;
    EXPECT_TRUE(packet.Parse(PeerGroupNotifyEnvelope(to, "900", content).ToText()));
    // A leftover text that no case expects, so a handler that returned without setting out would
    // be noticed.
    std::string out = "stale";
    const int result = Handler().OnGroupNotify(packet, out);
    return {result, out};
  }

  // Group 7 in the table and the cache (changed mark 0), with two member rows.
  void SeedGroup() {
    // Both tables and the cache are cleared together. A record left in the cache would still carry
    // the last case's values while the table was empty, and the upsert below would not start from
    // nothing.
    db().Exec("delete from vd_group");
    db().Exec("delete from vd_groupuser");
    cache().Clear();
    TGroupInfo g;
    g.groupid = kGroup;
    g.groupname = "Seven";
    g.fullspell = "seven";
    g.initspell = "s";
    g.grouplogo = "l7";
    g.usercount = 5;
    g.role = 3;
    g.groupstate = 0;
    g.parentid = kParent;
    g.path = std::string("/") + kParent + "/" + kGroup;
    g.gboard = "board";
    g.gmsg = "top";
    g.groupinfo = "about";
    // These fields have a write flag beside the value, as admins does below. The flags are set so
    // that the seed values reach the row, where the cases expect to find them.
    g.writeParentId = g.writeGboard = g.writeGmsg = g.writeGroupInfo = 1;
    g.type = 1;
    g.craccount = "30003@vorda.test";
    g.admins = kPeer;
    g.writeAdmins = 1;
    // All switches start at 0, so the ban cases show a step to 1. The allow cases first need a
    // switch turned on, which their before step does.
    g.banall = g.banurl = g.banpic = g.banuser = 0;
    // Starts at 0, so a mark of 1 after a notice was set by that notice.
    g.changed = 0;
    ASSERT_EQ(cache().UpsertGroup(g), 1);
    // The own account and one other, with read positions 100 and 90 and the same role, so a case
    // shows which of the two rows a notice touched. The second entry takes its type from the
    // std::tuple of the first.
    for (auto [account, nick, msgid] : {std::tuple{kGroupOwn, "Me0", 100}, {kPeer, "P", 90}}) {
      TGroupMember m;
      m.groupid = kGroup;
      m.account = account;
      m.nick = nick;
      m.role = 3;
      m.msgid = msgid;
      ASSERT_GT(Handler().UpsertMember(m), 0);
    }
  }

  // Reads the columns as text, so that whole rows can be compared with one check. A column missing
  // from this list is not watched: a notice could change it and no case would fail.
  Columns GroupRow(const std::string& groupId) {
    Columns row;
    for (const char* column : {"groupname", "fullspell", "initspell", "grouplogo", "usercount", "role", "groupstate",
                               "parentid", "path", "gboard", "gmsg", "groupinfo", "type", "banall", "banurl",
                               "banpic", "banuser", "craccount", "admins"}) {
      row[column] = GroupColumn(groupId, column);
    }
    return row;
  }
  // "account role msgid nick" of every member row of the group, by account.
  std::vector<std::string> Members(const std::string& groupId) {
    TQueryResult rows;
    db().Exec({"select account||' '||role||' '||msgid||' '||nick from vd_groupuser where groupid=? order by account",
               {groupId}},
              &rows);
    std::vector<std::string> out;
    for (int r = 0; r < rows.RowCount(); ++r) out.push_back(rows.GetString(r, 0));
    return out;
  }
};

TEST_F(GroupNotifyTest, EachKindChangesWhatItNames) {
  const std::vector<std::string> seededMembers = {"10001@vorda.test 3 100 Me0", "20002@vorda.test 3 90 P"};
  // The defaults describe the usual outcome: result 1, the content passed on as the out text, the
  // member rows as seeded and the changed mark at 0. A case spells out only what departs from
  // that.
  struct Case {
    const char* what;
    std::string content;
    Columns changes;  // columns of group 7 that differ from the seed
    int changed = 0;  // the cached record's changed mark afterwards
    int result = 1;
    std::string out{};  // "" when the out text is the content
    std::optional<std::vector<std::string>> members{};  // none: as seeded
    // Runs after the expected row was taken from the seed. What it alters must therefore be
    // brought back by the notice or listed in changes.
    std::function<void()> before{};
  };
  // Only msgack without msgids gives 0; unknown kinds and unparsable content still give 1. A
  // membercount is not applied by itself: the unknown kind carries 1 and the count stays 5. The
  // own leave deletes the own member row, while remove and destroy keep both rows and differ in
  // groupstate, 1 against 2. In changeadmin, the list keeps 20002 in front, gains 40004 and skips
  // the empty id, the element without id and the plain string. In set, "a%20b%22c%22%25" becomes a
  // b"c"%, and its quotes are escaped again in the out text.
  const Case cases[] = {
      {"msgack moves read positions, 64-bit ones too",
       "{\"notify\":\"msgack\",\"msgids\":{\"10001@vorda.test\":120,\"20002@vorda.test\":\"5000000000\"}}",
       {},
       0,
       1,
       "",
       std::vector<std::string>{"10001@vorda.test 3 120 Me0", "20002@vorda.test 3 5000000000 P"}},
      {"msgack without msgids raises no event", "{\"notify\":\"msgack\"}", {}, 0, 0},
      {"join of another account counts", "{\"notify\":\"join\",\"userid\":\"30003@vorda.test\",\"membercount\":6}",
       {{"usercount", "6"}}, 1},
      {"info renames", "{\"notify\":\"info\",\"groupname\":\"Seventh\",\"logo\":\"l77\",\"membercount\":6}",
       {{"groupname", "Seventh"}, {"grouplogo", "l77"}, {"usercount", "6"}}, 1},
      {"leave of another account keeps its row",
       "{\"notify\":\"leave\",\"userid\":\"20002@vorda.test\",\"membercount\":4}", {{"usercount", "4"}}, 1},
      {"leave of the own account",
       "{\"notify\":\"leave\",\"userid\":\"10001@vorda.test\",\"membercount\":4}",
       {{"usercount", "4"}, {"role", "0"}, {"groupstate", "1"}},
       1,
       1,
       "",
       std::vector<std::string>{"20002@vorda.test 3 90 P"}},
      {"removeuser", "{\"notify\":\"removeuser\",\"membercount\":4}", {{"usercount", "4"}}, 1},
      {"nick", "{\"notify\":\"nick\",\"userid\":\"20002@vorda.test\",\"nick\":\"Q\"}", {}, 0},
      {"changeowner without members", "{\"notify\":\"changeowner\",\"userid\":\"20002@vorda.test\"}", {}, 1},
      {"changeowner: the first member owns the group and is no admin",
       "{\"notify\":\"changeowner\",\"members\":[{\"id\":\"20002@vorda.test\"},{\"id\":\"40004@vorda.test\"}]}",
       {{"craccount", "20002@vorda.test"}, {"admins", ""}}, 1},
      {"changeadmin adds each member once",
       "{\"notify\":\"changeadmin\",\"members\":[{\"id\":\"40004@vorda.test\"},{\"id\":\"20002@vorda.test\"},"
       "{\"id\":\"\"},{\"nick\":\"n\"},\"x\"]}",
       {{"admins", "20002@vorda.test,40004@vorda.test"}}, 1},
      {"changemember takes each member off the admins",
       "{\"notify\":\"changemember\",\"members\":[{\"id\":\"40004@vorda.test\"},{\"id\":\"20002@vorda.test\"}]}",
       {{"admins", ""}}, 1},
      {"changeadmin whose members are no array", "{\"notify\":\"changeadmin\",\"members\":\"40004@vorda.test\"}",
       {}, 1},
      {"addchild", "{\"notify\":\"addchild\"}", {}, 1},
      {"remove", "{\"notify\":\"remove\",\"membercount\":4}",
       {{"usercount", "4"}, {"role", "0"}, {"groupstate", "1"}}, 0},
      {"destroy", "{\"notify\":\"destroy\",\"membercount\":4}",
       {{"usercount", "4"}, {"role", "0"}, {"groupstate", "2"}}, 0},
      {"released makes the group top-level", "{\"notify\":\"released\",\"parent\":[{\"groupid\":\"1@group.vorda.test\"}]}",
       {{"parentid", ""}, {"path", "/7@group.vorda.test"}}, 1},
      {"released with an empty parent", "{\"notify\":\"released\",\"parent\":[]}", {}, 0},
      {"release without child", "{\"notify\":\"release\"}", {}, 0},
      {"set decodes only the pinned message and keeps the event text JSON",
       "{\"notify\":\"set\",\"groupname\":\"新\",\"fullspell\":\"xin\",\"initspell\":\"x\",\"groupboard\":\"B2\","
       "\"topmsg\":\"a%20b%22c%22%25\",\"info\":\"I2\",\"type\":2,\"logo\":\"L2\"}",
       {{"groupname", "新"}, {"fullspell", "xin"}, {"initspell", "x"}, {"gboard", "B2"}, {"gmsg", "a b\"c\"%"},
        {"groupinfo", "I2"}, {"type", "2"}, {"grouplogo", "L2"}},
       1,
       1,
       "{\"fullspell\":\"xin\",\"groupboard\":\"B2\",\"groupname\":\"新\",\"info\":\"I2\",\"initspell\":\"x\","
       "\"logo\":\"L2\",\"notify\":\"set\",\"topmsg\":\"a b\\\"c\\\"%\",\"type\":2}"},
      {"set of an empty board", "{\"notify\":\"set\",\"groupboard\":\"\"}", {{"gboard", ""}}, 1},
      {"ban", "{\"notify\":\"ban\"}", {{"banuser", "1"}}, 0},
      {"allow", "{\"notify\":\"allow\"}", {}, 0, 1, "", std::nullopt,
       [this] { db().Exec(TSqlStatement{"update vd_group set banuser=1 where groupid=?", {kGroup}}); }},
      {"allowall", "{\"notify\":\"allowall\"}", {}, 0, 1, "", std::nullopt,
       [this] { db().Exec(TSqlStatement{"update vd_group set banall=1 where groupid=?", {kGroup}}); }},
      {"groupban sets the switches it names", "{\"notify\":\"groupban\",\"banall\":1,\"banpic\":1}",
       {{"banall", "1"}, {"banpic", "1"}}, 0},
      {"grantadmin sets the own role whoever it names",
       "{\"notify\":\"grantadmin\",\"userid\":\"20002@vorda.test\"}",
       {{"role", "2"}, {"admins", "20002@vorda.test,10001@vorda.test"}}, 1},
      {"grantowner", "{\"notify\":\"grantowner\",\"userid\":\"20002@vorda.test\"}",
       {{"role", "1"}, {"craccount", "10001@vorda.test"}}, 1},
      {"grantmember takes the own account off the admins",
       "{\"notify\":\"grantmember\"}", {{"role", "3"}, {"admins", "20002@vorda.test"}}, 1, 1, "", std::nullopt,
       [this] {
         // Only the key and the admin list are filled, so the rest of the seeded group stays. It
         // goes through the cache rather than SQL so that the record and the row both hold the two
         // admins before one is taken off.
         TGroupInfo g;
         g.groupid = kGroup;
         g.admins = "10001@vorda.test,20002@vorda.test";
         g.writeAdmins = 1;
         ASSERT_EQ(cache().UpsertGroup(g), 1);
       }},
      {"addeduser", "{\"notify\":\"addeduser\",\"membercount\":8}", {{"usercount", "8"}}, 1},
      {"create by another account counts", "{\"notify\":\"create\",\"userid\":\"20002@vorda.test\",\"membercount\":8}",
       {{"usercount", "8"}}, 1},
      {"code", "{\"notify\":\"code\"}", {}, 0},
      {"an unknown kind", "{\"notify\":\"whatever\",\"membercount\":1}", {}, 0},
      {"content that is not JSON", "{notify: set", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Reseeding for each case keeps the cases independent: several of them end the membership or
    // empty the admin list.
    SeedGroup();
    // Taken before the before step, and this order matters. For "allow" the seed has banuser 0,
    // the step sets it to 1, and the expected row still says 0, so the case passes only if the
    // notice clears the switch.
    Columns want = GroupRow(kGroup);
    if (c.before) c.before();
    // Overlays the named columns on the seed; all others must come back as they were.
    for (const auto& [column, value] : c.changes) want[column] = value;

    const auto [result, out] = Notify(c.content);
    EXPECT_EQ(result, c.result);
    // For an empty expectation the out text must equal the pushed content to the letter, even
    // where that content is not JSON.
    EXPECT_EQ(out, c.out.empty() ? c.content : c.out);
    EXPECT_EQ(GroupRow(kGroup), want);
    EXPECT_EQ(Members(kGroup), c.members.value_or(seededMembers));
    // The table was checked above; this looks at the cached record, which has to carry the same
    // groupstate and the expected changed mark.
    const std::optional<TGroupInfo> cached = cache().FindGroup(kGroup, 1);
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->changed, c.changed);
    EXPECT_EQ(std::to_string(cached->groupstate), want["groupstate"]);
  }
  // Checked once after the loop, so it covers all cases together, including those that end with
  // the changed mark set.
  EXPECT_EQ(GroupRequests("getinfo"), 0u) << "no kind fetched a group it knows";
}

TEST_F(GroupNotifyTest, ReleaseClearsTheParentOfEachChildNamed) {
  // The parent has to be a known group, since the release notice is addressed to it and not to the
  // children.
  SeedGroup();
  for (const char* child : {"71@group.vorda.test", "72@group.vorda.test", "73@group.vorda.test"}) {
    TGroupInfo g;
    g.groupid = child;
    g.parentid = kGroup;
    g.path = std::string("/") + kGroup + "/" + child;
    g.writeParentId = 1;
    // Set to 0 so that the 1 checked below can only come from the release.
    g.changed = 0;
    ASSERT_EQ(cache().UpsertGroup(g), 1);
  }
  // Names two of the three children. The third shows that the notice's list decides, not a search
  // for all groups with this parent.
  Notify("{\"notify\":\"release\",\"child\":[{\"groupid\":\"71@group.vorda.test\"},"
         "{\"groupid\":\"72@group.vorda.test\"}]}");
  for (const char* child : {"71@group.vorda.test", "72@group.vorda.test"}) {
    EXPECT_EQ(GroupColumn(child, "parentid"), "") << child;
    EXPECT_EQ(GroupColumn(child, "path"), std::string("/") + child);
    EXPECT_EQ(cache().FindGroup(child, 1)->changed, 1);
  }
  EXPECT_EQ(GroupColumn("73@group.vorda.test", "parentid"), kGroup) << "a child not named keeps its parent";
}

TEST_F(GroupNotifyTest, JoiningTheOwnAccountStoresItsRowAndFetchesTheGroup) {
  constexpr char kNew[] = "8@group.vorda.test";
  struct Case {
    const char* what;
    std::string content;
    std::string member;
  };
  // A join concerns the own account because userid names it. An add names another account and
  // still stores the own row, so there userid is not the one who joins. It also has no nick, hence
  // the empty end of the expected text.
  const Case cases[] = {
      {"join", "{\"notify\":\"join\",\"userid\":\"10001@vorda.test\",\"nick\":\"Me8\",\"time\":\"2026-03-01 10:00:00\"}",
       "10001@vorda.test 3 0 Me8"},
      {"add", "{\"notify\":\"add\",\"userid\":\"20002@vorda.test\",\"time\":\"2026-03-01 10:00:00\"}",
       "10001@vorda.test 3 0 "},
  };
  // Must come before the first notice: the handler asks this server for the group while it is
  // still handling the push.
  groupServer->SetGroup(PeerGroup(kNew, "Eight"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removing the group from the tables and the cache makes it unknown again; otherwise the
    // second case would find the group of the first and fetch nothing.
    db().Exec("delete from vd_group");
    db().Exec("delete from vd_groupuser");
    cache().Clear();
    // Requests and events add up over the whole test, so each case compares with the numbers taken
    // just before its notice.
    const size_t fetches = GroupRequests("getinfo");
    const size_t announced = Events(_EVENT_COME_GROUPNOTIFY).size();

    EXPECT_EQ(Notify(c.content, kNew).first, 1);
    EXPECT_EQ(Members(kNew), std::vector<std::string>{c.member});
    // The entry time is the one the notice names, not the moment it was handled.
    EXPECT_EQ(Column("vd_groupuser", "groupid=?", "entrytime", {kNew}), "2026-03-01 10:00:00");
    EXPECT_EQ(GroupRequests("getinfo"), fetches + 1);
    EXPECT_EQ(GroupColumn(kNew, "groupname"), "Eight");
    EXPECT_EQ(GroupColumn(kNew, "groupstate"), "0");
    // The group was fetched just now, so its record is not left marked as changed.
    EXPECT_EQ(cache().FindGroup(kNew, 1)->changed, 0);
    EXPECT_EQ(Events(_EVENT_COME_GROUPNOTIFY).size(), announced + 1) << "the new group is announced once";
  }
  // Tells whether the server met a request it could not accept, which the checks on rows and
  // events alone might miss.
  EXPECT_TRUE(groupServer->Failures().empty());
}

TEST_F(GroupNotifyTest, TheOwnCreateOfAnUnknownGroupStoresOneNotice) {
  constexpr char kNew[] = "9@group.vorda.test";
  groupServer->SetGroup(PeerGroup(kNew, "Nine", 1));
  const std::string content =
      "{\"notify\":\"create\",\"userid\":\"10001@vorda.test\",\"nick\":\"Me9\",\"time\":\"2026-03-01 11:00:00\","
      "\"groupname\":\"Nine\",\"logo\":\"l9\",\"parentid\":\"\",\"type\":1,\"surl\":\"s9\"}";

  // The out text is the pushed content unchanged; the create notice stored below is a separate
  // text built from its fields.
  EXPECT_EQ(Notify(content, kNew), std::make_pair(1, content));
  // The creator's row gets role 1 and the nick from the push.
  EXPECT_EQ(Members(kNew), std::vector<std::string>{"10001@vorda.test 1 0 Me9"});
  EXPECT_EQ(GroupRequests("getinfo"), 1u);
  EXPECT_EQ(GroupColumn(kNew, "groupname"), "Nine");
  ASSERT_EQ(Count("vd_message"), 1);
  // The condition "1" matches every row, which is enough as the count before has shown there is
  // only one. The nick in the notice is the own account's "Me", although the push and the member
  // row say "Me9".
  EXPECT_EQ(Column("vd_message", "1", "content", {}),
            "{\"notify\": \"create\",\"groupid\": \"9@group.vorda.test\",\"groupname\": \"Nine\","
            "\"userid\": \"10001@vorda.test\",\"logo\": \"l9\",\"nick\": \"Me\",\"time\": \"2026-03-01 11:00:00\","
            "\"parentid\": \"\",\"type\": 1,\"surl\": \"s9\"}");
  std::vector<HostEvent> notices = Events(_EVENT_COME_IMMESSAGE);
  ASSERT_EQ(notices.size(), 1u);
  // The event names the local id of the stored message, so the host can find the row it announces.
  EXPECT_EQ(std::to_string(notices[0].dialogID), Column("vd_message", "1", "id", {}));

  // The push again (or after this device's own create reply stored the group):
  // the group is known, so no second notice.
  EXPECT_EQ(Notify(content, kNew).first, 1);
  EXPECT_EQ(Count("vd_message"), 1);
  EXPECT_EQ(Events(_EVENT_COME_IMMESSAGE).size(), 1u);
  // The repeat goes over the same member row again without adding a second one or changing its
  // values.
  EXPECT_EQ(Members(kNew), std::vector<std::string>{"10001@vorda.test 1 0 Me9"});
}

TEST_F(GroupNotifyTest, TheOwnCreateOfAKnownGroupAddsTheRowButNoNotice) {
  SeedGroup();
  Notify("{\"notify\":\"create\",\"userid\":\"10001@vorda.test\",\"nick\":\"Boss\",\"time\":\"2026-03-01 11:00:00\"}");
  // The seeded row is updated in place: role 3 becomes 1 and the nick becomes Boss, while the read
  // position stays at 100 because the notice carries none.
  EXPECT_EQ(Members(kGroup), (std::vector<std::string>{"10001@vorda.test 1 100 Boss", "20002@vorda.test 3 90 P"}));
  EXPECT_EQ(Count("vd_message"), 0);
  EXPECT_TRUE(Events(_EVENT_COME_IMMESSAGE).empty());
  EXPECT_EQ(GroupRequests("getinfo"), 0u);
}

// A group another account makes with this one: its notice is all this
// account hears of it. The group is stored from the notice, named and
// joined, with the own and the creator's member rows, fetched once, and one
// create notice naming the creator is shown.
TEST_F(GroupNotifyTest, AnotherAccountsCreateOfANewGroupJoinsItWithOneNotice) {
  constexpr char kNew[] = "9@group.vorda.test";
  TPeerGroup served = PeerGroup(kNew, "Nine");
  // The served group lists the creator as a member too, in line with the membercount of 2 in the
  // push.
  served.members[kPeer] = 1;
  groupServer->SetGroup(served);
  const std::string content =
      "{\"notify\":\"create\",\"userid\":\"20002@vorda.test\",\"nick\":\"P9\",\"time\":\"2026-03-01 11:00:00\","
      "\"groupname\":\"Nine\",\"logo\":\"l9\",\"parentid\":\"\",\"type\":1,\"surl\":\"s9\",\"membercount\":2}";

  EXPECT_EQ(Notify(content, kNew), std::make_pair(1, content));
  // The nick and the role 1 in the push belong to the creator. The own row must not take them
  // over: it gets role 3 and an empty nick.
  EXPECT_EQ(Members(kNew), (std::vector<std::string>{"10001@vorda.test 3 0 ", "20002@vorda.test 1 0 P9"}));
  EXPECT_EQ(GroupRequests("getinfo"), 1u);
  EXPECT_EQ(GroupColumn(kNew, "groupname"), "Nine");
  // The group's role column is the own role, so it is 3 here even though the notice is about an
  // owner.
  EXPECT_EQ(GroupColumn(kNew, "role"), "3");
  EXPECT_EQ(GroupColumn(kNew, "groupstate"), "0");
  ASSERT_EQ(Count("vd_message"), 1);
  // For another account's group the notice shows the nick from the push, "P9", where the own
  // create shows the own nick.
  EXPECT_EQ(Column("vd_message", "1", "content", {}),
            "{\"notify\": \"create\",\"groupid\": \"9@group.vorda.test\",\"groupname\": \"Nine\","
            "\"userid\": \"20002@vorda.test\",\"logo\": \"l9\",\"nick\": \"P9\",\"time\": \"2026-03-01 11:00:00\","
            "\"parentid\": \"\",\"type\": 1,\"surl\": \"s9\"}");
  EXPECT_EQ(Events(_EVENT_COME_IMMESSAGE).size(), 1u);

  // The push again: the group is known, so no second notice.
  EXPECT_EQ(Notify(content, kNew).first, 1);
  EXPECT_EQ(Count("vd_message"), 1);
  EXPECT_EQ(Events(_EVENT_COME_IMMESSAGE).size(), 1u);
}

TEST_F(GroupNotifyTest, ApprovalNoticesBecomeTheSystemNoticeMessage) {
  // Looked up by name, so the expected text below follows the message type table.
  const int vdnotify = FindMsgType("vdnotify");
  // The id is passed as text and placed without quotes, so it reaches the handler as a JSON
  // number; 6000000001 needs more than 32 bits.
  auto approval = [](const std::string& kind, const std::string& id, const std::string& time, const std::string& who) {
    return "{\"notify\":\"" + kind + "\",\"id\":" + id + ",\"serialid\":3,\"groupid\":\"7@group.vorda.test\","
           "\"time\":\"" + time + "\",\"user\":\"" + who + "\"}";
  };
  // Finds the message by sender alone. That is enough because one system message is kept and
  // rewritten; the count checks around it hold that rule.
  auto system = [this](const std::string& column) {
    return Column("vd_message", "fromuser=?", column, {kSystemNoticeAccount});
  };

  EXPECT_EQ(Notify(approval("approval", "6000000001", "2026-03-01 10:00:00", "张三")).first, 1);
  EXPECT_EQ(Column("vd_groupnotifymessage", "msgid=?", "groupaccount||'|'||sendtime||'|'||seeflag||'|'||serialid",
                   {int64_t{6000000001}}),
            "7@group.vorda.test|2026-03-01 10:00:00|0|3");
  // The notice is stored as written anew from the parsed object: keys sorted, Chinese text left
  // raw and a newline at the end. The notice row and the system message hold the same text.
  const std::string stored =
      "{\"groupid\":\"7@group.vorda.test\",\"id\":6000000001,\"notify\":\"approval\",\"serialid\":3,"
      "\"time\":\"2026-03-01 10:00:00\",\"user\":\"张三\"}\n";
  EXPECT_EQ(Column("vd_groupnotifymessage", "msgid=?", "content", {int64_t{6000000001}}), stored);
  ASSERT_EQ(Count("vd_message", "fromuser=?", {kSystemNoticeAccount}), 1);
  EXPECT_EQ(system("msgid||'|'||msgtype||'|'||touser||'|'||accountid"),
            "6000000001|" + std::to_string(vdnotify) + "|10001@vorda.test|4000001");
  EXPECT_EQ(system("content"), stored);
  // The conversation entry holds the message's local id, not the 6000000001 of the notice.
  EXPECT_EQ(Column("vd_messagenew", "account=?", "msgid", {kSystemNoticeAccount}), system("id"));
  // A value set by hand that no notice carries. It is read again after two more notices, so a
  // handler that rewrote the whole conversation entry would lose it.
  db().Exec(TSqlStatement{"update vd_messagenew set lastid=77 where account=?", {kSystemNoticeAccount}});

  // "approved" of the same notice rewrites its row and the system message.
  Notify(approval("approved", "6000000001", "2026-03-01 10:05:00", "张三"));
  // Still one row: the notice's msgid is the key, and "approved" arrives under the id of the first
  // "approval".
  EXPECT_EQ(Count("vd_groupnotifymessage"), 1);
  EXPECT_EQ(Column("vd_groupnotifymessage", "1", "sendtime", {}), "2026-03-01 10:05:00");
  EXPECT_EQ(system("sendtime"), "2026-03-01 10:05:00");

  // An older notice is stored, but the system message keeps the newer one.
  Notify(approval("approval", "5", "2026-02-01 09:00:00", "李四"));
  EXPECT_EQ(Count("vd_groupnotifymessage"), 2);
  EXPECT_EQ(Count("vd_message", "fromuser=?", {kSystemNoticeAccount}), 1);
  EXPECT_EQ(system("msgid"), "6000000001");
  EXPECT_EQ(Column("vd_messagenew", "account=?", "lastid", {kSystemNoticeAccount}), "77")
      << "a pushed notice leaves the conversation's lastid";
  EXPECT_TRUE(Events(_EVENT_COME_IMMESSAGE).empty()) << "nothing is announced";
}

}  // namespace
