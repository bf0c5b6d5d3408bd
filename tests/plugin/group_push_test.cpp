// The group server's notices: each group command the library sends changes
// the peer's model, which pushes "groupnotify" contents to the signed-in
// account when it is among their receivers; the library applies each pushed
// content to its store. Seeded accounts join, leave and ask for approval
// through the peer's own calls.
#include <gtest/gtest.h>
#include <httplib.h>
#include <json/json.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/trans_id.h"
#include "core/api_packet.h"
#include "im/im_connection.h"
#include "im/im_packet.h"
#include "im_server.h"
#include "login_service.h"
#include "support/group_fixture.h"
#include "support/time_limits.h"

namespace {

constexpr char kGroup[] = "7@group.vorda.test";
constexpr char kAnn[] = "20001@vorda.test";
constexpr char kBo[] = "20002@vorda.test";
constexpr char kCy[] = "20003@vorda.test";
constexpr char kDee[] = "20004@vorda.test";

Json::Value Parse(const std::string& text) {
  Json::Value value;
  Json::Reader reader;
  if (!reader.parse(text, value)) return Json::Value();
  return value;
}

class GroupPushTest : public GroupFixture {
 protected:
  void SetUp() override {
    GroupFixture::SetUp();
    transid = MakeTransID("");
    // The own account owns group 7 with Ann as admin and Bo as member; the
    // library has the group stored and cached.
    TPeerGroup g = PeerGroup(kGroup, "Seven", 1);
    g.members[kAnn] = 2;
    g.members[kBo] = 3;
    groupServer->SetGroup(g);
    TGroupInfo stored;
    stored.groupid = kGroup;
    stored.groupname = "Seven";
    stored.usercount = 3;
    stored.role = 1;
    stored.groupstate = 0;
    stored.changed = 0;
    ASSERT_EQ(cache().UpsertGroup(stored), 1);
  }
  void TearDown() override {
    host.Release();
    EXPECT_TRUE(groupServer->Failures().empty()) << groupServer->Failures().front();
    GroupFixture::TearDown();
  }

  // Sends the command through the facade and waits for its answer.
  HostEvent Command(const std::string& cmd, const std::string& items) {
    const int dialog = host.CreateDialogID();
    const std::string json = "{\"cmd\": \"" + cmd + "\", \"groupid\": \"" + kGroup + "\", \"transid\": \"" +
                             transid + "\"" + (items.empty() ? "" : ", " + items) + "}";
    host.GroupCommand(dialog, json.c_str());
    return host.AnswerOf(_REQUEST_HTTP_GROUPCOMMAND, dialog, PromptLimit(20000));
  }

  // The notices pushed since `from`, parsed.
  std::vector<Json::Value> PushedSince(size_t from) {
    std::vector<Json::Value> out;
    const std::vector<TPeerGroupNotice> all = groupServer->Notices();
    for (size_t i = from; i < all.size(); ++i) {
      EXPECT_EQ(all[i].groupId, kGroup);
      out.push_back(Parse(all[i].content));
    }
    return out;
  }

  // Hands a pushed content to the library as the IM server delivers it.
  void Apply(const Json::Value& content) {
    TIMPacket packet;
    Json::StreamWriterBuilder compact;
    compact["indentation"] = "";
    ASSERT_TRUE(packet.Parse(PeerGroupNotifyEnvelope(kGroup, "900", Json::writeString(compact, content)).ToText()));
    std::string out;
    EXPECT_EQ(Handler().OnGroupNotify(packet, out), 1);
  }

  std::string transid;
};

// What a notice must hold: its kind, its "recvusers", and further members.
struct Expected {
  const char* notify;
  const char* recvusers;
  std::map<std::string, Json::Value> members;
};

void ExpectNotices(const std::vector<Json::Value>& got, const std::vector<Expected>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(want[i].notify);
    EXPECT_EQ(got[i]["notify"], want[i].notify);
    EXPECT_EQ(got[i]["groupid"], kGroup);
    EXPECT_EQ(got[i]["userid"], kGroupOwn) << "the signed-in account acted";
    EXPECT_EQ(got[i]["nick"], "nick 10001");
    EXPECT_EQ(got[i]["recvusers"], want[i].recvusers);
    for (const auto& [name, value] : want[i].members) EXPECT_EQ(got[i][name], value) << name;
  }
}

Json::Value Ids(const std::vector<std::string>& accounts) { return PeerMemberIdList(accounts); }

// Each changing command pushes its notices, and the library applies them:
// counts, switches, settings and states in vd_group.
TEST_F(GroupPushTest, EachChangePushesItsNoticesAndTheLibraryAppliesThem) {
  struct Case {
    const char* name;
    const char* cmd;
    std::string items;
    std::vector<Expected> notices;
    std::map<std::string, std::string> row;  // vd_group columns after the notices are applied
  } cases[] = {
      {"adduser: the new member only; one already in is not named",
       "adduser",
       "\"user\": [{\"id\": \"20003@vorda.test\"}, {\"id\": \"20002@vorda.test\"}]",
       {{"addeduser", kCy, {{"membercount", 4}, {"members", "nick 20003"}, {"count", 1}}}},
       {{"usercount", "4"}}},
      {"remove: the group, the removed included",
       "remove",
       "\"user\": [{\"id\": \"20003@vorda.test\"}]",
       {{"removeuser", kCy, {{"membercount", 3}, {"count", 1}}}},
       {{"usercount", "3"}}},
      {"remove of someone not in the group: nothing", "remove", "\"user\": [{\"id\": \"9@vorda.test\"}]", {}, {}},
      {"set: one notice per member, the pinned message encoded",
       "set",
       "\"groupboard\": \"{\\\"content\\\":\\\"Read\\\"}\", \"topmsg\": \"a b\"",
       {{"set", "", {{"groupboard", "{\"content\":\"Read\"}"}}}, {"set", "", {{"topmsg", "a%20b"}}}},
       {{"gboard", "{\"content\":\"Read\"}"}, {"gmsg", "a b"}}},
      {"banuser switches: only the changed ones",
       "banuser",
       "\"all\": 1, \"url\": 0, \"pic\": 1",
       {{"groupban", "", {{"banall", 1}, {"banpic", 1}}}},
       {{"banall", "1"}, {"banpic", "1"}}},
      {"banuser of members: the group is told, the own account is not concerned",
       "banuser",
       "\"ban\": [{\"id\": \"20002@vorda.test\"}]",
       {{"banuser", kBo, {{"members", "nick 20002"}, {"count", 1}}}},
       {}},
      {"banuser naming the own account: it hears \"ban\" too",
       "banuser",
       "\"ban\": [{\"id\": \"10001@vorda.test\"}]",
       {{"banuser", kGroupOwn, {{"count", 1}}}, {"ban", kGroupOwn, {}}},
       {{"banuser", "1"}}},
      {"allow", "banuser", "\"allow\": [{\"id\": \"10001@vorda.test\"}]",
       {{"allowuser", kGroupOwn, {{"count", 1}}}, {"allow", kGroupOwn, {}}},
       {{"banuser", "0"}}},
      {"grantuser admin and member: the muted one made an admin is let speak",
       "grantuser",
       "\"admin\": [{\"id\": \"20002@vorda.test\"}], \"member\": [{\"id\": \"20001@vorda.test\"}]",
       {{"changeadmin", kBo, {{"members", Ids({kBo})}}},
        {"changemember", kAnn, {{"members", Ids({kAnn})}}},
        {"allowuser", kBo, {{"members", "nick 20002"}, {"count", 1}}}},
       {}},
      {"grantuser owner: the transfer, the previous owner made a member",
       "grantuser",
       "\"owner\": [{\"id\": \"20001@vorda.test\"}]",
       {{"changeowner", kAnn, {{"members", Ids({kAnn})}}},
        {"changemember", kGroupOwn, {{"members", Ids({kGroupOwn})}}},
        {"grantmember", kGroupOwn, {}}},
       {{"role", "3"}}},
      {"destroy", "destroy", "", {{"destroy", "", {{"membercount", 0}}}}, {{"groupstate", "2"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = groupServer->Notices().size();
    const HostEvent answer = Command(c.cmd, c.items);
    ASSERT_EQ(answer.status, 0);
    EXPECT_EQ(Parse(answer.text)["code"], 1);
    const std::vector<Json::Value> pushed = PushedSince(before);
    ExpectNotices(pushed, c.notices);
    for (const Json::Value& notice : pushed) Apply(notice);
    for (const auto& [column, value] : c.row) EXPECT_EQ(GroupColumn(kGroup, column), value) << column;
  }
  // The model after them all: Ann owns the group, the own account is a member.
  const std::optional<TPeerGroup> g = groupServer->Group(kGroup);
  ASSERT_TRUE(g.has_value());
  EXPECT_EQ(g->members, (std::map<std::string, int>{{kGroupOwn, 3}, {kAnn, 1}, {kBo, 2}}));
  EXPECT_TRUE(g->gone);
}

// The program writes "create"'s "type" as a text: the group server reads it
// as the number (it used to fail the request, which the library reported as
// status 6), answers with the invited users and pushes nothing of its own:
// the library stores the create notice itself.
TEST_F(GroupPushTest, CreateWithTheTypeAsTextIsAnsweredAndPushesNothing) {
  TPeerLoginService login(peer);
  host.SetServerInfo("127.0.0.1", peer.HttpPort());
  const int dialog = host.CreateDialogID();
  const std::string json = "{\"cmd\": \"create\", \"transid\": \"" + transid +
                           "\", \"groupname\": \"G\", \"type\": \"2\", \"parentid\": \"\", "
                           "\"nick\": \"Me\", \"user\": [{\"id\": \"20002@vorda.test\"}]}";
  host.GroupCommand(dialog, json.c_str());
  const HostEvent answer = host.AnswerOf(_REQUEST_HTTP_GROUPCOMMAND, dialog, PromptLimit(20000));
  ASSERT_EQ(answer.status, 0);
  const Json::Value reply = Parse(answer.text);
  EXPECT_EQ(reply["code"], 1);
  EXPECT_EQ(reply["result"]["type"], 2);
  EXPECT_EQ(reply["result"]["user"][0]["id"], kBo);
  EXPECT_EQ(reply["result"]["user"][0]["status"], 1);
  const std::string created = reply["result"]["groupid"].asString();
  ASSERT_TRUE(groupServer->Group(created).has_value());
  EXPECT_EQ(groupServer->Group(created)->type, 2);
  EXPECT_TRUE(groupServer->Notices().empty());
  EXPECT_TRUE(login.Failures().empty());
}

// Serving many accounts: a member who leaves is announced to the members who
// stay, with the count left; a group created is announced to the members it
// was created with, at the clock's time; members carry the names the
// service was given as their nicks and names.
TEST_F(GroupPushTest, LeavingAndCreatingReachTheOtherMembersWithNamesAndTimes) {
  TPeerLoginService login(peer);
  host.SetServerInfo("127.0.0.1", peer.HttpPort());
  groupServer->SetAccountOf([](const TPeerRequest&) { return std::string(kGroupOwn); });
  // A new group's account is handed to the account that asks for it.
  login.SetGroupAccountTaker([this](const std::string& groupAccount, const TPeerRequest&) {
    return groupServer->ReserveGroup(groupAccount, kGroupOwn);
  });
  groupServer->SetNames([](const std::string& account) { return account == kAnn ? std::string("Ann Real") : ""; });
  groupServer->SetClock([] { return std::string("2026-12-14 21:12:05"); });

  // Ann's page element and the notices name her as the service knows her;
  // an account without a name keeps the defaults.
  const Json::Value page = Parse(Command("getuser", "").text)["result"]["member"];
  ASSERT_EQ(page.size(), 3u);
  for (const Json::Value& member : page) {
    const bool ann = member["account"] == kAnn;
    const std::string number = member["account"].asString().substr(0, 5);
    EXPECT_EQ(member["nick"], ann ? "Ann Real" : "nick " + number);
    EXPECT_EQ(member["name"], ann ? "Ann Real" : "user " + number);
  }

  const size_t before = groupServer->Notices().size();
  ASSERT_EQ(Command("leave", "").status, 0);
  std::vector<TPeerGroupNotice> notices = groupServer->Notices();
  ASSERT_EQ(notices.size(), before + 1);
  const Json::Value left = Parse(notices.back().content);
  EXPECT_EQ(left["notify"], "leave");
  EXPECT_EQ(left["userid"], kGroupOwn);
  EXPECT_EQ(left["membercount"], 2);
  EXPECT_EQ(notices.back().to, (std::vector<std::string>{kAnn, kBo})) << "the members who stay";

  const int dialog = host.CreateDialogID();
  const std::string json = "{\"cmd\": \"create\", \"transid\": \"" + transid +
                           "\", \"groupname\": \"Eight\", \"type\": \"0\", \"parentid\": \"\", "
                           "\"nick\": \"Me\", \"user\": [{\"id\": \"20001@vorda.test\"}]}";
  host.GroupCommand(dialog, json.c_str());
  const Json::Value reply = Parse(host.AnswerOf(_REQUEST_HTTP_GROUPCOMMAND, dialog, PromptLimit(20000)).text);
  EXPECT_EQ(reply["result"]["time"], "2026-12-14 21:12:05");
  notices = groupServer->Notices();
  ASSERT_EQ(notices.size(), before + 2);
  const Json::Value created = Parse(notices.back().content);
  EXPECT_EQ(notices.back().groupId, reply["result"]["groupid"].asString());
  EXPECT_EQ(notices.back().to, std::vector<std::string>{kAnn}) << "the creator records it from the reply";
  EXPECT_EQ(created["notify"], "create");
  EXPECT_EQ(created["userid"], kGroupOwn);
  EXPECT_EQ(created["groupname"], "Eight");
  EXPECT_EQ(created["time"], "2026-12-14 21:12:05");
  EXPECT_EQ(created["membercount"], 2);
  EXPECT_TRUE(login.Failures().empty());
}

// A refused or failed command changes nothing and pushes nothing.
TEST_F(GroupPushTest, AFailedCommandPushesNothing) {
  groupServer->SetCommandFault("adduser", TPeerCommandFault::kNotOk);
  Command("adduser", "\"user\": [{\"id\": \"20003@vorda.test\"}]");
  EXPECT_TRUE(groupServer->Notices().empty());
  EXPECT_EQ(groupServer->Group(kGroup)->members.count(kCy), 0u);
}

// The own account hears of its own removal and of grants that concern it;
// once out of the group it hears nothing more of it.
TEST_F(GroupPushTest, TheOwnAccountHearsWhatConcernsItAndNothingOnceOut) {
  Command("grantuser", "\"admin\": [{\"id\": \"10001@vorda.test\"}]");
  ExpectNotices(PushedSince(0), {{"changeadmin", kGroupOwn, {}}, {"grantadmin", kGroupOwn, {}}});

  const size_t before = groupServer->Notices().size();
  Command("remove", "\"user\": [{\"id\": \"10001@vorda.test\"}]");
  const std::vector<Json::Value> removal = PushedSince(before);
  ExpectNotices(removal, {{"removeuser", kGroupOwn, {{"membercount", 2}}}, {"remove", kGroupOwn, {}}});
  for (const Json::Value& notice : removal) Apply(notice);
  EXPECT_EQ(GroupColumn(kGroup, "groupstate"), "1");
  EXPECT_EQ(GroupColumn(kGroup, "role"), "0");

  const size_t out = groupServer->Notices().size();
  Command("set", "\"info\": \"later\"");
  Command("adduser", "\"user\": [{\"id\": \"20003@vorda.test\"}]");
  EXPECT_EQ(groupServer->Notices().size(), out);
}

// A role given or taken while signed in decides at once whether the own
// account is shown a member's removal: the owner and the admins are, plain
// members are not. Each case starts from the group as the library fetched
// it, applies the notices the owner's role change sends the own account,
// then the owner or an admin removes Cy; the notices reach the library
// through the engine's push route, as the IM connection hands them over.
TEST_F(GroupPushTest, TheRemovalNoticeFollowsRolesChangedDuringTheSession) {
  // The "grantuser" items that give the account the role of the list.
  auto grant = [](const std::string& list, const std::string& account) {
    return "\"" + list + "\": [{\"id\": \"" + account + "\"}]";
  };
  struct Case {
    const char* what;
    int ownRole;          // the own account's role when the library fetched the group
    std::string grant;    // the owner's "grantuser" items
    const char* remover;  // who removes Cy then
    bool shown;           // whether the own account is shown Cy's removal
  } cases[] = {
      {"a member made admin", 3, grant("admin", kGroupOwn), kAnn, true},
      {"an admin made member", 2, grant("member", kGroupOwn), kAnn, false},
      {"a member made owner", 3, grant("owner", kGroupOwn), kBo, true},
      {"an admin made owner", 2, grant("owner", kGroupOwn), kBo, true},
      {"the owner hands the group to Ann", 1, grant("owner", kAnn), kAnn, false},
      {"another member made admin", 3, grant("admin", kDee), kAnn, false},
      {"another admin made member", 2, grant("member", kBo), kAnn, true},
  };
  std::string actor;
  groupServer->SetAccountOf([&actor](const TPeerRequest&) { return actor; });
  TPushRoutes& routes = engine().IMConnection().PushRoutes();
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string group = std::to_string(40 + ++index) + "@group.vorda.test";
    // Ann owns the group unless the own account does; Bo is an admin.
    TPeerGroup g = PeerGroup(group, "Forty", c.ownRole);
    g.members[kAnn] = c.ownRole == 1 ? 3 : 1;
    g.members[kBo] = 2;
    g.members[kCy] = g.members[kDee] = 3;
    groupServer->SetGroup(g);
    actor = kGroupOwn;
    cache().RequestGroupInfo(group, -1);
    ASSERT_EQ(GroupColumn(group, "role"), std::to_string(c.ownRole));

    // Runs the command as `by`, through the library for the own account and
    // straight from another program otherwise, and applies the notices sent
    // to the own account; the number of messages shown for them.
    auto command = [&](const std::string& by, const std::string& cmd, const std::string& items) {
      actor = by;
      const size_t before = groupServer->Notices().size();
      const std::string json = "{\"cmd\": \"" + cmd + "\", \"groupid\": \"" + group + "\", \"transid\": \"" +
                               transid + "\", " + items + "}";
      std::string answer;
      if (by == kGroupOwn) {
        const int dialog = host.CreateDialogID();
        host.GroupCommand(dialog, json.c_str());
        answer = host.AnswerOf(_REQUEST_HTTP_GROUPCOMMAND, dialog, PromptLimit(20000)).text;
      } else {
        httplib::Client other("127.0.0.1", peer.HttpPort());
        const httplib::Result reply = other.Post("/group/info/process.do", json, "application/json");
        answer = reply ? reply->body : "";
      }
      EXPECT_EQ(Parse(answer)["code"], 1) << answer;
      const std::vector<TPeerGroupNotice> notices = groupServer->Notices();
      int shown = 0;
      for (size_t i = before; i < notices.size(); ++i) {
        const std::vector<std::string>& to = notices[i].to;
        if (std::find(to.begin(), to.end(), kGroupOwn) == to.end()) continue;
        const std::string text = PeerGroupNotifyEnvelope(group, "900", notices[i].content).ToText();
        TIMPacket packet;
        EXPECT_TRUE(packet.Parse(text));
        routes.Dispatch(packet, text, [&shown](int code, int, int, const std::string&) {
          shown += code == _EVENT_COME_IMMESSAGE;
        });
      }
      return shown;
    };
    EXPECT_GT(command(c.ownRole == 1 ? kGroupOwn : kAnn, "grantuser", c.grant), 0) << "the change is shown";
    EXPECT_EQ(command(c.remover, "remove", "\"user\": [{\"id\": \"20003@vorda.test\"}]"), c.shown ? 1 : 0);
    EXPECT_EQ(Count("vd_message", "touser=? and msgid=-1 and content like '%removeuser%'", {group}), c.shown ? 1 : 0);
  }
}

// Seeded members act on their own: each change is pushed to the receivers
// it has, and refused when it makes no sense.
TEST_F(GroupPushTest, SeededMembersJoinLeaveAndAskForApproval) {
  EXPECT_TRUE(groupServer->MemberJoins(kGroup, kCy));
  EXPECT_FALSE(groupServer->MemberJoins(kGroup, kCy)) << "already in";
  EXPECT_FALSE(groupServer->MemberJoins("99@group.vorda.test", kCy));
  EXPECT_TRUE(groupServer->MemberLeaves(kGroup, kBo));
  EXPECT_FALSE(groupServer->MemberLeaves(kGroup, kBo)) << "already out";
  EXPECT_TRUE(groupServer->MemberAsksApproval(kGroup, "20009@vorda.test", 6000000001, "2026-12-01 10:00:00"));
  EXPECT_FALSE(groupServer->MemberAsksApproval(kGroup, kAnn, 6000000002, "2026-12-01 10:00:00")) << "a member";

  const std::vector<Json::Value> pushed = PushedSince(0);
  ASSERT_EQ(pushed.size(), 3u);
  EXPECT_EQ(pushed[0]["notify"], "join");
  EXPECT_EQ(pushed[0]["userid"], kCy);
  EXPECT_EQ(pushed[0]["nick"], "nick 20003");
  EXPECT_EQ(pushed[0]["recvusers"], kCy);
  EXPECT_EQ(pushed[0]["membercount"], 4);
  EXPECT_EQ(pushed[1]["notify"], "leave");
  EXPECT_EQ(pushed[1]["userid"], kBo);
  EXPECT_EQ(pushed[1]["membercount"], 3);
  EXPECT_EQ(pushed[2]["notify"], "approval");
  EXPECT_EQ(pushed[2]["userid"], "20009@vorda.test");
  EXPECT_EQ(pushed[2]["id"].asInt64(), 6000000001);
  EXPECT_EQ(pushed[2]["time"], "2026-12-01 10:00:00");

  // The library: the counts, and the approval kept as a notice.
  for (const Json::Value& notice : pushed) Apply(notice);
  EXPECT_EQ(GroupColumn(kGroup, "usercount"), "3");
  EXPECT_EQ(Count("vd_groupnotifymessage", "msgid=?", {int64_t{6000000001}}), 1);

  // An approval goes to the owner and the admins only.
  groupServer->SetAccount(kCy);
  EXPECT_TRUE(groupServer->MemberAsksApproval(kGroup, "20010@vorda.test", 6000000003, "2026-12-01 10:01:00"));
  EXPECT_EQ(groupServer->Notices().size(), 3u);
}

// With an IM server the notices go out as "groupnotify" pushes to the
// group, in the order made.
TEST_F(GroupPushTest, NoticesGoOutThroughTheImServerInOrder) {
  TestImServer im;
  ASSERT_TRUE(im.Start());
  // No client port: each push is recorded, not sent.
  groupServer->SetImServer(&im);
  ASSERT_TRUE(groupServer->MemberJoins(kGroup, kCy));
  Command("adduser", "\"user\": [{\"id\": \"20004@vorda.test\"}]");
  std::vector<std::string> kinds;
  ASSERT_TRUE(im.WaitFor([&] {
    kinds.clear();
    for (const PeerImDatagram& d : im.Datagrams()) {
      PeerImEnvelope e;
      if (d.fromClient || !e.Parse(d.text) || e.Param("msgtype") != "groupnotify") continue;
      EXPECT_EQ(e.to, kGroup);
      EXPECT_EQ(e.Param("fromgroup"), kGroup);
      kinds.push_back(Parse(e.Param("content"))["notify"].asString());
    }
    return kinds.size() >= 2;
  }));
  EXPECT_EQ(kinds, (std::vector<std::string>{"join", "addeduser"}));
  groupServer->SetImServer(nullptr);
  im.Stop();
}

}  // namespace
