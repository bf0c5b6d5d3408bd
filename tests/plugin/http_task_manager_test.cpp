/*
 * Drives the HTTP task manager against a local scripted peer, mostly through the plugin's facade
 * and, in the routing and helper tests, by calling the manager directly. The usual path is to
 * install replies on the peer, issue a request through the host, wait for the event with the same
 * request code and dialog id, and then read the peer's records to see what went over the wire.
 * Tests that need busy workers park the peer's handlers on a gate. Those that build a manager
 * themselves first clear the process-wide exit flag, which an engine stopped by an earlier test
 * may have left set.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

#include "core/api_codes.h"
#include "engine/engine.h"
#include "core/packet_queue.h"
#include "core/plugin_state.h"
#include "logic/sync_manager.h"
#include "net/http_task_manager.h"
#include "support/raw_tcp_server.h"
#include "support/temp_dir.h"
#include "support/test_host.h"
#include "support/time_limits.h"
#include "test_peer.h"

namespace {

using namespace std::chrono;

// Holds peer replies until released.
class Gate {
 public:
  // Called from the peer's reply handlers. A gate that is already open lets the caller through at
  // once, and the ten-second limit keeps a test that fails before opening it from hanging. The
  // caller can't tell the two apart, since nothing is returned.
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    // The count only rises, so it says how many callers have ever arrived, not how many are
    // blocked now.
    ++waiting_;
    changed_.notify_all();
    changed_.wait_for(lock, seconds(10), [this] { return open_; });
  }
  // One way: nothing shuts the gate again, so a second call, such as the one in TearDown after a
  // test has opened it, changes nothing.
  void Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  // False when fewer than n callers have arrived within ten seconds. It shares the condition
  // variable with the held callers, which is why both notifying sides wake everyone: a single
  // wake-up could go to a thread whose condition is still false.
  bool WaitForWaiting(int n) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, seconds(10), [&] { return waiting_ >= n; });
  }

 private:
  // Guards waiting_ and open_, which the test thread and the peer's handler threads both touch.
  std::mutex mutex_;
  std::condition_variable changed_;
  int waiting_ = 0;
  bool open_ = false;
};

// Fills in the body alone, leaving status, headers and gzip flag at their defaults for the caller
// to change. The text is not checked, so bodies that are no JSON, such as "slow", go through it
// too.
TPeerReply Json(std::string body) {
  TPeerReply reply;
  reply.body = std::move(body);
  return reply;
}

// A manager on its own runs as in a process where no engine has stopped yet:
// no exit flag and no client hooks left behind by an earlier test's engine.
class HttpTasks : public ::testing::Test {
 protected:
  // If the peer can't listen, the fatal assertion leaves before the host is started; gtest then
  // skips the test body but still runs TearDown.
  void SetUp() override {
    ASSERT_TRUE(peer.Start());
    host.Start();
  }
  void TearDown() override {
    // Opened before the release so that a handler still parked there goes on now instead of
    // sitting out its ten seconds.
    gate.Open();
    host.Release();
  }
  // Looks the engine up on every call instead of keeping a reference, because a Release followed
  // by Init puts another engine in force.
  TAPIEngine& engine() { return *GetAPIEngine(); }

  TestPeer peer;
  TestHost host;
  Gate gate;
};

TEST_F(HttpTasks, GetAndPostAnswerWithTheReplyBodyAndTheirDialogIds) {
  peer.SetReply("/info/get.do", Json("{\"code\": 1}"));
  peer.SetReply("/info/post.do", Json("{\"code\": 2}"));
  host.SetAppInfo("linux", "", "3.1.0");

  // The version is already set here, so its absence from this request shows that the method
  // decides about the header, not a missing value.
  int get = host.SendGet(host.CreateDialogID(), (peer.HttpBase() + "/info/get.do?a=1").c_str());
  HostEvent answer = host.AnswerOf(_REQUEST_HTTP_SENDGET, get);
  EXPECT_EQ(answer.status, 0);
  EXPECT_EQ(answer.text, "{\"code\": 1}");

  // Set only after the GET has been answered, so the token can't slip into that request and the
  // check for its absence stays exact.
  host.UpdateToken("tok-7");
  int post = host.SendPost(host.CreateDialogID(), (peer.HttpsBase() + "/info/post.do").c_str(), "{\"x\": 1}");
  answer = host.AnswerOf(_REQUEST_HTTP_SENDPOST, post);
  EXPECT_EQ(answer.status, 0);
  EXPECT_EQ(answer.text, "{\"code\": 2}");

  // The order is fixed because the GET was answered before the POST was sent: index 0 is the GET,
  // index 1 the POST.
  auto requests = peer.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/info/get.do?a=1");
  EXPECT_EQ(requests[0].rawHeader.find("VD-IM-TOKEN"), std::string::npos) << "no token set yet";
  EXPECT_EQ(requests[0].rawHeader.find("VD_IM_VERSION"), std::string::npos) << "GET carries no version";
  EXPECT_EQ(requests[1].scheme, "https");
  EXPECT_EQ(requests[1].body, "{\"x\": 1}");
  // The line end is part of the searched text, so a longer value that merely begins with tok-7
  // would not match.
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
  // Only the header claims gzip, while the body stays plain. Decoding fails, and the task ends
  // with status 4 and no text instead of handing over the raw body.
  TPeerReply corrupt = Json("this is not gzip data");
  corrupt.headers.push_back({"Content-Encoding", "gzip"});
  peer.SetReply("/corrupt.do", corrupt);

  // Each failure has its own status and an empty text: an HTTP error gives 6 even though a body of
  // {} came with it, an undecodable body 4, and a connection that can't be made 2.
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
  // The server is given as host and port without a scheme; the manager has to put it in front of a
  // URL that is only a path.
  engine().SetHttpServer("127.0.0.1:" + std::to_string(peer.HttpPort()));
  int id = host.SendGet(host.CreateDialogID(), "/public/info/ping.do");
  HostEvent answer = host.AnswerOf(_REQUEST_HTTP_SENDGET, id);
  EXPECT_EQ(answer.status, 0);
  EXPECT_EQ(answer.text, "pong");
}

// URLs come in message contents. A path or query holding a control byte
// fails the GET, POST or download with its transport status before anything
// is sent (not even a connection is made); a blank travels encoded.
TEST_F(HttpTasks, UrlsWithControlBytesSendNothing) {
  // A raw server keeps the request as text, so the test can compare the request line itself.
  TRawTcpServer server;
  ASSERT_TRUE(server.Start());
  server.SetReply({"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"});
  TempDir dir;
  const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
  struct Case {
    const char* what;
    std::string path;
    const char* sent;  // the request target on the wire; null: nothing sent
  } cases[] = {
      {"bare LF in the query", "/f?x=1\nX-Evil: 1", nullptr},
      {"CR LF in the query", "/f?x=1\r\nX-Evil: 1", nullptr},
      {"a whole request after the path", "/f\r\n\r\nGET /evil HTTP/1.1\r\nHost: x\r\n\r\n", nullptr},
      {"tab in the path", "/f\tg", nullptr},
      {"DEL in the query", "/f?x=\x7f", nullptr},
      {"blanks", "/f g?x=a b", "/f%20g?x=a%20b"},
  };
  // The same bad URL gives status 2 for a GET or POST but 3 for a download, so each kind brings
  // its own failure status.
  const struct Kind {
    const char* name;
    int code;
    int failure;
    std::function<int(int dialog, const std::string& url)> send;
  } kinds[] = {
      {"GET", _REQUEST_HTTP_SENDGET, 2, [&](int id, const std::string& url) { return host.SendGet(id, url.c_str()); }},
      {"POST", _REQUEST_HTTP_SENDPOST, 2,
       [&](int id, const std::string& url) { return host.SendPost(id, url.c_str(), "{}"); }},
      {"download", _REQUEST_HTTP_DOWNFILE, 3,
       [&](int id, const std::string& url) {
         return host.DownloadFile(id, url.c_str(), dir.File("file.bin").c_str(), 0);
       }},
  };
  // Runs on across the kinds, as the server's list does. Of the 18 calls, three kinds times six
  // cases, only the "blanks" case of each kind is sent, so it ends at 3.
  size_t expected = 0;
  for (const Kind& kind : kinds) {
    for (const Case& c : cases) {
      const HostEvent answer = host.AnswerOf(kind.code, kind.send(host.CreateDialogID(), base + c.path));
      EXPECT_EQ(answer.status, c.sent ? 0 : kind.failure) << kind.name << ": " << c.what;
      if (c.sent) ++expected;
      const std::vector<std::string> wire = server.Requests();
      // Checked after every call, so a request that slipped out is blamed on the case that sent
      // it. Fatal, because wire.back() below needs the entry just added.
      ASSERT_EQ(wire.size(), expected) << kind.name << ": " << c.what;
      if (c.sent) {
        // Position 0 means the record begins with this request line. A download goes out as a GET,
        // so only the POST kind needs the other verb.
        EXPECT_EQ(wire.back().find(std::string(kind.code == _REQUEST_HTTP_SENDPOST ? "POST " : "GET ") + c.sent +
                                   " HTTP/1.1\r\n"),
                  0u)
            << kind.name << ": " << wire.back();
      }
    }
  }
}

TEST_F(HttpTasks, Pool200PathsRunWhileThePool300WorkersAreHeld) {
  // Each request to this path keeps the worker that sent it busy until the gate opens.
  peer.SetHandler("/slow.do", [&](const TPeerRequest&) {
    gate.Wait();
    return Json("slow");
  });
  peer.SetReply("/redpacket/open.do", Json("fast"));
  int slow1 = host.SendGet(host.CreateDialogID(), (peer.HttpBase() + "/slow.do").c_str());
  int slow2 = host.SendPost(host.CreateDialogID(), (peer.HttpBase() + "/slow.do").c_str(), "{}");
  // Pool 300 has two workers, so one held GET and one held POST use it up. Without this wait the
  // next request might go out while a worker is still free, and the test would prove nothing.
  ASSERT_TRUE(gate.WaitForWaiting(2)) << "both pool-300 workers are busy";

  // The path alone sends this POST to pool 200. Queued behind the slow ones it would get no answer
  // while the gate is shut.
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
  // Four requests for two workers: two end up held at the peer and two stay queued, so Release
  // meets both kinds.
  for (int i = 0; i < 4; ++i) host.SendGet(host.CreateDialogID(), (peer.HttpBase() + "/held.do").c_str());
  ASSERT_TRUE(gate.WaitForWaiting(2));
  // Taken only once two requests are known to be at the peer, so the time covers Release alone.
  // The gate is still shut, so Release can't be quick merely because the replies came in.
  auto start = steady_clock::now();
  host.Release();
  EXPECT_LT(steady_clock::now() - start, PromptLimit(500));
  // Requests cut off by Release are dropped without an event, not reported as failures.
  EXPECT_TRUE(host.EventsOf(_REQUEST_HTTP_SENDGET).empty());
}

TEST_F(HttpTasks, ReviewRewriteMarksBalanceQueriesOnlyWhenTheReviewTextMatches) {
  peer.SetReply("/ucproxy/app/imbalance.do", Json("ok"));
  std::string url = peer.HttpBase() + "/ucproxy/app/imbalance.do?coin=1";
  host.SetAppInfo("os", "", "2.0");
  host.SendGet(host.CreateDialogID(), url.c_str());
  // The text names the app info set above, "os" and "2.0". From here on a matching query gets
  // audit=1; once the version changes to 3.0 below, the text no longer fits and the URL goes out
  // unchanged.
  engine().UpdateSession([](TEngineSession& s) { s.auditInfo = "review: os 2.0"; });
  host.AnswerOf(_REQUEST_HTTP_SENDGET, host.SendGet(host.CreateDialogID(), url.c_str()));
  host.AnswerOf(_REQUEST_HTTP_SENDPOST,
           host.SendPost(host.CreateDialogID(), (peer.HttpBase() + "/ucproxy/app/imbalance.do").c_str(), "{}"));
  host.SetAppInfo("os", "", "3.0");
  host.AnswerOf(_REQUEST_HTTP_SENDGET, host.SendGet(host.CreateDialogID(), url.c_str()));
  // The first GET was sent without waiting for its answer. Three GET answers mean that it too has
  // reached the peer before the records are read.
  ASSERT_TRUE(host.WaitForCount(_REQUEST_HTTP_SENDGET, 3));
  std::vector<std::string> targets;
  for (auto& r : peer.Requests()) targets.push_back(r.target);
  // Sorted because that first GET may arrive before or after the second. The marked POST had no
  // query and gets ?audit=1, the marked GET had one and gets &audit=1, and the other two stay as
  // they were.
  std::sort(targets.begin(), targets.end());
  EXPECT_EQ(targets, (std::vector<std::string>{"/ucproxy/app/imbalance.do?audit=1", "/ucproxy/app/imbalance.do?coin=1",
                                                "/ucproxy/app/imbalance.do?coin=1",
                                                "/ucproxy/app/imbalance.do?coin=1&audit=1"}));
}

// What the facade queued, as the task manager would have received it.
struct Queued {
  int code;
  int dialogID;
  std::string param1, param2, param3;
  bool operator==(const Queued& o) const {
    return std::tie(code, dialogID, param1, param2, param3) ==
           std::tie(o.code, o.dialogID, o.param1, o.param2, o.param3);
  }
};

// Lets gtest print both packets in words when a comparison fails. It has to stand in the same
// namespace as Queued to be found by argument lookup.
std::ostream& operator<<(std::ostream& out, const Queued& q) {
  return out << q.code << " dialog " << q.dialogID << " [" << q.param1 << "] [" << q.param2 << "] [" << q.param3
             << "]";
}

TEST_F(HttpTasks, QueuedPacketsCarryTheirArgumentsAndDialogIds) {
  std::mutex mutex;
  std::vector<Queued> queued;
  // The sink owns each packet it is given: it copies five fields and lets the packet go, so no
  // worker runs it and the peer is not asked.
  engine().SetRequestSink([&](std::unique_ptr<TAPIPacket> p) {
    std::lock_guard<std::mutex> lock(mutex);
    queued.push_back({p->code, p->dialogID, p->param1, p->param2, p->param3});
  });
  // An empty queue gives a packet with code -1, which shows up as a plain mismatch instead of a
  // read from an empty vector.
  auto last = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    return queued.empty() ? Queued{-1, -1, "", "", ""} : queued.back();
  };

  // The expected texts pin the facade's encoding: quotes inside values are escaped, and numbers
  // stay bare in item lists but become text as separate parameters, such as "-1" and "60". A group
  // command given as items loses its trailing comma and gains braces, while one given as a ready
  // object passes unchanged.
  struct Case {
    const char* call;
    std::function<int()> queue;
    Queued want;  // dialog id -1: the one the call returned, a new one
  } cases[] = {
      {"SendPromptMsg", [&] { return host.SendPromptMsg("bob@vorda", "say \"hi\"", "{\"k\": 1}"); },
       {_REQUEST_PROMPTMSG, -1,
        "\"touser\": \"bob@vorda\",\"msg\": \"say \\\"hi\\\"\",\"remark\": \"{\\\"k\\\": 1}\",", "", ""}},
      {"SendVoiceCall", [&] { return host.SendVoiceCall("chan-1", "bob@vorda", 3, "busy"); },
       {_REQUEST_VOICECALL, -1,
        "\"cmd\": 3,\"touser\": \"bob@vorda\",\"channelName\": \"chan-1\",\"reason\": \"busy\",", "", ""}},
      {"GetSpecialHistoryMsg", [&] { return host.GetSpecialHistoryMsg("session-9", "bob@vorda", 42, 20); },
       {_REQUEST_HTTP_GETSPECIALMSG, -1, "session-9",
        "\"useraccount\": \"bob@vorda\",\"lastid\": 42,\"pagesize\": 20,", ""}},
      {"GroupCommand items", [&] { return host.GroupCommand(7, "\"cmd\": \"join\",\"groupid\": \"g1\","); },
       {_REQUEST_HTTP_GROUPCOMMAND, 7, "{\"cmd\": \"join\",\"groupid\": \"g1\"}", "", ""}},
      {"GroupCommand object", [&] { return host.GroupCommand(8, "{\"cmd\": \"quit\"}"); },
       {_REQUEST_HTTP_GROUPCOMMAND, 8, "{\"cmd\": \"quit\"}", "", ""}},
      {"UpdateUsersInfo", [&] { return host.UpdateUsersInfo(11); }, {_REQUEST_SYNC_FRIENDLIST, 11, "", "", ""}},
      {"RevokeMsg", [&] { return host.RevokeMsg(57); }, {_REQUEST_HTTP_REVOKEMSG, 57, "", "", ""}},
      {"GetHistoryMsg", [&] { return host.GetHistoryMsg("bob@vorda", -1, 60); },
       {_REQUEST_GETHISTORY, -1, "bob@vorda", "-1", "60"}},
      {"UserCommand", [&] { return host.UserCommand(9, "{\"cmd\": \"other\"}"); },
       {_REQUEST_HTTP_USERCOMMAND, 9, "{\"cmd\": \"other\"}", "", ""}},
  };
  // Only calls that make their own id move this on. Ids handed in by the caller, such as 57, don't
  // count, so the new ones must rise among themselves.
  int previousNewId = 0;
  for (Case& c : cases) {
    int id = c.queue();
    Queued want = c.want;
    if (want.dialogID == -1) {
      EXPECT_GT(id, previousNewId) << c.call << ": a new dialog id";
      previousNewId = id;
      want.dialogID = id;
    }
    EXPECT_EQ(id, want.dialogID) << c.call;
    EXPECT_EQ(last(), want) << c.call;
  }
  size_t count = queued.size();
  // The call returns 0 rather than the dialog id 5 it was given, which tells the caller that no
  // answer will follow.
  EXPECT_EQ(host.UpdateLastRead(5, "bob"), 0) << "no account database";
  EXPECT_EQ(queued.size(), count) << "nothing queued without an account database";
}

// Requests whose work is not in the library yet answer 12 ("not run"), as
// user commands do, never a success; the read receipt has no work to do and
// answers 0 at once.
TEST_F(HttpTasks, RequestsWithoutTheirWorkAnswerNotRun) {
  struct Case {
    int code;
    int status;
  } cases[] = {
      {_REQUEST_READMSG, 0},
      {_REQUEST_HTTP_USERCOMMAND, 12},
  };
  for (const Case& c : cases) {
    int id = host.CreateDialogID();
    // Posted straight to the engine, so the status comes from the worker's side and not from a
    // check in the facade.
    engine().PostPacket(MakeRequestPacket(c.code, id, "{}"));
    HostEvent answer = host.AnswerOf(c.code, id);
    EXPECT_EQ(answer.status, c.status) << c.code;
    EXPECT_EQ(answer.text, "") << c.code;
  }
  EXPECT_EQ(peer.RequestCount(), 0u) << "nothing was sent";
}

// The HTTP clients' hooks follow the engine in force and never read a freed
// one: between Release and the next Init a synchronous call sends nothing,
// after it the call carries the new engine's token.
TEST_F(HttpTasks, SynchronousCallsAfterReleaseFollowTheEngineInForce) {
  peer.SetReply("/s.do", Json("sync"));
  const std::string url = peer.HttpBase() + "/s.do";
  // Gives the first engine a token of its own, so a hook still reading that engine would show up
  // in the header checked at the end.
  host.UpdateToken("first-engine");
  host.Release();
  EXPECT_STREQ(host.SyncSendGet(0, url.c_str()), "") << "stopped: nothing is sent";
  host.Init();
  host.UpdateToken("second-engine");
  EXPECT_STREQ(host.SyncSendGet(0, url.c_str()), "sync");
  auto requests = peer.Requests();
  // Exactly one record: the call made between Release and Init never reached the peer, and the
  // later one did.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_NE(requests[0].rawHeader.find("VD-IM-TOKEN: second-engine\r\n"), std::string::npos)
      << requests[0].rawHeader;
}

// A manager on its own, to see which worker ran each request.
TEST(HttpTaskRouting, PathsAndCodesPickTheirWorkers) {
  SetPluginExiting(false);  // no engine here: cleared as a new engine would
  TestPeer peer;
  ASSERT_TRUE(peer.Start());
  peer.SetReply("/a.do", Json("a"));
  std::mutex mutex;
  std::condition_variable done;
  std::map<int, int> tagOf;  // dialog id -> worker tag
  // Runs on the worker threads, hence the lock. The workers' start announcements are skipped,
  // since an entry for them would let the map reach the awaited size before all tasks have run.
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
    // Lowest tag of the pool expected to run the task: 200 and 300 have two workers each, 0 has
    // four.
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
    // Requests without a path leave this empty, so their code alone picks the pool: the group
    // command goes to 300, history and read receipt to the main workers.
    p->param1 = c.path.empty() ? "" : peer.HttpBase() + c.path;
    manager.PostTask(std::move(p));
  }
  std::unique_lock<std::mutex> lock(mutex);
  // Ids 1 to 7 are all different, so the map holds seven entries only when every task has come
  // back. The lock stays held while the tags are read below.
  ASSERT_TRUE(done.wait_for(lock, seconds(10), [&] { return tagOf.size() == std::size(cases); }));
  id = 1;
  for (const Case& c : cases) {
    // Counts the ids again in the order they were posted, which pairs each tag with its case.
    int tag = tagOf[id++];
    // Any worker of the pool will do: for pool 200 the tags 200 and 201 pass and 202 fails.
    int span = c.firstTag == 0 ? 4 : 2;
    EXPECT_TRUE(tag >= c.firstTag && tag < c.firstTag + span) << c.code << " " << c.path << " ran on " << tag;
  }
}

// The routing table: a request code routed to the table runs the handler
// installed for it, and every GET and POST passes the request hook and, when
// it succeeded, the reply hook, which may replace the answer text and whose
// result becomes the task's.
TEST(HttpTaskRouting, TheTableRunsTheHandlerInstalledForEachTask) {
  SetPluginExiting(false);  // no engine here: cleared as a new engine would
  TestPeer peer;
  ASSERT_TRUE(peer.Start());
  peer.SetReply("/a.do", Json("a"));
  peer.SetReply("/nested.do", Json("n"));
  std::mutex mutex;
  std::vector<std::unique_ptr<TAPIPacket>> delivered;
  // Needs no lock: RunTask does its work before it returns, so handlers and hooks run on the
  // test's own thread. The delivered list does need one, because the started workers also call the
  // sink.
  std::vector<std::string> ran;
  THttpTaskManager manager([&](std::unique_ptr<TAPIPacket> p) {
    std::lock_guard<std::mutex> lock(mutex);
    if (p->code != _EVENT_WORKER_STARTED) delivered.push_back(std::move(p));
  });
  THttpRoutes& routes = manager.Routes();
  routes.SetTaskHandler(_REQUEST_HTTP_USERCOMMAND, [&](TAPIPacket&) {
    ran.push_back("user command");
    // The handler's return value becomes the status of the delivered packet.
    return 7;
  });
  // A retried request: one handler made for the packet runs both attempts.
  routes.SetTaskFactory(_REQUEST_GETHISTORY, [&](const TAPIPacket&) -> THttpRoutes::TTaskHandler {
    ran.push_back("made");
    // Shared, so that every copy of the handler counts on the same number. The factory runs once
    // per packet, and the next packet would begin at attempt 1 again.
    auto attempts = std::make_shared<int>(0);
    return [&ran, attempts](TAPIPacket& packet) {
      ran.push_back("attempt " + std::to_string(++*attempts));
      // Both attempts write this, yet the delivered text is expected to be empty: for this code
      // the handler's text is not passed on.
      packet.result = "partial";
      // The first attempt returns 3 and is run again; the second returns 0, which is the status
      // delivered.
      return *attempts == 1 ? 3 : 0;
    };
  });
  // Returning 1 lets the request go out. Returning 0 with handled set ends the task here with
  // status 0, no send and no reply hook.
  routes.SetRequestHook([&](TAPIPacket&, const std::string& url, const std::string&, int& handled) {
    ran.push_back("request");
    if (url.find("/handled.do") == std::string::npos) return 1;
    handled = 1;
    return 0;
  });
  // Runs only after a successful exchange, so the refused connection shows "request" alone. The
  // return value replaces the status but not the text: the nested case ends with 9 and still
  // carries "seen n".
  routes.SetReplyHook([&](TAPIPacket& packet, const std::string& url, const std::string& reply) {
    ran.push_back("reply");
    packet.result = "seen " + reply;
    return url.find("/nested.do") == std::string::npos ? 0 : 9;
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
      {_REQUEST_GETHISTORY, "", {"made", "attempt 1", "attempt 2"}, 0, ""},
      {_REQUEST_HTTP_SENDGET, peer.HttpBase() + "/a.do", {"request", "reply"}, 0, "seen a"},
      {_REQUEST_HTTP_SENDPOST, peer.HttpBase() + "/a.do", {"request", "reply"}, 0, "seen a"},
      {_REQUEST_HTTP_SENDPOST, peer.HttpBase() + "/handled.do", {"request"}, 0, ""},
      {_REQUEST_HTTP_SENDPOST, peer.HttpBase() + "/nested.do", {"request", "reply"}, 9, "seen n"},
      {_REQUEST_HTTP_SENDGET, "http://127.0.0.1:1/refused.do", {"request"}, 2, ""},
      {_REQUEST_READMSG, "", {}, 0, ""},
  };
  for (const Case& c : cases) {
    ran.clear();
    {
      // Released before RunTask, because the sink takes the same mutex on this thread and would
      // otherwise deadlock.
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
  // /a.do twice and /nested.do once. The refused request went to another port and is not counted.
  EXPECT_EQ(peer.Requests().size(), 3u) << "the handled request is never sent";

  ran.clear();
  {
    std::lock_guard<std::mutex> lock(mutex);
    delivered.clear();
  }
  // An internal task with no handler installed must neither touch the table's hooks nor reach the
  // sink.
  manager.RunTask(MakeRequestPacket(_REQUEST_SYNC_FRIENDLIST, 0));
  EXPECT_TRUE(ran.empty());
  {
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_TRUE(delivered.empty()) << "internal tasks are never delivered";
  }
  TAPIPacket command;
  command.code = _REQUEST_HTTP_USERCOMMAND;
  // A table of its own without any handler gives the same 12 that the host sees for a user
  // command.
  EXPECT_EQ(THttpRoutes().RunTask(command), 12) << "no handler installed: not run";
}

TEST(HttpTaskHelpers, QueryValuesAndSynchronousCalls) {
  SetPluginExiting(false);  // no engine here: cleared as a new engine would
  // An escape takes exactly two hex digits, so %41b gives "Ab". The key must match as a whole:
  // xqrid doesn't count as qrid, and a missing key gives an empty value.
  struct Case {
    std::string url, key, want;
  } cases[] = {
      {"http://h/p?qrid=%41b&x=1", "qrid", "Ab"}, {"http://h/p?x=1&qrid=%41", "qrid", "A"},
      {"http://h/p?x=1", "qrid", ""},            {"http://h/p?xqrid=1", "qrid", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(THttpTaskManager::GetQueryValue(c.url, c.key), c.want) << c.url;

  // Needs neither a sink nor started workers, since synchronous calls hand their reply and error
  // straight to the caller.
  THttpTaskManager manager(nullptr);
  int error = 0;
  // With no HTTP server set, a bare path has no host to go to and fails with 2. A host that
  // refuses the connection gives 1 below, so the two can be told apart.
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
  // The host is initialised but not started, so nothing takes tasks off the queue and the count
  // after both calls is exact.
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
