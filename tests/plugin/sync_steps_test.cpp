// The login synchronisation's steps of the messaging core, each run on the
// engine's session against the test peer: the read state, the last group
// history, the approval notices and the trimming of group conversations.
#include <gtest/gtest.h>

#include <json/json.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "approval_service.h"
#include "base/deployment.h"
#include "db/conversation_id.h"
#include "group_service.h"
#include "history_service.h"
#include "logic/msg_store.h"
#include "logic/msg_sync_manager.h"
#include "logic/sync_manager.h"
#include "net/http_task_manager.h"
#include "peer_json.h"
#include "support/user_service_fixture.h"

namespace {

constexpr char kToken[] = "access-token";
constexpr char kSender[] = "20001@vorda.test";

std::string Group(int n) { return std::to_string(n) + "@group.vorda.test"; }

class SyncSteps : public UserServiceFixture {
 protected:
  void SetUp() override {
    UserServiceFixture::SetUp();
    Engine().SetToken(kToken);
    history = std::make_unique<TPeerHistoryService>(peer, kOwnAccount, kToken);
    groups = std::make_unique<TPeerGroupService>(peer);
    approvals = std::make_unique<TPeerApprovalService>(*groups);
  }
  void TearDown() override {
    for (const std::string& failure : history->Failures()) ADD_FAILURE() << failure;
    for (const std::string& failure : groups->Failures()) ADD_FAILURE() << failure;
    UserServiceFixture::TearDown();
  }

  static TMsgSession Session() { return Engine().MessageSession(); }
  static THttpTaskManager& Tasks() { return Engine().HttpTaskManager(); }
  TMsgSyncManager Manager() { return TMsgSyncManager(Tasks(), Session()); }

  // A stored group or one-to-one message row.
  static void AddRow(const std::string& conversation, int64_t msgid, int seeflag, int64_t serialid = 0,
                     int deleted = 0) {
    const bool group = IsGroupAccount(conversation);
    Run({"insert into vd_message(msgid,accountid,msgtype,fromuser,fromgroup,touser,totype,content,seeflag,"
         "serialid,deleted,sendtime) values(?,?,0,?,?,?,?,'x',?,?,?,'2026-01-01 00:00:00')",
         {msgid, ConversationIdOfAccount(conversation), group ? kSender : conversation,
          group ? conversation : std::string(), group ? conversation : std::string(kOwnAccount), group ? 1 : 0,
          seeflag, serialid, deleted}});
  }
  // "msgid:seeflag" of the conversation's rows by msgid.
  static std::vector<std::string> Seen(const std::string& conversation, int totype) {
    std::vector<std::string> out;
    for (const auto& row : Select("select msgid||':'||seeflag from vd_message where accountid=? and totype=? "
                                  "order by msgid",
                                  {ConversationIdOfAccount(conversation), totype}))
      out.push_back(row[0]);
    return out;
  }
  void AddPeerMessage(const std::string& group, int64_t id, const std::string& type = "msg",
                      const std::string& content = "hello") {
    TPeerHistoryMessage m;
    m.id = id;
    m.fromuser = kSender;
    m.fromgroup = group;
    m.touser = group;
    m.msgtype = type;
    m.content = content;
    m.serialid = id / 10;
    history->Add(m);
  }
  static int64_t Mark(const std::string& account) {
    return TMsgSyncManager::GetLastSyncId(InfoDb(), account);
  }

  std::unique_ptr<TPeerHistoryService> history;
  std::unique_ptr<TPeerGroupService> groups;
  std::unique_ptr<TPeerApprovalService> approvals;
};

TEST_F(SyncSteps, ReadStateMarksGroupRowsUpToTheReadPositionOnly) {
  // Nothing unseen: nothing is asked.
  EXPECT_EQ(Manager().SyncReadState(), 1);
  EXPECT_EQ(history->RequestCount(TPeerHistoryService::kReaded), 0);

  for (int64_t id : {119, 120, 121}) AddRow(Group(7), id, 0);
  AddRow(Group(8), 50, 0);
  AddRow("7@vorda.test", 100, 0);  // the one-to-one conversation of the same number
  history->SetReadPosition(Group(7), 120);
  EXPECT_EQ(Manager().SyncReadState(), 1);

  const std::vector<Json::Value> bodies = history->Bodies(TPeerHistoryService::kReaded);
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(bodies[0]["groupids"].asString(), "7,8");
  EXPECT_EQ(bodies[0]["userids"].asString(), "");
  EXPECT_EQ(Seen(Group(7), 1), (std::vector<std::string>{"119:1", "120:1", "121:0"}));
  EXPECT_EQ(Seen(Group(8), 1), (std::vector<std::string>{"50:0"}));
  EXPECT_EQ(Seen("7@vorda.test", 0), (std::vector<std::string>{"100:0"}));
}

// Keys and positions come from the service: a key beyond 32 bits names its
// own conversation, never the one its low bits would; other keys are ignored.
TEST_F(SyncSteps, ReadStateKeysAreWholeIds) {
  AddRow(Group(7), 10, 0);
  history->FailRequest(TPeerHistoryService::kReaded, 1,
                       PeerResultReply([] {
                         Json::Value r;
                         r["groupids"] = "4294967303|500,7 or 1=1|500,7x|500,|9";
                         return r;
                       }()));
  EXPECT_EQ(Manager().SyncReadState(), 1);
  EXPECT_EQ(Seen(Group(7), 1), (std::vector<std::string>{"10:0"}));
}

TEST_F(SyncSteps, ReadStateIgnoresUnusableReplies) {
  AddRow(Group(7), 10, 0);
  history->SetReadPosition(Group(7), 10);
  TPeerReply notJson;
  notJson.body = "<html>";
  TPeerReply failed;
  failed.status = 500;
  const TPeerReply replies[] = {notJson, failed, PeerCodeReply(1, "no result")};
  for (size_t i = 0; i < std::size(replies); ++i) {
    history->FailRequest(TPeerHistoryService::kReaded, static_cast<int>(i + 1), replies[i]);
    EXPECT_EQ(Manager().SyncReadState(), 1);
    EXPECT_EQ(Seen(Group(7), 1), (std::vector<std::string>{"10:0"})) << "reply " << i;
  }
}

TEST_F(SyncSteps, LastHistoryStoresTheNewestMessagesWithTheirRowsAndThenRaisesMarks) {
  AddPeerMessage(Group(31), 480);
  AddPeerMessage(Group(31), 500);
  AddPeerMessage(Group(32), 700);
  AddPeerMessage(Group(33), 900);  // not asked for
  history->SetReadPosition(Group(31), 490);
  AddRow(Group(31), 480, 1, 48);  // stored before: the read mark maps position 490 to its serial id
  AddRow(Group(32), 700, 0, 70);  // the newest message is stored already

  EXPECT_EQ(TMsgSyncManager::SyncLastHistory(Tasks(), Session(), "31,32", TSyncManager::kSyncTag),
            TMsgSyncManager::kLastStored);
  ASSERT_EQ(history->Bodies(TPeerHistoryService::kLastHistory).size(), 1u);
  EXPECT_EQ(history->Bodies(TPeerHistoryService::kLastHistory)[0]["groupids"].asString(), "31,32");
  EXPECT_EQ(Seen(Group(31), 1), (std::vector<std::string>{"480:1", "500:1"}));
  EXPECT_EQ(Seen(Group(32), 1), (std::vector<std::string>{"700:0"})) << "a stored message is not inserted again";
  EXPECT_TRUE(Seen(Group(33), 1).empty());
  EXPECT_EQ(Mark(Group(31)), 500);
  EXPECT_EQ(Mark(Group(32)), 700) << "a stored message still raises its group's mark";
  EXPECT_EQ(Mark(Group(33)), 0);
  // A conversation row names its last row (msgid) and that row's server id (lastid).
  const auto rows = Select("select account,lastid,serialid,maxreadsid,unread from vd_messagenew order by account");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{Group(31), "500", "50", "48", "2"}));
  EXPECT_EQ(rows[1][0], Group(32));
  EXPECT_EQ(rows[1][1], "700") << "the conversation row of a stored message is still refreshed";
}

TEST_F(SyncSteps, LastHistoryDropsUnmatchedRecallsAndUnknownTypes) {
  AddPeerMessage(Group(41), 100, "revoke", "99");  // its target is not stored
  AddPeerMessage(Group(42), 200, "no-such-type");
  AddPeerMessage(Group(43), 300);
  EXPECT_EQ(TMsgSyncManager::SyncLastHistory(Tasks(), Session(), "41,42,43", TSyncManager::kSyncTag),
            TMsgSyncManager::kLastStored);
  EXPECT_EQ(Select("select msgid from vd_message order by msgid"), (Rows{{"300"}}));
  EXPECT_EQ(Mark(Group(43)), 300);
}

TEST_F(SyncSteps, LastHistoryRepliesThatGiveNothingStoreNothing) {
  AddPeerMessage(Group(51), 100);
  Json::Value noReadIds;
  noReadIds["readid"] = "";
  noReadIds["array"].append(TPeerHistoryService::MessageJson([] {
    TPeerHistoryMessage m;
    m.id = 100;
    m.fromuser = kSender;
    m.fromgroup = m.touser = Group(51);
    return m;
  }()));
  TPeerReply failed;
  failed.status = 500;
  TPeerReply notJson;
  notJson.body = "oops";
  const struct {
    const char* what;
    TPeerReply reply;
    int result;
  } cases[] = {
      {"failed request", failed, TMsgSyncManager::kLastEmptyReply},
      {"not JSON", notJson, TMsgSyncManager::kLastNotJson},
      {"no result", PeerCodeReply(1, "OK"), TMsgSyncManager::kLastNoResult},
      {"empty readid with messages", PeerResultReply(noReadIds), TMsgSyncManager::kLastNoReadIds},
  };
  int n = 0;
  for (const auto& c : cases) {
    history->FailRequest(TPeerHistoryService::kLastHistory, ++n, c.reply);
    EXPECT_EQ(TMsgSyncManager::SyncLastHistory(Tasks(), Session(), "51", TSyncManager::kSyncTag), c.result)
        << c.what;
    EXPECT_TRUE(Select("select id from vd_message").empty()) << c.what;
    EXPECT_EQ(Mark(Group(51)), 0) << c.what;
  }
}

// The profile of an unknown sender is asked for after the page and stored
// only after the page's messages (a profile row before them is refused).
TEST_F(SyncSteps, LastHistoryStoresTheSendersProfilesAfterTheMessages) {
  TPeerUser sender;
  sender.userid = "20001";
  sender.account = kSender;
  sender.name = "Sender";
  service->Users().AddUser(sender);
  AddPeerMessage(Group(71), 100);
  AddPeerMessage(Group(72), 200);
  Run({"create trigger early before insert on vd_contact when (select count(*) from vd_message) < 2 "
       "begin select raise(abort,'profile before the messages'); end",
       {}});
  EXPECT_EQ(TMsgSyncManager::SyncLastHistory(Tasks(), Session(), "71,72", TSyncManager::kSyncTag),
            TMsgSyncManager::kLastStored);
  EXPECT_EQ(Select("select msgid from vd_message order by msgid"), (Rows{{"100"}, {"200"}}));
  EXPECT_EQ(Mark(Group(72)), 200);
  EXPECT_EQ(Select("select account,name from vd_contact"), (Rows{{kSender, "Sender"}}));
  const std::vector<TPeerRequest> asked = RequestsTo(TPeerUserDetail::kDetailListPath);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].body.find("20001"), std::string::npos) << asked[0].body;
}

// A mark rises only over rows that are committed: when a message cannot be
// stored the marks stay, so the next login asks for those groups again.
TEST_F(SyncSteps, LastHistoryMarksStayWhenTheRowsAreNotStored) {
  AddPeerMessage(Group(61), 100);
  AddPeerMessage(Group(62), 200);
  Run({"create trigger refuse before insert on vd_message when new.msgid=200 begin select raise(abort,'full'); end",
       {}});
  TMsgSyncManager::SyncLastHistory(Tasks(), Session(), "61,62", TSyncManager::kSyncTag);
  EXPECT_EQ(Mark(Group(61)), 0);
  EXPECT_EQ(Mark(Group(62)), 0);

  Run({"drop trigger refuse", {}});
  TMsgSyncManager::SyncLastHistory(Tasks(), Session(), "61,62", TSyncManager::kSyncTag);
  EXPECT_EQ(Select("select msgid from vd_message order by msgid"), (Rows{{"100"}, {"200"}}));
  EXPECT_EQ(Mark(Group(61)), 100);
  EXPECT_EQ(Mark(Group(62)), 200);
}

Json::Value Notice(int64_t id, const std::string& time, const std::string& group = "7@group.vorda.test") {
  Json::Value n;
  n["id"] = static_cast<Json::Int64>(id);
  n["serialid"] = static_cast<Json::Int64>(id % 1000);
  n["groupid"] = group;
  n["time"] = time;
  n["notify"] = "whatever";
  n["user"] = "张三";
  return n;
}

// How the paging of "getapproval" goes: what each request asked from, what
// is stored, and where the system notice conversation ends.
TEST_F(SyncSteps, ApprovalPagingStopsAtTheEndFailuresAndPagesWithoutProgress) {
  const std::vector<Json::Value> three = {Notice(6000000001, "2026-03-01 10:00:01"),
                                         Notice(6000000002, "2026-03-01 10:00:02"),
                                         Notice(6000000003, "2026-03-01 10:00:03")};
  Json::Value notOk;
  notOk["cmd"] = "FAIL";
  notOk["approval"].append(three[0]);
  Json::Value emptyWithMore;
  emptyWithMore["cmd"] = "OK";
  emptyWithMore["endid"] = 5;
  emptyWithMore["lastid"] = 1;
  emptyWithMore["lasttime"] = "2026-03-01 10:00:09";
  emptyWithMore["approval"] = Json::Value(Json::arrayValue);
  const struct {
    const char* what;
    int pageSize;
    bool repeat;
    std::vector<TPeerReply> scripts;
    std::vector<std::string> fromTimes;
    int stored;
    std::string lastid;
  } cases[] = {
      {"one page", 5, false, {}, {""}, 3, "6000000003"},
      {"pages of two", 2, false, {}, {"", "2026-03-01 10:00:02"}, 3, "6000000003"},
      {"the same page again", 2, true, {}, {"", "2026-03-01 10:00:02"}, 2, "6000000002"},
      {"refused", 2, false, {PeerCodeReply(0, "no")}, {""}, 0, ""},
      {"cmd not OK", 2, false, {PeerResultReply(notOk)}, {""}, 0, ""},
      {"no notices though endid says more", 2, false, {PeerResultReply(emptyWithMore)}, {""}, 0, ""},
  };
  for (const auto& c : cases) {
    Run({"delete from vd_groupnotifymessage", {}});
    Run({"delete from vd_message", {}});
    Run({"delete from vd_messagenew", {}});
    approvals = std::make_unique<TPeerApprovalService>(*groups);
    for (const Json::Value& n : three) approvals->Add(n);
    approvals->SetPageSize(c.pageSize);
    approvals->RepeatFirstPage(c.repeat);
    for (const TPeerReply& r : c.scripts) approvals->ScriptNext(r);
    const size_t eventsBefore = host.EventsOf(_EVENT_COME_HISTORYIM).size();

    auto packet = MakeRequestPacket(TSyncManager::kTaskLogin, 0);
    packet->tag = TSyncManager::kSyncTag;
    EXPECT_EQ(Manager().SyncGroupApprovals(*packet), 0) << c.what;
    EXPECT_EQ(approvals->FromTimes(), c.fromTimes) << c.what;
    EXPECT_EQ(Select("select count(*) from vd_groupnotifymessage")[0][0], std::to_string(c.stored)) << c.what;
    const Rows conversation = Select("select lastid from vd_messagenew where account=?", {kSystemNoticeAccount});
    EXPECT_EQ(conversation.empty() ? "" : conversation[0][0], c.lastid) << c.what;
    if (c.stored > 0) {
      EXPECT_EQ(Select("select msgid from vd_message where fromuser=?", {kSystemNoticeAccount}), (Rows{{c.lastid}}))
          << c.what << ": the system notice message carries the newest notice";
      const auto events = host.EventsOf(_EVENT_COME_HISTORYIM);
      ASSERT_GT(events.size(), eventsBefore) << c.what;
      EXPECT_EQ(events.back().text, kSystemNoticeAccount) << c.what;
    }
  }
}

TEST_F(SyncSteps, ApprovalNoticesAreUpsertedByTheirIdAndTheNewestStaysShown) {
  auto sync = [this] {
    auto packet = MakeRequestPacket(TSyncManager::kTaskLogin, 0);
    packet->tag = TSyncManager::kSyncTag;
    Manager().SyncGroupApprovals(*packet);
  };
  const int vdnotify = FindMsgType("vdnotify");
  approvals->Add(Notice(11, "2026-03-01 10:00:00"));
  sync();
  EXPECT_EQ(Select("select msgid,msgtype,touser from vd_message where fromuser=?", {kSystemNoticeAccount}),
            (Rows{{"11", std::to_string(vdnotify), kOwnAccount}}));
  const Rows content = Select("select content from vd_groupnotifymessage where msgid=11");
  ASSERT_EQ(content.size(), 1u);
  EXPECT_EQ(content[0][0],
            "{\"groupid\":\"7@group.vorda.test\",\"id\":11,\"notify\":\"approval\",\"serialid\":11,"
            "\"time\":\"2026-03-01 10:00:00\",\"user\":\"张三\"}\n")
      << "compact, raw UTF-8, \"notify\" replaced, one trailing newline";

  // The same notice again, changed, and deleted and seen meanwhile: its one
  // row is updated.
  Run({"update vd_groupnotifymessage set seeflag=1,deleted=1 where msgid=11", {}});
  approvals = std::make_unique<TPeerApprovalService>(*groups);
  approvals->Add(Notice(11, "2026-03-01 10:30:00", "8@group.vorda.test"));
  sync();
  EXPECT_EQ(Select("select groupaccount,sendtime,seeflag,deleted from vd_groupnotifymessage"),
            (Rows{{"8@group.vorda.test", "2026-03-01 10:30:00", "0", "0"}}));
  EXPECT_EQ(Select("select sendtime from vd_message where fromuser=?", {kSystemNoticeAccount}),
            (Rows{{"2026-03-01 10:30:00"}}));

  // A pushed older notice is stored, but the system message keeps the newer
  // one, and the conversation's lastid stays.
  TMsgSyncManager::StoreApprovalNotice(Tasks(), Session(), Json::FastWriter().write(Notice(5, "2026-02-01 09:00:00")), 5);
  EXPECT_EQ(Select("select count(*) from vd_groupnotifymessage")[0][0], "2");
  EXPECT_EQ(Select("select msgid from vd_message where fromuser=?", {kSystemNoticeAccount}), (Rows{{"11"}}));
  EXPECT_EQ(Select("select lastid from vd_messagenew where account=?", {kSystemNoticeAccount}), (Rows{{"11"}}));
}

// Trimming keeps a group's newest 100 rows, counting its deleted rows, and
// touches neither one-to-one rows nor the open conversation.
TEST_F(SyncSteps, TrimmingCutsGroupsDownToTheirNewestHundredRows) {
  const struct {
    const char* what;
    std::string conversation;
    int rows;
    int deleted;  // the oldest ones
    int groupstate;
    int left;
    int64_t oldestLeft;
  } cases[] = {
      {"150 rows, 20 deleted", Group(41), 150, 20, 0, 100, 1},
      {"the one-to-one conversation of the same number", "41@vorda.test", 150, 0, -1, 150, 1},
      {"100 rows", Group(42), 100, 0, 0, 100, 1},
      {"the open conversation", Group(43), 150, 0, 0, 150, 1},
      {"a group left", Group(44), 150, 0, 1, 150, 1},
      {"101 rows", Group(45), 101, 0, 0, 100, 2},
  };
  for (const auto& c : cases) {
    if (c.groupstate >= 0) {
      Run({"insert into vd_group(groupid,groupstate,modifytime) values(?,?,'2026-01-01')",
           {c.conversation, c.groupstate}});
    }
    for (int i = 1; i <= c.rows; ++i) AddRow(c.conversation, i, 1, i, i <= c.deleted ? 1 : 0);
  }
  Engine().UpdateSession([](TEngineSession& s) { s.openChat = Group(43); });
  std::vector<int64_t> pauses;
  TMsgSyncManager::TrimGroupMessages(Session(), [&](int64_t ms) {
    pauses.push_back(ms);
    return true;
  });
  for (const auto& c : cases) {
    const int totype = IsGroupAccount(c.conversation) ? 1 : 0;
    const Rows left = Select("select count(*),min(msgid),sum(deleted) from vd_message where accountid=? and totype=?",
                             {ConversationIdOfAccount(c.conversation), totype});
    EXPECT_EQ(left[0][0], std::to_string(c.left)) << c.what;
    EXPECT_EQ(left[0][1], std::to_string(c.oldestLeft)) << c.what;
    EXPECT_EQ(left[0][2], std::to_string(c.deleted)) << c.what << ": deleted rows are kept";
  }
  // Groups in row order: trimmed, untouched, open, trimmed.
  EXPECT_EQ(pauses, (std::vector<int64_t>{300, 50, 300, 300}));

  // A pause that says stop ends the pass before the next group.
  for (int i = 151; i <= 200; ++i) AddRow(Group(41), i, 1, i);
  for (int i = 102; i <= 150; ++i) AddRow(Group(45), i, 1, i);
  TMsgSyncManager::TrimGroupMessages(Session(), [](int64_t) { return false; });
  EXPECT_EQ(Select("select count(*) from vd_message where accountid=41 and totype=1")[0][0], "100");
  EXPECT_EQ(Select("select count(*) from vd_message where accountid=45 and totype=1")[0][0], "149");

  // A group opened during a pause of the pass keeps its rows; the one
  // closed meanwhile is trimmed.
  for (int i = 151; i <= 200; ++i) AddRow(Group(43), i, 1, i);
  TMsgSyncManager::TrimGroupMessages(
      Session(),
      [&](int64_t) {
        Engine().UpdateSession([](TEngineSession& s) { s.openChat = Group(45); });
        return true;
      },
      [&] { return Session().openChat; });
  EXPECT_EQ(Select("select count(*) from vd_message where accountid=43 and totype=1")[0][0], "100");
  EXPECT_EQ(Select("select count(*) from vd_message where accountid=45 and totype=1")[0][0], "149")
      << "opened during the pass";
}

// Row ids say nothing about age: the newest 100 messages stored first and an
// older page fetched after them by scrolling back, trimming still keeps the
// newest by their server ids, and places a local row (no server id: unsent,
// a local notice) among them by its send time.
TEST_F(SyncSteps, TrimmingKeepsTheNewestMessagesWhateverOrderTheyWereStoredIn) {
  const std::string group = Group(46);
  Run({"insert into vd_group(groupid,groupstate,modifytime) values(?,0,'2026-01-01')", {group}});
  auto timeOf = [](int64_t msgid, int seconds = 0) {
    char text[32];
    std::snprintf(text, sizeof text, "2026-01-01 %02d:%02d:%02d", static_cast<int>(msgid / 60),
                  static_cast<int>(msgid % 60), seconds);
    return std::string(text);
  };
  auto add = [&](int64_t msgid, const std::string& time) {
    Run({"insert into vd_message(msgid,accountid,msgtype,fromuser,fromgroup,touser,totype,content,sendtime) "
         "values(?,46,0,?,?,?,1,'x',?)",
         {msgid, kSender, group, group, time}});
  };
  for (int64_t id = 101; id <= 200; ++id) add(id, timeOf(id));
  add(0, timeOf(150, 30));  // unsent, after message 150
  for (int64_t id = 1; id <= 50; ++id) add(id, timeOf(id));
  add(-1, timeOf(20, 30));  // a local notice, after message 20

  TMsgSyncManager::TrimGroupMessages(Session(), [](int64_t) { return true; });
  EXPECT_EQ(Select("select count(*),min(msgid),max(msgid) from vd_message where accountid=46 and msgid>0"),
            (Rows{{"99", "102", "200"}}))
      << "the 52 oldest go: messages 1 to 50, the notice among them, and 101";
  EXPECT_EQ(Select("select msgid from vd_message where accountid=46 and msgid<=0"), (Rows{{"0"}}));
}

// Group marks at a later login: the groups the service names above their
// stored marks, counted by 100017; they belong to one account, so a failed
// request of another account never reuses them, and logout clears them.
TEST_F(SyncSteps, GroupMarksAreTheGroupsAboveTheirMarksAndOneAccounts) {
  ASSERT_EQ(InfoDb().SetSaveInfo(2, "FIRSTDOWNIM", "1"), 1);
  for (int g : {1, 2, 3, 4}) {
    Run({"insert into vd_group(groupid,groupstate,modifytime) values(?,?,'2026-01-01')", {Group(g), g == 4 ? 1 : 0}});
    AddPeerMessage(Group(g), 100 * g);
  }
  AddPeerMessage(Group(9), 900);  // not a group of the account
  ASSERT_EQ(TMsgSyncManager::SetLastSyncId(InfoDb(), Group(2), 200), 1);  // nothing new

  TSyncManager sync(Tasks());
  TMsgSession session = Session();
  sync.PrepareGroupMarks(session);
  EXPECT_FALSE(sync.FirstDownload());
  const std::vector<Json::Value> asked = history->Bodies(TPeerHistoryService::kGroupMsgIds);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0]["groupids"].asString(), Group(1) + "," + Group(2) + "," + Group(3));
  EXPECT_EQ(sync.GroupMarks(), (std::map<std::string, int64_t>{{Group(1), 100}, {Group(3), 300}}));
  ASSERT_TRUE(host.WaitForCount(_EVENT_GROUPS_COUNTED, 1));
  EXPECT_EQ(host.EventsOf(_EVENT_GROUPS_COUNTED)[0].status, 2);

  // The same account after a failed request keeps its marks; another
  // account starts without any.
  TPeerReply failed;
  failed.status = 500;
  history->FailRequest(TPeerHistoryService::kGroupMsgIds, 2, failed);
  history->FailRequest(TPeerHistoryService::kGroupMsgIds, 3, failed);
  sync.PrepareGroupMarks(session);
  EXPECT_EQ(sync.GroupMarks().size(), 2u);
  session.account = "10002@vorda.test";
  sync.PrepareGroupMarks(session);
  EXPECT_TRUE(sync.GroupMarks().empty());
  EXPECT_EQ(host.EventsOf(_EVENT_GROUPS_COUNTED).size(), 1u) << "no count without an answer";

  session.account = kOwnAccount;
  sync.PrepareGroupMarks(session);
  EXPECT_EQ(sync.GroupMarks().size(), 2u);
  sync.Clear();
  EXPECT_TRUE(sync.GroupMarks().empty()) << "logout clears the marks";
}

// The system notice message is its own row, found by its sender and its
// type: the sender's other messages are left as they are, the first notice
// gets a row of its own and later notices update that row.
TEST_F(SyncSteps, TheSystemNoticeUpdatesOnlyItsOwnRow) {
  for (int64_t msgid : {1, 2}) {
    Run({"insert into vd_message(msgid,accountid,msgtype,fromuser,fromgroup,touser,totype,content,sendtime) "
         "values(?,4000001,0,?,?,?,0,'old','2020-01-01 00:00:00')",
         {msgid, kSystemNoticeAccount, kSystemNoticeAccount, kOwnAccount}});
  }
  const std::string vdnotify = std::to_string(FindMsgType("vdnotify"));
  const struct {
    int64_t id;
    const char* time;
  } notices[] = {{7, "2026-03-01 10:00:00"}, {8, "2026-03-01 11:00:00"}};
  for (const auto& n : notices) {
    TMsgSyncManager::StoreApprovalNotice(Tasks(), Session(), Json::FastWriter().write(Notice(n.id, n.time)), n.id);
    const Rows rows = Select("select id,msgid,msgtype,content<>'old' from vd_message where fromuser=? order by id",
                             {kSystemNoticeAccount});
    ASSERT_EQ(rows.size(), 3u) << n.id;
    EXPECT_EQ(rows[0], (std::vector<std::string>{rows[0][0], "1", "0", "0"})) << n.id;
    EXPECT_EQ(rows[1], (std::vector<std::string>{rows[1][0], "2", "0", "0"})) << n.id;
    EXPECT_EQ(rows[2], (std::vector<std::string>{rows[2][0], std::to_string(n.id), vdnotify, "1"})) << n.id;
    EXPECT_EQ(Select("select msgid from vd_messagenew where account=?", {kSystemNoticeAccount}), (Rows{{rows[2][0]}}))
        << n.id << ": the conversation row shows the notice";
  }
}

}  // namespace
