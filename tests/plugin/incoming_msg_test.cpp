// Received messages end to end: the peer pushes chat messages, recalls,
// prompts, read marks and withdrawn media to a logged-in host, and the test
// looks at the host's events, the rows of the account database and the
// requests the peer received.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/deployment.h"
#include "base/os_base.h"
#include "logic/msg_store.h"
#include "logic/msg_sync_manager.h"
#include "logic/sync_manager.h"
#include "support/push_e2e_fixture.h"

namespace {

// The number before the @ is what the host shows as accountid: a message from this account is
// expected with accountid 20001.
constexpr char kFriendA[] = "20001@vorda.test";
constexpr char kFriendB[] = "20002@vorda.test";
constexpr char kGroupAdmin[] = "30001@group.vorda.test";   // the own account is one of its admins
constexpr char kGroupMember[] = "30002@group.vorda.test";  // the own account is a plain member
constexpr char kTime[] = "2026-03-01 10:00:00";
// The low 32 bits of 2^40 are all zero, so an id cut to 32 bits anywhere on the way would turn
// into 0, the value the checks below treat as no message.
constexpr char kBigId[] = "1099511627776";  // 2^40

// Tests push through the peer's IM server (im), wait with Settle, then compare three views of the
// result: the host's events (EventsOf), the account database (Db) and the requests the peer got
// (RequestsTo). The user records served by the peer live in users, so an account must be added
// there before a test relies on its details.
class IncomingMessages : public PushEndToEnd {
 protected:
  void SetUp() override {
    PushEndToEnd::SetUp();
    // A fatal assertion leaves only the function it stands in, so a failed base set-up comes back
    // here as a normal return. Without this check the lines below would use a fixture that is not
    // set up.
    if (HasFatalFailure()) return;
    // The last argument is the user's version. It equals the fromversion that Chat puts on each
    // push; a test that wants another version sets both, as the one with the unknown sender does.
    users->AddUser(User(kFriendA, "Anna", 3));
    users->AddUser(User(kFriendB, "Bert", 3));
  }

  // A chat push from `from` to the own account.
  static PeerChatPush Chat(const std::string& from, const std::string& id, const std::string& content) {
    // The id is passed as text so that a test can also send one that is 0, not a number or longer
    // than 32 bits. Fields not set here keep the defaults of PeerChatPush; callers change the
    // returned copy for other types, devices or groups.
    PeerChatPush push;
    push.from = from;
    push.to = kOwn;
    push.id = id;
    push.content = content;
    push.fromversion = "3";
    return push;
  }
  // A group notice of `group` with the notify object's members.
  static PeerChatPush GroupNotice(const std::string& group, const std::string& json) {
    // Every notice carries the same id "1". That does not make them repeats of each other, since
    // shown notices are expected in the database with msgid -1. Both to and fromgroup name the
    // group; a notice to a single member is made by overwriting to afterwards.
    PeerChatPush push = Chat(kFriendA, "1", json);
    push.to = group;
    push.fromgroup = group;
    push.msgtype = "groupnotify";
    return push;
  }

  // Sends the push and waits until it has been handled.
  void PushAndSettle(const PeerChatPush& push) {
    // Handling runs apart from the test thread. Settling before any check is what gives "no event"
    // and "no row" a meaning: without it they would also pass while the push was still on its way.
    im.SendChatPush(push);
    Settle();
  }
  int RowOfMsgid(const std::string& msgid) {
    // Gives 0 when no row has this msgid. The id is bound as a 64-bit number, so kBigId can be
    // looked up too.
    return Db().QueryInt("select id from vd_message where msgid=?", 0, {Atoi(msgid)});
  }
  std::string Column(int row, const std::string& column) {
    // A column name cannot be a bound parameter, so it is joined into the statement; the row id is
    // bound. Callers pass column names written in the tests.
    return Db().QueryString("select " + column + " from vd_message where id=?", {int64_t{row}});
  }
  // Despite the name this reads 64 bits, and std::stoll throws on text that does not begin with a
  // number, so ids such as "abc" must not be passed.
  static int64_t Atoi(const std::string& text) { return std::stoll(text); }
};

// The first push from an account without a contact row must cause exactly one detail request, a
// contact row filled from the answer, a message row and one event. Sending it again must add to
// none of them.
TEST_F(IncomingMessages, AnUnknownSenderIsFetchedThenTheMessageIsStoredAndAnnouncedOnce) {
  // The quote in the name would break an SQL statement put together from plain text, and the last
  // character needs several UTF-8 bytes; both must come back from the contact row unchanged.
  TPeerUser stranger = User("20009@vorda.test", "O'Neil 名", 4);
  stranger.mobile = "13900000009";
  stranger.email = "oneil@example.com";
  stranger.summary = "it's me";
  stranger.champflag = 1;
  stranger.legalizetag = "tag";
  stranger.crowntype = 2;
  stranger.authtype = 3;
  users->AddUser(stranger);

  PeerChatPush push = Chat(stranger.account, "5001", "hello");
  push.fromversion = "4";
  // With nothing read yet, the serial id shows up as the conversation's unread count: 9 here gives
  // the 9 in "1/9" below.
  push.serialid = "9";
  im.SendChatPush(push);
  ASSERT_TRUE(host.WaitForCount(_EVENT_COME_IMMESSAGE, 1, Limit()));

  // Only requests whose body names the stranger are counted, so detail requests for other accounts
  // cannot disturb the result.
  std::vector<TPeerRequest> asked;
  for (const TPeerRequest& r : RequestsTo("/userinfo/user/getdetail.do"))
    if (r.body.find(stranger.account) != std::string::npos) asked.push_back(r);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].body.find("\"isfriend\": 0"), std::string::npos) << asked[0].body;

  TQueryResult contact;
  ASSERT_TRUE(Db().Exec(TSqlStatement{"select userid,account,mobile,email,name,summary,isfriend,version,champflag,"
                                      "legalizetag,crowntype,authtype from vd_contact where account=?",
                                      {stranger.account}},
                        &contact));
  ASSERT_EQ(contact.RowCount(), 1);
  const std::vector<std::string> expected = {"20009", stranger.account, "13900000009", "oneil@example.com",
                                             "O'Neil 名", "it's me", "0", "4", "1", "tag", "2", "3"};
  // The expected values stand in the order of the select list above, so a column added there needs
  // its value at the same place here.
  for (int c = 0; c < contact.ColumnCount(); ++c) EXPECT_EQ(contact.GetString(0, c), expected[c]) << c;

  const HostEvent event = EventsOf(_EVENT_COME_IMMESSAGE).at(0);
  EXPECT_EQ(event.status, 0);
  EXPECT_EQ(event.dialogID, 1);
  EXPECT_EQ(event.text,
            "{\"id\": 1,\"accountid\": 20009,\"msgid\": 5001,\"msgtype\": 0,\"fromuser\": \"20009@vorda.test\","
            "\"fromgroup\": \"\",\"fromver\": 4,\"device\": 1,\"touser\": \"10001@vorda.test\",\"totype\": 0,"
            "\"content\": \"hello\",\"remark\": \"\",\"sendflag\": 0,\"atflag\": 0,"
            "\"sendtime\": \"2026-03-01 10:00:00\",\"revokeflag\": 0,\"serialid\": 9}");
  EXPECT_EQ(RowOfMsgid("5001"), 1);
  // In vd_messagenew the msgid column holds the row id of the latest message in vd_message, not
  // the server's id: 1 here, and not 5001.
  EXPECT_EQ(Db().QueryString("select msgid||'/'||unread from vd_messagenew where account=?", {stranger.account}),
            "1/9");

  // The same message again (a new envelope): nothing new, not even a fetch.
  PushAndSettle(push);
  EXPECT_EQ(EventsOf(_EVENT_COME_IMMESSAGE).size(), 1u);
  EXPECT_EQ(Db().QueryInt("select count(*) from vd_message", -1), 1);
  size_t fetches = 0;
  for (const TPeerRequest& r : RequestsTo("/userinfo/user/getdetail.do"))
    fetches += r.body.find(stranger.account) != std::string::npos;
  EXPECT_EQ(fetches, 1u);
}

// Each push, in order: whether it is stored (one row of that content and one
// event 100008 naming the row) or dropped (no event), and what the row holds.
TEST_F(IncomingMessages, EachPushIsStoredOrDroppedByItsChecks) {
  Engine().SetBlackList("15@vorda.test, 99@vorda.test");
  ASSERT_TRUE(Db().Exec(TSqlStatement{
      "insert into vd_group(groupid,craccount,admins,groupstate) values(?,?,?,0),(?,?,?,0),(?,?,?,0)",
      {kGroupAdmin, kFriendB, std::string(kFriendA) + "," + kOwn, kGroupMember, kFriendB, "110001@vorda.test",
       "30003@group.vorda.test", kFriendB, ""}}));
  // SK1 has the same four amounts as shareRemark below. SK2 differs in tomoney alone (3 instead of
  // 2), and SK3 has the right amounts but allowshare 0, so each refusal has a single cause. SK4 is
  // never added.
  TPeerShareOffer offer{1, "10", "1", "20", "2"};
  users->AddShareOffer("SK1", offer);
  offer.tomoney = "3";
  users->AddShareOffer("SK2", offer);
  offer.tomoney = "2";
  offer.allowshare = 0;
  users->AddShareOffer("SK3", offer);

  auto from = [](const std::string& sender, const std::string& id, const std::string& content) {
    return Chat(sender, id, content);
  };
  auto typed = [](PeerChatPush push, const std::string& msgtype, const std::string& remark = "") {
    push.msgtype = msgtype;
    push.remark = remark;
    return push;
  };
  // A message the own account sent to Anna, as it comes back to the account's devices. Device "2"
  // stands for this host, whose plain echoes are dropped; "1" is another device, whose messages
  // are new here.
  auto ownEcho = [](const std::string& id, const std::string& content, const std::string& device) {
    PeerChatPush push = Chat(kOwn, id, content);
    push.to = kFriendA;
    push.fromdev = device;
    return push;
  };
  // Only the tail of a JSON object: each share case puts the opening brace and its own flashtext
  // in front.
  const std::string shareRemark = "\"fromtotal\":\"10\",\"frommoney\":\"1\",\"tototal\":\"20\",\"tomoney\":\"2\"}";
  // It comes from this device like the dropped echo, but names a group in fromgroup while to is a
  // single account, and such a message is expected to be stored.
  PeerChatPush groupToOne = ownEcho("1107", "echo-4", "2");
  groupToOne.fromgroup = kGroupAdmin;
  PeerChatPush bigIds = from(kFriendA, kBigId, "id-big");
  bigIds.serialid = kBigId;
  // Same content as the first offer, with a new id and serial id. The stored row is expected to
  // take over remark and serial id but to keep msgid 1301.
  PeerChatPush serialOffer2 = typed(from(kFriendA, "1302", "FX-1"), "flashexchange", "{\"v\":2}");
  serialOffer2.serialid = "2";
  PeerChatPush ownNotice2 = typed(from(kOwn, "1406", "FN-6"), "flashnotify", "{\"status\":2}");
  ownNotice2.to = kFriendA;

  struct Case {
    const char* what;
    PeerChatPush push;
    // Rows are counted by content, so each case needs a content of its own unless it means to
    // share one. FX-1 is shared on purpose: the offer makes one row, its repeat leaves it at one,
    // and the status 0 notice makes it two.
    int rows;                    // rows of that content afterwards
    // Not the same as rows being above 0: the repeated offer leaves one row but raises no event.
    bool announced;              // one new event 100008 naming the newest of them
    // Column names with the expected text. The mention cases use atflag: 2 for all, 1 for the own
    // account, 0 otherwise. Account 110001 contains the own account's text and must still give 0,
    // and a picture gives 0 even with atAll.
    std::vector<std::pair<const char*, std::string>> columns;  // of the newest of them
    // Needed where the content is sent percent-encoded: "100%25" is stored as "100%". An empty
    // value means that the content is stored as it was sent.
    std::string stored = "";     // the content as stored, when it differs
  };
  const std::string own = kOwn;
  // The cases share one database and run from top to bottom, so their order matters: "same offer
  // again" and the status 0 notice need the row left by "offer". In the call record, 75 seconds
  // are expected as "01:15".
  std::vector<Case> cases = {
      {"listed sender", from("15@vorda.test", "1001", "bl-1"), 0, false, {}},
      {"sender inside a listed account", from("5@vorda.test", "1002", "bl-2"), 1, true, {{"msgid", "1002"}}},
      {"notify from a listed sender", typed(from("15@vorda.test", "1003", "bl-3"), "notify"), 1, true, {}},
      {"own echo of this device", ownEcho("1101", "echo-1", "2"), 0, false, {}},
      {"own message from another device", ownEcho("1102", "echo-2", "1"), 1, true,
       {{"sendflag", "1"}, {"localsend", "0"}, {"accountid", "20001"}}},
      {"own notify of this device", typed(ownEcho("1103", "echo-3", "2"), "notify"), 1, true, {{"msgtype", "1"}}},
      {"own group message to one member", groupToOne, 1, true, {{"fromgroup", kGroupAdmin}}},
      {"unknown type", typed(from(kFriendA, "1201", "unk-1"), "sticker"), 0, false, {}},
      {"id 0", from(kFriendA, "0", "id-0"), 0, false, {}},
      {"id not a number", from(kFriendA, "abc", "id-abc"), 0, false, {}},
      {"ids past 32 bits", bigIds, 1, true, {{"msgid", kBigId}, {"serialid", kBigId}}},
      {"four-byte characters", from(kFriendA, "1202", "%f0%9f%98%80 100%25"), 1, true, {}, "\xF0\x9F\x98\x80 100%"},
      {"mention of all", typed(from(kFriendA, "1203", "at-1"), "msg", "{\"atAll\":true}"), 1, true, {{"atflag", "2"}}},
      {"mention of the own account",
       typed(from(kFriendA, "1204", "at-2"), "msg",
             "{\"atUsers\":[{\"account\":\"20002@vorda.test\"},{\"account\":\"" + own + "\"}]}"),
       1, true, {{"atflag", "1"}}},
      {"mention of another account",
       typed(from(kFriendA, "1205", "at-3"), "msg", "{\"atUsers\":[{\"account\":\"110001@vorda.test\"}]}"), 1, true,
       {{"atflag", "0"}}},
      {"mention in a picture", typed(from(kFriendA, "1206", "at-4"), "pic", "{\"atAll\":true}"), 1, true,
       {{"atflag", "0"}}},
      {"offer", typed(from(kFriendA, "1301", "FX-1"), "flashexchange", "{\"v\":1}"), 1, true,
       {{"remark", "{\"v\":1}"}}},
      {"same offer again", serialOffer2, 1, false, {{"remark", "{\"v\":2}"}, {"serialid", "2"}, {"msgid", "1301"}}},
      {"offer notice, status 0", typed(from(kFriendA, "1401", "FX-1"), "flashnotify", "{\"status\":0}"), 2, true,
       {{"msgtype", "16"}}},
      {"offer notice, status 1 for others", typed(from(kFriendA, "1402", "FN-2"), "flashnotify",
                                                  "{\"status\":1,\"to\":\"110001@vorda.test\"}"),
       0, false, {}},
      {"offer notice, status 1 for the own account",
       typed(from(kFriendA, "1403", "FN-3"), "flashnotify", "{\"status\":1,\"to\":\"" + own + "\"}"), 1, true, {}},
      {"offer notice, status 2 from another", typed(from(kFriendA, "1404", "FN-4"), "flashnotify", "{\"status\":2}"),
       0, false, {}},
      {"offer notice, status 2 from the own account", ownNotice2, 1, true, {{"sendflag", "1"}}},
      {"share of a confirmed offer",
       typed(from(kFriendA, "1501", "{\"type\":9,\"n\":1}"), "share", "{\"flashtext\":\"SK1\"," + shareRemark), 1,
       true, {{"msgtype", "11"}}},
      {"share of an offer on other terms",
       typed(from(kFriendA, "1502", "{\"type\":9,\"n\":2}"), "share", "{\"flashtext\":\"SK2\"," + shareRemark), 0,
       false, {}},
      {"share of an offer not shared",
       typed(from(kFriendA, "1503", "{\"type\":9,\"n\":3}"), "share", "{\"flashtext\":\"SK3\"," + shareRemark), 0,
       false, {}},
      {"share of an unknown offer",
       typed(from(kFriendA, "1504", "{\"type\":9,\"n\":4}"), "share", "{\"flashtext\":\"SK4\"," + shareRemark), 0,
       false, {}},
      {"share of something else", typed(from(kFriendA, "1505", "{\"type\":3}"), "share", "{}"), 1, true, {}},
      {"call record", typed(from(kFriendA, "1601", "{\"action\":\"hangup\",\"duration\":75,\"reason\":\"done\"}"),
                            "voicecall", "{}"),
       1, true, {{"remark", "{\"duration\": \"01:15\",\"action\": 4,\"reason\": \"done\"}"}}},
  };

  // Group notices: shown ones are stored with msgid -1, hidden ones dropped.
  const std::string adminGroup = std::string("\"groupid\":\"") + kGroupAdmin + "\"";
  const std::string memberGroup = std::string("\"groupid\":\"") + kGroupMember + "\"";
  const std::string ownUser = "\"userid\":\"" + own + "\"";
  const std::string otherUser = "\"userid\":\"20002@vorda.test\"";
  // The user lists hide a notice when they name the own account as a whole; 110001 must not count
  // as a match. A removed or leaving user is shown only to an admin of the group, and the change
  // notices are hidden if the own account is the user or the one named in by.
  const struct {
    std::string members;
    bool shown;
  } notices[] = {
      {"\"notify\":\"addeduser\",\"recvusers\":\"110001@vorda.test\"", true},
      {"\"notify\":\"addeduser\",\"recvusers\":\"20001@vorda.test," + own + "\"", false},
      {"\"notify\":\"banuser\",\"recvusers\":\"" + own + "\"", false},
      {"\"notify\":\"allowuser\",\"recvusers\":\"\"", true},
      {"\"notify\":\"removeuser\"," + adminGroup, true},
      {"\"notify\":\"removeuser\"," + memberGroup, false},
      {"\"notify\":\"leave\"," + adminGroup + "," + otherUser, true},
      {"\"notify\":\"leave\"," + adminGroup + "," + ownUser, false},
      {"\"notify\":\"leave\"," + memberGroup + "," + otherUser, false},
      {"\"notify\":\"changeowner\"," + otherUser, true},
      {"\"notify\":\"changeowner\"," + ownUser, false},
      {"\"notify\":\"changeadmin\"," + otherUser + ",\"by\":\"" + own + "\"", false},
      {"\"notify\":\"changemember\"," + otherUser + ",\"by\":\"110001@vorda.test\"", true},
      {"\"notify\":\"set\",\"groupboard\":\"b\"", false},
      {"\"notify\":\"set\",\"topmsg\":\"t\"", false},
      {"\"notify\":\"set\",\"groupname\":\"n\"", true},
      {"\"notify\":\"add\"", true},
      {"\"notify\":\"join\"", true},
      {"\"notify\":\"addchild\"", true},
      {"\"notify\":\"remove\"", true},
      {"\"notify\":\"release\"", true},
      {"\"notify\":\"code\"", true},
      {"\"notify\":\"grantowner\"", true},
      {"\"notify\":\"grantadmin\"", true},
      {"\"notify\":\"grantmember\"", true},
      {"\"notify\":\"screenshot\"", true},
      {"\"notify\":\"ban\"", true},
      {"\"notify\":\"allow\"", true},
      {"\"notify\":\"groupban\"", true},
      {"\"notify\":\"destroy\",\"groupid\":\"30003@group.vorda.test\"", false},
      {"\"notify\":\"create\"", false},
      {"\"notify\":\"nick\"", false},
      {"\"notify\":\"approval\"", false},
      {"\"notify\":\"approved\"", false},
      {"\"notify\":\"deduplicate\"", false},
      {"\"notify\":\"dance\"", false},
  };
  int n = 0;
  for (const auto& notice : notices) {
    // Counting starts at 1, so odd notices come from kGroupAdmin and even ones from kGroupMember.
    // The ninth, a leave naming kGroupMember, therefore arrives from kGroupAdmin and must still be
    // hidden: the groupid inside the notice decides, not the group of the push. Putting a notice
    // in or taking one out shifts this pairing.
    const std::string group = ++n % 2 ? kGroupAdmin : kGroupMember;
    // The added n makes each content unique, so that the row count by content sees this notice
    // alone.
    cases.push_back({"group notice", GroupNotice(group, "{" + notice.members + ",\"n\":" + std::to_string(n) + "}"),
                     notice.shown ? 1 : 0, notice.shown, {{"msgid", "-1"}, {"msgtype", "6"}}});
  }
  // A notice of another group addressed to one member is never shown.
  PeerChatPush toMember = GroupNotice(kGroupAdmin, "{\"notify\":\"join\",\"n\":0}");
  // The same kind of notice is shown when it goes to the whole group, so the only reason for
  // dropping it here is the single receiver. The number 0 is not used by the loop, which starts at
  // 1.
  toMember.to = kOwn;
  cases.push_back({"group notice to one member", toMember, 0, false, {}});

  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ": " + c.push.content);
    const size_t before = EventsOf(_EVENT_COME_IMMESSAGE).size();
    PushAndSettle(c.push);
    const std::string content = c.stored.empty() ? c.push.content : c.stored;
    EXPECT_EQ(Db().QueryInt("select count(*) from vd_message where content=?", -1, {content}), c.rows);
    // The highest id is the row this push added when several share the content: for the FX-1
    // notice it finds the notice (msgtype 16) and not the older offer.
    const int row = Db().QueryInt("select max(id) from vd_message where content=?", 0, {content});
    const std::vector<HostEvent> events = EventsOf(_EVENT_COME_IMMESSAGE);
    // This has to be fatal: events.back() below needs at least one event, and a wrong count would
    // make the following cases hard to read.
    ASSERT_EQ(events.size(), before + (c.announced ? 1 : 0));
    if (c.announced) {
      EXPECT_EQ(events.back().dialogID, row);
      EXPECT_EQ(events.back().status, 0);
    }
    if (c.rows == 0) continue;
    for (const auto& [column, value] : c.columns) EXPECT_EQ(Column(row, column), value) << column;
  }

  // The offer's remark has by now gone from v 1 over v 2 to the status of the notice; msgtype 15
  // picks the offer from the two FX-1 rows.
  EXPECT_EQ(Db().QueryString("select remark from vd_message where content='FX-1' and msgtype=15"), "{\"status\":0}")
      << "an offer notice gives the stored offer its remark";
  // The destroy notice is hidden but still takes effect. It is the thirtieth, so it was pushed
  // from kGroupMember, and the state changes for the group its groupid names.
  EXPECT_EQ(Db().QueryInt("select groupstate from vd_group where groupid='30003@group.vorda.test'", -1), 2);
  EXPECT_EQ(Db().QueryInt("select groupstate from vd_group where groupid=?", -1, {kGroupAdmin}), 0);
  const auto pending = Engine().SyncManager().TakePendingFetches();
  EXPECT_TRUE(pending.empty()) << "no push named earlier messages";
}

TEST_F(IncomingMessages, EarlierMessagesAreRecordedEvenForAnUnknownType) {
  // Keyed by the other party of a one-to-one conversation; a group message
  // addressed to one member names none.
  PeerChatPush push = Chat(kFriendA, "2001", "unk");
  // The "x" is no number and must be left out, which gives "11,12" below.
  push.previds = "11,12,x";
  PeerChatPush own = Chat(kOwn, "2002", "mine");
  own.to = kFriendB;
  own.previds = "21";
  // If this one were recorded under its sender, 31 would join Anna's list; if under the group, the
  // map would have a third entry. The expected map has neither.
  PeerChatPush member = GroupNotice(kGroupAdmin, "{}");
  member.to = kOwn;
  member.previds = "31";
  // Taken by value because the type is overwritten for each, including the group notice, so that
  // all three are of a type the host does not store.
  for (PeerChatPush p : {push, own, member}) {
    p.msgtype = "sticker";
    im.SendChatPush(p);
  }
  Settle();
  EXPECT_TRUE(EventsOf(_EVENT_COME_IMMESSAGE).empty());
  EXPECT_EQ(Db().QueryInt("select count(*) from vd_message", -1), 0);
  const std::map<std::string, std::string> expected = {{kFriendA, "11,12"}, {kFriendB, "21"}};
  EXPECT_EQ(Engine().SyncManager().TakePendingFetches(), expected);
}

// Seven messages are stored first, in Anna's and Bert's conversations and in a group. Each recall
// then names one of them by its server id, and the flags of the rows show whether it was accepted.
TEST_F(IncomingMessages, RecallsMarkOnlyTheSendersOwnMessageOfTheConversation) {
  PeerChatPush a1 = Chat(kFriendA, "7001", "a1");
  PeerChatPush b1 = Chat(kFriendB, "7002", "b1");
  PeerChatPush o1 = Chat(kOwn, "7003", "o1");
  o1.to = kFriendA;
  PeerChatPush a2 = Chat(kFriendA, "7004", "a2");
  a2.remark = "{\"note\":\"中\"}";
  PeerChatPush b2 = Chat(kFriendB, "7005", "b2");
  PeerChatPush g1 = Chat(kFriendB, "7006", "g1");
  g1.to = g1.fromgroup = kGroupAdmin;
  PeerChatPush a3 = Chat(kFriendA, kBigId, "a3");
  // a3 goes first although its id is the largest, so that a2 is the last to arrive in Anna's
  // conversation and is its newest message when it is recalled.
  for (const PeerChatPush& p : {a3, a1, b1, o1, a2, b2, g1}) im.SendChatPush(p);
  Settle();
  ASSERT_EQ(EventsOf(_EVENT_COME_IMMESSAGE).size(), 7u);
  const int r1 = RowOfMsgid("7001"), r2 = RowOfMsgid("7002"), r3 = RowOfMsgid("7003"), r4 = RowOfMsgid("7004"),
            r5 = RowOfMsgid("7005"), r6 = RowOfMsgid("7006"), r7 = RowOfMsgid(kBigId);

  // A recall is itself a chat push: id is its own, and its content is the server id of the message
  // to take back. A receiver containing "group." makes it a group recall.
  auto recall = [&](const std::string& sender, const std::string& to, const std::string& id,
                    const std::string& target, const std::string& kind) {
    PeerChatPush push = Chat(sender, id, target);
    push.to = to;
    if (to.find("group.") != std::string::npos) push.fromgroup = to;
    push.msgtype = kind;
    PushAndSettle(push);
  };
  const std::string own = kOwn;

  // A recalls its newest message: marked, the recall announced with the
  // target's row id and the conversation row showing the target.
  size_t events = EventsOf(_EVENT_COME_IMMESSAGE).size();
  recall(kFriendA, own, "7101", "7004", "revoke");
  ASSERT_EQ(EventsOf(_EVENT_COME_IMMESSAGE).size(), events + 1);
  const HostEvent announced = EventsOf(_EVENT_COME_IMMESSAGE).back();
  // Revoker is put in front of the members the remark already had, and the newline at the end
  // belongs to the expected value.
  const std::string targetRemark = "{\"Revoker\":\"20001@vorda.test\",\"note\":\"中\"}\n";
  EXPECT_EQ(Column(r4, "revokeflag"), "1");
  EXPECT_EQ(Column(r4, "deleted"), "0");
  EXPECT_EQ(Column(r4, "remark"), targetRemark);
  EXPECT_NE(announced.text.find("\"msgtype\": 9,"), std::string::npos) << announced.text;
  // The server id 7004 from the push is replaced by the local row id, so the host can find the
  // target without another lookup by msgid.
  EXPECT_NE(announced.text.find("\"content\": \"" + std::to_string(r4) + "\""), std::string::npos) << announced.text;
  EXPECT_NE(announced.text.find("\"revokeflag\": 1,"), std::string::npos) << announced.text;
  EXPECT_EQ(Column(announced.dialogID, "remark"), targetRemark);
  EXPECT_EQ(Db().QueryString("select msgid from vd_messagenew where account=?", {kFriendA}), std::to_string(r4));

  // Recalls of rows of another conversation, of another sender, or of
  // nothing stored, change nothing.
  events = EventsOf(_EVENT_COME_IMMESSAGE).size();
  // In turn: a message in Bert's conversation, the own account's message in Anna's, an id stored
  // nowhere, the id 0, and Bert's message again with the deleting kind.
  recall(kFriendA, own, "7102", "7002", "revoke");
  recall(kFriendA, own, "7103", "7003", "revoke");
  recall(kFriendA, own, "7104", "7999", "revoke");
  recall(kFriendA, own, "7105", "0", "vdrevoke");
  recall(kFriendA, own, "7106", "7002", "vdrevoke");
  EXPECT_EQ(EventsOf(_EVENT_COME_IMMESSAGE).size(), events);
  for (int row : {r2, r3}) {
    EXPECT_EQ(Column(row, "revokeflag"), "0") << row;
    EXPECT_EQ(Column(row, "deleted"), "0") << row;
  }

  // "vdrevoke" of the sender, and of the system notice account, deletes.
  recall(kFriendA, own, "7107", "7001", "vdrevoke");
  // The target was sent by Bert and not by this account, so the sender rule that stopped Anna's
  // recalls above does not hold for the system notice account.
  recall(kSystemNoticeAccount, own, "7108", "7005", "vdrevoke");
  for (int row : {r1, r5}) {
    EXPECT_EQ(Column(row, "revokeflag"), "1") << row;
    EXPECT_EQ(Column(row, "deleted"), "1") << row;
  }

  // In a group anyone may recall (admins recall others' messages).
  recall(kFriendA, kGroupAdmin, "7109", "7006", "revoke");
  EXPECT_EQ(Column(r6, "revokeflag"), "1");
  // The recalled message's id is read in 64 bits.
  recall(kFriendA, own, "7110", kBigId, "revoke");
  EXPECT_EQ(Column(r7, "revokeflag"), "1");
  // The count was taken before the five refused recalls, so it covers them as well: only 7107 to
  // 7110 add an event each.
  EXPECT_EQ(EventsOf(_EVENT_COME_IMMESSAGE).size(), events + 4);
}

TEST_F(IncomingMessages, PromptsAreAnnouncedExceptTheOwnDevicesEcho) {
  auto prompt = [&](const std::string& from, const std::string& to, const std::string& device) {
    // The quote inside the remark has to be escaped again in the event's JSON, which the expected
    // text below checks.
    im.SendPush(from, to, "prompt",
                {{"fromdev", device}, {"fromversion", "3"}, {"content", "typing"}, {"remark", "r\"1"},
                 {"curtime", "2026-03-01 11:00:00"}});
  };
  prompt(kFriendA, kOwn, "1");
  prompt(kOwn, kFriendB, "2");
  prompt(kOwn, kFriendB, "1");
  Settle();
  const std::vector<HostEvent> events = EventsOf(_EVENT_PROMPT_MESSAGE);
  // Three prompts were sent; the second, from the own account on device "2", is missing. So
  // events[1] is the third one.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].text,
            "{\"accountid\": 20001,\"fromuser\": \"20001@vorda.test\",\"touser\": \"10001@vorda.test\","
            "\"content\": \"typing\",\"remark\": \"r\\\"1\",\"sendtime\": \"2026-03-01 11:00:00\"}");
  EXPECT_EQ(events[0].status, 0);
  EXPECT_EQ(events[0].dialogID, 0);
  // accountid names the other party of the conversation: for a prompt the own account sent to Bert
  // it is 20002, while fromuser stays the own account.
  EXPECT_NE(events[1].text.find("{\"accountid\": 20002,\"fromuser\": \"10001@vorda.test\""), std::string::npos)
      << events[1].text;
  EXPECT_EQ(Db().QueryInt("select count(*) from vd_message", -1), 0) << "prompts are not stored";
}

TEST_F(IncomingMessages, AReadMarkClearsTheConversationsUnreadCount) {
  PeerChatPush push = Chat(kFriendA, "8001", "unread");
  push.serialid = "5";
  PushAndSettle(push);
  // Fatal, since the 0 checked later proves a reset only if the count was 5 before.
  ASSERT_EQ(Db().QueryInt("select unread from vd_messagenew where account=?", -1, {kFriendA}), 5);

  im.SendPush(kOwn, "im", {{"msgtype", "maxreaded"}, {"to", kFriendA}, {"maxid", kBigId}});
  // No message was exchanged with this account, so there is no conversation row to update.
  im.SendPush(kOwn, "im", {{"msgtype", "maxreaded"}, {"to", "20404@vorda.test"}, {"maxid", "3"}});
  Settle();
  const std::vector<HostEvent> marks = EventsOf(_EVENT_COM_MAXREADED);
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0].text, kFriendA);
  EXPECT_EQ(marks[1].text, "20404@vorda.test") << "announced without a conversation row too";
  EXPECT_EQ(marks[0].dialogID, 0);
  // Both values are read as one text: the unread count is 0 and the read mark keeps all 64 bits of
  // kBigId.
  EXPECT_EQ(Db().QueryString("select unread||'/'||maxreadsid from vd_messagenew where account=?", {kFriendA}),
            std::string("0/") + kBigId);
  EXPECT_EQ(EventsOf(_EVENT_COME_IMMESSAGE).size(), 1u) << "a read mark is no message";
}

TEST_F(IncomingMessages, WithdrawnMediaBecomesAPlaceholderPictureWithoutAnEvent) {
  PeerChatPush picture = Chat(kFriendA, kBigId, "http://h/p.jpg");
  picture.msgtype = "pic";
  picture.remark = "{\"width\":1}";
  PushAndSettle(picture);
  const int row = RowOfMsgid(kBigId);
  ASSERT_GT(row, 0);
  // An unsent picture of the own account in the same conversation (msgid 0).
  ASSERT_TRUE(Db().Exec(TSqlStatement{
      "insert into vd_message(msgid,accountid,msgtype,fromuser,touser,totype,content,remark,sendstate) "
      "values(0,20001,2,?,?,0,'http://h/mine.jpg','{}',2)",
      {kOwn, kFriendA}}));
  // The row just inserted has the highest id. Its msgid 0 makes it the one at risk if an id of 0,
  // or one that cannot be read, were looked up as it is.
  const int unsent = Db().QueryInt("select max(id) from vd_message", 0);

  auto withdraw = [&](const std::string& remark) {
    im.SendPush(kOwn, "sys", {{"msgtype", "illegalmedia"}, {"content", "http://h/ill.jpg"}, {"remark", remark}});
  };
  const std::string own = kOwn;
  // Four withdrawals that must change nothing: id 0, an id that is not a number, a missing from,
  // and a remark that is not JSON. One Settle after the last covers them all.
  withdraw("{\"msgid\":\"0\",\"from\":\"20001@vorda.test\",\"to\":\"" + own + "\"}");
  withdraw("{\"msgid\":\"abc\",\"from\":\"20001@vorda.test\",\"to\":\"" + own + "\"}");
  withdraw("{\"msgid\":\"" + std::string(kBigId) + "\",\"to\":\"" + own + "\"}");
  withdraw("not json");
  Settle();
  for (int r : {row, unsent}) EXPECT_EQ(Column(r, "msgtype"), "2") << r;
  EXPECT_EQ(Column(unsent, "content"), "http://h/mine.jpg");
  EXPECT_EQ(Column(row, "content"), "http://h/p.jpg");

  // Now id, from and to are all present and fit the stored picture; its content becomes the
  // address from the push and its old remark is replaced.
  withdraw("{\"msgid\":\"" + std::string(kBigId) + "\",\"from\":\"20001@vorda.test\",\"to\":\"" + own + "\"}");
  Settle();
  EXPECT_EQ(Column(row, "content"), "http://h/ill.jpg");
  const std::string placeholder = Column(row, "remark");
  // The blanks after the colons of the last two members belong to the value and count towards its
  // 79 characters.
  EXPECT_EQ(placeholder, "{\"width\":326,\"height\":326,\"filename\": \"154271543751841.jpeg\",\"filesize\": 15192}");
  EXPECT_EQ(placeholder.size(), 79u);
  EXPECT_EQ(Column(unsent, "content"), "http://h/mine.jpg");
  EXPECT_EQ(Column(unsent, "remark"), "{}");
  EXPECT_EQ(EventsOf(_EVENT_COME_IMMESSAGE).size(), 1u) << "no event tells of the withdrawal";
}

// The synchronisation mark of a conversation rises only over a stored
// message: a message whose insert failed is fetched again with the history.
TEST_F(IncomingMessages, TheSyncMarkRisesOnlyOverAStoredMessage) {
  // The trigger makes SQLite itself refuse this one content, so the insert fails in the database
  // while messages with other contents still go in.
  ASSERT_TRUE(Db().Exec("create trigger refuse before insert on vd_message when new.content='doomed' "
                        "begin select raise(abort,'refused'); end"));
  // The failed message has the higher id on purpose. Had the mark risen to 6002, the stored 6001
  // that follows could not bring it to the expected value without lowering it.
  PushAndSettle(Chat(kFriendA, "6002", "doomed"));
  EXPECT_TRUE(EventsOf(_EVENT_COME_IMMESSAGE).empty());
  EXPECT_EQ(TMsgSyncManager::GetLastSyncId(InfoDb(), kFriendA), 0);

  PushAndSettle(Chat(kFriendA, "6001", "fine"));
  EXPECT_EQ(TMsgSyncManager::GetLastSyncId(InfoDb(), kFriendA), 6001);
  PushAndSettle(Chat(kFriendA, kBigId, "big"));
  EXPECT_EQ(TMsgSyncManager::GetLastSyncId(InfoDb(), kFriendA), Atoi(kBigId));
}

// An offer's duplicate check runs under the message insert lock that the
// insert then keeps, so no other writer (the history store) can store the
// same offer in between. SQLite's statement hook looks at the lock whenever
// the check starts.
TEST_F(IncomingMessages, TheOfferDuplicateCheckRunsUnderTheInsertLock) {
  // The hook writes these counters on whichever thread runs the statement and the test thread
  // reads them, hence the atomics.
  struct Watch {
    std::atomic<int> checks{0};
    std::atomic<int> underLock{0};
  } watch;
  // SQLite takes a plain function pointer, so the lambda may not capture anything and gets Watch
  // through the context argument.
  auto onStatement = [](unsigned, void* context, void*, void* sql) -> int {
    auto* w = static_cast<Watch*>(context);
    // Only statements that begin with this text count as the duplicate check. If the query in the
    // store is reworded, checks stays 0 and the test fails until this text follows.
    if (std::string(static_cast<const char*>(sql)).find("select msgid from vd_message where accountid=") != 0)
      return 0;
    ++w->checks;
    // Another thread finds the lock taken only while this one holds it.
    bool taken = false;
    // The attempt must not wait: the hook joins this thread while the statement is held up, so
    // waiting for a mutex held by the statement's thread would never end. If the lock is obtained,
    // the same thread gives it back.
    std::thread probe([&] {
      taken = MsgInsertLock().Lock(0) != TBaseMutex::kAcquired;
      if (!taken) MsgInsertLock().Unlock();
    });
    probe.join();
    if (taken) ++w->underLock;
    return 0;
  };
  // A trace hook belongs to one connection, so it has to be set on the one the engine uses for the
  // account database.
  sqlite3* handle = Db().Connection().Handle();
  ASSERT_EQ(sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, onStatement, &watch), SQLITE_OK);

  PeerChatPush offer = Chat(kFriendA, "9001", "FX-9");
  offer.msgtype = "flashexchange";
  PushAndSettle(offer);
  // A new id with the same content: the message is no repeat by its id, so only the check on the
  // offer can find it.
  offer.id = "9002";
  PushAndSettle(offer);
  // The hook points at the local watch, so it is taken off before that goes out of scope.
  sqlite3_trace_v2(handle, 0, nullptr, nullptr);

  // One check for each of the two pushes; both counters must agree, since a check outside the lock
  // would raise only the first.
  EXPECT_EQ(watch.checks.load(), 2);
  EXPECT_EQ(watch.underLock.load(), 2);
  EXPECT_EQ(Db().QueryInt("select count(*) from vd_message where content='FX-9'", -1), 1);
}

}  // namespace
