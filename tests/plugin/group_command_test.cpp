// Group commands (request 200301) through the facade against the test peer:
// the bodies the group server receives, the answers the program gets, and
// what the replies leave in vd_group, vd_groupuser and vd_message.
#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/json_util.h"
#include "base/trans_id.h"
#include "core/api_packet.h"
#include "file_storage.h"
#include "im/im_packet.h"
#include "im_server.h"
#include "login_service.h"
#include "net/http_msg.h"
#include "peer_json.h"
#include "support/group_fixture.h"
#include "support/time_limits.h"

namespace {

constexpr char kGroup[] = "7@group.vorda.test";
constexpr char kOther[] = "8@group.vorda.test";
constexpr char kPeer[] = "20002@vorda.test";
constexpr char kGroupPath[] = "/group/info/process.do";

// Gives a null value for text that is no JSON. A member read from it is null too and differs from
// any number or text, so a broken reply fails the comparison instead of throwing.
Json::Value Parse(const std::string& text) {
  Json::Value value;
  Json::Reader reader;
  if (!reader.parse(text, value)) return Json::Value();
  return value;
}

// How often "key": appears in a raw body.
int KeyCount(const std::string& raw, const std::string& key) {
  // The needle includes the space after the colon, which the body's own members have. Nested
  // values are written without it, as in "nick":"é", so a key inside a list or object is not
  // counted.
  int n = 0;
  const std::string needle = "\"" + key + "\": ";
  for (size_t at = raw.find(needle); at != std::string::npos; at = raw.find(needle, at + 1)) ++n;
  return n;
}

class GroupCommandTest : public GroupFixture {
 protected:
  // The base fixture provides the peer and the engine, so it comes first. The storage must be
  // running before its tracker port can be handed to the engine as upload server. One transaction
  // id is made for the whole test, so that replies can be compared with it.
  void SetUp() override {
    GroupFixture::SetUp();
    login = std::make_unique<TPeerLoginService>(peer);
    host.SetServerInfo("127.0.0.1", peer.HttpPort());
    ASSERT_TRUE(storage.Start());
    storage.PublishOn(&peer);
    engine().SetUpServer("127.0.0.1:" + std::to_string(storage.TrackerPort()));
    engine().SetDownServer(peer.HttpBase());
    transid = MakeTransID("");
  }
  // The failure lists are read after the host has been released, so complaints collected by either
  // service during the test count. front() is evaluated only when the expectation fails, that is
  // when the list has an element.
  void TearDown() override {
    host.Release();
    storage.Stop();
    EXPECT_TRUE(groupServer->Failures().empty()) << groupServer->Failures().front();
    EXPECT_TRUE(login->Failures().empty()) << login->Failures().front();
    GroupFixture::TearDown();
  }

  // Queues the command through the facade and waits for its answer.
  HostEvent Command(const std::string& json) {
    // A new dialog id for each command ties the answer to it, as several commands of one test
    // share the request code. The id is also kept in lastDialog, so that a check can match
    // progress events to the command.
    const int dialog = host.CreateDialogID();
    lastDialog = dialog;
    host.GroupCommand(dialog, json.c_str());
    HostEvent answer = host.AnswerOf(_REQUEST_HTTP_GROUPCOMMAND, dialog, PromptLimit(20000));
    EXPECT_EQ(answer.dialogID, dialog);
    return answer;
  }
  // {"cmd": cmd, "groupid": kGroup, "transid": ...} and the further items.
  std::string Cmd(const std::string& cmd, const std::string& items = "", const std::string& group = kGroup) {
    return "{\"cmd\": \"" + cmd + "\", " + (group.empty() ? "" : "\"groupid\": \"" + group + "\", ") +
           "\"transid\": \"" + transid + "\"" + (items.empty() ? "" : ", " + items) + "}";
  }
  // The raw bodies the group server received, oldest first.
  std::vector<std::string> Bodies() {
    std::vector<std::string> bodies;
    for (const TPeerRequest& r : peer.Requests())
      if (r.path == kGroupPath) bodies.push_back(r.body);
    return bodies;
  }
  std::string LastBody() {
    const std::vector<std::string> bodies = Bodies();
    return bodies.empty() ? std::string() : bodies.back();
  }

  // Group 7 stored and cached as an active group of 10 members (changed
  // mark clear), and the peer's model of it.
  void SeedGroup(int usercount = 10) {
    // The local count of 10 differs from the peer's model, which has two members. After a command
    // the count in the row therefore tells whether it was taken from the server's reply.
    TGroupInfo g;
    g.groupid = kGroup;
    g.groupname = "Seven";
    g.usercount = usercount;
    g.role = 3;
    g.groupstate = 0;
    g.gmsg = "old";
    // The mark goes with the text "old", which later checks use as the sign that a reply left the
    // pinned message alone.
    g.writeGmsg = 1;
    g.changed = 0;
    ASSERT_EQ(cache().UpsertGroup(g), 1);
    TPeerGroup p = PeerGroup(kGroup, "Seven");
    p.members[kPeer] = 3;
    groupServer->SetGroup(p);
  }
  // Goes through the handler rather than SQL. msgid is the member's read position: the read-state
  // test counts a member as a reader of message 5 when this is 5 or more.
  void AddMember(const std::string& group, const std::string& account, int64_t msgid, int role = 3) {
    TGroupMember m;
    m.groupid = group;
    m.account = account;
    m.role = role;
    m.msgid = msgid;
    ASSERT_GT(Handler().UpsertMember(m), 0);
  }
  // The named columns of the group's row hold these texts.
  void ExpectRow(const std::string& group, const std::map<std::string, std::string>& want) {
    // Collects the named columns first and compares the maps as a whole, so a failure prints the
    // wanted and found values of them all together.
    std::map<std::string, std::string> got;
    for (const auto& entry : want) got[entry.first] = GroupColumn(group, entry.first);
    EXPECT_EQ(got, want) << group;
  }
  // "account role msgid nick" of each member row of the group.
  std::vector<std::string> Members(const std::string& group) {
    TQueryResult rows;
    db().Exec(
        TSqlStatement{"select account,role,msgid,nick from vd_groupuser where groupid=? order by account", {group}},
        &rows);
    std::vector<std::string> out;
    for (int r = 0; r < rows.RowCount(); ++r) {
      out.push_back(rows.GetString(r, 0) + " " + rows.GetString(r, 1) + " " + rows.GetString(r, 2) + " " +
                    rows.GetString(r, 3));
    }
    return out;
  }

  std::unique_ptr<TPeerLoginService> login;
  TPeerFileStorage storage;
  std::string transid;
  int lastDialog = 0;
};

TEST(UrlEncode, KeepsOnlyTheUnreservedBytesAndDecodesBackExactly) {
  // A space becomes %20 and not a plus sign, and a percent sign becomes %25, without which
  // decoding could not tell it from an escape. The case starting with a NUL byte passes its length
  // of 3, as the literal alone would end at once.
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"", ""},
      {"AZaz09-_.~", "AZaz09-_.~"},
      {"a b", "a%20b"},
      {"+&=/?%", "%2B%26%3D%2F%3F%25"},
      {"\xe4\xb8\xad", "%E4%B8%AD"},
      {std::string("\0\x7f\xff", 3), "%00%7F%FF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UrlEncode(c.in), c.out) << c.in;
    EXPECT_EQ(UrlDecode(UrlEncode(c.in)), c.in) << c.in;
  }
  std::string every;
  // Covers the bytes the table leaves out: a string of all 256 values has to survive encoding and
  // decoding unchanged.
  for (int b = 0; b < 256; ++b) every.push_back(static_cast<char>(b));
  EXPECT_EQ(UrlDecode(UrlEncode(every)), every);
}

// What the group server receives: the client items, the handler's own
// items, "apiver" and then every member of the command as the program wrote
// it (arrays and objects whole, numbers as numbers).
TEST_F(GroupCommandTest, BodiesCarryTheClientItemsTheCommandWholeAndTheHandlersItems) {
  // Contains a colon, spaces, an ampersand and a three-byte character, which all change when
  // encoded, so the plain and the encoded copy in the body cannot be confused.
  constexpr char kTop[] = "pin: a b&c \xe4\xb8\xad";
  const std::string logoFile = dir.File("logo.png");
  {
    // The inner scope closes the stream, so the bytes are in the file before a command uploads it.
    std::ofstream out(logoFile, std::ios::binary);
    out << "PNGDATA";
  }
  // Each case sets up its state in before, and its command is a function so that it is built after
  // that. leading lists the members the handler adds itself, in the order they must appear in the
  // raw text.
  struct Case {
    const char* name;
    std::function<void()> before;
    std::function<std::string()> command;
    // Members expected in order at the start of the body, after the client items.
    std::vector<std::string> leading;
    std::function<void(const Json::Value& body, const std::string& raw)> check;
  } cases[] = {
      {"getinfo of an uncached group",
       [] {},
       [&] { return Cmd("getinfo"); },
       {"groupstate", "apiver"},
       [](const Json::Value& body, const std::string&) { EXPECT_EQ(body["groupstate"], -1); }},
      {"getinfo of a cached group",
       [&] { SeedGroup(); },
       [&] { return Cmd("getinfo"); },
       {"groupstate", "apiver"},
       [](const Json::Value& body, const std::string&) { EXPECT_EQ(body["groupstate"], 0); }},
      {"lists and numbers stay whole",
       [&] { SeedGroup(); },
       [&] {
         // The items mix what a conversion could spoil: a non-ASCII nick, an empty list, a nested
         // object, and 1099511627776, which is 2 to the power of 40 and does not fit in 32 bits.
         return Cmd("adduser",
                    "\"user\": [{\"id\": \"a@x\", \"nick\": \"\xc3\xa9\"}, {\"id\": \"b@x\"}], "
                    "\"owner\": [{\"id\": \"o@x\"}], \"admin\": [], \"ban\": {\"all\": 1}, "
                    "\"approval\": [1, 2], \"count\": 3, \"big\": 1099511627776");
       },
       {"apiver"},
       [](const Json::Value& body, const std::string& raw) {
         EXPECT_EQ(body["user"], Parse("[{\"id\": \"a@x\", \"nick\": \"\xc3\xa9\"}, {\"id\": \"b@x\"}]"));
         EXPECT_EQ(body["owner"], Parse("[{\"id\": \"o@x\"}]"));
         // An empty list must arrive as an empty list, neither dropped nor turned into null.
         EXPECT_EQ(body["admin"], Json::Value(Json::arrayValue));
         EXPECT_EQ(body["ban"], Parse("{\"all\": 1}"));
         EXPECT_EQ(body["approval"], Parse("[1, 2]"));
         EXPECT_TRUE(body["count"].isInt());
         EXPECT_EQ(body["big"].asInt64(), 1099511627776LL);
         EXPECT_NE(raw.find("\"nick\":\"\xc3\xa9\""), std::string::npos) << "UTF-8 as it is";
       }},
      {"set with a pinned message and a logo",
       [&] { SeedGroup(); },
       [&] { return Cmd("set", std::string("\"topmsg\": \"") + kTop + "\", \"logopath\": \"" + logoFile + "\""); },
       {"logo", "apiver"},
       [&](const Json::Value& body, const std::string& raw) {
         ASSERT_EQ(storage.Uploads().size(), 1u);
         EXPECT_EQ(storage.Uploads()[0].data, "PNGDATA");
         // The file goes to the storage first, and the body then names its address: the download
         // base followed by the remote path the upload was stored under. The local path still
         // travels too, as a member of the command.
         EXPECT_EQ(body["logo"], peer.HttpBase() + storage.Uploads()[0].remotePath);
         // The pinned message is sent twice under the same key: as the program wrote it and, as
         // the last member of the body, URL-encoded. Here the encoded one reads
         // pin%3A%20a%20b%26c%20%E4%B8%AD. Searching from the end and comparing up to the closing
         // brace proves that nothing follows it.
         EXPECT_EQ(KeyCount(raw, "topmsg"), 2);
         const size_t encoded = raw.rfind("\"topmsg\": ");
         EXPECT_EQ(raw.substr(encoded), "\"topmsg\": \"" + UrlEncode(kTop) + "\"}");
         EXPECT_NE(raw.find(std::string("\"topmsg\": \"") + kTop + "\","), std::string::npos);
         bool progressed = false;
         for (const HostEvent& e : Events(_EVENT_REPORT_SENDFILEPROGRESS))
           progressed |= e.dialogID == lastDialog && e.status == 1000;
         EXPECT_TRUE(progressed) << "upload progress under the command's dialog id";
       }},
      {"create",
       [] {},
       [&] { return Cmd("create", "\"groupname\": \"New\", \"nick\": \"Boss\"", ""); },
       {"groupid", "groupaccount", "apiver"},
       [](const Json::Value& body, const std::string&) {
         // The command names no group, so both ids can come only from the first step of a
         // creation, the login server's reply, which has to arrive before this body can be
         // written.
         EXPECT_EQ(body["groupid"], "901");
         EXPECT_EQ(body["groupaccount"], "901@group.vorda.test");
         EXPECT_EQ(body["groupname"], "New");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rows and cache are both emptied, because a group left in either would be found and "getinfo
    // of an uncached group" would no longer send state -1. Uploads and requests are cleared as the
    // checks expect exactly one of each.
    db().Exec("delete from vd_group");
    cache().Clear();
    storage.ClearUploads();
    peer.ClearRequests();
    c.before();
    const std::string command = c.command();
    const HostEvent answer = Command(command);
    EXPECT_EQ(answer.status, 0);
    const std::string raw = LastBody();
    ASSERT_EQ(Bodies().size(), 1u);
    const Json::Value body = Parse(raw);
    ASSERT_TRUE(body.isObject()) << raw;
    // The client items first, then the handler's, then the command's.
    std::vector<std::string> order = {"name", "device", "fromver"};
    order.insert(order.end(), c.leading.begin(), c.leading.end());
    // Each search starts where the previous key was found, so the keys have to appear in this
    // order and not merely be present. After the loop the position is that of "apiver".
    size_t at = 0;
    for (const std::string& key : order) {
      const size_t found = raw.find("\"" + key + "\": ", at);
      ASSERT_NE(found, std::string::npos) << key << " in " << raw;
      at = found;
    }
    EXPECT_EQ(body["name"], kGroupOwnName);
    EXPECT_EQ(body["apiver"], 1);
    // The command is parsed again to get its member names. The search runs from the end because a
    // name may occur twice. "topmsg" is left out of the value comparison, since its second copy is
    // encoded and differs from what was sent; its own case checks it.
    const Json::Value sent = Parse(command);
    for (const std::string& key : sent.getMemberNames()) {
      EXPECT_GE(raw.find("\"" + key + "\": "), at) << key << " after the handler's items";
      if (key != "topmsg") {
        EXPECT_EQ(body[key], sent[key]) << key;
      }
    }
    c.check(body, raw);
  }
}

// The status and text of every outcome, and what was posted for it.
TEST_F(GroupCommandTest, EachOutcomeHasItsStatus) {
  constexpr char kRefused[] = "{\"code\": 0, \"msg\": \"refused\"}";
  // Status 0 means that the exchange itself worked. A refusal by the server is such a case too,
  // and the program has to find it in the text. The other statuses separate a failed upload (12),
  // an unusable reply (13) and a failed POST (6).
  struct Case {
    const char* name;
    std::function<void()> before;
    std::string command;
    int status;
    std::function<void(const std::string& text)> text;
    size_t posts;  // requests to the group server
  } cases[] = {
      {"storage down: no logo, nothing posted", [&] { engine().SetUpServer(""); },
       Cmd("set", "\"groupname\": \"X\", \"logopath\": \"" + dir.File("none.png") + "\""), 12,
       [](const std::string& text) { EXPECT_EQ(text, ""); }, 0},
      {"reply not JSON", [&] { groupServer->SetCommandFault("remove", TPeerCommandFault::kNotJson); },
       Cmd("remove", "\"user\": [{\"id\": \"x@x\"}]"), 13,
       [](const std::string& text) { EXPECT_EQ(text, "<html>busy</html>"); }, 1},
      {"HTTP 500: the POST's own status", [&] { groupServer->SetCommandFault("leave", TPeerCommandFault::kHttp500); },
       Cmd("leave"), 6, [](const std::string& text) { EXPECT_EQ(text, ""); }, 1},
      {"create step without a group server",
       [&] {
         // The reply is valid and names the new group, but no server for it. The second step has
         // nowhere to go, so the command ends with 13 and nothing reaches the group server.
         login->ScriptNext(TPeerLoginService::kCreateGroupPath,
                           "{\"code\": 1, \"result\": {\"groupid\": \"5\", \"groupaccount\": \"5@group.vorda.test\"}}");
       },
       Cmd("create", "\"groupname\": \"N\""), 13, [](const std::string& text) { EXPECT_EQ(text, ""); }, 0},
      {"create step not JSON", [&] { login->ScriptNext(TPeerLoginService::kCreateGroupPath, "busy"); },
       Cmd("create", "\"groupname\": \"N\""), 13, [](const std::string& text) { EXPECT_EQ(text, ""); }, 0},
      {"create step refused: empty text", [&] { login->ScriptNext(TPeerLoginService::kCreateGroupPath, kRefused); },
       Cmd("create", "\"groupname\": \"N\""), 0, [](const std::string& text) { EXPECT_EQ(text, ""); }, 0},
      {"code other than 1: the reply as it came",
       [&] { groupServer->SetCommandFault("leave", TPeerCommandFault::kCode0); }, Cmd("leave"), 0,
       [](const std::string& text) { EXPECT_EQ(Parse(text)["code"], 0); }, 1},
      {"result cmd other than OK: the reply as it came",
       [&] { groupServer->SetCommandFault("leave", TPeerCommandFault::kNotOk); }, Cmd("leave"), 0,
       [](const std::string& text) { EXPECT_EQ(Parse(text)["result"]["cmd"], "ERR_DENIED"); }, 1},
      {"msgack without msgids: nothing sent", [] {}, Cmd("msgack"), 0,
       [](const std::string& text) { EXPECT_EQ(text, ""); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Seeding again overwrites the row without deleting it first, so the single group counted at
    // the end also proves that no failed "create" of an earlier case added one.
    SeedGroup();
    AddMember(kGroup, kGroupOwn, 4);
    peer.ClearRequests();
    // Faults are cleared before the case sets its own; the other way round the new fault would be
    // wiped and the command would succeed.
    groupServer->ClearCommandFaults();
    c.before();
    const HostEvent answer = Command(c.command);
    EXPECT_EQ(answer.status, c.status);
    c.text(answer.text);
    EXPECT_EQ(Bodies().size(), c.posts);
    // Nothing failed changes the group or the own row.
    EXPECT_EQ(GroupColumn(kGroup, "groupstate"), "0");
    // The own member row with read position 4 stands for the state that must survive. A refused
    // "leave" would otherwise remove it, as a successful one does.
    EXPECT_EQ(Members(kGroup), std::vector<std::string>{"10001@vorda.test 3 4 "});
    EXPECT_EQ(Count("vd_group"), 1);
    // Gives the upload server back after the first case has blanked it, so that the cases do not
    // depend on their order.
    engine().SetUpServer("127.0.0.1:" + std::to_string(storage.TrackerPort()));
  }
}

TEST_F(GroupCommandTest, OtherRequestCodesAreNotTouched) {
  // Calls the handler directly instead of queuing, so the packet can be inspected afterwards. With
  // another request code it returns 1 and leaves parameter, result and status as they were.
  TAPIPacket packet;
  packet.code = _REQUEST_HTTP_USERCOMMAND;
  packet.dialogID = 3;
  packet.param1 = Cmd("leave");
  packet.result = "kept";
  EXPECT_EQ(Handler().RunGroupCommand(packet), 1);
  EXPECT_EQ(packet.param1, Cmd("leave"));
  EXPECT_EQ(packet.result, "kept");
  EXPECT_EQ(packet.status, 0);
  EXPECT_TRUE(Bodies().empty());
}

// "getjoint" asks page after page and answers the groups it collected; a
// page that fails ends it as the table says.
TEST_F(GroupCommandTest, SharedGroupsArePagedAndEachPageFailureHasItsOutcome) {
  // Five groups at two per page make three pages of 2, 2 and 1. The title carries the number of
  // the group, so an answered entry can be checked against its id.
  for (int n = 1; n <= 5; ++n) {
    TPeerGroup g = PeerGroup(std::to_string(n) + "@group.vorda.test", "G" + std::to_string(n));
    g.members[kPeer] = 3;
    g.title = n;
    groupServer->SetGroup(g);
  }
  groupServer->SetPageSize(2);
  const std::string command = Cmd("getjoint", std::string("\"userid\": \"") + kPeer + "\"");
  // A page that arrives but cannot be used throws away what was collected before it and gives 15.
  // A POST that fails later on keeps the earlier pages: with page 2 failing, the two groups of
  // page 1 are answered with status 0. If page 1 itself fails there is nothing to keep, and the
  // POST's status 6 is passed on.
  struct Case {
    const char* name;
    std::string command;
    int page;  // the page that fails; 0 none
    TPeerPageFault fault;
    int status;
    std::vector<std::string> groups;  // ids answered
    size_t posts;
  } cases[] = {
      {"three pages",
       command,
       0,
       TPeerPageFault::kHttp500,
       0,
       {"1@group.vorda.test", "2@group.vorda.test", "3@group.vorda.test", "4@group.vorda.test", "5@group.vorda.test"},
       3},
      {"no userid", Cmd("getjoint"), 0, TPeerPageFault::kHttp500, 15, {}, 0},
      {"page 2 not JSON", command, 2, TPeerPageFault::kNotJson, 15, {}, 2},
      {"page 2 without result", command, 2, TPeerPageFault::kCode0, 15, {}, 2},
      {"page 2's POST fails: page 1 answered",
       command,
       2,
       TPeerPageFault::kHttp500,
       0,
       {"1@group.vorda.test", "2@group.vorda.test"},
       2},
      {"page 1's POST fails: its status", command, 1, TPeerPageFault::kHttp500, 6, {}, 1},
      {"page 2 names its own start again: the loop ends",
       command,
       2,
       TPeerPageFault::kRepeatEndid,
       0,
       {"1@group.vorda.test", "2@group.vorda.test", "3@group.vorda.test", "4@group.vorda.test"},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    peer.ClearRequests();
    groupServer->ClearPageFaults();
    if (c.page > 0) groupServer->SetPageFault(c.page, c.fault);
    const HostEvent answer = Command(c.command);
    EXPECT_EQ(answer.status, c.status);
    const std::vector<std::string> bodies = Bodies();
    EXPECT_EQ(bodies.size(), c.posts);
    // On the wire the command is "getupdate", whatever the program asked. fromid is the number of
    // groups already received, so the three pages ask from 0, 2 and 4. Unlike the other commands
    // these bodies carry no "apiver".
    for (size_t i = 0; i < bodies.size(); ++i) {
      const Json::Value page = Parse(bodies[i]);
      EXPECT_EQ(page["cmd"], "getupdate");
      EXPECT_EQ(page["userid"], kPeer);
      EXPECT_EQ(page["transid"], transid);
      EXPECT_EQ(page["fromid"], static_cast<int>(2 * i));
      EXPECT_FALSE(page.isMember("apiver"));
    }
    if (c.status != 0) continue;
    const Json::Value reply = Parse(answer.text);
    EXPECT_EQ(reply["code"], 1);
    EXPECT_EQ(reply["result"]["cmd"], "OK");
    EXPECT_EQ(reply["result"]["transid"], transid);
    std::vector<std::string> ids;
    for (const Json::Value& g : reply["result"]["group"]) {
      ids.push_back(g["groupid"].asString());
      EXPECT_EQ(g["groupname"], "G" + ids.back().substr(0, 1));
      EXPECT_EQ(g["title"], std::stoi(ids.back()));
      EXPECT_EQ(g["membercount"], 2);
      EXPECT_EQ(g.size(), 6u);
    }
    EXPECT_EQ(ids, c.groups);
  }
  EXPECT_EQ(Count("vd_group"), 0) << "nothing of it is stored";
}

// "msgstatus" of a message the server numbers is counted from the member
// rows, without asking the server.
TEST_F(GroupCommandTest, ReadStateOfAMessageIsAnsweredFromTheMemberRows) {
  // unread is not counted from rows but worked out from the stored member count: 10 less the 2
  // readers less 1 gives 7. A group of 1001 is refused with an error in the result, while the
  // status stays 0.
  struct Case {
    const char* name;
    int usercount;
    std::string want;  // the result's members
  } cases[] = {
      {"ten members, two readers", 10,
       "{\"cmd\":\"OK\",\"read\":2,\"transid\":\"" + transid + "\",\"unread\":7,\"user\":\"a@x,b@x\"}"},
      {"more than a thousand", 1001, "{\"cmd\":\"GROUP_ERR_RESOURCE\",\"transid\":\"" + transid + "\"}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db().Exec("delete from vd_groupuser");
    SeedGroup(c.usercount);
    // Message 5 is asked about. Position 5 counts as read, a position above 32 bits does too, and
    // position 4 does not, so the readers are a@x and b@x.
    AddMember(kGroup, "a@x", 5);
    AddMember(kGroup, "b@x", 1099511627776);
    AddMember(kGroup, "c@x", 4);
    peer.ClearRequests();
    const HostEvent answer = Command(Cmd("msgstatus", "\"msgid\": 5"));
    EXPECT_EQ(answer.status, 0);
    const Json::Value reply = Parse(answer.text);
    EXPECT_EQ(reply["code"], 1);
    EXPECT_EQ(reply["msg"], "OK");
    // Written without line breaks, the result can be compared as one text. JsonCpp keeps members
    // sorted by name, so the order in the expected text is alphabetical and not the order in which
    // the reply was built.
    Json::StreamWriterBuilder compact;
    compact["indentation"] = "";
    EXPECT_EQ(Json::writeString(compact, reply["result"]), c.want);
    EXPECT_TRUE(Bodies().empty());
  }
}

// A successful reply leaves the local store as each command asks.
TEST_F(GroupCommandTest, SuccessfulRepliesChangeTheStoreByCommand) {
  constexpr char kTop[] = "pinned & shown";
  // A case starts from group 7 with an own row and a peer row, both at read position 0; before
  // then changes what the server knows or answers. The check sees the answer and the store after
  // the command has finished.
  struct Case {
    const char* name;
    std::function<void()> before;
    std::function<std::string()> command;
    std::function<void(const HostEvent& answer)> check;
  } cases[] = {
      {"leave: left, own row gone", [] {}, [&] { return Cmd("leave"); },
       [&](const HostEvent&) {
         // Leaving keeps the group's row, with state 1 and role 0, and deletes just the own member
         // row. The row of the other member stays.
         EXPECT_EQ(GroupColumn(kGroup, "groupstate"), "1");
         EXPECT_EQ(GroupColumn(kGroup, "role"), "0");
         EXPECT_EQ(Members(kGroup), std::vector<std::string>{"20002@vorda.test 3 0 "});
       }},
      {"remove: the new member count, fetched again next time", [] {},
       [&] { return Cmd("remove", std::string("\"user\": [{\"id\": \"") + kPeer + "\"}]"); },
       [&](const HostEvent&) {
         // The stored count was 10, so counting down locally would give 9. The 1 comes from the
         // server, where the group had two members and lost one.
         EXPECT_EQ(GroupColumn(kGroup, "usercount"), "1");
         EXPECT_EQ(cache().LookupGroup(kGroup)->changed, 1);
       }},
      {"grantuser: the last owner named", [] {},
       [&] { return Cmd("grantuser", "\"owner\": [{\"id\": \"o1@x\"}, {\"id\": \"o2@x\"}]"); },
       [&](const HostEvent&) {
         // With two owners in the command the last one is stored. This differs from a fetched
         // description, where the first owner listed becomes craccount.
         EXPECT_EQ(GroupColumn(kGroup, "craccount"), "o2@x");
         EXPECT_EQ(cache().LookupGroup(kGroup)->changed, 1);
       }},
      {"set: the pinned message unencoded, answered locally", [] {},
       [&] { return Cmd("set", std::string("\"groupname\": \"Renamed\", \"topmsg\": \"") + kTop + "\""); },
       [&](const HostEvent& answer) {
         // The server gets an encoded copy, but the row must hold the text as the program wrote
         // it. A new name also brings a new fullspell, so the two have to change together.
         ExpectRow(kGroup, {
                               {"gmsg", kTop},
                               {"groupname", "Renamed"},
                               {"fullspell", "spell of Renamed"},
                           });
         EXPECT_EQ(groupServer->Group(kGroup)->topmsg, kTop) << "the encoded copy decodes to the text";
         // The program does not get the server's reply here but a text built locally, with these
         // four members in this order.
         EXPECT_EQ(answer.text,
                   BuildResultJson(MakeJsonStringField("cmd", "OK") + MakeJsonStringField("transid", transid) +
                                   MakeJsonStringField("groupid", kGroup) + MakeJsonStringField("topmsg", kTop)));
       }},
      {"getversion: counts, states and own rows", [] {}, [&] { return Cmd("getversion"); },
       [&](const HostEvent& answer) {
         EXPECT_EQ(Parse(answer.text)["result"]["cmd"], "OK") << "the server's reply";
         EXPECT_EQ(GroupColumn(kGroup, "usercount"), "2");
         EXPECT_EQ(GroupColumn(kGroup, "groupstate"), "0");
         // The reply carries the own nick in the group and this goes into the own row; the peer's
         // row keeps its empty nick.
         EXPECT_EQ(Members(kGroup),
                   (std::vector<std::string>{"10001@vorda.test 3 0 nick in Seven", "20002@vorda.test 3 0 "}));
       }},
      {"msgstatus from the server: rows and a local reply",
       [&] {
         // The server knows a position for the peer and one for z@x, who has no local row. With
         // msgid 0 the question goes to the server, whereas message 5 in the read-state test was
         // answered from the rows.
         groupServer->EditGroup(kGroup, [](TPeerGroup& g) {
           g.readTo[kPeer] = 1099511627777;
           g.readTo["z@x"] = 9;
         });
       },
       [&] { return Cmd("msgstatus", "\"msgid\": 0"); },
       [&](const HostEvent& answer) {
         // The peer's row takes over the new position, which needs more than 32 bits, and z@x gets
         // a new row with role 3.
         EXPECT_EQ(Members(kGroup), (std::vector<std::string>{"10001@vorda.test 3 0 ",
                                                              "20002@vorda.test 3 1099511627777 ", "z@x 3 9 "}));
         EXPECT_EQ(answer.text,
                   BuildResultJson(MakeJsonStringField("cmd", "OK") + MakeJsonStringField("transid", transid) +
                                   MakeJsonIntField("read", 2) + MakeJsonIntField("unread", 0) +
                                   MakeJsonStringField("user", "20002@vorda.test,z@x")));
       }},
      {"msgack: own read positions before sending", [] {},
       [&] {
         // The positions are given as an object with group ids as keys, so one command can
         // acknowledge several groups. Group 8 is not stored locally.
         return Cmd("msgack", std::string("\"msgids\": {\"") + kGroup + "\": 1099511627778, \"" + kOther + "\": 3}");
       },
       [&](const HostEvent& answer) {
         EXPECT_EQ(Parse(answer.text)["result"]["cmd"], "OK");
         EXPECT_EQ(Members(kGroup)[0], "10001@vorda.test 3 1099511627778 ");
         // The own row is created for a group that had none, with role 3 and the given position.
         EXPECT_EQ(Members(kOther), std::vector<std::string>{"10001@vorda.test 3 3 "});
         EXPECT_GT(std::stoll(Column("vd_groupuser", "groupid=? and account=?", "msgtime", {kGroup, kGroupOwn})),
                   1700000000000LL);
         EXPECT_EQ(Parse(LastBody())["msgids"][kGroup].asInt64(), 1099511627778LL);
       }},
      {"getinfo with role 2: every detail",
       [&] {
         // The roles on the server decide where an account ends up: boss@x with role 1 becomes
         // craccount, and the own account with role 2 is listed in admins.
         groupServer->EditGroup(kGroup, [](TPeerGroup& g) {
           g.members[kGroupOwn] = 2;
           g.members["boss@x"] = 1;
           g.topmsg = "a b";
           g.info = "about";
           g.maxmember = 321;
         });
       },
       [&] { return Cmd("getinfo"); },
       [&](const HostEvent&) {
         ExpectRow(kGroup, {
                               {"groupstate", "0"},
                               {"role", "2"},
                               {"gmsg", "a b"},
                               {"groupinfo", "about"},
                               {"maxmember", "321"},
                               {"craccount", "boss@x"},
                               {"admins", kGroupOwn},
                           });
         EXPECT_EQ(cache().LookupGroup(kGroup)->changed, 0);
       }},
      {"getinfo with role 0: left, no details",
       [&] {
         // Role 0 means the own account is no longer a member. State, role and version are taken
         // over, but the other details in the reply are passed over: the count stays 10 although
         // the reply says 9.
         groupServer->SetInfoReply(
             kGroup, 1, "{\"cmd\": \"OK\", \"role\": 0, \"version\": 4, \"info\": \"x\", \"membercount\": 9}");
       },
       [&] { return Cmd("getinfo"); },
       [&](const HostEvent&) {
         ExpectRow(kGroup, {
                               {"groupstate", "1"},
                               {"role", "0"},
                               {"version", "4"},
                               {"gmsg", "old"},
                               {"usercount", "10"},
                           });
       }},
      {"getinfo -18: gone, the reply as it came",
       [&] { groupServer->EditGroup(kGroup, [](TPeerGroup& g) { g.gone = true; }); }, [&] { return Cmd("getinfo"); },
       [&](const HostEvent& answer) {
         // The program gets the -18 as it came, with status 0, while the group is marked as gone
         // with state 2.
         EXPECT_EQ(Parse(answer.text)["code"], -18);
         EXPECT_EQ(GroupColumn(kGroup, "groupstate"), "2");
         EXPECT_EQ(GroupColumn(kGroup, "role"), "0");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the group rows, the member rows, the cache and any scripted description, since the
    // case with role 0 leaves one behind that would answer the next "getinfo". Seeding comes after
    // this and before the case's own changes, which need the group to exist.
    db().Exec("delete from vd_group");
    db().Exec("delete from vd_groupuser");
    cache().Clear();
    groupServer->ClearInfoReplies();
    SeedGroup();
    AddMember(kGroup, kGroupOwn, 0);
    AddMember(kGroup, kPeer, 0);
    c.before();
    const HostEvent answer = Command(c.command());
    EXPECT_EQ(answer.status, 0);
    c.check(answer);
  }
}

// Joining: a group the server describes (through the cache's fetch) is
// taken from there; one it does not is built from the reply.
TEST_F(GroupCommandTest, JoinedGroupsComeFromTheFetchOrFromTheReply) {
  TPeerGroup g = PeerGroup(kGroup, "Seven");
  // The own account must not be a member yet. Joining adds it to the peer's model, so the count
  // stored afterwards is 2: the own account and kPeer.
  g.members.erase(kGroupOwn);
  g.members[kPeer] = 3;
  g.topmsg = "top & more";
  g.info = "about";
  g.parentid = "1@group.vorda.test";
  g.parentname = "One";
  g.banscreenshot = 1;
  g.entrytime = "2026-11-11 11:11:11";
  g.code = "7777";
  // The own member row depends on two things. It needs a role in the command, which "joinurl" does
  // not give, and it is written only for a group built from the reply: the described group gets
  // none, although its command has both nick and role.
  struct Case {
    const char* name;
    std::string command;
    bool fetchable;  // the server's "getinfo" answers the group
    std::vector<std::string> members;
  } cases[] = {
      {"join, built from the reply",
       Cmd("join", "\"nick\": \"Me7\", \"role\": 3"),
       false,
       {"10001@vorda.test 3 0 Me7"}},
      {"joinurl without a role: no member row", Cmd("joinurl", "\"nick\": \"Me7\""), false, {}},
      {"getbycode of a group the server describes", Cmd("getbycode", "\"code\": \"7777\", \"nick\": \"Me7\", \"role\": 3", ""),
       true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db().Exec("delete from vd_group");
    db().Exec("delete from vd_groupuser");
    cache().Clear();
    // The model is set anew for each case because a join has changed it; without this the own
    // account would already be a member in the next one.
    groupServer->SetGroup(g);
    // A group the server does not describe: its "getinfo" changes nothing.
    groupServer->SetInfoReply(kGroup, 0, "");
    if (c.fetchable) {
      groupServer->SetInfoReply(
          kGroup, 1,
          "{\"cmd\": \"OK\", \"role\": 3, \"groupname\": \"From fetch\", \"version\": 9, \"membercount\": 4}");
    }
    const HostEvent answer = Command(c.command);
    EXPECT_EQ(answer.status, 0);
    EXPECT_EQ(Parse(answer.text)["result"]["groupid"], kGroup) << "the server's reply";
    EXPECT_EQ(Members(kGroup), c.members);
    // The description from the fetch and the joining reply differ in name and pinned message. The
    // fetched name together with an empty gmsg proves that the two are not mixed.
    if (c.fetchable) {
      EXPECT_EQ(GroupColumn(kGroup, "groupname"), "From fetch");
      EXPECT_EQ(GroupColumn(kGroup, "gmsg"), "") << "nothing of the reply";
      continue;
    }
    ExpectRow(kGroup, {
                          {"groupname", "Seven"},
                          {"gmsg", "top & more"},
                          {"groupinfo", "about"},
                          {"parentid", "1@group.vorda.test"},
                          {"parentname", "One"},
                          {"banscreenshot", "1"},
                          {"entrytime", "2026-11-11 11:11:11"},
                          {"role", "3"},
                          {"groupstate", "0"},
                          {"usercount", "2"},
                      });
  }

  // Several at once: the one the server describes is skipped.
  db().Exec("delete from vd_group");
  db().Exec("delete from vd_groupuser");
  cache().Clear();
  TPeerGroup other = PeerGroup(kOther, "Eight");
  other.members.erase(kGroupOwn);
  groupServer->SetGroup(other);
  groupServer->SetInfoReply(kGroup, 0, "");
  groupServer->SetInfoReply(kOther, 1, "{\"cmd\": \"OK\", \"role\": 3, \"groupname\": \"Eight fetched\"}");
  const HostEvent answer =
      Command(Cmd("multijoin", std::string("\"group\": [{\"id\": \"") + kGroup + "\"}, {\"id\": \"" + kOther + "\"}]"));
  EXPECT_EQ(answer.status, 0);
  ExpectRow(kGroup, {
                        {"title", "2"},
                        {"surl", "http://127.0.0.1/multi"},
                        {"banscreenshot", "1"},
                    });
  // The command gives neither role nor nick here, and the row is written with role 3 and an empty
  // nick. In "joinurl" a missing role meant no row at all.
  EXPECT_EQ(Members(kGroup), std::vector<std::string>{"10001@vorda.test 3 0 "});
  EXPECT_EQ(GroupColumn(kOther, "groupname"), "Eight fetched");
  EXPECT_TRUE(Members(kOther).empty());
}

// "create": the group account from the login server, the group under it
// with the own account as creator, the own row, and one notice.
// Commands on one group are answered and stored in the order asked: a
// reading of the group asked before a change never puts the old state back
// once the change is stored. The service here holds the reading's answer,
// made before the change, until the change's answer has reached the
// program (or a second has passed), as a busy machine may.
TEST_F(GroupCommandTest, CommandsOnOneGroupAreAnsweredAndStoredInTheOrderAsked) {
  SeedGroup();
  ASSERT_TRUE(groupServer->EditGroup(kGroup, [](TPeerGroup& g) { g.topmsg = "old"; }));
  // Atomic because the test thread sets it while the service's replacement command reads it from
  // another thread.
  std::atomic<int> change{0};
  const TPeerGroupService::Command info = groupServer->CommandOf("getinfo");
  groupServer->SetCommand("getinfo", [&](const Json::Value& body) {
    // The reply is made before the wait, so it carries "old" whatever happens meanwhile. If both
    // commands ran at once, the change would be answered during the wait and this reply would then
    // store "old" over it. Run in order, the change cannot be answered yet, and the wait ends
    // after its second.
    TPeerReply reply = info(body);
    host.WaitFor(
        [&](const std::vector<HostEvent>& events) {
          return std::any_of(events.begin(), events.end(), [&](const HostEvent& e) {
            return e.method == _REQUEST_HTTP_GROUPCOMMAND && e.dialogID == change;
          });
        },
        std::chrono::seconds(1));
    return reply;
  });

  // Both ids are created before anything is queued, since the held reading compares events with
  // the id of the change and must not see the initial 0.
  const int reading = host.CreateDialogID();
  change = host.CreateDialogID();
  host.GroupCommand(reading, Cmd("getinfo").c_str());
  host.GroupCommand(change, Cmd("set", "\"topmsg\": \"new\"").c_str());
  EXPECT_EQ(host.AnswerOf(_REQUEST_HTTP_GROUPCOMMAND, reading, PromptLimit(20000)).status, 0);
  EXPECT_EQ(host.AnswerOf(_REQUEST_HTTP_GROUPCOMMAND, change, PromptLimit(20000)).status, 0);
  // Waiting for the two answers says nothing about their order, so it is read from the events as
  // the host recorded them.
  std::vector<int> order;
  for (const HostEvent& answer : host.EventsOf(_REQUEST_HTTP_GROUPCOMMAND)) order.push_back(answer.dialogID);
  EXPECT_EQ(order, (std::vector<int>{reading, change.load()}));
  EXPECT_EQ(GroupColumn(kGroup, "gmsg"), "new") << "the change stays stored";
}

TEST_F(GroupCommandTest, CreateStoresTheGroupUnderItsAccountWithOneNotice) {
  const HostEvent answer = Command(Cmd("create", "\"groupname\": \"Fresh\", \"nick\": \"Boss\", \"info\": \"hi\"", ""));
  ASSERT_EQ(answer.status, 0);
  constexpr char kNew[] = "901@group.vorda.test";
  EXPECT_EQ(Parse(answer.text)["result"]["groupid"], kNew) << "the server's reply";
  // The create step went to the login server with the own account.
  bool asked = false;
  // The peer records requests to both servers, so the login server's are picked out by path. The
  // flag keeps the test from passing when there was no such request.
  for (const TPeerRequest& r : peer.Requests()) {
    if (r.path != TPeerLoginService::kCreateGroupPath) continue;
    asked = true;
    EXPECT_EQ(Parse(r.body)["account"], kGroupOwn);
  }
  EXPECT_TRUE(asked);
  ExpectRow(kNew, {
                      {"craccount", kGroupOwn},
                      {"groupname", "Fresh"},
                      {"groupinfo", "hi"},
                      {"role", "1"},
                      {"groupstate", "0"},
                      {"entrytime", "2026-12-01 09:30:00"},
                      {"surl", std::string("http://127.0.0.1/g/") + kNew},
                  });
  // Although the reply has just filled the row, the group is marked as changed, so that a later
  // lookup fetches the description from the server.
  EXPECT_EQ(cache().LookupGroup(kNew)->changed, 1);
  // The creator's row has role 1, the same as the group's own role column, and the nick from the
  // command.
  EXPECT_EQ(Members(kNew), std::vector<std::string>{"10001@vorda.test 1 0 Boss"});
  ASSERT_EQ(Count("vd_message"), 1);
  const Json::Value notice = Parse(Column("vd_message", "1", "content", {}));
  EXPECT_EQ(notice["notify"], "create");
  EXPECT_EQ(notice["groupid"], kNew);
  EXPECT_EQ(notice["groupname"], "Fresh");
  // Waits for the event, as it may come after the command's answer, and then checks that it is the
  // only one. The count by itself could run too early and find none.
  ASSERT_TRUE(host.WaitForCount(_EVENT_COME_IMMESSAGE, 1));
  EXPECT_EQ(Events(_EVENT_COME_IMMESSAGE).size(), 1u);
}

// The "create" push of the same group may be applied before the reply comes:
// still one notice and one announcement.
TEST_F(GroupCommandTest, CreatePushBeforeTheReplyLeavesOneNotice) {
  std::string pushed;
  // Runs inside the server's handling of the creation, so the push is applied while the command
  // still waits for its reply. That is the order in which both sides would write the notice.
  groupServer->SetBeforeCreateReply([&](const std::string& groupAccount) {
    TIMPacket packet;
    // A failed ASSERT leaves just this function, not the test. pushed then stays empty, and the
    // comparison after the command reports it.
    ASSERT_TRUE(packet.Parse(PeerGroupNotifyEnvelope(groupAccount, "900",
                                                     "{\"notify\":\"create\",\"userid\":\"10001@vorda.test\","
                                                     "\"nick\":\"Boss\",\"groupname\":\"Fresh\"}")
                                 .ToText()));
    std::string out;
    Handler().OnGroupNotify(packet, out);
    pushed = groupAccount;
  });
  const HostEvent answer = Command(Cmd("create", "\"groupname\": \"Fresh\", \"nick\": \"Boss\"", ""));
  EXPECT_EQ(answer.status, 0);
  // Proves that the push was really applied; without it the counts below would pass for an
  // ordinary creation.
  EXPECT_EQ(pushed, "901@group.vorda.test");
  EXPECT_EQ(Count("vd_message"), 1);
  EXPECT_EQ(Events(_EVENT_COME_IMMESSAGE).size(), 1u);
  EXPECT_EQ(Members(pushed), std::vector<std::string>{"10001@vorda.test 1 0 Boss"});
}

// "approve" rewrites the approval notice's status whatever the code.
TEST_F(GroupCommandTest, ApproveRewritesTheNoticeStatusWhateverTheCode) {
  // The accepted run has to come first, because the refusing command set for the second run stays
  // in place.
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "refused" : "accepted");
    db().Exec("delete from vd_groupnotifymessage");
    ASSERT_EQ(db().Exec({"insert into vd_groupnotifymessage(msgid,content) values(?,?)",
                         {int64_t{41}, std::string("{\"notify\":\"approval\",\"status\":0}")}}),
              1);
    if (refused) {
      // A refusal that still names the notice's new state.
      groupServer->SetCommand("approve", [](const Json::Value&) {
        // The command asks for status 2 but this reply names 3. The stored notice must end with 3,
        // which shows that the value is taken from the reply and not from the command, even with
        // code 0.
        Json::Value value;
        value["code"] = 0;
        value["result"]["status"][0]["id"] = 41;
        value["result"]["status"][0]["status"] = 3;
        return PeerJsonReply(value);
      });
    }
    const HostEvent answer = Command(Cmd("approve", "\"id\": 41, \"status\": 2"));
    EXPECT_EQ(answer.status, 0);
    EXPECT_EQ(Parse(Column("vd_groupnotifymessage", "msgid=41", "content", {}))["status"], refused ? 3 : 2);
  }
}

}  // namespace
