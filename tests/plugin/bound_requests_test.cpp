// Message requests belong to the account they were queued in: after the user
// signs out and signs in as another account, a request of the first one is
// answered as not run and touches neither account's rows nor the service; a
// request already under way finishes as the account it began in.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/api_codes.h"
#include "core/packet_queue.h"
#include "core/plugin_state.h"
#include "db/db_manager.h"
#include "db/sqlite_db.h"
#include "engine/engine.h"
#include "logic/msg_handler.h"
#include "message_service.h"
#include "net/http_routes.h"
#include "net/http_task_manager.h"
#include "support/reply_gate.h"
#include "support/temp_dir.h"
#include "support/test_host.h"
#include "test_peer.h"

namespace {

constexpr char kFriend[] = "20001@vorda.test";
constexpr char kStranger[] = "20077@vorda.test";
constexpr std::chrono::seconds kLimit{30};

struct TAccount {
  const char* account;
  const char* userId;
  const char* token;
  const char* file;
};
constexpr TAccount kA{"10001@vorda.test", "10001", "token-a", "a.db"};
constexpr TAccount kB{"10002@vorda.test", "10002", "token-b", "b.db"};

// Every row of the message and conversation tables of a database file, read
// through a connection of its own.
std::string Rows(const std::string& path) {
  TSQLiteDB db;
  if (!db.Open(path)) return "not opened";
  std::string text;
  for (const char* sql : {"select * from vd_message order by id", "select * from vd_messagenew order by account"}) {
    TQueryResult rows;
    if (!db.Exec(sql, &rows)) return "not read";
    for (int r = 0; r < rows.RowCount(); ++r) {
      for (int c = 0; c < rows.ColumnCount(); ++c) text += rows.GetString(r, c) + "|";
      text += "\n";
    }
  }
  return text;
}

class BoundRequests : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(peer.Start());
    // The service knows the second account's token only: a request of the
    // first account sent with it would be taken as the second's.
    messages = std::make_unique<TPeerMessageService>(peer, kB.token);
    host.InitRecording();
  }
  void TearDown() override {
    gate.Open();
    host.Release();
    EXPECT_TRUE(messages->Failures().empty()) << messages->Failures().front();
  }

  TAPIEngine& engine() { return *GetAPIEngine(); }
  std::string Path(const TAccount& a) const { return dir.File(a.file); }
  // Signs in as `a` the way the program does after a sign-out: its
  // databases, then its account and token.
  void SignIn(const TAccount& a) {
    ASSERT_EQ(host.SetDatabase(Path(a).c_str()), 2);
    TAPIEngine& e = engine();
    e.SetAccount(a.userId, a.account);
    e.SetToken(a.token);
    const std::string address = "127.0.0.1:" + std::to_string(peer.HttpPort());
    e.SetServerAddress("IMSERVER", address);
    e.SetServerAddress("USERSERVER", address);
  }
  TMsgHandler Handler() { return TMsgHandler(engine().HttpTaskManager(), engine().MessageSession()); }
  // A message to the friend the service accepted, and one the friend sent.
  void StoreSent(int64_t msgid, const std::string& text) {
    const int row = Handler().InsertOutgoingMsg(0, kFriend, text, "", "", 0);
    Handler().SetSendDone(row, std::to_string(msgid), msgid, "2026-03-01 10:00:00", "", "");
  }
  void StoreReceived(int64_t msgid, const std::string& from, const std::string& to, int64_t serial) {
    int atflag = 0;
    Handler().InsertIncomingMsg(msgid, from, "", 1, 2, to, 0, "hello", "", "2026-03-01 10:00:00", 0, serial, atflag);
  }

  TempDir dir;
  TestPeer peer;
  std::unique_ptr<TPeerMessageService> messages;
  TestHost host;
  TReplyGate gate;
};

// A send, a prompt, a recall, a read mark and a server deletion queued by
// the first account still wait when the user signs in as the second, whose
// rows carry the same numbers. Each is answered as not run; neither
// account's rows change and nothing reaches the service.
TEST_F(BoundRequests, RequestsQueuedBeforeAnAccountSwitchAreAnsweredAsNotRun) {
  SignIn(kB);
  for (int64_t msgid : {501, 502, 503, 504, 505}) StoreSent(msgid, "b" + std::to_string(msgid));
  StoreReceived(506, kFriend, kB.account, 6);

  SignIn(kA);
  StoreSent(601, "recall me");
  StoreSent(602, "delete me");
  StoreReceived(603, kFriend, kA.account, 3);
  // The workers are not running yet: every request waits in the queue.
  struct Request {
    int code;
    int dialogID;
  };
  const int send = host.SendMsgIM(kFriend, 0, "from a", "");
  ASSERT_EQ(send, 4) << "the send's row has a number the other account uses";
  const Request requests[] = {
      {_REQUEST_HTTP_SENDMSGIM, send},
      {_REQUEST_PROMPTMSG, host.SendPromptMsg(kFriend, "typing", "")},
      {_REQUEST_HTTP_REVOKEMSG, host.RevokeMsg(1)},
      {_REQUEST_LASTREAD, host.UpdateLastRead(77, kFriend)},
      {_REQUEST_DELETE_REMOTE, 2},
  };
  ASSERT_EQ(host.DeleteMessage(2), 1);
  const std::string rowsOfA = Rows(Path(kA));

  SignIn(kB);
  const std::string rowsOfB = Rows(Path(kB));
  host.Run();
  for (const Request& r : requests) {
    SCOPED_TRACE(r.code);
    EXPECT_EQ(host.AnswerOf(r.code, r.dialogID, kLimit).status, kTaskNotRun);
  }

  EXPECT_EQ(Rows(Path(kB)), rowsOfB);
  EXPECT_EQ(Rows(Path(kA)), rowsOfA);
  EXPECT_TRUE(messages->Sent().empty());
  for (const char* path : {TPeerMessageService::kUserPrompt, TPeerMessageService::kReaded,
                           TPeerMessageService::kDeleteMsg})
    EXPECT_TRUE(messages->Bodies(path).empty()) << path;

  // The second account's own requests run as usual.
  const int own = host.SendMsgIM(kFriend, 0, "from b", "");
  EXPECT_EQ(host.AnswerOf(_REQUEST_HTTP_SENDMSGIM, own, kLimit).status, 0);
  ASSERT_EQ(messages->Sent().size(), 1u);
  EXPECT_EQ(messages->Sent()[0].content, "from b");
}

// A request under way when the user signs in as another account finishes
// as the account it began in: its later calls carry that account's token and
// its rows go to that account's database.
TEST_F(BoundRequests, ARequestUnderWayKeepsItsAccountThroughASwitch) {
  host.Run();
  SignIn(kB);
  const std::string rowsOfB = Rows(Path(kB));
  SignIn(kA);
  // The first message between the stranger and the first account: the
  // friend update posts, then fetches the stranger's profile.
  StoreReceived(701, kStranger, kA.account, 1);
  peer.SetHandler(TPeerMessageService::kUpdateFriend,
                  [this](const TPeerRequest&) {
                    gate.Enter();
                    return TPeerReply{200, "application/json", {}, "{\"code\":1}"};
                  });
  struct Fetch {
    std::mutex mutex;
    std::condition_variable seen;
    std::vector<std::string> tokens;
  };
  auto fetch = std::make_shared<Fetch>();
  peer.SetHandler("/userinfo/user/getdetail.do", [fetch](const TPeerRequest& request) {
    std::lock_guard<std::mutex> lock(fetch->mutex);
    std::string token;
    for (const auto& [name, value] : request.headers)
      if (name == "VD-IM-TOKEN") token = value;
    fetch->tokens.push_back(token);
    fetch->seen.notify_all();
    return TPeerReply{200, "application/json", {}, "{\"code\":-1,\"msg\":\"no\"}"};
  });

  engine().PostPacket(MakeRequestPacket(kRequestUpdateFriend, 0, kA.account, kStranger));
  ASSERT_TRUE(gate.WaitEntered());
  SignIn(kB);
  gate.Open();
  {
    std::unique_lock<std::mutex> lock(fetch->mutex);
    ASSERT_TRUE(fetch->seen.wait_for(lock, kLimit, [&] { return !fetch->tokens.empty(); }));
    EXPECT_EQ(fetch->tokens, std::vector<std::string>{kA.token});
  }
  // Its last step: the friend notice, stored with the first account.
  ASSERT_TRUE(host.WaitFor(
      [](const std::vector<HostEvent>& events) {
        for (const HostEvent& e : events)
          if (e.method == _EVENT_COME_IMMESSAGE && e.text.find(kStranger) != std::string::npos) return true;
        return false;
      },
      kLimit));
  EXPECT_EQ(Rows(Path(kB)), rowsOfB);
  TSQLiteDB a;
  ASSERT_TRUE(a.Open(Path(kA)));
  TQueryResult notices;
  ASSERT_TRUE(a.Exec("select count(*) from vd_message where fromuser='20077@vorda.test' and msgtype<>0", &notices));
  EXPECT_EQ(notices.GetString(0, 0), "1");
}

}  // namespace
