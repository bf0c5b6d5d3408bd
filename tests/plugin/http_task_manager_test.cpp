#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/api_codes.h"
#include "engine/engine.h"
#include "core/packet_queue.h"
#include "core/plugin_state.h"
#include "logic/sync_manager.h"
#include "net/http_task_manager.h"
#include "support/test_host.h"
#include "support/time_limits.h"
#include "test_peer.h"

namespace {

using namespace std::chrono;

// Holds peer replies until released.
class Gate {
 public:
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    ++waiting_;
    changed_.notify_all();
    changed_.wait_for(lock, seconds(10), [this] { return open_; });
  }
  void Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  bool WaitForWaiting(int n) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, seconds(10), [&] { return waiting_ >= n; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int waiting_ = 0;
  bool open_ = false;
};

TPeerReply Json(std::string body) {
  TPeerReply reply;
  reply.body = std::move(body);
  return reply;
}

// A manager on its own runs as in a process where no engine has stopped yet:
// no exit flag and no client hooks left behind by an earlier test's engine.
void ForgetEarlierEngines() {
  SetPluginExiting(false);
  SetHttpClientHooks({});
}

class HttpTasks : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(peer.Start());
    host.Start();
  }
  void TearDown() override {
    gate.Open();
    host.Release();
  }
  TAPIEngine& engine() { return *GetAPIEngine(); }

  TestPeer peer;
  TestHost host;
  Gate gate;
};

TEST_F(HttpTasks, GetAndPostAnswerWithTheReplyBodyAndTheirDialogIds) {
  peer.SetReply("/info/get.do", Json("{\"code\": 1}"));
  peer.SetReply("/info/post.do", Json("{\"code\": 2}"));
  host.SetAppInfo("linux", "", "3.1.0");

  int get = host.SendGet(host.CreateDialogID(), (peer.HttpBase() + "/info/get.do?a=1").c_str());
  HostEvent answer = host.AnswerOf(_REQUEST_HTTP_SENDGET, get);
  EXPECT_EQ(answer.status, 0);
  EXPECT_EQ(answer.text, "{\"code\": 1}");

  host.UpdateToken("tok-7");
  int post = host.SendPost(host.CreateDialogID(), (peer.HttpsBase() + "/info/post.do").c_str(), "{\"x\": 1}");
  answer = host.AnswerOf(_REQUEST_HTTP_SENDPOST, post);
  EXPECT_EQ(answer.status, 0);
  EXPECT_EQ(answer.text, "{\"code\": 2}");

  auto requests = peer.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/info/get.do?a=1");
  EXPECT_EQ(requests[0].rawHeader.find("VD-IM-TOKEN"), std::string::npos) << "no token set yet";
  EXPECT_EQ(requests[0].rawHeader.find("VD_IM_VERSION"), std::string::npos) << "GET carries no version";
  EXPECT_EQ(requests[1].scheme, "https");
  EXPECT_EQ(requests[1].body, "{\"x\": 1}");
  EXPECT_NE(requests[1].rawHeader.find("VD-IM-TOKEN: tok-7\r\n"), std::string::npos);
  EXPECT_NE(requests[1].rawHeader.find("VD_IM_VERSION: 3.1.0\r\n"), std::string::npos);
  EXPECT_NE(requests[1].rawHeader.find("application/json"), std::string::npos);
}

TEST_F(HttpTasks, FailuresMapToTheirStatuses) {
  TPeerReply missing = Json("{}");
  missing.status = 404;
  peer.SetReply("/missing.do", missing);
  TPeerReply zipped = Json("{\"zipped\": true}");
  zipped.gzip = true;
  peer.SetReply("/zipped.do", zipped);
  TPeerReply corrupt = Json("this is not gzip data");
  corrupt.headers.push_back({"Content-Encoding", "gzip"});
  peer.SetReply("/corrupt.do", corrupt);

  struct Case {
    std::string url;
    int status;
    std::string text;
  } cases[] = {
      {peer.HttpBase() + "/missing.do", 6, ""},
      {peer.HttpBase() + "/zipped.do", 0, "{\"zipped\": true}"},
      {peer.HttpBase() + "/corrupt.do", 4, ""},
      {"http://127.0.0.1:1/refused.do", 2, ""},
  };
  for (const Case& c : cases) {
    int id = host.SendGet(host.CreateDialogID(), c.url.c_str());
    HostEvent answer = host.AnswerOf(_REQUEST_HTTP_SENDGET, id);
    EXPECT_EQ(answer.status, c.status) << c.url;
    EXPECT_EQ(answer.text, c.text) << c.url;
  }
}

TEST_F(HttpTasks, BarePathGoesToTheSessionHttpServer) {
  peer.SetReply("/public/info/ping.do", Json("pong"));
  engine().SetHttpServer("127.0.0.1:" + std::to_string(peer.HttpPort()));
  int id = host.SendGet(host.CreateDialogID(), "/public/info/ping.do");
  HostEvent answer = host.AnswerOf(_REQUEST_HTTP_SENDGET, id);
  EXPECT_EQ(answer.status, 0);
  EXPECT_EQ(answer.text, "pong");
}

TEST_F(HttpTasks, Pool200PathsRunWhileThePool300WorkersAreHeld) {
  peer.SetHandler("/slow.do", [&](const TPeerRequest&) {
    gate.Wait();
    return Json("slow");
  });
  peer.SetReply("/redpacket/open.do", Json("fast"));
  int slow1 = host.SendGet(host.CreateDialogID(), (peer.HttpBase() + "/slow.do").c_str());
  int slow2 = host.SendPost(host.CreateDialogID(), (peer.HttpBase() + "/slow.do").c_str(), "{}");
  ASSERT_TRUE(gate.WaitForWaiting(2)) << "both pool-300 workers are busy";

  int fast = host.SendPost(host.CreateDialogID(), (peer.HttpBase() + "/redpacket/open.do").c_str(), "{}");
  EXPECT_EQ(host.AnswerOf(_REQUEST_HTTP_SENDPOST, fast).text, "fast");
  int receipt = host.ReadMsgIM("bob");
  EXPECT_EQ(host.AnswerOf(_REQUEST_READMSG, receipt).status, 0) << "main workers are free too";

  gate.Open();
  EXPECT_EQ(host.AnswerOf(_REQUEST_HTTP_SENDGET, slow1).text, "slow");
  EXPECT_EQ(host.AnswerOf(_REQUEST_HTTP_SENDPOST, slow2).text, "slow");
}

TEST_F(HttpTasks, ReleaseWithRequestsInFlightReturnsPromptly) {
  peer.SetHandler("/held.do", [&](const TPeerRequest&) {
    gate.Wait();
    return Json("late");
  });
  for (int i = 0; i < 4; ++i) host.SendGet(host.CreateDialogID(), (peer.HttpBase() + "/held.do").c_str());
  ASSERT_TRUE(gate.WaitForWaiting(2));
  auto start = steady_clock::now();
  host.Release();
  EXPECT_LT(steady_clock::now() - start, PromptLimit(500));
  EXPECT_TRUE(host.EventsOf(_REQUEST_HTTP_SENDGET).empty());
}

TEST_F(HttpTasks, ReviewRewriteMarksBalanceQueriesOnlyWhenTheReviewTextMatches) {
  peer.SetReply("/ucproxy/app/imbalance.do", Json("ok"));
  std::string url = peer.HttpBase() + "/ucproxy/app/imbalance.do?coin=1";
  host.SetAppInfo("os", "", "2.0");
  host.SendGet(host.CreateDialogID(), url.c_str());
  engine().UpdateSession([](TEngineSession& s) { s.reviewText = "review: os 2.0"; });
  host.AnswerOf(_REQUEST_HTTP_SENDGET, host.SendGet(host.CreateDialogID(), url.c_str()));
  host.AnswerOf(_REQUEST_HTTP_SENDPOST,
           host.SendPost(host.CreateDialogID(), (peer.HttpBase() + "/ucproxy/app/imbalance.do").c_str(), "{}"));
  host.SetAppInfo("os", "", "3.0");
  host.AnswerOf(_REQUEST_HTTP_SENDGET, host.SendGet(host.CreateDialogID(), url.c_str()));
  ASSERT_TRUE(host.WaitForCount(_REQUEST_HTTP_SENDGET, 3));
  std::vector<std::string> targets;
  for (auto& r : peer.Requests()) targets.push_back(r.target);
  std::sort(targets.begin(), targets.end());
  EXPECT_EQ(targets, (std::vector<std::string>{"/ucproxy/app/imbalance.do?audit=1", "/ucproxy/app/imbalance.do?coin=1",
                                                "/ucproxy/app/imbalance.do?coin=1",
                                                "/ucproxy/app/imbalance.do?coin=1&audit=1"}));
}

TEST_F(HttpTasks, QueuedPacketsCarryTheirArgumentsAndAnswerCodes) {
  EXPECT_EQ(host.RevokeMsg(57), 57);
  host.AnswerOf(_REQUEST_HTTP_REVOKEMSG, 57);
  int first = host.GetHistoryMsg("bob", -1, 60);
  EXPECT_EQ(host.GetHistoryMsg("bob", -1, 60), first + 1);
  EXPECT_EQ(host.UpdateLastRead(5, "bob"), 0) << "no account database";
  EXPECT_EQ(host.UserCommand(9, "{\"cmd\": \"other\"}"), 9);
  EXPECT_EQ(host.AnswerOf(_REQUEST_HTTP_USERCOMMAND, 9).status, 12);
}

// A manager on its own, to see which worker ran each request.
TEST(HttpTaskRouting, PathsAndCodesPickTheirWorkers) {
  ForgetEarlierEngines();
  TestPeer peer;
  ASSERT_TRUE(peer.Start());
  peer.SetReply("/a.do", Json("a"));
  std::mutex mutex;
  std::condition_variable done;
  std::map<int, int> tagOf;  // dialog id -> worker tag
  THttpTaskManager manager([&](std::unique_ptr<TAPIPacket> p) {
    if (p->code == _EVENT_WORKER_STARTED) return;
    std::lock_guard<std::mutex> lock(mutex);
    tagOf[p->dialogID] = p->tag;
    done.notify_all();
  });
  manager.Start();
  struct Case {
    int code;
    std::string path;
    int firstTag;
  } cases[] = {
      {_REQUEST_HTTP_SENDPOST, "/redpacket/a.do", 200}, {_REQUEST_HTTP_SENDGET, "/moment/a.do", 200},
      {_REQUEST_HTTP_SENDGET, "/ucproxy/a.do", 200},    {_REQUEST_HTTP_SENDPOST, "/a.do", 300},
      {_REQUEST_HTTP_GROUPCOMMAND, "", 300},            {_REQUEST_GETHISTORY, "", 0},
      {_REQUEST_READMSG, "", 0},
  };
  int id = 1;
  for (const Case& c : cases) {
    auto p = std::make_unique<TAPIPacket>();
    p->code = c.code;
    p->dialogID = id++;
    p->param1 = c.path.empty() ? "" : peer.HttpBase() + c.path;
    manager.PostTask(std::move(p));
  }
  std::unique_lock<std::mutex> lock(mutex);
  ASSERT_TRUE(done.wait_for(lock, seconds(10), [&] { return tagOf.size() == std::size(cases); }));
  id = 1;
  for (const Case& c : cases) {
    int tag = tagOf[id++];
    int span = c.firstTag == 0 ? 4 : 2;
    EXPECT_TRUE(tag >= c.firstTag && tag < c.firstTag + span) << c.code << " " << c.path << " ran on " << tag;
  }
}

// The routing table: a request code routed to the table runs the handler
// installed for it, and every GET and POST passes the request hook and, when
// it succeeded, the reply hook, which may replace the answer text.
TEST(HttpTaskRouting, TheTableRunsTheHandlerInstalledForEachTask) {
  ForgetEarlierEngines();
  TestPeer peer;
  ASSERT_TRUE(peer.Start());
  peer.SetReply("/a.do", Json("a"));
  std::mutex mutex;
  std::vector<std::unique_ptr<TAPIPacket>> delivered;
  std::vector<std::string> ran;
  THttpTaskManager manager([&](std::unique_ptr<TAPIPacket> p) {
    std::lock_guard<std::mutex> lock(mutex);
    if (p->code != _EVENT_WORKER_STARTED) delivered.push_back(std::move(p));
  });
  THttpRoutes& routes = manager.Routes();
  routes.SetTaskHandler(_REQUEST_HTTP_USERCOMMAND, [&](TAPIPacket&) {
    ran.push_back("user command");
    return 7;
  });
  routes.SetRequestHook([&](TAPIPacket&, const std::string& url, const std::string&, int& handled) {
    ran.push_back("request");
    if (url.find("/handled.do") == std::string::npos) return 1;
    handled = 1;
    return 0;
  });
  routes.SetReplyHook([&](TAPIPacket& packet, const std::string&, const std::string& reply) {
    ran.push_back("reply");
    packet.result = "seen " + reply;
  });
  manager.Start();

  struct Case {
    int code;
    std::string url;
    std::vector<std::string> ran;
    int status;
    std::string text;
  } cases[] = {
      {_REQUEST_HTTP_USERCOMMAND, "", {"user command"}, 7, ""},
      {_REQUEST_HTTP_SENDGET, peer.HttpBase() + "/a.do", {"request", "reply"}, 0, "seen a"},
      {_REQUEST_HTTP_SENDPOST, peer.HttpBase() + "/a.do", {"request", "reply"}, 0, "seen a"},
      {_REQUEST_HTTP_SENDPOST, peer.HttpBase() + "/handled.do", {"request"}, 0, ""},
      {_REQUEST_HTTP_SENDGET, "http://127.0.0.1:1/refused.do", {"request"}, 2, ""},
      {_REQUEST_READMSG, "", {}, 0, ""},
  };
  for (const Case& c : cases) {
    ran.clear();
    {
      std::lock_guard<std::mutex> lock(mutex);
      delivered.clear();
    }
    auto packet = MakeRequestPacket(c.code, 5, c.url, "{}");
    manager.RunTask(std::move(packet));
    EXPECT_EQ(ran, c.ran) << c.code << " " << c.url;
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(delivered.size(), 1u) << c.code << " " << c.url;
    EXPECT_EQ(delivered[0]->status, c.status) << c.code << " " << c.url;
    EXPECT_EQ(delivered[0]->result, c.text) << c.code << " " << c.url;
  }
  EXPECT_EQ(peer.Requests().size(), 2u) << "the handled request is never sent";

  ran.clear();
  {
    std::lock_guard<std::mutex> lock(mutex);
    delivered.clear();
  }
  manager.RunTask(MakeRequestPacket(_REQUEST_SYNC_FRIENDLIST, 0));
  EXPECT_TRUE(ran.empty());
  {
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_TRUE(delivered.empty()) << "internal tasks are never delivered";
  }
  TAPIPacket command;
  command.code = _REQUEST_HTTP_USERCOMMAND;
  EXPECT_EQ(THttpRoutes().RunTask(command), 12) << "no handler installed: not run";
}

TEST(HttpTaskHelpers, QueryValuesAndSynchronousCalls) {
  ForgetEarlierEngines();
  struct Case {
    std::string url, key, want;
  } cases[] = {
      {"http://h/p?qrid=%41b&x=1", "qrid", "Ab"}, {"http://h/p?x=1&qrid=%41", "qrid", "A"},
      {"http://h/p?x=1", "qrid", ""},            {"http://h/p?xqrid=1", "qrid", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(THttpTaskManager::GetQueryValue(c.url, c.key), c.want) << c.url;

  THttpTaskManager manager(nullptr);
  int error = 0;
  EXPECT_EQ(manager.SyncGet("/no/host", error), "");
  EXPECT_EQ(error, 2);
  error = 0;
  EXPECT_EQ(manager.SyncPost("http://127.0.0.1:1/x", "{}", error), "");
  EXPECT_EQ(error, 1) << "no reply";

  TestPeer peer;
  ASSERT_TRUE(peer.Start());
  peer.SetReply("/s.do", Json("sync"));
  error = 0;
  EXPECT_EQ(manager.SyncPost(peer.HttpsBase() + "/s.do", "{\"a\": 1}", error), "sync");
  EXPECT_EQ(error, 0);
  EXPECT_EQ(peer.Requests().at(0).body, "{\"a\": 1}");
}

TEST(HttpTaskSync, StartSyncQueuesItsTasksAndRunsOneTimerThread) {
  TestHost host;
  host.Init();
  TSyncManager& sync = GetAPIEngine()->SyncManager();
  sync.StartSync(0);
  sync.StartSync(1);
  EXPECT_TRUE(sync.TimerRunning());
  EXPECT_EQ(sync.QueuedTasks(), 8u) << "not started: the tasks wait";
  sync.Clear();
  EXPECT_EQ(sync.QueuedTasks(), 0u);
  auto start = steady_clock::now();
  host.Release();
  EXPECT_LT(steady_clock::now() - start, PromptLimit(200)) << "the timer thread is woken and joined";
}

}  // namespace
