// The datagram engine against the test peer's IM server on loopback, with
// protocol time on a manual clock.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <set>
#include <thread>

#include "im/im_packet.h"
#include "im/im_server.h"
#include "im_server.h"
#include "net/socket_util.h"
#include "support/temp_dir.h"
#include "support/time_limits.h"

namespace {

int LocalPort(int sock) {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &len);
  return ntohs(addr.sin_port);
}

bool WaitUntil(const std::function<bool()>& pred, int ms = 10000) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

// The times the thread of this process named `name` has woken from a sleep
// (its voluntary context switches); -1 when there is no such thread.
long ThreadWakes(const std::string& name) {
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return -1;
  long wakes = -1;
  while (dirent* entry = readdir(tasks)) {
    const std::string task = std::string("/proc/self/task/") + entry->d_name;
    std::string comm;
    std::ifstream(task + "/comm") >> comm;
    if (comm != name) continue;
    std::ifstream status(task + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) wakes = std::stol(line.substr(line.find(':') + 1));
  }
  closedir(tasks);
  return wakes;
}

std::string Request(const std::string& id, const std::string& recroute = "") {
  TIMPacket p;
  p.SetId(id);
  p.SetTransId("t-" + id);
  p.SetFrom("me@vorda");
  p.SetTo("server");
  p.SetMethod(IM_METHOD_MESSAGE);
  p.SetRecRoute(recroute);
  p.AddParam("n", id);
  return p.ToRequestText();
}

// A request of exactly `size` bytes.
std::string RequestOfSize(const std::string& id, size_t size) {
  std::string text = Request(id);
  TIMPacket p;
  p.Parse(text);
  p.AddParam("pad", "");
  size_t base = p.ToRequestText().size();
  TIMPacket padded;
  padded.Parse(text);
  padded.AddParam("pad", std::string(size - base, 'x'));
  return padded.ToRequestText();
}

class IMTransportTest : public testing::Test {
 protected:
  void SetUp() override {
    SetClock(&clock_);
    ASSERT_TRUE(peer_.Start());
  }
  void TearDown() override {
    client_.reset();
    peer_.Stop();
    SetClock(nullptr);
  }

  void StartClient(int poolSize = 500, int ringSize = 500, TIMLogCallBack log = nullptr) {
    client_ = std::make_unique<TIMClient>(
        [this](const std::string& text, const std::string& host, int port) {
          std::lock_guard<std::mutex> lock(mutex_);
          if (text.rfind(kMarker, 0) == 0) {
            lastMarker_ = std::max(lastMarker_, std::stoi(text.substr(std::strlen(kMarker))));
            return;
          }
          dispatched_.push_back(text);
          EXPECT_EQ(host, "127.0.0.1");
          EXPECT_EQ(port, peer_.Port());
        },
        [this] { return TIMAddress{"127.0.0.1", peer_.Port()}; }, [this] { return exiting_.load(); });
    client_->SetResendPoolSize(poolSize);
    client_->SetKeyRingSize(ringSize);
    client_->SetLogCallBack(std::move(log));
    client_->Start(1);
    HandOverSocket();
    // Until the receive loop has taken the socket, sends are lost: probe with
    // "o" as the connection controller does, then forget the probes.
    int probes = 0;
    ASSERT_TRUE(WaitUntil([&] {
      probes += client_->Send("o", "127.0.0.1", peer_.Port());
      return peer_.WaitFor([&] { return CountAtPeer("o") > 0; }, 5);
    }));
    ASSERT_TRUE(peer_.WaitFor([&] { return CountAtPeer("o") == probes; }));
    peer_.ClearRecords();
    sentBefore_ = IMDatagramsSent();
  }

  int HandOverSocket() {
    int sock = UdpBind("127.0.0.1", 0);
    EXPECT_GT(sock, 0);
    peer_.SetClientPort(LocalPort(sock));
    client_->SetSocket(sock);
    return sock;
  }

  std::vector<std::string> Dispatched() {
    std::lock_guard<std::mutex> lock(mutex_);
    return dispatched_;
  }
  size_t DispatchedCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return dispatched_.size();
  }
  bool WaitDispatched(size_t n) {
    return WaitUntil([&] { return DispatchedCount() >= n; });
  }
  int CountAtPeer(const std::string& text) {
    return peer_.CountReceived([&](const std::string& t) { return t == text; });
  }

  // Moves protocol time on by whole seconds, one resend visit at a time.
  void Seconds(int n) {
    for (int i = 0; i < n; ++i) {
      int tick = client_->ResendCtrl()->Tick();
      clock_.Advance(1000);
      ASSERT_TRUE(WaitUntil([&] { return client_->ResendCtrl()->Tick() != tick; }));
    }
  }
  // Every datagram the client sent has reached the peer (dropped by a rule
  // or taken in), and the peer has answered and sent on everything.
  bool PeerCaughtUp() {
    if (peer_.Undelivered() != 0) return false;
    int64_t in = static_cast<int64_t>(peer_.FromClientCount());
    return in == IMDatagramsSent() - sentBefore_ && peer_.Undelivered() == 0;
  }
  // Until nothing is on its way: the peer has everything the client sent
  // and has sent on all it had to, and a marker letter sent after that has
  // been handed on, so the client has taken in everything before it (a
  // marker that a drop rule takes is sent again). Repeated until a round
  // hands nothing on and makes the client send nothing.
  void Settle() {
    for (;;) {
      size_t handed = DispatchedCount();
      int64_t sent = IMDatagramsSent();
      ASSERT_TRUE(WaitUntil([&] { return PeerCaughtUp(); }));
      // Each round's marker is its own, so a late copy of an earlier one
      // proves nothing. A letter is never resent, and the kernel may drop a
      // datagram when a burst fills the client's receive buffer: send it
      // again each second until it arrives.
      const int round = ++markerRounds_;
      const std::string marker = kMarker + std::to_string(round);
      bool arrived = false;
      for (int attempt = 0; attempt < 30 && !arrived; ++attempt) {
        for (bool dropped = true; dropped;) {
          size_t records = peer_.RecordCount();
          peer_.SendText(marker);
          std::vector<PeerImDatagram> d = peer_.Datagrams();
          dropped = std::any_of(d.begin() + static_cast<long>(records), d.end(),
                                [&](const PeerImDatagram& x) { return x.dropped && x.text == marker; });
        }
        arrived = WaitUntil([&] { return LastMarker() >= round; }, 1000);
      }
      ASSERT_TRUE(arrived);
      if (DispatchedCount() == handed && IMDatagramsSent() == sent) return;
    }
  }
  int LastMarker() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastMarker_;
  }

  // A letter: handed on without an acknowledgement; kept out of dispatched_.
  static constexpr const char* kMarker = "~settled";
  TManualClock clock_;
  TestImServer peer_;
  std::atomic<bool> exiting_{false};
  std::mutex mutex_;
  std::vector<std::string> dispatched_;
  int lastMarker_ = 0;
  int markerRounds_ = 0;
  int64_t sentBefore_ = 0;
  std::unique_ptr<TIMClient> client_;
};

TEST_F(IMTransportTest, LetterIsHandedOnWithoutAcknowledgement) {
  StartClient();
  peer_.SendRaw(std::string(1, static_cast<char>(~'t')));
  ASSERT_TRUE(WaitDispatched(1));
  Settle();
  EXPECT_EQ(Dispatched(), std::vector<std::string>{"t"});
  EXPECT_TRUE(peer_.ReceivedTexts().empty());
}

TEST_F(IMTransportTest, PushIsAcknowledgedAndHandedOnWithLogLines) {
  std::mutex logMutex;
  std::vector<std::pair<std::string, int>> logged;
  StartClient(500, 500, [&](const std::string& text, const std::string&, int, int received) {
    std::lock_guard<std::mutex> lock(logMutex);
    if (text != "o") logged.emplace_back(text, received);  // not the start-up probes
    return 1;
  });
  PeerImEnvelope push;
  push.id = "p1@server";
  push.transid = "pt1";
  push.from = "server";
  push.to = "me@vorda";
  push.recroute = "edge-7";
  push.contenttype = "im";
  push.params = {{"msgtype", "text"}};
  peer_.SendEnvelope(push);
  ASSERT_TRUE(WaitDispatched(1));
  EXPECT_EQ(Dispatched()[0], push.ToText());

  TIMPacket parsed;
  ASSERT_TRUE(parsed.Parse(push.ToText()));
  const std::string ack = MakeAckText(parsed, 1);
  ASSERT_TRUE(peer_.WaitFor([&] { return CountAtPeer(ack) == 1; }));
  PeerImEnvelope seen;
  ASSERT_TRUE(seen.Parse(ack));
  EXPECT_EQ(seen.kind, 2);
  EXPECT_EQ(seen.status, 1);
  EXPECT_EQ(seen.route, "edge-7");
  std::lock_guard<std::mutex> lock(logMutex);
  EXPECT_EQ(logged, (std::vector<std::pair<std::string, int>>{{ack, 0}, {push.ToText(), 1}}));
}

TEST_F(IMTransportTest, DuplicatedPushIsHandedOnOnceAndAnsweredAgain) {
  StartClient();
  peer_.AddRule({PeerImDirection::kOut, PeerImMatch::kRequests, PeerImAction::kDuplicate});
  PeerImEnvelope push;
  push.id = "dup@server";
  push.transid = "pt";
  push.from = "server";
  push.to = "me@vorda";
  push.recroute = "edge-1";
  push.contenttype = "im";
  peer_.SendEnvelope(push);
  const std::string repeatAnswer = MakeRepeatAnswer(push.ToText(), 0);
  ASSERT_NE(repeatAnswer.find("\"response\":0,"), std::string::npos);
  ASSERT_TRUE(peer_.WaitFor([&] { return CountAtPeer(repeatAnswer) == 1; }));
  Settle();
  EXPECT_EQ(Dispatched(), std::vector<std::string>{push.ToText()});
  TIMPacket parsed;
  parsed.Parse(push.ToText());
  EXPECT_EQ(CountAtPeer(MakeAckText(parsed, 1)), 2);  // every copy is acknowledged on arrival
  EXPECT_EQ(peer_.ReceivedTexts().size(), 3u);
}

TEST_F(IMTransportTest, KeyRingForgetsAPushAfterFiveHundredOtherKeys) {
  StartClient();
  const std::string first = peer_.SendPush("me@vorda", "im", {{"n", "first"}});
  // In batches, so the client's socket buffer never overflows.
  for (int i = 0; i < 499; ++i) {
    peer_.SendPush("me@vorda", "im", {{"n", std::to_string(i)}});
    if (i % 100 == 99) {
      ASSERT_TRUE(WaitDispatched(i + 2));
    }
  }
  peer_.SendText(first);  // 499 keys later: still a repeat
  const std::string last = peer_.SendPush("me@vorda", "im", {{"n", "500th"}});
  ASSERT_TRUE(WaitDispatched(501));
  peer_.SendText(first);  // 500 keys later: new again
  ASSERT_TRUE(WaitDispatched(502));
  Settle();
  std::vector<std::string> d = Dispatched();
  ASSERT_EQ(d.size(), 502u);
  EXPECT_EQ(d[0], first);
  EXPECT_EQ(d[500], last);
  EXPECT_EQ(d[501], first);
  EXPECT_EQ(CountAtPeer(MakeRepeatAnswer(first, 0)), 1);
}

TEST_F(IMTransportTest, UnacknowledgedRequestIsResentOnScheduleThenDropped) {
  peer_.SetAutoAck(false);
  StartClient();
  const std::string request = Request("r1@10.0.0.1");
  client_->SendReliable(request, "127.0.0.1", peer_.Port());
  ASSERT_TRUE(peer_.WaitFor([&] { return CountAtPeer(request) == 1; }));
  // Sends at 0 s, then 4 s after the add, then every 2 s: ten in all.
  auto expectedAt = [](int s) {
    int n = 1;
    for (int t = 4; t <= 20; t += 2) n += s >= t;
    return n;
  };
  for (int s = 1; s <= 30; ++s) {
    Seconds(1);
    ASSERT_TRUE(peer_.WaitFor([&] { return CountAtPeer(request) >= expectedAt(s); })) << s;
    EXPECT_EQ(CountAtPeer(request), expectedAt(s)) << s;
  }
  Settle();
  EXPECT_EQ(CountAtPeer(request), 10);
  EXPECT_EQ(client_->ResendCtrl()->FreeCount(), 500);
}

TEST_F(IMTransportTest, AcknowledgedRequestIsNeverSentAgain) {
  StartClient();
  const std::string request = Request("r2@10.0.0.1");
  client_->SendReliable(request, "127.0.0.1", peer_.Port());
  ASSERT_TRUE(WaitDispatched(1));  // the peer's response
  EXPECT_EQ(TIMClient::GetMessageKey(Dispatched()[0]), TIMClient::GetMessageKey(request));
  Seconds(30);
  Settle();
  EXPECT_EQ(CountAtPeer(request), 1);
  EXPECT_EQ(client_->ResendCtrl()->FreeCount(), 500);
}

// On loopback the server can answer before the send call has returned: the
// request is tracked before it goes out, so that response acknowledges it.
TEST_F(IMTransportTest, ResponseHandedOnBeforeTheSendReturnsStillAcknowledges) {
  const std::string request = Request("r3@10.0.0.1");
  std::atomic<bool> answered{false};
  StartClient(500, 500, [&](const std::string& text, const std::string&, int, int received) {
    if (received || text != request || answered.exchange(true)) return 1;
    // Still inside the send: the response arrives and is handed on.
    PeerImEnvelope response;
    response.kind = 2;
    response.status = 1;
    response.id = "r3@10.0.0.1";
    response.transid = "t-r3@10.0.0.1";
    response.from = "me@vorda";
    response.to = "server";
    peer_.SendEnvelope(response);
    EXPECT_TRUE(WaitDispatched(1));
    return 1;
  });
  peer_.SetAutoAck(false);
  client_->SendReliable(request, "127.0.0.1", peer_.Port());
  ASSERT_TRUE(answered);
  Seconds(30);
  Settle();
  EXPECT_EQ(CountAtPeer(request), 1) << "resent although acknowledged";
  EXPECT_EQ(client_->ResendCtrl()->FreeCount(), 500);
}

TEST_F(IMTransportTest, LossyLinkStillAcknowledgesEveryRequestAndHandsNothingOnTwice) {
  StartClient(2000, 500);
  peer_.AddRule({PeerImDirection::kBoth, PeerImMatch::kAll, PeerImAction::kDrop, 1, 0.2});
  peer_.AddRule({PeerImDirection::kOut, PeerImMatch::kRequests, PeerImAction::kDuplicate});
  std::vector<std::string> requests;
  for (int i = 0; i < 1000; ++i) {
    requests.push_back(Request("q" + std::to_string(i) + "@10.0.0.1"));
    client_->SendReliable(requests.back(), "127.0.0.1", peer_.Port());
  }
  for (int i = 0; i < 200; ++i) peer_.SendPush("me@vorda", "im", {{"n", std::to_string(i)}});
  Settle();
  for (int s = 0; s < 25; ++s) {
    Seconds(1);
    Settle();
  }
  std::vector<std::string> d = Dispatched();
  std::set<std::string> unique(d.begin(), d.end());
  EXPECT_EQ(unique.size(), d.size());
  std::set<std::string> answered;
  for (const auto& text : d)
    if (TIMClient::GetMessageKind(text, nullptr) == 2) answered.insert(TIMClient::GetMessageKey(text));
  int missing = 0;
  for (const auto& r : requests) missing += answered.count(TIMClient::GetMessageKey(r)) == 0;
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(client_->ResendCtrl()->FreeCount(), 2000);
  int dropped = 0;
  for (const auto& g : peer_.Datagrams()) dropped += g.dropped;
  EXPECT_GT(dropped, 300);  // the link really was lossy
}

TEST_F(IMTransportTest, DatagramsAtTheSizeLimitAndBrokenOnesAreRefused) {
  StartClient();
  const std::string largest = RequestOfSize("big@server", kIMDatagramLimit - 1 - 6);
  const std::string tooLarge = RequestOfSize("huge@server", kIMDatagramLimit - 6);
  std::string badSum = PeerImFrame(Request("bad@server"));
  badSum[3] ^= 0x10;
  testing::internal::CaptureStdout();
  for (const std::string& raw : {PeerImFrame(largest), PeerImFrame(tooLarge), std::string(kIMRecvBufferSize, 'z'),
                                 std::string(kIMRecvBufferSize + 2000, 'z'), badSum}) {
    peer_.SendRaw(raw);
  }
  peer_.SendText("m");
  ASSERT_TRUE(WaitDispatched(2));
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(Dispatched(), (std::vector<std::string>{largest, "m"}));
  size_t lines = 0;
  for (size_t at = out.find("IM_CallBack: Message is too length.\n"); at != std::string::npos;
       at = out.find("IM_CallBack: Message is too length.\n", at + 1))
    ++lines;
  EXPECT_EQ(lines, 4u);
  Settle();
  EXPECT_EQ(peer_.ReceivedTexts().size(), 1u);  // only the largest valid one was acknowledged
}

TEST_F(IMTransportTest, TextsThatAreNotEnvelopesAreNotAcknowledged) {
  StartClient();
  const std::string noKind = "hello there, no envelope here";
  const std::string unparsable = "{\"request\": 1,\"id\": \"x\",\"from\": \"y\", broken";
  testing::internal::CaptureStdout();
  peer_.SendText(noKind);
  peer_.SendText(unparsable);
  peer_.SendText("m");
  ASSERT_TRUE(WaitDispatched(2));
  std::string out = testing::internal::GetCapturedStdout();
  // A text with a kind and a key goes on (the dispatcher reports it), one
  // without is dropped.
  EXPECT_EQ(Dispatched(), (std::vector<std::string>{unparsable, "m"}));
  EXPECT_EQ(out, "Recv invalid message\n");
  Settle();
  EXPECT_TRUE(peer_.ReceivedTexts().empty());
}

TEST_F(IMTransportTest, BackToBackDatagramsAreHandedOnInArrivalOrder) {
  StartClient();
  std::vector<std::string> sent;
  for (int i = 0; i < 200; ++i) sent.push_back(peer_.SendPush("me@vorda", "im", {{"n", std::to_string(i)}}));
  ASSERT_TRUE(WaitDispatched(200));
  EXPECT_EQ(Dispatched(), sent);
}

TEST_F(IMTransportTest, ReorderedAndDelayedPushesAreHandedOnAsTheyArrive) {
  StartClient();
  peer_.AddRule({PeerImDirection::kOut, PeerImMatch::kRequests, PeerImAction::kReorder, 2});
  peer_.AddRule({PeerImDirection::kOut, PeerImMatch::kLetters, PeerImAction::kDelay, 1, 0, 400});
  peer_.SendText("d");
  std::vector<std::string> p;
  for (int i = 0; i < 6; ++i) p.push_back(peer_.SendPush("me@vorda", "im", {{"n", std::to_string(i)}}));
  ASSERT_TRUE(WaitDispatched(7));
  // Every second push is held back until the next one overtakes it; the last
  // goes out on its own after a while; the letter, delayed longer, comes last.
  EXPECT_EQ(Dispatched(), (std::vector<std::string>{p[0], p[2], p[1], p[4], p[3], p[5], "d"}));
}

TEST_F(IMTransportTest, LongTextsAreSentWholeUpToTheLimit) {
  StartClient();
  const std::string longPush = RequestOfSize("long@server", 6000);
  peer_.SendText(longPush);
  peer_.SendText(longPush);
  ASSERT_TRUE(peer_.WaitFor([&] { return CountAtPeer(MakeRepeatAnswer(longPush, 0)) == 1; }));

  const std::string fits = RequestOfSize("fits@me", kIMDatagramLimit - 1 - 6);
  const std::string tooLong = fits + " ";
  EXPECT_EQ(client_->Send(tooLong, "127.0.0.1", peer_.Port()), 0);
  client_->SendReliable(tooLong, "127.0.0.1", peer_.Port());
  EXPECT_EQ(client_->ResendCtrl()->FreeCount(), 500);  // refused texts are not tracked
  EXPECT_EQ(client_->Send(fits, "127.0.0.1", peer_.Port()), 1);
  ASSERT_TRUE(peer_.WaitFor([&] { return CountAtPeer(fits) == 1; }));
  Settle();
  EXPECT_EQ(CountAtPeer(tooLong), 0);
}

TEST_F(IMTransportTest, SocketHandOverReplacesAndClearsTheSocket) {
  StartClient();
  int second = HandOverSocket();
  // Sends go out on the new socket once the receive loop has taken it.
  auto fromSecond = [&] {
    for (const auto& d : peer_.Datagrams())
      if (d.fromClient && d.port == LocalPort(second)) return true;
    return false;
  };
  ASSERT_TRUE(WaitUntil([&] {
    client_->Send("o", "127.0.0.1", peer_.Port());
    return peer_.WaitFor(fromSecond, 20);
  }));
  peer_.SetClientPort(LocalPort(second));
  peer_.SendText("t");
  ASSERT_TRUE(WaitDispatched(1));

  client_->ClearSocket();
  ASSERT_TRUE(WaitUntil([&] { return client_->Send("o", "127.0.0.1", peer_.Port()) == 0; }));

  // Senders race hand-overs: each send sees a whole socket, never one being
  // closed or a reused descriptor number.
  std::atomic<bool> stop{false};
  std::thread sender([&] {
    while (!stop) client_->Send("a", "127.0.0.1", peer_.Port());
  });
  for (int i = 0; i < 50; ++i) {
    HandOverSocket();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  stop = true;
  sender.join();
}

TEST_F(IMTransportTest, TheReceiveThreadSleepsUntilADatagramArrives) {
  StartClient();
  Settle();
  const long before = ThreadWakes("im-receive");
  ASSERT_GE(before, 0);
  // Half a minute of protocol time, each resend visit awaited, and at least
  // a fifth of a second of real time, in which a receive loop with a time-out
  // of its own would wake again and again: nothing arrives, so the thread
  // has nothing to wake for, however long this takes.
  const auto start = std::chrono::steady_clock::now();
  Seconds(30);
  while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(200)) Seconds(1);
  EXPECT_LE(ThreadWakes("im-receive") - before, 1);
  // A datagram still wakes it. The kernel counts a voluntary switch when the
  // thread goes back to sleep, which may come just after the hand-on.
  peer_.SendText("t");
  ASSERT_TRUE(WaitDispatched(1));
  EXPECT_TRUE(WaitUntil([&] { return ThreadWakes("im-receive") > before; }));
}

TEST_F(IMTransportTest, StopsPromptlyAndEndsOnTheExitFlag) {
  StartClient();
  client_->SendReliable(Request("s@x"), "127.0.0.1", peer_.Port());
  exiting_ = true;
  ASSERT_TRUE(WaitUntil([&] {
    peer_.SendText("t");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    size_t before = DispatchedCount();
    peer_.SendText("t");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return DispatchedCount() == before;
  }));
  auto start = std::chrono::steady_clock::now();
  client_.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, PromptLimit(1000));
}

TEST(IMLog, CallBackWritesNoFile) {
  TempDir dir;
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  EXPECT_EQ(IMLogCallBack("{\"request\": 1}", "127.0.0.1", 9000, 0), 1);
  EXPECT_EQ(IMLogCallBack("t", "127.0.0.1", 9000, 1), 1);
  EXPECT_FALSE(GetIMLog().IsOpen());
  EXPECT_EQ(ReadWholeFile(dir.File("im.log")), "");
  EXPECT_NE(access(dir.File("im.log").c_str(), F_OK), 0);
  ASSERT_EQ(chdir(old), 0);
}

}  // namespace
