// History requests against the test peer's history service: a running host
// signed in as the own account (session values set directly), whose IM
// server is the peer. The test looks at the answers and events the host
// receives, the requests the peer received and the rows stored.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/api_codes.h"
#include "core/plugin_state.h"
#include "db/db_manager.h"
#include "engine/engine.h"
#include "history_service.h"
#include "logic/msg_sync_manager.h"
#include "logic/sync_manager.h"
#include "net/http_task_manager.h"
#include "peer_json.h"
#include "support/temp_dir.h"
#include "support/test_host.h"
#include "test_peer.h"

namespace {

constexpr char kOwn[] = "10001@vorda.test";
constexpr char kToken[] = "access-token";
constexpr char kAnna[] = "20001@vorda.test";
constexpr char kBert[] = "20002@vorda.test";
constexpr char kGroup[] = "30001@group.vorda.test";

class HistoryRequests : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(peer.Start());
    service = std::make_unique<TPeerHistoryService>(peer, kOwn, kToken);
    host.Start();
    ASSERT_EQ(host.SetDatabase(dir.File("VordaChat.db").c_str()), 2);
    host.SetDeviceType(2);
    TAPIEngine& e = Engine();
    e.SetAccount("10001", kOwn);
    e.SetToken(kToken);
    e.SetServerAddress("IMSERVER", "127.0.0.1:" + std::to_string(peer.HttpPort()));
  }
  void TearDown() override {
    host.Release();
    for (const std::string& failure : service->Failures()) ADD_FAILURE() << failure;
  }

  TAPIEngine& Engine() { return *GetAPIEngine(); }
  BaseDBManager& Db() { return *Engine().GetDBManager(); }
  // A history manager of the synchronisation thread, with a task packet.
  TMsgSyncManager History() { return TMsgSyncManager(Engine().HttpTaskManager(), Engine().MessageSession()); }
  static TAPIPacket Task(const std::string& account) {
    TAPIPacket packet;
    packet.tag = TSyncManager::kSyncTag;
    packet.param1 = account;
    return packet;
  }
  // Seeds messages first..last of a conversation: from the peer (or, in a
  // group, from Anna) to the own account, with serial ids.
  void Seed(const std::string& conversation, int64_t first, int64_t last) {
    const bool group = conversation.find("group.") != std::string::npos;
    for (int64_t id = first; id <= last; ++id) {
      TPeerHistoryMessage m;
      m.id = id;
      m.fromuser = group ? kAnna : conversation;
      m.touser = group ? conversation : kOwn;
      m.fromgroup = group ? conversation : "";
      m.content = "message " + std::to_string(id);
      m.serialid = id;
      service->Add(m);
    }
  }
  HostEvent Answer(int code, int dialogID) { return host.AnswerOf(code, dialogID, std::chrono::seconds(30)); }
  int Rows(const std::string& where = "1") {
    return Db().QueryInt("select count(*) from vd_message where " + where, -1);
  }
  // The sizes of the id lists of the body requests of a path.
  std::vector<size_t> BatchSizes(const std::string& path) {
    std::vector<size_t> sizes;
    for (const auto& list : service->BodyIdLists(path)) sizes.push_back(list.size());
    return sizes;
  }
  // The events of a code, as "code dialog text".
  std::vector<std::string> Announced() {
    std::vector<std::string> out;
    for (const HostEvent& e : host.Events()) {
      if (e.method == _EVENT_COME_IMMESSAGE) out.push_back("100008 " + std::to_string(e.status));
      if (e.method == _EVENT_COME_HISTORYIM) out.push_back("100011 " + e.text);
    }
    return out;
  }

  TempDir dir;
  TestPeer peer;
  std::unique_ptr<TPeerHistoryService> service;
  TestHost host;
};

// 200401: the ids of a page, then the bodies of those not stored, 100 per
// request; the answer is status 0 with no text, and no event is raised.
TEST_F(HistoryRequests, MissingBodiesAreFetchedAHundredAtATime) {
  Seed(kGroup, 1, 260);
  HostEvent first = Answer(_REQUEST_GETHISTORY, host.GetHistoryMsg(kGroup, 11, 10));
  EXPECT_EQ(first.status, 0);
  ASSERT_EQ(Rows(), 10) << "ids 1-10, below 11";

  HostEvent answer = Answer(_REQUEST_GETHISTORY, host.GetHistoryMsg(kGroup, -1, 260));
  EXPECT_EQ(answer.status, 0);
  EXPECT_EQ(answer.text, "");
  EXPECT_EQ(BatchSizes(TPeerHistoryService::kGroupBodies), (std::vector<size_t>{10, 100, 100, 50}));
  const auto lists = service->BodyIdLists(TPeerHistoryService::kGroupBodies);
  EXPECT_EQ(lists[1].front(), 11);
  EXPECT_EQ(lists[3].back(), 260);
  EXPECT_EQ(Rows(), 260);
  EXPECT_EQ(Rows("seeflag=1"), 260) << "history the user asked for is seen";
  EXPECT_EQ(TMsgSyncManager::GetLastSyncId(*Engine().GetInfoDBManager(), kGroup), 260);
  EXPECT_TRUE(host.EventsOf(_EVENT_COME_IMMESSAGE).empty());
  EXPECT_TRUE(host.EventsOf(_EVENT_COME_HISTORYIM).empty());
  const std::vector<TPeerRequest> requests = peer.Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests[0].target, std::string(TPeerHistoryService::kGroupIds) + "?lastid=11&pagesize=10&touser=" + kGroup);

  // Everything stored: the ids are asked for, no bodies.
  answer = Answer(_REQUEST_GETHISTORY, host.GetHistoryMsg(kGroup, -1, 260));
  EXPECT_EQ(answer.status, 0);
  EXPECT_EQ(service->RequestCount(TPeerHistoryService::kGroupIds), 3);
  EXPECT_EQ(service->RequestCount(TPeerHistoryService::kGroupBodies), 4);
}

// A body request that fails stops the attempt; the batches before it stay
// stored, and the second attempt asks only for the rest.
TEST_F(HistoryRequests, AFailedBatchIsRetriedForTheRest) {
  Seed(kAnna, 1, 250);
  service->FailRequest(TPeerHistoryService::kUserBodies, 2, [] {
    TPeerReply reply = PeerCodeReply(1, "busy");
    reply.status = 500;
    return reply;
  }());
  HostEvent answer = Answer(_REQUEST_GETHISTORY, host.GetHistoryMsg(kAnna, -1, 250));
  EXPECT_EQ(answer.status, 0);
  EXPECT_EQ(answer.text, "");
  EXPECT_EQ(BatchSizes(TPeerHistoryService::kUserBodies), (std::vector<size_t>{100, 100, 100, 50}));
  EXPECT_EQ(service->BodyIdLists(TPeerHistoryService::kUserBodies)[2].front(), 101) << "the stored batch is skipped";
  EXPECT_EQ(Rows(), 250);
  EXPECT_EQ(Db().QueryInt("select count(distinct msgid) from vd_message", -1), 250);
}

// What each attempt ends with decides the answer; the text is always empty.
TEST_F(HistoryRequests, FailuresAreAnsweredWithTheSecondAttemptsResult) {
  TPeerReply serverError = PeerCodeReply(1, "OK");
  serverError.status = 500;
  const struct Case {
    const char* name;
    std::vector<std::pair<const char*, TPeerReply>> failures;  // the next requests of the paths
    int status;
  } cases[] = {
      {"the id request refused once", {{TPeerHistoryService::kUserIds, PeerCodeReply(0, "no")}}, 0},
      {"the id request refused twice",
       {{TPeerHistoryService::kUserIds, PeerCodeReply(0, "no")}, {TPeerHistoryService::kUserIds, serverError}},
       2},
      {"bodies failing twice",
       {{TPeerHistoryService::kUserBodies, serverError}, {TPeerHistoryService::kUserBodies, serverError}},
       2},
      {"empty body replies",
       {{TPeerHistoryService::kUserBodies, TPeerReply{}}, {TPeerHistoryService::kUserBodies, TPeerReply{}}},
       3},
      {"body replies that are no history",
       {{TPeerHistoryService::kUserBodies, PeerCodeReply(0, "no")},
        {TPeerHistoryService::kUserBodies, PeerCodeReply(0, "no")}},
       4},
  };
  int64_t next = 1;
  for (const Case& c : cases) {
    Seed(kBert, next, next + 4);
    std::map<std::string, int> nth;
    for (const auto& [path, reply] : c.failures)
      service->FailRequest(path, service->RequestCount(path) + ++nth[path], reply);
    HostEvent answer = Answer(_REQUEST_GETHISTORY, host.GetHistoryMsg(kBert, -1, 5));
    EXPECT_EQ(answer.status, c.status) << c.name;
    EXPECT_EQ(answer.text, "") << c.name;
    EXPECT_EQ(Rows("msgid>=" + std::to_string(next)), c.status == 0 ? 5 : 0) << c.name;
    Db().Exec("delete from vd_message");
    next += 5;
  }
}

// 200402: the ids after a given message of a group member; no ids is a
// failure, tried twice.
TEST_F(HistoryRequests, HistoryFromAMessageFetchesTheIdsAfterIt) {
  HostEvent none = Answer(_REQUEST_HTTP_GETSPECIALMSG, host.GetSpecialHistoryMsg(kGroup, kAnna, 0, 60));
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.text, "");
  EXPECT_EQ(service->RequestCount(TPeerHistoryService::kSpecifiedIds), 2);
  EXPECT_EQ(service->RequestCount(TPeerHistoryService::kGroupBodies), 0);

  Seed(kGroup, 1, 8);
  HostEvent answer = Answer(_REQUEST_HTTP_GETSPECIALMSG, host.GetSpecialHistoryMsg(kGroup, kAnna, 5, 60));
  EXPECT_EQ(answer.status, 0);
  EXPECT_EQ(Rows(), 3);
  EXPECT_EQ(Rows("msgid>5 and seeflag=1"), 3);
  const Json::Value body = service->Bodies(TPeerHistoryService::kSpecifiedIds).back();
  EXPECT_EQ(body["groupaccount"].asString(), kGroup);
  EXPECT_EQ(body["useraccount"].asString(), kAnna);
  EXPECT_EQ(body["lastid"].asInt(), 5);
  EXPECT_EQ(body["pagesize"].asInt(), 60);
  EXPECT_TRUE(body.isMember("name") && body.isMember("device") && body.isMember("fromver"));
}

// The incremental one-to-one download goes on after the mark, page after
// page, until the service says it is done; then each conversation is
// announced: its last row (100008, status 1) and its account (100011).
TEST_F(HistoryRequests, IncrementalDownloadPagesToTheEndThenAnnounces) {
  Seed(kAnna, 1, 5);
  Seed(kBert, 6, 9);
  service->SetUserPageSize(4);
  service->SetReadPosition(kAnna, 3);
  TMsgSyncManager history = History();
  TAPIPacket task = Task("");
  EXPECT_EQ(history.SyncUserHistory(task), 0);

  std::vector<std::string> targets;
  for (const TPeerRequest& r : peer.Requests()) targets.push_back(r.target);
  const std::string path = TPeerHistoryService::kUserHistory;
  EXPECT_EQ(targets, (std::vector<std::string>{path + "?lastid=0", path + "?lastid=4", path + "?lastid=8"}));
  EXPECT_EQ(Rows(), 9);
  EXPECT_EQ(Rows("seeflag=1"), 3) << "Anna's messages up to her read position";
  EXPECT_EQ(TMsgSyncManager::GetLastSyncId(*Engine().GetInfoDBManager(), ""), 9);
  ASSERT_TRUE(host.WaitForCount(_EVENT_COME_HISTORYIM, 2));
  EXPECT_EQ(Announced(), (std::vector<std::string>{"100008 1", "100011 20001@vorda.test", "100008 1",
                                                   "100011 20002@vorda.test"}));
  const auto rows = host.EventsOf(_EVENT_COME_IMMESSAGE);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(std::to_string(rows[0].dialogID), Db().QueryString("select id from vd_message where msgid=5"));
  EXPECT_NE(rows[1].text.find("\"msgid\": 9,"), std::string::npos) << rows[1].text;
}

// A page given again with "finish" 0 raises no mark: the download stops
// instead of asking for it forever.
TEST_F(HistoryRequests, ARepeatedPageEndsTheDownload) {
  Seed(kAnna, 1, 9);
  service->SetUserPageSize(4);
  service->RepeatUserPage(true);
  TMsgSyncManager history = History();
  TAPIPacket task = Task("");
  EXPECT_EQ(history.SyncUserHistory(task), 0);
  EXPECT_EQ(service->RequestCount(TPeerHistoryService::kUserHistory), 2);
  EXPECT_EQ(Rows(), 4);
  ASSERT_TRUE(host.WaitForCount(_EVENT_COME_HISTORYIM, 1));
}

// The first download asks once for the newest page; the next login goes on
// from the mark it left.
TEST_F(HistoryRequests, FirstDownloadTakesTheNewestPageAndLeavesTheMark) {
  Seed(kAnna, 1, 9);
  service->SetUserPageSize(4);
  TAPIPacket task = Task("");
  EXPECT_EQ(History().SyncUserHistoryFirst(task), 0);
  EXPECT_EQ(Rows(), 4);
  EXPECT_EQ(Rows("msgid between 6 and 9"), 4);
  ASSERT_TRUE(host.WaitForCount(_EVENT_COME_HISTORYIM, 1));

  Seed(kAnna, 10, 11);
  EXPECT_EQ(History().SyncUserHistory(task), 0);
  const std::vector<TPeerRequest> requests = peer.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].target, std::string(TPeerHistoryService::kUserHistory) + "?lastid=-1");
  EXPECT_EQ(requests[1].target, std::string(TPeerHistoryService::kUserHistory) + "?lastid=9");
  EXPECT_EQ(Rows(), 6);
}

// The login downloads of a group: the first one asks for its newest hundred;
// the later one for the newest page of ids and their bodies, with the seen
// flags of the read position.
TEST_F(HistoryRequests, GroupDownloadsStoreAndAnnounceTheGroup) {
  Seed(kGroup, 1, 120);
  TAPIPacket task = Task(kGroup);
  EXPECT_EQ(History().SyncGroupHistoryFirst(task), 0);
  EXPECT_EQ(peer.Requests().at(0).target,
            std::string(TPeerHistoryService::kGroupHistory) + "?lastid=-1&pagesize=100&touser=" + kGroup);
  EXPECT_EQ(Rows(), 100);
  ASSERT_TRUE(host.WaitForCount(_EVENT_COME_HISTORYIM, 1));

  Seed(kGroup, 121, 130);
  service->SetReadPosition(kGroup, 125);
  EXPECT_EQ(History().SyncGroupHistory(task), 0);
  EXPECT_EQ(BatchSizes(TPeerHistoryService::kGroupBodies), (std::vector<size_t>{10}));
  EXPECT_EQ(Rows(), 110);
  EXPECT_EQ(Rows("msgid>120 and seeflag=1"), 5);
  EXPECT_EQ(Rows("msgid<=120 and seeflag=0"), 0) << "the read position marks the earlier ones seen too";
  ASSERT_TRUE(host.WaitForCount(_EVENT_COME_HISTORYIM, 2));
  EXPECT_EQ(host.EventsOf(_EVENT_COME_IMMESSAGE).size(), 2u);
  for (const HostEvent& e : host.EventsOf(_EVENT_COME_HISTORYIM)) EXPECT_EQ(e.text, kGroup);
}

// Previds that are all stored ask for nothing; a missing one fetches the
// conversation's newest page. Pieces that are no ids are ignored.
TEST_F(HistoryRequests, MissingPredecessorsFetchTheNewestPage) {
  Seed(kAnna, 1, 6);
  TAPIPacket task = Task(kAnna);
  TAPIPacket below4 = Task(kAnna);
  below4.param2 = "4";
  below4.param3 = "100";
  ASSERT_EQ(History().GetHistoryMsg(below4), 0);
  ASSERT_EQ(Rows(), 3);
  const size_t before = peer.Requests().size();
  EXPECT_EQ(History().FetchMissingMessages(task, kAnna, "1,3,x) or (1=1"), 0);
  EXPECT_EQ(peer.Requests().size(), before) << "all stored";
  EXPECT_EQ(History().FetchMissingMessages(task, kAnna, "2,5"), 0);
  EXPECT_EQ(Rows(), 6);
  ASSERT_TRUE(host.WaitForCount(_EVENT_COME_HISTORYIM, 1));
}

// The stored ids are looked up between the list's lowest and highest id,
// whatever its order.
TEST_F(HistoryRequests, StoredIdsAreFilteredOutOfAListInAnyOrder) {
  Seed(kAnna, 3, 3);
  Seed(kAnna, 9, 9);
  TMsgSyncManager history = History();
  TAPIPacket task = Task(kAnna);
  ASSERT_EQ(history.FetchMidHistory(task, "3,9", 0), 0);
  EXPECT_EQ(history.FilterStoredIds("7,3,9", kAnna), "7");
  EXPECT_EQ(history.FilterStoredIds("9, 7,x,,3", kAnna), "7");
  EXPECT_EQ(history.FilterStoredIds("", kAnna), "");
  EXPECT_EQ(history.FilterStoredIds("3,9", kGroup), "3,9") << "group ids are another conversation's";
}

// A request keeps the account database it started with: switched to another
// account while it fetches, it writes nothing into the new one.
TEST_F(HistoryRequests, AnAccountSwitchDuringAFetchLeavesTheNewDatabaseAlone) {
  Seed(kGroup, 1, 250);
  std::shared_ptr<TDBManager> first = Engine().GetDBManager();
  TMsgSyncManager before = History();
  service->HoldRequest(TPeerHistoryService::kGroupBodies, 2);
  const int id = host.GetHistoryMsg(kGroup, -1, 250);
  ASSERT_TRUE(service->WaitHeld(TPeerHistoryService::kGroupBodies, std::chrono::seconds(30)));
  ASSERT_EQ(host.SetDatabase(dir.File("Other.db").c_str()), 2);
  service->ReleaseHeld(TPeerHistoryService::kGroupBodies);
  EXPECT_EQ(Answer(_REQUEST_GETHISTORY, id).status, 0);
  EXPECT_EQ(first->QueryInt("select count(*) from vd_message", -1), 250);
  EXPECT_EQ(Rows(), 0) << "the new account's database";
  EXPECT_EQ(Db().Path(), dir.File("Other.db"));
  // Nor does a task of the first account announce its rows to the host now.
  before.AnnounceHistory({{kGroup, std::string()}});
  EXPECT_TRUE(host.EventsOf(_EVENT_COME_HISTORYIM).empty());
  EXPECT_TRUE(host.EventsOf(_EVENT_COME_IMMESSAGE).empty());
  History().AnnounceHistory({{kGroup, std::string()}});
  EXPECT_TRUE(host.WaitForCount(_EVENT_COME_HISTORYIM, 1)) << "a task of the account in force does";
  EXPECT_EQ(host.EventsOf(_EVENT_COME_HISTORYIM).size(), 1u);
}

}  // namespace
