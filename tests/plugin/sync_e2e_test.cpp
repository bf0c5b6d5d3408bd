// The post-login synchronisation end to end: a host logs in against the test
// peer (login, user, group and history services over HTTP, the IM server
// over UDP) with protocol time on a manual clock, and the tests watch what
// the peer is asked, in which order, what the host hears and what the
// account database holds.
#include <gtest/gtest.h>

#include <json/json.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "core/api_codes.h"
#include "core/packet_queue.h"
#include "core/plugin_state.h"
#include "db/conversation_id.h"
#include "db/db_manager.h"
#include "engine/engine.h"
#include "logic/msg_sync_manager.h"
#include "logic/sync_manager.h"
#include "peer_json.h"
#include "support/sync_peer.h"
#include "support/temp_dir.h"
#include "support/test_host.h"
#include "support/time_limits.h"

namespace {

constexpr char kOwn[] = "10001@vorda.test";
constexpr char kFriend[] = "20001@vorda.test";
constexpr int kGroups = 251;  // the last one gets nothing new at the second login

std::string Group(int n) { return std::to_string(n) + "@group.vorda.test"; }

class SyncEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    SetClock(&clock);
    ASSERT_TRUE(side.Start(kOwn));
    history->SetUserPageSize(5);
    for (int g = 1; g <= kGroups; ++g) {
      side.AddGroup(Group(g));
      AddGroupMessage(g);
    }
    for (int i = 0; i < 3; ++i) AddUserMessage();
    Json::Value notice;
    notice["id"] = Json::Int64{6000000001};
    notice["serialid"] = 1;
    notice["groupid"] = Group(1);
    notice["time"] = "2026-03-01 10:00:00";
    approvals->Add(notice);

    host.Start();
    host.SetServerInfo("127.0.0.1", http.HttpPort());
    host.SetDeviceType(2);
    ASSERT_EQ(host.SetDatabase(dir.File("VordaChat.db").c_str()), 2);
    // The friend list is as new as the login says: no request at login.
    ASSERT_EQ(Engine().GetInfoDBManager()->SetSaveInfo(1, "FRIENDVER", std::to_string(account.friendVersion)), 1);
  }
  void TearDown() override {
    host.Release();
    side.Stop();
    SetClock(nullptr);
    for (const std::string& f : side.Failures()) ADD_FAILURE() << f;
  }

  static TAPIEngine& Engine() { return *GetAPIEngine(); }
  static BaseDBManager& Db() { return *Engine().GetDBManager(); }
  static TSyncManager& Sync() { return Engine().SyncManager(); }
  static std::chrono::milliseconds Limit() { return PromptLimit(60000); }

  void AddGroupMessage(int g) { side.AddMessage(++nextId, kFriend, Group(g), "news of " + Group(g)); }
  void AddUserMessage() {
    ++nextId;
    side.AddMessage(nextId, kFriend, kOwn, "hi " + std::to_string(nextId));
  }

  // Moves the clock on in small steps, a step per real millisecond (more
  // under sanitizers), until pred holds; after maxMs of protocol time the
  // clock stands and pred has until the real-time limit to come true.
  bool PumpUntil(const std::function<bool()>& pred, int64_t maxMs, int64_t stepMs = 100) {
    const auto deadline = std::chrono::steady_clock::now() + Limit();
    for (int64_t moved = 0; !pred();) {
      if (std::chrono::steady_clock::now() > deadline) return pred();
      if (moved < maxMs) {
        clock.Advance(stepMs);
        moved += stepMs;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(SanitizerSlowdown()));
    }
    return true;
  }
  size_t Count(int code) { return host.EventsOf(code).size(); }
  // Logs in (forced) and waits until the synchronisation's history has ended.
  void LogInAndSync() {
    const size_t logins = Count(_EVENT_LOGIN_SUCCESS);
    const size_t ended = Count(_EVENT_COME_FINISHIMHISTORY);
    ASSERT_EQ(host.SetMobileLogin(account.phone.c_str(), account.nationCode.c_str(), account.verifyCode.c_str(),
                                  account.deviceId.c_str(), 1),
              1);
    ASSERT_EQ(host.MakeRegister(), 1);
    ASSERT_TRUE(PumpUntil([&] { return Count(_EVENT_LOGIN_SUCCESS) > logins; }, 600000)) << "no login";
    // The clock moves on meanwhile: a trimming of the last synchronisation
    // may be waiting between groups.
    ASSERT_TRUE(PumpUntil([&] { return Count(_EVENT_COME_FINISHIMHISTORY) > ended; }, 600000))
        << "the synchronisation did not end";
  }
  // The synchronisation's requests as the peer received them, in order:
  // the path, with the command of a group request and the query of a
  // one-to-one history page.
  std::vector<std::string> SyncRequests(size_t from = 0) {
    static const char* const kPaths[] = {"/userinfo/user/getdetail.do",   "/userinfo/user/getfriend.do",
                                         TPeerHistoryService::kGroupMsgIds, TPeerHistoryService::kReaded,
                                         TPeerHistoryService::kLastHistory, "/group/info/process.do",
                                         TPeerHistoryService::kUserHistory};
    std::vector<std::string> out;
    const std::vector<TPeerRequest> requests = http.Requests();
    for (size_t i = from; i < requests.size(); ++i) {
      const TPeerRequest& r = requests[i];
      for (const char* path : kPaths) {
        if (r.path != path) continue;
        if (r.path == "/group/info/process.do") {
          out.push_back("group:" + ParsePeerJson(r.body)["cmd"].asString());
        } else if (r.path == TPeerHistoryService::kUserHistory) {
          out.push_back(r.target);
        } else {
          out.push_back(r.path);
        }
      }
    }
    return out;
  }
  // The group counts of the last-history requests from request `from` on.
  std::vector<size_t> LastHistorySizes(size_t from) {
    std::vector<size_t> sizes;
    const std::vector<Json::Value> bodies = history->Bodies(TPeerHistoryService::kLastHistory);
    for (size_t i = from; i < bodies.size(); ++i) {
      const std::string list = bodies[i]["groupids"].asString();
      sizes.push_back(list.empty() ? 0 : 1 + std::count(list.begin(), list.end(), ','));
    }
    return sizes;
  }
  // The position of the first event of the code (and status, when given)
  // among the host's events; -1 without one.
  int FirstIndex(int code, int status = -1) {
    const std::vector<HostEvent> events = host.Events();
    for (size_t i = 0; i < events.size(); ++i)
      if (events[i].method == code && (status < 0 || events[i].status == status)) return static_cast<int>(i);
    return -1;
  }
  static std::string Scalar(const std::string& sql, const TSqlArgs& args = {}) {
    return Db().QueryString(sql, args);
  }

  TManualClock clock;
  TSyncPeer side;
  TestPeer& http = side.http;
  TPeerAccount& account = side.account;
  std::unique_ptr<TPeerApprovalService>& approvals = side.approvals;
  std::unique_ptr<TPeerHistoryService>& history = side.history;
  TempDir dir;
  TestHost host;
  int64_t nextId = 1000;
};

TEST_F(SyncEndToEnd, FirstAndLaterLoginsAskForWhatIsNewInOrder) {
  LogInAndSync();
  EXPECT_EQ(SyncRequests(),
            (std::vector<std::string>{"/userinfo/user/getdetail.do", "group:getupdate", "group:getupdate",
                                      "group:getupdate", TPeerHistoryService::kLastHistory,
                                      TPeerHistoryService::kLastHistory, TPeerHistoryService::kLastHistory,
                                      "group:getapproval", "/im/message/user/gethistory.do?lastid=-1"}));
  EXPECT_EQ(LastHistorySizes(0), (std::vector<size_t>{100, 100, 51}));
  EXPECT_TRUE(Sync().FirstDownload());
  // Events: the friend list as it was, the first group list of a forced
  // login, the group list, the history, its end; no count of new groups.
  const int friends = FirstIndex(_EVENT_REPORT_FRIENDNOTIFY);
  const int first = FirstIndex(_EVENT_FIRST_GROUPLIST_SYNC);
  const int grouplist = FirstIndex(_EVENT_GROUPLIST_SYNCED);
  const int message = FirstIndex(_EVENT_COME_IMMESSAGE, 1);
  const int historyEnd = FirstIndex(_EVENT_COME_FINISHIMHISTORY);
  ASSERT_GE(friends, 0);
  EXPECT_EQ(host.Events()[friends].text, "");
  EXPECT_LT(friends, first);
  EXPECT_LT(first, grouplist);
  EXPECT_LT(grouplist, message);
  EXPECT_LT(message, historyEnd);
  EXPECT_LT(FirstIndex(_EVENT_COME_HISTORYIM), historyEnd);
  EXPECT_EQ(Count(_EVENT_GROUPS_COUNTED), 0u);
  EXPECT_EQ(Scalar("select count(*) from vd_message where totype=1"), std::to_string(kGroups));
  EXPECT_EQ(Scalar("select count(*) from vd_message where totype=0 and fromuser=?", {kFriend}), "3");
  EXPECT_EQ(Scalar("select count(*) from vd_groupnotifymessage"), "1");
  EXPECT_EQ(TMsgSyncManager::GetLastSyncId(*Engine().GetInfoDBManager(), Group(1)), 1001);

  // The second login: new messages in all groups but the last, a dozen
  // one-to-one messages, and one unseen group row.
  ASSERT_EQ(host.MakeUnRegister(), 1);
  for (int g = 1; g < kGroups; ++g) AddGroupMessage(g);
  for (int i = 0; i < 12; ++i) AddUserMessage();
  ASSERT_EQ(Db().Exec(TSqlStatement{"update vd_message set seeflag=0 where touser=?", {Group(7)}}), 1);
  const size_t before = http.Requests().size();
  const size_t lastBefore = history->Bodies(TPeerHistoryService::kLastHistory).size();
  const size_t firstGroupEvents = Count(_EVENT_FIRST_GROUPLIST_SYNC);
  LogInAndSync();
  std::vector<std::string> expected = {"/userinfo/user/getdetail.do", "group:getupdate", "group:getupdate",
                                       "group:getupdate", TPeerHistoryService::kGroupMsgIds,
                                       TPeerHistoryService::kReaded, TPeerHistoryService::kLastHistory,
                                       TPeerHistoryService::kLastHistory, TPeerHistoryService::kLastHistory,
                                       "group:getapproval"};
  std::vector<std::string> got = SyncRequests(before);
  ASSERT_GE(got.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(expected.size())),
            expected);
  // Twelve new one-to-one messages in pages of five, each page from the mark
  // the one before raised, until the service says it is the last.
  const std::vector<std::string> pages(got.begin() + static_cast<std::ptrdiff_t>(expected.size()), got.end());
  const int64_t person = 1000 + kGroups + 3;
  const int64_t firstNew = person + kGroups;  // after the new group messages
  EXPECT_EQ(pages, (std::vector<std::string>{"/im/message/user/gethistory.do?lastid=" + std::to_string(person),
                                             "/im/message/user/gethistory.do?lastid=" + std::to_string(firstNew + 4),
                                             "/im/message/user/gethistory.do?lastid=" +
                                                 std::to_string(firstNew + 9)}));
  EXPECT_FALSE(Sync().FirstDownload());
  EXPECT_EQ(LastHistorySizes(lastBefore), (std::vector<size_t>{100, 100, 50}));
  const auto counted = host.EventsOf(_EVENT_GROUPS_COUNTED);
  ASSERT_EQ(counted.size(), 1u);
  EXPECT_EQ(counted[0].status, kGroups - 1);
  EXPECT_EQ(Count(_EVENT_FIRST_GROUPLIST_SYNC), firstGroupEvents) << "once per process";
  EXPECT_EQ(Scalar("select count(*) from vd_message where totype=1"), std::to_string(2 * kGroups - 1));
  EXPECT_EQ(Scalar("select count(*) from vd_message where totype=0 and fromuser=?", {kFriend}), "15");

  // A re-login synchronises again, without 100020.
  const size_t ends = Count(_EVENT_COME_FINISHIMHISTORY);
  Engine().OnIMPacket(MakeEventPacket(_EVENT_RELOGIN_SUCCESS, 0, 0));
  ASSERT_TRUE(PumpUntil([&] { return Count(_EVENT_COME_FINISHIMHISTORY) > ends; }, 600000));
  EXPECT_EQ(Count(_EVENT_FIRST_GROUPLIST_SYNC), firstGroupEvents);
}

// The sign-in reaches the host before anything its synchronisation finds:
// the program makes the account's managers when it hears of the sign-in, and
// what came before would reach none of them. The service answers the
// synchronisation at once, so a synchronisation started before the sign-in
// is delivered has its first answer while the host still holds the sign-in
// (the facade delivers one event at a time).
TEST_F(SyncEndToEnd, TheSignInReachesTheHostBeforeAnythingTheSyncFinds) {
  auto syncAsked = [this] {
    for (const TPeerRequest& r : http.Requests())
      if (r.path == "/userinfo/user/getdetail.do") return true;
    return false;
  };
  bool askedBeforeSignIn = false;
  host.SetEventHook([&](const HostEvent& event) {
    if (event.method != _EVENT_LOGIN_SUCCESS) return;
    // Nothing can show that a synchronisation is not coming: this waits its
    // bound unless one was started before this delivery.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!(askedBeforeSignIn = syncAsked()) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });
  LogInAndSync();
  host.SetEventHook(nullptr);
  EXPECT_FALSE(askedBeforeSignIn) << "the synchronisation started before the sign-in was delivered";
  const int signIn = FirstIndex(_EVENT_LOGIN_SUCCESS);
  for (int found :
       {_EVENT_REPORT_FRIENDNOTIFY, _EVENT_FIRST_GROUPLIST_SYNC, _EVENT_GROUPLIST_SYNCED, _EVENT_COME_FINISHIMHISTORY}) {
    ASSERT_GE(FirstIndex(found), 0) << found;
    EXPECT_LT(signIn, FirstIndex(found)) << found;
  }
}

// A pushed friend update (request 100) asks for the friend list even when
// the saved version equals the login's, and is never answered to the host.
TEST_F(SyncEndToEnd, AFriendUpdateAlwaysAsksForTheFriendList) {
  LogInAndSync();
  auto friendRequests = [this] {
    size_t n = 0;
    for (const TPeerRequest& r : http.Requests()) n += r.path == "/userinfo/user/getfriend.do";
    return n;
  };
  EXPECT_EQ(friendRequests(), 0u);
  const size_t notices = Count(_EVENT_REPORT_FRIENDNOTIFY);
  Engine().PostPacket(MakeRequestPacket(_REQUEST_SYNC_FRIENDLIST, 0));
  ASSERT_TRUE(host.WaitForCount(_EVENT_REPORT_FRIENDNOTIFY, notices + 1, Limit()));
  EXPECT_EQ(friendRequests(), 1u);
  const Json::Value body = ParsePeerJson([&] {
    for (const TPeerRequest& r : http.Requests())
      if (r.path == "/userinfo/user/getfriend.do") return r.body;
    return std::string();
  }());
  EXPECT_EQ(body["userid"].asString(), account.userId);
  EXPECT_EQ(body["version"].asInt(), account.friendVersion);
  EXPECT_NE(host.EventsOf(_EVENT_REPORT_FRIENDNOTIFY).back().text, "") << "100010 carries the reply";
  EXPECT_EQ(Count(_REQUEST_SYNC_FRIENDLIST), 0u);
}

// Message ids to fetch go to the timer thread while the synchronisation is
// busy, and to the idle step once it has ended; trimming follows the end of
// the history and then every 300,000 ms.
TEST_F(SyncEndToEnd, PendingFetchesAndTrimmingRunOnTheClock) {
  // The one-to-one history waits at the peer: the sync thread is busy.
  history->HoldRequest(TPeerHistoryService::kUserHistory, 1);
  ASSERT_EQ(host.SetMobileLogin(account.phone.c_str(), account.nationCode.c_str(), account.verifyCode.c_str(),
                                account.deviceId.c_str(), 1),
            1);
  ASSERT_EQ(host.MakeRegister(), 1);
  ASSERT_TRUE(PumpUntil([&] { return Count(_EVENT_LOGIN_SUCCESS) > 0; }, 600000));
  ASSERT_TRUE(PumpUntil([&] { return history->RequestCount(TPeerHistoryService::kUserHistory) == 1; }, 600000));
  Sync().PutKeyValue(Group(5), "999999");
  ASSERT_TRUE(PumpUntil([&] { return history->RequestCount(TPeerHistoryService::kGroupIds) == 1; }, 3000))
      << "the timer thread fetches within 3 s";
  history->ReleaseHeld(TPeerHistoryService::kUserHistory);
  ASSERT_TRUE(PumpUntil([&] { return Count(_EVENT_COME_FINISHIMHISTORY) == 1; }, 600000));

  // Rows to trim: the group trimmed first, the one-to-one conversation of
  // its number, and the open conversation, trimmed next.
  TQueryResult order;
  ASSERT_EQ(Db().Exec("select groupid from vd_group where groupstate=0 LIMIT 2", &order), 1);
  ASSERT_EQ(order.RowCount(), 2);
  const std::string first = order.GetString(0, 0);
  const std::string open = order.GetString(1, 0);
  const std::string sameNumber = first.substr(0, first.find('@')) + "@vorda.test";
  Engine().UpdateSession([&](TEngineSession& s) { s.openChat = open; });
  auto addRows = [](const std::string& conversation, int64_t first) {
    const bool group = conversation.find("group.") != std::string::npos;
    for (int64_t id = first; id < first + 150; ++id) {
      ASSERT_EQ(Db().Exec(TSqlStatement{
                    "insert into vd_message(msgid,accountid,touser,fromgroup,totype,seeflag) values(?,?,?,?,?,1)",
                    {id, ConversationIdOfAccount(conversation), group ? conversation : std::string(kOwn),
                     group ? conversation : std::string(), group ? 1 : 0}}),
                1);
    }
  };
  auto rows = [](const std::string& conversation, int totype) {
    return Db().QueryInt("select count(*) from vd_message where accountid=? and totype=?", -1,
                         {ConversationIdOfAccount(conversation), totype});
  };
  // Once the idle step fetches, the first trimming is over.
  Sync().PutKeyValue(Group(6), "999999");
  ASSERT_TRUE(PumpUntil([&] { return history->RequestCount(TPeerHistoryService::kGroupIds) == 2; }, 60000))
      << "the idle step fetches after the first trimming";
  addRows(first, 10);
  addRows(sameNumber, 10);
  addRows(open, 10);
  ASSERT_TRUE(PumpUntil([&] { return rows(first, 1) == 100; }, 400000, 1000))
      << "the next trimming comes within 300,000 ms";
  EXPECT_EQ(rows(sameNumber, 0), 150);
  EXPECT_EQ(rows(open, 1), 151);
}

// Release while a trimming waits between groups returns at once: the waits
// are the clock's, cut short by the stop.
TEST_F(SyncEndToEnd, ReleaseDuringTrimmingIsPrompt) {
  LogInAndSync();
  const auto start = std::chrono::steady_clock::now();
  host.Release();
  EXPECT_LT(std::chrono::steady_clock::now() - start, PromptLimit(5000));
}

}  // namespace
