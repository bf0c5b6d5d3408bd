// The demo service against what a long-running service meets: datagrams and
// HTTP requests that are wrong, texts too long to push, requests during a
// start, a restart under signed-in hosts, and a save that fails half-way.
#include <httplib.h>
#include <poll.h>
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "demo_fixture.h"
#include "demo_harness.h"
#include "demo_service.h"
#include "friend_service.h"
#include "history_service.h"
#include "message_service.h"
#include "peer_front.h"
#include "peer_json.h"
#include "peer_limits.h"
#include "support/temp_dir.h"
#include "support/time_limits.h"
#include "user_service.h"

namespace {

using namespace demo_harness;

const std::vector<TPeerAccount> kAccounts = TPeerDemo::Accounts();

// A UDP socket on 127.0.0.1 that talks to the service's IM port.
class TDatagrams {
 public:
  explicit TDatagrams(int imPort) : imPort_(imPort) {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  }
  ~TDatagrams() { close(fd_); }

  int Port() const {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
  }
  void Send(const std::string& bytes) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(imPort_));
    sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  // The text of the next datagram that pred accepts, "" when none comes
  // within the time-out.
  std::string Next(const std::function<bool(const std::string&)>& pred,
                   std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    char buffer[65536];
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
      std::string text;
      if (n > 0 && PeerImUnframe(std::string(buffer, static_cast<size_t>(n)), &text) && pred(text)) return text;
    }
    return "";
  }

 private:
  int fd_ = -1;
  int imPort_;
};

// What a connection got for raw request bytes within 3 s: the status of the
// answer's first line (0 without one), and whether the service closed it
// (looked for after an error only: a good answer keeps the connection).
struct TRawOutcome {
  int status = 0;
  bool closed = false;
};

// A connection to 127.0.0.1:port that has sent bytes; with receiveBuffer,
// its kernel receive buffer is set that small.
int RawConnection(int port, const std::string& bytes, int receiveBuffer = 0) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (receiveBuffer > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  EXPECT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
  return fd;
}

// Reads what fd gets until enough says so, the service closes it (closed
// is then set) or the time-out passes.
std::string RawRead(int fd, const std::function<bool(const std::string&)>& enough, bool* closed = nullptr,
                    std::chrono::milliseconds timeout = std::chrono::seconds(3)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::string got;
  char buffer[4096];
  while (!enough(got)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) {
      if (closed) *closed = true;
      break;
    }
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

TRawOutcome RawRequest(int port, const std::string& bytes, bool halfClose) {
  TRawOutcome outcome;
  const int fd = RawConnection(port, bytes);
  if (halfClose) shutdown(fd, SHUT_WR);
  const std::string got = RawRead(
      fd,
      [](const std::string& got) {
        return got.find("\r\n\r\n") != std::string::npos && got.rfind("HTTP/1.1 4", 0) != 0 &&
               got.rfind("HTTP/1.1 5", 0) != 0;
      },
      &outcome.closed);
  if (got.rfind("HTTP/1.1 ", 0) == 0) outcome.status = std::atoi(got.c_str() + 9);
  close(fd);
  return outcome;
}

// True once pred holds, false when it has not within the time-out.
bool Eventually(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// An HTTP answer as a connection got it whole: the status (0 when none came
// whole) and the body by its Content-Length.
struct TRawAnswer {
  int status = 0;
  std::string body;
};

// The next answer on fd; bytes read past its end are left in carry, where
// the next call begins.
TRawAnswer ReadAnswer(int fd, std::chrono::milliseconds timeout, std::string* carry = nullptr) {
  std::string got = carry ? std::move(*carry) : std::string();
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  size_t whole = 0;  // the answer's length, once its header block is in
  char buffer[65536];
  for (;;) {
    const size_t end = got.find("\r\n\r\n");
    const size_t field = got.find("Content-Length: ");
    if (whole == 0 && end != std::string::npos && field != std::string::npos && field < end)
      whole = end + 4 + std::strtoul(got.c_str() + field + 16, nullptr, 10);
    if (whole > 0 && got.size() >= whole) break;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return TRawAnswer();
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return TRawAnswer();
    got.append(buffer, static_cast<size_t>(n));
  }
  TRawAnswer answer;
  answer.status = std::atoi(got.c_str() + 9);
  const size_t body = got.find("\r\n\r\n") + 4;
  answer.body = got.substr(body, whole - body);
  if (carry) *carry = got.substr(whole);
  return answer;
}

// True once the service has read every byte that the client on fd sent to
// its port: the kernel's receive queue of the service's side (/proc/net/tcp)
// is empty, or the service has closed its side.
bool ServiceHasRead(int fd, int port) {
  sockaddr_in own{};
  socklen_t length = sizeof own;
  getsockname(fd, reinterpret_cast<sockaddr*>(&own), &length);
  char local[32];
  char remote[32];
  std::snprintf(local, sizeof local, "0100007F:%04X", port);
  std::snprintf(remote, sizeof remote, "0100007F:%04X", ntohs(own.sin_port));
  std::ifstream table("/proc/net/tcp");
  for (std::string line; std::getline(table, line);) {
    std::istringstream fields(line);
    std::string slot, from, to, state, queues;
    fields >> slot >> from >> to >> state >> queues;
    if (from == local && to == remote) return std::strtoul(queues.c_str() + queues.find(':') + 1, nullptr, 16) == 0;
  }
  return true;
}

size_t CountOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + part.size())) ++count;
  return count;
}

class DemoPeer : public TDemoServiceTest {
 protected:
  // A request of demo account n with the token of its sign-in (signed in
  // at its first request unless a token is set); null when none was answered
  // within the time-out.
  httplib::Result Post(int n, const std::string& path, const Json::Value& body, int timeoutSeconds = 30) {
    if (tokens[n].empty()) tokens[n] = SignInToken(n);
    return PostAs(tokens[n], path, body, timeoutSeconds);
  }
  // A request that carries the token, or none when it is "".
  httplib::Result PostAs(const std::string& token, const std::string& path, const Json::Value& body,
                         int timeoutSeconds = 30) {
    httplib::Client client("127.0.0.1", options.httpPort ? options.httpPort : service->http.HttpPort());
    client.set_read_timeout(timeoutSeconds, 0);
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("VD-IM-TOKEN", token);
    return client.Post(path.c_str(), headers, PeerJsonReply(body).body, "application/json");
  }
  // An IM login of demo account n from socket, as the sign-in's program
  // sends it; the answer ("t" or "f"), "" when none came.
  std::string ImLogin(TDatagrams& socket, int n) {
    const TPeerAccount& account = kAccounts[static_cast<size_t>(n)];
    PeerImEnvelope e;
    e.method = "register";
    e.id = std::to_string(4821730000 + ++logins) + "@127.0.0.1";
    e.transid = "login-" + std::to_string(logins);
    e.from = e.to = account.account;
    e.client = 1;
    e.params = {{"userid", account.userId}, {"name", account.name}, {"device", "1"},
                {"method", "login"},        {"language", "en"},     {"key", TestImServer::LoginKey(e.id, e.from)}};
    socket.Send(PeerImFrame(e.ToText()));
    return socket.Next([](const std::string& t) { return t == "t" || t == "f"; });
  }
  std::map<int, std::string> tokens;  // demo account -> its token
  int logins = 0;
  static Json::Value Text(int to, const std::string& content) {
    Json::Value body;
    body["touser"] = kAccounts[static_cast<size_t>(to)].account;
    body["type"] = "msg";
    body["content"] = content;
    body["remark"] = "";
    body["device"] = "1";
    body["fromver"] = "1";
    return body;
  }
};

// A datagram that is no letter and no envelope, or whose numbers do not fit,
// is dropped and counted; the service answers the next probe, and an
// envelope with an id too large for any integer is acknowledged with it.
TEST_F(DemoPeer, ABadDatagramIsDroppedAndCountedAndTheServiceGoesOn) {
  ASSERT_TRUE(StartService());
  const std::string deep = std::string(1100, '[') + std::string(1100, ']');
  const std::string huge = "18446744073709551615";
  struct Case {
    const char* what;
    std::string frame;
    bool bad;
  } cases[] = {
      {"nesting past 1,000", PeerImFrame("{\"request\": 1,\"id\": \"1\",\"transid\": \"1\",\"from\": \"x\",\"p\": " + deep + "}"),
       true},
      {"a response status out of range",
       PeerImFrame("{\"response\": 99999999999,\"id\": \"2\",\"transid\": \"2\",\"from\": \"x\"}"), true},
      {"a client out of range",
       PeerImFrame("{\"request\": 1,\"id\": \"3\",\"transid\": \"3\",\"from\": \"x\",\"client\": " + huge + "}"), true},
      {"a frame whose checksum does not match", "01\x01\x02\x03\x04" + std::string(20, '\xA0'), true},
      {"an id beyond every integer type",
       PeerImFrame("{\"request\": 1,\"id\": " + huge + ",\"transid\": \"4\",\"from\": \"x\",\"method\": \"message\"}"),
       false},
  };
  TDatagrams socket(service->im.Port());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t before = service->im.BadDatagrams();
    socket.Send(c.frame);
    if (!c.bad) {
      const std::string ack = socket.Next([](const std::string& t) { return t.find("\"response\"") != std::string::npos; });
      EXPECT_NE(ack.find("\"id\": \"" + huge + "\""), std::string::npos) << ack;
    }
    socket.Send(PeerImFrame("o"));
    EXPECT_EQ(socket.Next([](const std::string& t) { return t == "o"; }), "o") << "the service answers a probe";
    EXPECT_EQ(service->im.BadDatagrams(), before + (c.bad ? 1 : 0));
  }
}

// A host stays signed in while the service restarts on its state: its next
// keep-alive is refused, it logs in again, and the texts sent to it after the
// restart come by push although it took in pushes of the earlier run.
TEST_F(DemoPeer, AHostSignedInThroughARestartGetsTheTextsSentAfterIt) {
  ASSERT_TRUE(StartService());
  const std::string b = kAccounts[1].account;
  auto hostB = SignIn(1);
  {
    auto hostA = SignIn(0);
    hostA->Call("sendmany " + b + " 3 before");
    ASSERT_TRUE(hostB->WaitCount(kMessage, 3));
  }
  RestartService();
  EXPECT_TRUE(service->im.WaitFor([&] { return service->im.Online(b); }, 90000)) << "B logs in again";
  auto hostA = SignIn(0);
  hostA->Call("sendmany " + b + " 3 after");
  auto after = [](const std::vector<TEvent>& events) {
    size_t n = 0;
    for (const TEvent& e : events) n += e.method == kMessage && e.text.find("after") != std::string::npos;
    return n;
  };
  EXPECT_TRUE(hostB->WaitFor([&](const std::vector<TEvent>& events) { return after(events) >= 3; },
                             std::chrono::seconds(30)))
      << "B got " << after(hostB->Events()) << " of the 3 texts";
  EXPECT_EQ(hostB->Query("select content from vd_message where content like 'after%'").size(), 3u);
}

// A restart on a state of 20,000 messages: a send that arrives while the
// service starts is answered once the state is loaded, with an id after the
// stored ones, never with 404 or an id a stored message has.
TEST_F(DemoPeer, ASendDuringTheStartIsAnsweredAfterTheStoredState) {
  constexpr int64_t kStored = 20000;
  {
    TPeerRelayStore store;
    ASSERT_TRUE(store.Open(dir.File("state.db")));
    TPeerRelayStore::Transaction transaction(&store);
    for (int64_t id = 1; id <= kStored; ++id) {
      TPeerHistoryMessage m;
      m.id = id;
      m.fromuser = kAccounts[2].account;
      m.touser = kAccounts[3].account;
      m.content = "stored " + std::to_string(id);
      m.serialid = id;
      store.AddMessage(m);
    }
    store.AddToken("token-of-an-earlier-sign-in", kAccounts[0].account);
  }
  tokens[0] = "token-of-an-earlier-sign-in";
  const std::vector<int> ports = FreePorts(1);
  ASSERT_EQ(ports.size(), 1u);
  options.httpPort = ports[0];
  bool started = false;
  std::thread start([&] { started = StartService(); });
  httplib::Result answer = Post(0, TPeerMessageService::kUserSend, Text(1, "during the start"));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!answer && std::chrono::steady_clock::now() < deadline)
    answer = Post(0, TPeerMessageService::kUserSend, Text(1, "during the start"));
  start.join();
  ASSERT_TRUE(started);
  ASSERT_TRUE(answer) << "no answer";
  EXPECT_EQ(answer->status, 200);
  const Json::Value reply = ParsePeerJson(answer->body);
  EXPECT_EQ(reply["code"].asInt(), 1) << answer->body;
  EXPECT_GT(std::atoll(reply["result"]["msgid"].asString().c_str()), kStored) << answer->body;
}

// A text is stored only when its push fits a datagram that the addressee
// takes in: then it arrives; a longer one is refused with -11 and kept
// nowhere.
TEST_F(DemoPeer, ATextIsDeliveredWhenItsPushFitsAndRefusedOtherwise) {
  ASSERT_TRUE(StartService());
  auto hostB = SignIn(1);
  struct Case {
    size_t length;
    int code;
  } cases[] = {{7000, 1}, {9000, TPeerRelayService::kTooLong}, {10 * 1024 * 1024, TPeerRelayService::kTooLong}};
  size_t delivered = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const size_t relayed = service->relay->Relayed();
    // 10 MB of JSON is read by the front, then parsed: slow under a
    // sanitizer on a loaded machine.
    const httplib::Result answer = Post(0, TPeerMessageService::kUserSend, Text(1, std::string(c.length, 'x')), 120);
    ASSERT_TRUE(answer);
    EXPECT_EQ(ParsePeerJson(answer->body)["code"].asInt(), c.code) << answer->body.substr(0, 200);
    EXPECT_EQ(service->relay->Relayed(), relayed + (c.code == 1 ? 1 : 0));
    if (c.code != 1) continue;
    ASSERT_TRUE(hostB->WaitCount(kMessage, ++delivered));
    const auto rows = hostB->Query("select length(content) from vd_message where fromuser='" + kAccounts[0].account + "'");
    ASSERT_EQ(rows.size(), delivered);
    EXPECT_EQ(rows.back()[0], std::to_string(c.length));
  }
}

// Requests the engine would misread or wait on are answered with their
// error, or the connection closes, within 3 s; a good one still works.
TEST_F(DemoPeer, ABadRequestIsAnsweredOrClosedWithinThreeSeconds) {
  ASSERT_TRUE(StartService());
  const std::string head = "POST /demo/ping HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  std::string longLines;  // ten lines of 7,000 bytes
  for (int i = 0; i < 10; ++i) longLines += "X-Long: " + std::string(7000, 'x') + "\r\n";
  struct Case {
    const char* what;
    std::string bytes;
    bool halfClose;
    int status;  // 0: any answer or a close will do
  } cases[] = {
      {"a header block that never ends", "GET /demo/ping HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Long: " + std::string(3000, 'x'),
       false, 408},
      {"a header block over 64 KiB", "GET /demo/ping HTTP/1.1\r\n" + longLines, false, 431},
      {"a header line longer than the engine reads",
       "GET /demo/ping HTTP/1.1\r\nVD-IM-TOKEN: " + std::string(20000, 'x') + "\r\n\r\n", false, 431},
      {"a header line that never ends past that length", "GET /demo/ping HTTP/1.1\r\nX-Long: " + std::string(9000, 'x'),
       false, 431},
      {"a chunk over the body limit", head + "Transfer-Encoding: chunked\r\n\r\n3200000\r\n", false, 413},
      {"chunks that add up past the body limit",
       head + "Transfer-Encoding: chunked\r\n\r\n1900000\r\n" + std::string(0x1900000, 'x') + "\r\n1900000\r\n", false,
       413},
      {"lines ended by bare line feeds", "GET /demo/ping HTTP/1.1\nHost: 127.0.0.1\n\n", false, 400},
      {"a body without a length", head + "\r\nabc", false, 411},
      {"a negative length", head + "Content-Length: -5\r\n\r\nabc", false, 400},
      {"two lengths that differ", head + "Content-Length: 3\r\nContent-Length: 10\r\n\r\nabc", false, 400},
      {"a length and chunks", head + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", false, 400},
      {"a body over the limit", head + "Content-Length: 60000000\r\n\r\n", false, 413},
      {"half a request, then a half-close", "GET /demo/ping HTTP/1.1\r\nHost: 1", true, 0},
      {"a good request", "GET /demo/ping HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", false, 200},
      {"a good body of several lines", head + "Content-Length: 9\r\n\r\n{\n  \"a\"\n}", false, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TRawOutcome outcome = RawRequest(service->http.HttpPort(), c.bytes, c.halfClose);
    if (c.status == 0) {
      EXPECT_TRUE(outcome.closed || outcome.status >= 400) << outcome.status;
    } else {
      EXPECT_EQ(outcome.status, c.status);
    }
  }
}

// Connections that send nothing, or stop part-way through a request, hold
// nothing that other clients need: with 16 and then 50 of them open, texts
// and friend lists are answered within a time-out far below the 5 s that
// each such connection used to take from the HTTP engine's 8 workers
// (scaled, as every such limit, in the sanitizer builds).
TEST_F(DemoPeer, IdleAndStalledConnectionsDoNotHoldUpOtherRequests) {
  ASSERT_TRUE(StartService());
  const std::string send = std::string("POST ") + TPeerMessageService::kUserSend + " HTTP/1.1\r\n";
  const std::string stalls[] = {"", send + "Host: 127.0.0.1\r\nContent-Le", send + "Content-Length: 100\r\n\r\n{\"to"};
  for (const int count : {16, 50}) {
    SCOPED_TRACE(std::to_string(count) + " connections held");
    std::vector<int> held;
    for (int i = 0; i < count; ++i) held.push_back(RawConnection(service->http.HttpPort(), stalls[i % 3]));
    const int limit = static_cast<int>(PromptLimit(4000).count() / 1000);
    for (int round = 0; round < 3; ++round) {
      const httplib::Result sent = Post(0, TPeerMessageService::kUserSend, Text(1, "past them"), limit);
      ASSERT_TRUE(sent) << "round " << round;
      EXPECT_EQ(ParsePeerJson(sent->body)["code"].asInt(), 1) << sent->body;
      const httplib::Result listed = Post(1, TPeerUserService::kFriendListPath, Json::Value(Json::objectValue), limit);
      ASSERT_TRUE(listed) << "round " << round;
      EXPECT_EQ(listed->status, 200);
    }
    for (const int fd : held) close(fd);
  }
}

// A request the service cannot read is answered with a 4xx and its
// connection closed, whether its framing or its body is at fault; the
// service goes on, and reads header names whatever their case.
TEST_F(DemoPeer, AMalformedRequestIsRefusedWithA4xxAndClosed) {
  ASSERT_TRUE(StartService());
  const std::string token = SignInToken(0);
  ASSERT_FALSE(token.empty());
  const std::string send = std::string("POST ") + TPeerMessageService::kUserSend +
                           " HTTP/1.1\r\nHost: 127.0.0.1\r\nVD-IM-TOKEN: " + token + "\r\n";
  const std::string chunked = send + "Transfer-Encoding: chunked\r\n\r\n";
  auto withBody = [&](const std::string& body, const std::string& head = std::string()) {
    return (head.empty() ? send : head) + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  };
  const std::string group = "POST /group/info/process.do HTTP/1.1\r\nHost: 127.0.0.1\r\nVD-IM-TOKEN: " + token + "\r\n";
  auto textTo = [&](const std::string& touser) {
    return withBody(R"({"touser":)" + touser + R"(,"type":"msg","content":"hi","remark":"","device":"1","fromver":"1"})");
  };
  const struct Case {
    const char* what;
    std::string bytes;
    bool halfClose;
  } cases[] = {
      {"JSON nested 100,000 deep", withBody(std::string(100000, '[') + std::string(100000, ']')), false},
      {"a body that is a bare JSON string", withBody(R"("hello")"), false},
      {"touser an array", textTo(R"(["a","b"])"), false},
      {"a chunk size that is no hex number", chunked + "zz\r\nabc\r\n0\r\n\r\n", false},
      {"a chunk longer than its size", chunked + "3\r\nabcdef\r\n0\r\n\r\n", false},
      {"a chunk size ended by a bare line feed", chunked + "3\nabc\r\n0\r\n\r\n", false},
      {"chunks cut short by a half-close", chunked + "3\r\nab", true},
      {"a body cut short by a half-close", send + "Content-Length: 10\r\n\r\nabc", true},
      {"a request line that is none", "GARBAGE\r\n\r\n", false},
      {"a group command whose body is a bare JSON string", withBody(R"("set")", group), false},
      {"a group command whose group is an array", withBody(R"({"cmd":"set","groupid":["a"],"groupname":"x"})", group),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TRawOutcome outcome = RawRequest(service->http.HttpPort(), c.bytes, c.halfClose);
    EXPECT_GE(outcome.status, 400);
    EXPECT_LT(outcome.status, 500);
    EXPECT_TRUE(outcome.closed);
  }
  httplib::Client client("127.0.0.1", service->http.HttpPort());
  client.set_read_timeout(30, 0);
  const httplib::Result sent = client.Post(TPeerMessageService::kUserSend, {{"vd-im-token", token}},
                                           PeerJsonReply(Text(1, "still here")).body, "application/json");
  ASSERT_TRUE(sent);
  EXPECT_EQ(ParsePeerJson(sent->body)["code"].asInt(), 1) << sent->body;
}

// Requests sent together on one connection are answered whole and in
// order (a HEAD answer without its body); the one that asks to close is the
// last answered. A body that waits for 100 Continue gets it, then its answer.
TEST_F(DemoPeer, RequestsOnOneConnectionAreAnsweredWholeAndInOrder) {
  ASSERT_TRUE(StartService());
  const std::string ping = "/demo/ping HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  bool closed = false;
  const int together = RawConnection(service->http.HttpPort(), "HEAD " + ping + "\r\nGET " + ping + "\r\nPOST " + ping +
                                                                    "Content-Length: 2\r\n\r\n{}GET " + ping +
                                                                    "Connection: close\r\n\r\nGET " + ping + "\r\n");
  const std::string got = RawRead(together, [](const std::string&) { return false; }, &closed);
  close(together);
  EXPECT_TRUE(closed);
  EXPECT_EQ(CountOf(got, "HTTP/1.1 200 OK\r\n"), 4u) << got;
  EXPECT_EQ(CountOf(got, "\r\n\r\nvorda-peer\n"), 3u) << got;
  // The HEAD answer's header block is followed by the next answer.
  EXPECT_EQ(got.find("HTTP/1.1 200", got.find("\r\n\r\n")), got.find("\r\n\r\n") + 4) << got;

  const int waiting = RawConnection(service->http.HttpPort(), "POST " + ping + "Expect: 100-continue\r\nContent-Length: 2\r\n\r\n");
  auto ended = [](const std::string& got) { return got.find("\r\n\r\n") != std::string::npos; };
  EXPECT_EQ(RawRead(waiting, ended), "HTTP/1.1 100 Continue\r\n\r\n");
  ASSERT_EQ(send(waiting, "{}", 2, MSG_NOSIGNAL), 2);
  EXPECT_EQ(RawRead(waiting, ended).rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  close(waiting);
}

// Accepting a friend request changes the request and both ties: saved in one
// transaction, so a save that fails at the last tie leaves the state file
// without any of them, and one that succeeds holds all three.
TEST_F(DemoPeer, AFriendAcceptanceIsSavedWholeOrNotAtAll) {
  ASSERT_TRUE(StartService());
  const std::string c = kAccounts[2].account;
  const std::string d = kAccounts[3].account;
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(dir.File("state.db").c_str(), &db), SQLITE_OK);
  sqlite3_busy_timeout(db, 5000);
  auto count = [&](const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    int n = -1;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
      n = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    return n;
  };
  const std::string refuse = "create trigger refuse before insert on tie when new.owner='" + c + "' and new.other='" +
                             d + "' begin select raise(abort, 'refused'); end";
  struct Case {
    const char* what;
    std::string sql;  // run on the state file before the acceptance
    int ties;         // friend ties between c and d afterwards
    int accepted;     // accepted requests of c to d
  } cases[] = {{"the last tie refused", refuse, 0, 0}, {"nothing refused", "drop trigger refuse", 2, 1}};
  Json::Value add;
  add["friend"] = d;
  add["invitemsg"] = "hello";
  ASSERT_TRUE(Post(2, TPeerFriendService::kAddPath, add));
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ASSERT_EQ(sqlite3_exec(db, k.sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    Json::Value accept;
    accept["friend"] = c;
    ASSERT_TRUE(Post(3, TPeerFriendService::kAcceptPath, accept));
    EXPECT_EQ(count("select count(*) from tie where isfriend=1 and ((owner='" + c + "' and other='" + d +
                    "') or (owner='" + d + "' and other='" + c + "'))"),
              k.ties);
    EXPECT_EQ(count("select count(*) from request where fromuser='" + c + "' and touser='" + d + "' and state=1"),
              k.accepted);
  }
  sqlite3_close(db);
}

// A friendship ended by one side is listed to each side once as deleted,
// which is what makes a library drop the friend; friends again, it is
// listed as a friend.
TEST_F(DemoPeer, AnEndedFriendshipIsListedOnceAsDeleted) {
  ASSERT_TRUE(StartService());
  const std::string c = kAccounts[2].account;
  const std::string d = kAccounts[3].account;
  // The entry of other in the friend list that account n gets; null when
  // it lists none.
  auto entry = [&](int n, const std::string& other) {
    const httplib::Result listed = Post(n, TPeerUserService::kFriendListPath, Json::Value(Json::objectValue));
    if (!listed) return Json::Value();
    const Json::Value reply = ParsePeerJson(listed->body);
    for (const Json::Value& item : reply["result"]["friends"])
      if (item["acc"].asString() == other) return item;
    return Json::Value();
  };
  Json::Value add;
  add["friend"] = d;
  add["invitemsg"] = "hello";
  ASSERT_TRUE(Post(2, TPeerFriendService::kAddPath, add));
  Json::Value accept;
  accept["friend"] = c;
  ASSERT_TRUE(Post(3, TPeerFriendService::kAcceptPath, accept));
  EXPECT_EQ(entry(2, d)["deleted"].asInt(), 0) << "friends";
  Json::Value end;
  end["friend"] = d;
  ASSERT_TRUE(Post(2, TPeerFriendService::kDeletePath, end));
  for (const auto& [n, other] : {std::make_pair(2, d), std::make_pair(3, c)}) {
    EXPECT_EQ(entry(n, other)["deleted"].asInt(), 1) << "listed as deleted to " << n;
    EXPECT_TRUE(entry(n, other).isNull()) << "once";
  }
  ASSERT_TRUE(Post(2, TPeerFriendService::kAddPath, add));
  ASSERT_TRUE(Post(3, TPeerFriendService::kAcceptPath, accept));
  EXPECT_EQ(entry(2, d)["deleted"].asInt(), 0) << "friends again";
  EXPECT_FALSE(entry(2, d).isNull());
}

// Who may change what: a profile changes only with its own account's token,
// within the lengths the program's edit fields take; a group command needs
// a signed-in member with the role the program offers it to (the owner, or
// a manager), and acts only on members below the caller. Every refused
// request changes nothing and sends no notice.
TEST_F(DemoPeer, OnlyTheRightCallerChangesAProfileOrAGroup) {
  ASSERT_TRUE(StartService());
  const std::string own = kAccounts[0].account;
  const std::string guessed = "access-token-" + kAccounts[0].userId;
  std::map<std::string, std::string> tokenOf = {{"none", ""}, {"guessed", guessed}};
  for (int n = 0; n < 5; ++n) tokenOf[kAccounts[static_cast<size_t>(n)].account] = SignInToken(n);

  // ---- the profile of the first account ----
  const TPeerUser before = *service->users->Users().UserById(kAccounts[0].userId);
  struct ProfileCase {
    const char* what;
    std::string caller;
    std::string name;
    std::string summary;
    int code;
  } profiles[] = {
      {"another account's token", kAccounts[1].account, "Mallory", "x", 0},
      {"no token", "none", "Mallory", "x", 0},
      {"a guessed token", "guessed", "Mallory", "x", 0},
      {"a name past 10", own, "Elevenchars", "x", 0},
      {"a summary past 40", own, "Ok", std::string(41, 's'), 0},
      {"a summary of 10 MB", own, "Ok", std::string(10 * 1024 * 1024, 's'), 0},
      {"its own token", own, "\xe5\xbc\xa0\xe4\xbc\x9f" "Eightch", std::string(40, 's'), 1},
  };
  for (const ProfileCase& c : profiles) {
    SCOPED_TRACE(c.what);
    Json::Value body;
    body["cmd"] = "modify";
    body["userid"] = kAccounts[0].userId;
    body["name"] = c.name;
    body["summary"] = c.summary;
    const httplib::Result answer = PostAs(tokenOf[c.caller], TPeerUserService::kUserCommandPath, body);
    ASSERT_TRUE(answer);
    EXPECT_EQ(ParsePeerJson(answer->body)["code"].asInt(), c.code) << answer->body.substr(0, 200);
    const TPeerUser now = *service->users->Users().UserById(kAccounts[0].userId);
    EXPECT_EQ(now.name, c.code == 1 ? c.name : before.name);
    EXPECT_EQ(now.summary, c.code == 1 ? c.summary : before.summary);
  }
  // Another account's token changes that account, never the one named.
  Json::Value other;
  other["cmd"] = "modify";
  other["name"] = "Second";
  const httplib::Result answer = PostAs(tokenOf[kAccounts[1].account], TPeerUserService::kUserCommandPath, other);
  ASSERT_TRUE(answer);
  EXPECT_EQ(ParsePeerJson(answer->body)["code"].asInt(), 1);
  EXPECT_EQ(service->users->Users().UserById(kAccounts[1].userId)->name, "Second");
  EXPECT_NE(service->users->Users().UserById(kAccounts[0].userId)->name, "Second");

  // ---- the commands of a group ----
  // The first account owns it, the second is an admin, the third and fourth
  // are members; the fifth is none.
  const std::string group = "77@group.vorda.test";
  auto fresh = [&] {
    TPeerGroup g;
    g.groupId = group;
    g.name = "Rules";
    for (int n = 0; n < 4; ++n) g.members[kAccounts[static_cast<size_t>(n)].account] = n == 0 ? 1 : n == 1 ? 2 : 3;
    service->users->Groups().SetGroup(g);
  };
  auto ids = [](const std::string& account) {
    Json::Value list(Json::arrayValue);
    list.append(Json::Value(Json::objectValue))["id"] = account;
    return list;
  };
  const std::string admin = kAccounts[1].account;
  const std::string member = kAccounts[2].account;
  const std::string target = kAccounts[3].account;
  const std::string outsider = kAccounts[4].account;
  struct Command {
    const char* cmd;
    bool ownerOnly;
    Json::Value body;
  };
  std::vector<Command> commands = {{"set", false, {}},     {"adduser", false, {}}, {"remove", false, {}},
                                   {"banuser", false, {}}, {"setcode", false, {}}, {"deny", false, {}},
                                   {"grantuser", true, {}}, {"destroy", true, {}}};
  for (Command& c : commands) {
    c.body["groupid"] = group;
    c.body["cmd"] = c.cmd;
    c.body["transid"] = TPeerLoginService::MakeTransId("1234567890");
  }
  commands[0].body["groupname"] = "Renamed";
  commands[1].body["user"] = ids(outsider);
  commands[2].body["user"] = ids(target);
  commands[3].body["ban"] = ids(target);
  commands[4].body["code"] = "4321";
  commands[5].body["user"] = ids(outsider);
  commands[6].body["owner"] = ids(target);
  struct Caller {
    const char* what;
    std::string token;
    int managerCode;  // the answer to a manager's command
    int ownerCode;    // the answer to an owner's command
  } callers[] = {{"the owner", tokenOf[own], 1, 1},
                 {"an admin", tokenOf[admin], 1, TPeerGroupService::kNotAllowed},
                 {"a member", tokenOf[member], TPeerGroupService::kNotAllowed, TPeerGroupService::kNotAllowed},
                 {"no member", tokenOf[outsider], TPeerGroupService::kNotAllowed, TPeerGroupService::kNotAllowed},
                 {"no token", "", 0, 0},
                 {"a guessed token", guessed, 0, 0}};
  for (const Command& c : commands) {
    for (const Caller& caller : callers) {
      SCOPED_TRACE(std::string(c.cmd) + " by " + caller.what);
      fresh();
      const std::string record = PeerGroupRecord(*service->users->Groups().Group(group));
      const size_t notices = service->users->Groups().Notices().size();
      const httplib::Result reply = PostAs(caller.token, "/group/info/process.do", c.body);
      ASSERT_TRUE(reply);
      const int code = c.ownerOnly ? caller.ownerCode : caller.managerCode;
      EXPECT_EQ(ParsePeerJson(reply->body)["code"].asInt(), code) << reply->body;
      const bool changed = PeerGroupRecord(*service->users->Groups().Group(group)) != record;
      EXPECT_EQ(changed, code == 1);
      if (code != 1) EXPECT_EQ(service->users->Groups().Notices().size(), notices);
    }
  }
  // A manager acts on the members below it only; a new owner is a member.
  struct Rank {
    const char* what;
    std::string caller;
    const char* cmd;
    const char* list;
    std::string account;
    int code;
  } ranks[] = {{"an admin removes the owner", admin, "remove", "user", own, TPeerGroupService::kNotAllowed},
               {"an admin bans an admin", admin, "banuser", "ban", admin, TPeerGroupService::kNotAllowed},
               {"the owner removes an admin", own, "remove", "user", admin, 1},
               {"the owner hands the group to no member", own, "grantuser", "owner", outsider,
                TPeerGroupService::kNotAllowed}};
  for (const Rank& r : ranks) {
    SCOPED_TRACE(r.what);
    fresh();
    Json::Value body;
    body["groupid"] = group;
    body["cmd"] = r.cmd;
    body["transid"] = TPeerLoginService::MakeTransId("1234567890");
    body[r.list] = ids(r.account);
    const httplib::Result reply = PostAs(tokenOf[r.caller], "/group/info/process.do", body);
    ASSERT_TRUE(reply);
    EXPECT_EQ(ParsePeerJson(reply->body)["code"].asInt(), r.code) << reply->body;
  }
}

// ---- the rules of the group server and the relay past the role table ----

// A group command of demo account n on the group, with the body's other
// members; its code (-1 without an answer).
class DemoGroupRules : public DemoPeer {
 protected:
  void SetUp() override { ASSERT_TRUE(StartService()); }

  int Command(int n, const char* cmd, const std::string& group, Json::Value body = Json::Value(Json::objectValue)) {
    body["cmd"] = cmd;
    body["transid"] = TPeerLoginService::MakeTransId("1234567890");
    if (!group.empty()) body["groupid"] = group;
    last = Json::Value();
    const httplib::Result reply = Post(n, "/group/info/process.do", body);
    if (!reply) return -1;
    last = ParsePeerJson(reply->body);
    return last["code"].asInt();
  }
  // A group of the accounts with their roles (by demo account number).
  std::string MakeGroup(const std::string& id, const std::map<int, int>& roles) {
    TPeerGroup g;
    g.groupId = id;
    g.name = "Rules";
    for (const auto& [n, role] : roles) g.members[kAccounts[static_cast<size_t>(n)].account] = role;
    service->users->Groups().SetGroup(g);
    return id;
  }
  TPeerGroup Group(const std::string& id) { return *service->users->Groups().Group(id); }
  // A new group's account that the service hands to demo account n.
  std::string HandOut(int n) {
    Json::Value ask;
    ask["transid"] = TPeerLoginService::MakeTransId("19283746501928374650");
    ask["account"] = kAccounts[static_cast<size_t>(n)].account;
    const httplib::Result made = Post(n, TPeerLoginService::kCreateGroupPath, ask);
    return made ? ParsePeerJson(made->body)["result"]["groupaccount"].asString() : "";
  }
  static Json::Value Ids(const std::string& account) {
    Json::Value list(Json::arrayValue);
    list.append(Json::Value(Json::objectValue))["id"] = account;
    return list;
  }
  static Json::Value WithCode(const std::string& code) {
    Json::Value body;
    body["code"] = code;
    return body;
  }
  // The group service's clock reads this time from now on.
  void SetTime(const std::string& now) {
    service->users->Groups().SetClock([now] { return now; });
  }

  Json::Value last;  // the last command's whole answer
};

// "create" makes a new group only of an account the service handed to the
// caller and that no group holds: not over an existing group (whose owner
// and members stay), not of an account never handed out or handed to
// another, and not twice.
TEST_F(DemoGroupRules, CreateMakesOnlyAHandedOutGroupThatHoldsNothingYet) {
  const std::string existing = MakeGroup("78@group.vorda.test", {{0, 1}, {1, 3}});
  const std::string mine = HandOut(4);
  const std::string others = HandOut(3);
  ASSERT_FALSE(mine.empty());
  ASSERT_NE(mine, others);
  struct Case {
    const char* what;
    std::string account;
    int code;
  } cases[] = {{"an existing group", existing, TPeerGroupService::kNotAllowed},
               {"an account never handed out", "999@group.vorda.test", TPeerGroupService::kNotAllowed},
               {"an account handed to another", others, TPeerGroupService::kNotAllowed},
               {"its own new account", mine, 1},
               {"its own account again", mine, TPeerGroupService::kNotAllowed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<TPeerGroup> before = service->users->Groups().Group(c.account);
    Json::Value body;
    body["groupaccount"] = c.account;
    body["groupname"] = "Taken";
    body["user"] = Ids(kAccounts[2].account);
    EXPECT_EQ(Command(4, "create", "", body), c.code) << last;
    const std::optional<TPeerGroup> after = service->users->Groups().Group(c.account);
    if (c.code == 1) {
      ASSERT_TRUE(after);
      EXPECT_EQ(after->members.at(kAccounts[4].account), 1);
    } else {
      EXPECT_EQ(before.has_value(), after.has_value());
      if (before) EXPECT_EQ(PeerGroupRecord(*after), PeerGroupRecord(*before));
    }
  }
  Json::Value rename;
  rename["groupname"] = "Still mine";
  EXPECT_EQ(Command(0, "set", existing, rename), 1) << "the owner keeps its group";
}

// A barred member's texts, and a plain member's while the whole group is
// muted, are refused with the code the program shows for a group send it
// may not make, and stored nowhere; the managers speak in a muted group,
// and a manager barred before it became one speaks too.
TEST_F(DemoGroupRules, MutedMembersAndMutedGroupsSendNothing) {
  const std::string group = MakeGroup("79@group.vorda.test", {{0, 1}, {1, 2}, {2, 3}, {3, 3}});
  struct Case {
    const char* what;
    bool muteAll;
    int barred;
    int sender;
    int code;
  } cases[] = {{"a muted member", false, 3, 3, TPeerRelayService::kNotMember},
               {"another member", false, 3, 2, 1},
               {"a member of a muted group", true, 3, 2, TPeerRelayService::kNotMember},
               {"the admin of a muted group", true, 3, 1, 1},
               {"the owner of a muted group", true, 3, 0, 1},
               {"a barred admin", false, 1, 1, 1},
               {"a barred owner", false, 0, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    service->users->Groups().EditGroup(group, [&](TPeerGroup& g) {
      g.banned = {kAccounts[static_cast<size_t>(c.barred)].account};
      g.banuser = 1;
      g.banall = c.muteAll ? 1 : 0;
    });
    const size_t relayed = service->relay->Relayed();
    Json::Value body = Text(0, "said while muted");
    body["touser"] = group;
    const httplib::Result reply = Post(c.sender, TPeerMessageService::kGroupSend, body);
    ASSERT_TRUE(reply);
    EXPECT_EQ(ParsePeerJson(reply->body)["code"].asInt(), c.code) << reply->body;
    EXPECT_EQ(service->relay->Relayed(), relayed + (c.code == 1 ? 1 : 0));
  }
}

// A muted member the owner makes the new owner or an admin is muted no
// more: it leaves the mute list (the group's "banuser" switch follows it)
// and its texts reach the members; another muted member stays muted.
TEST_F(DemoGroupRules, ATransferOrANewManagerEndsItsMute) {
  struct Case {
    const char* what;
    const char* list;        // of "grantuser"
    std::set<int> muted;     // before
    std::set<int> mutedAfter;
    int banuserAfter;
  } cases[] = {{"the group handed to a muted member", "owner", {2}, {}, 0},
               {"a muted member made an admin", "admin", {2}, {}, 0},
               {"the group handed on, another member muted", "owner", {2, 3}, {3}, 1},
               {"an admin made, another member muted", "admin", {2, 3}, {3}, 1}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string group = MakeGroup(std::to_string(950 + ++n) + "@group.vorda.test", {{0, 1}, {2, 3}, {3, 3}});
    Json::Value mute;
    mute["ban"] = Json::Value(Json::arrayValue);
    for (int m : c.muted) mute["ban"].append(Json::Value(Json::objectValue))["id"] = kAccounts[static_cast<size_t>(m)].account;
    ASSERT_EQ(Command(0, "banuser", group, mute), 1) << last;
    Json::Value grant;
    grant[c.list] = Ids(kAccounts[2].account);
    const size_t noticed = service->users->Groups().Notices().size();
    ASSERT_EQ(Command(0, "grantuser", group, grant), 1) << last;
    // Its device and the members hear the mute lifted, as any lifted mute.
    std::map<std::string, std::set<std::string>> heard;  // notice kind -> accounts
    const std::vector<TPeerGroupNotice> notices = service->users->Groups().Notices();
    for (size_t i = noticed; i < notices.size(); ++i) {
      const Json::Value content = ParsePeerJson(notices[i].content);
      if (content["recvusers"].asString() == kAccounts[2].account)
        heard[content["notify"].asString()].insert(notices[i].to.begin(), notices[i].to.end());
    }
    EXPECT_EQ(heard["allow"], std::set<std::string>{kAccounts[2].account});
    EXPECT_EQ(heard["allowuser"].size(), 3u);

    std::set<std::string> mutedAfter;
    for (int m : c.mutedAfter) mutedAfter.insert(kAccounts[static_cast<size_t>(m)].account);
    EXPECT_EQ(Group(group).banned, mutedAfter);
    EXPECT_EQ(Group(group).banuser, c.banuserAfter);
    const int manager = std::string(c.list) == "owner" ? 2 : 0;
    ASSERT_EQ(Command(manager, "getban", group), 1) << last;
    std::set<std::string> listed;
    for (const Json::Value& member : last["result"]["member"]) listed.insert(member["account"].asString());
    EXPECT_EQ(listed, mutedAfter);

    const size_t relayed = service->relay->Relayed();
    Json::Value text = Text(2, "the new manager speaks");
    text["touser"] = group;
    const httplib::Result reply = Post(2, TPeerMessageService::kGroupSend, text);
    ASSERT_TRUE(reply);
    EXPECT_EQ(ParsePeerJson(reply->body)["code"].asInt(), 1) << reply->body;
    EXPECT_EQ(service->relay->Relayed(), relayed + 1);
  }
}

// The mute holds plain members only: a mute list naming the owner or an
// admin, whoever sends it, is refused whole with a reason, changes nothing
// and tells nobody; a manager mutes a plain member as before.
TEST_F(DemoGroupRules, OnlyPlainMembersCanBeMuted) {
  // 0 owner, 1 and 2 admins, 3 and 4 members.
  struct Case {
    const char* what;
    int caller;
    std::vector<int> muted;
    int code;
  } cases[] = {{"the owner mutes an admin", 0, {1}, TPeerGroupService::kNotAllowed},
               {"the owner mutes himself", 0, {0}, TPeerGroupService::kNotAllowed},
               {"the owner mutes a member and an admin", 0, {3, 1}, TPeerGroupService::kNotAllowed},
               {"an admin mutes the owner", 1, {0}, TPeerGroupService::kNotAllowed},
               {"an admin mutes another admin", 1, {2}, TPeerGroupService::kNotAllowed},
               {"an admin mutes himself", 1, {1}, TPeerGroupService::kNotAllowed},
               {"the owner mutes two members", 0, {3, 4}, 1},
               {"an admin mutes a member", 1, {4}, 1}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string group =
        MakeGroup(std::to_string(970 + ++n) + "@group.vorda.test", {{0, 1}, {1, 2}, {2, 2}, {3, 3}, {4, 3}});
    const std::string before = PeerGroupRecord(Group(group));
    const size_t noticed = service->users->Groups().Notices().size();
    Json::Value mute;
    mute["ban"] = Json::Value(Json::arrayValue);
    for (int m : c.muted) mute["ban"].append(Json::Value(Json::objectValue))["id"] = kAccounts[static_cast<size_t>(m)].account;
    EXPECT_EQ(Command(c.caller, "banuser", group, mute), c.code) << last;
    if (c.code != 1) {
      EXPECT_FALSE(last["msg"].asString().empty()) << last;
      EXPECT_EQ(PeerGroupRecord(Group(group)), before);
      EXPECT_EQ(service->users->Groups().Notices().size(), noticed);
      continue;
    }
    std::set<std::string> muted;
    for (int m : c.muted) muted.insert(kAccounts[static_cast<size_t>(m)].account);
    EXPECT_EQ(Group(group).banned, muted);
  }
}

// Every way of joining on one's own ("join" by id, "joinurl", "multijoin",
// "getbycode") refuses an account the managers barred or removed (until a
// manager adds it again) and a disbanded group, and lets anybody else in.
TEST_F(DemoGroupRules, EveryJoinPathRefusesTheBarredTheRemovedAndADisbandedGroup) {
  const std::string joiner = kAccounts[3].account;
  enum State { kFresh, kBarred, kRemoved, kAddedBack, kDisbanded };
  struct Case {
    const char* what;
    State state;
    int code;
  } cases[] = {{"a newcomer", kFresh, 1},
               {"a barred account", kBarred, TPeerGroupService::kJoinDenied},
               {"a removed member", kRemoved, TPeerGroupService::kJoinDenied},
               {"a removed member added back and gone again", kAddedBack, 1},
               {"a disbanded group", kDisbanded, TPeerGroupService::kGone}};
  int n = 0;
  for (const char* path : {"join", "joinurl", "multijoin", "getbycode"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(path) + ": " + c.what);
      const std::string group = MakeGroup(std::to_string(300 + ++n) + "@group.vorda.test", {{0, 1}, {3, 3}});
      service->users->Groups().EditGroup(group, [&](TPeerGroup& g) { g.code = std::to_string(5000 + n); });
      Json::Value who;
      who["user"] = Ids(joiner);
      if (c.state == kBarred) ASSERT_EQ(Command(0, "deny", group, who), 1);
      if (c.state == kRemoved || c.state == kAddedBack || c.state == kBarred) ASSERT_EQ(Command(0, "remove", group, who), 1);
      if (c.state == kAddedBack) {
        ASSERT_EQ(Command(0, "adduser", group, who), 1);
        ASSERT_EQ(Command(3, "leave", group), 1);
      }
      if (c.state == kFresh) ASSERT_EQ(Command(3, "leave", group), 1);
      if (c.state == kDisbanded) {
        ASSERT_EQ(Command(3, "leave", group), 1);
        ASSERT_EQ(Command(0, "destroy", group), 1);
      }
      Json::Value body;
      std::string named = group;
      if (std::string(path) == "multijoin") {
        body["group"] = Ids(group);
        named.clear();
      } else if (std::string(path) == "getbycode") {
        body["code"] = Group(group).code;
        named.clear();
      }
      const int code = Command(3, path, named, body);
      const bool joined = Group(group).members.count(joiner) > 0;
      if (std::string(path) == "multijoin") {
        EXPECT_EQ(code, 1) << last;
        EXPECT_EQ(last["result"]["group"].size(), c.code == 1 ? 1u : 0u) << last;
      } else if (std::string(path) == "getbycode" && c.state == kDisbanded) {
        EXPECT_EQ(code, TPeerGroupService::kWrongCode) << "a disbanded group's code is no code";
      } else {
        EXPECT_EQ(code, c.code) << last;
      }
      EXPECT_EQ(joined, c.code == 1);
    }
  }
}

// "release" frees only the caller's group's own children: a list naming
// another group's child changes nothing.
TEST_F(DemoGroupRules, ReleaseFreesOnlyTheGroupsOwnChildren) {
  const std::string parent = MakeGroup("81@group.vorda.test", {{0, 1}});
  const std::string own = MakeGroup("82@group.vorda.test", {{0, 1}});
  const std::string otherParent = MakeGroup("83@group.vorda.test", {{1, 1}});
  const std::string others = MakeGroup("84@group.vorda.test", {{1, 1}});
  service->users->Groups().EditGroup(own, [&](TPeerGroup& g) { g.parentid = parent; });
  service->users->Groups().EditGroup(others, [&](TPeerGroup& g) { g.parentid = otherParent; });
  Json::Value body;
  body["childid"] = own + "," + others;
  EXPECT_EQ(Command(0, "release", parent, body), TPeerGroupService::kNotAllowed);
  EXPECT_EQ(Group(others).parentid, otherParent);
  EXPECT_EQ(Group(own).parentid, parent);
  body["childid"] = others;
  EXPECT_EQ(Command(0, "release", parent, body), TPeerGroupService::kNotAllowed);
  EXPECT_EQ(Group(others).parentid, otherParent);
  body["childid"] = own;
  EXPECT_EQ(Command(0, "release", parent, body), 1);
  EXPECT_EQ(Group(own).parentid, "");
}

// Group texts and friends' remarks are as long as the program's inputs
// take them at most (UTF-16 units, a Chinese character one); a longer one
// is refused and changes nothing.
TEST_F(DemoGroupRules, GroupTextsAndRemarksAreBoundAsTheProgramBoundsThem) {
  const std::string group = MakeGroup("85@group.vorda.test", {{0, 1}, {1, 3}});
  const std::string han = "\xe5\xbc\xa0";  // one UTF-16 unit
  auto repeat = [](const std::string& unit, size_t n) {
    std::string text;
    for (size_t i = 0; i < n; ++i) text += unit;
    return text;
  };
  auto board = [](const std::string& content) {
    Json::Value b;
    b["content"] = content;
    return PeerJsonReply(b).body;
  };
  struct Case {
    const char* what;
    const char* member;
    std::string value;
    int code;
  } cases[] = {{"a name of 30", "groupname", repeat(han, 30), 1},
               {"a name of 31", "groupname", repeat(han, 31), 0},
               {"a name of 10 MB", "groupname", std::string(10 * 1024 * 1024, 'n'), 0},
               {"an introduction of 100", "info", repeat("i", 100), 1},
               {"an introduction of 101", "info", repeat("i", 101), 0},
               {"a notice of 500", "groupboard", board(repeat(han, 500)), 1},
               {"a notice of 501", "groupboard", board(repeat("\n", 501)), 0},
               {"a notice of 10 MB", "groupboard", std::string(10 * 1024 * 1024, 'b'), 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = PeerGroupRecord(Group(group));
    Json::Value body;
    body[c.member] = c.value;
    EXPECT_EQ(Command(0, "set", group, body), c.code);
    EXPECT_EQ(PeerGroupRecord(Group(group)) != before, c.code == 1);
  }
  Json::Value create;
  create["groupaccount"] = HandOut(0);
  create["groupname"] = repeat(han, 31);
  EXPECT_EQ(Command(0, "create", "", create), 0);
  EXPECT_FALSE(service->users->Groups().Group(create["groupaccount"].asString()));
  create["groupname"] = repeat(han, 30);
  EXPECT_EQ(Command(0, "create", "", create), 1);

  for (const auto& [remark, code] : {std::pair{repeat(han, 10), 1}, {repeat(han, 11), 0},
                                     {std::string(10 * 1024 * 1024, 'r'), 0}}) {
    SCOPED_TRACE(remark.size());
    Json::Value body;
    body["transid"] = TPeerLoginService::MakeTransId("1234567890");
    body["friend"] = kAccounts[1].account;
    body["name"] = remark;
    const httplib::Result reply = Post(0, TPeerUserService::kSetRemarkPath, body);
    ASSERT_TRUE(reply);
    EXPECT_EQ(ParsePeerJson(reply->body)["code"].asInt(), code);
    const httplib::Result list = Post(0, TPeerUserService::kFriendListPath, Json::Value(Json::objectValue));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->body.find(repeat(han, 11)), std::string::npos);
    EXPECT_LT(list->body.size(), 100000u);
  }
}

// A code a manager sets joins its group through the lookup and the join
// (which names no group), for anybody, until it runs out a day later on the
// service's clock or is removed; a wrong, removed or run-out code is
// refused with the code the program's dialog names. The lookup tells the
// caller's own role and names the owner by name.
TEST_F(DemoGroupRules, AGroupCodeJoinsItsGroupUntilItRunsOutOrIsRemoved) {
  SetTime("2026-12-01 09:30:00");
  const std::string group = MakeGroup("87@group.vorda.test", {{1, 1}, {0, 3}});
  ASSERT_EQ(Command(1, "setcode", group, WithCode("8642")), 1);
  EXPECT_EQ(last["result"]["countdown"].asInt(), TPeerGroupService::kCodeSeconds);

  EXPECT_EQ(Command(2, "getinfobycode", "", WithCode("8642")), 1) << last;
  EXPECT_EQ(last["result"]["groupid"].asString(), group);
  EXPECT_EQ(last["result"]["role"].asInt(), 0) << "the caller is no member";
  EXPECT_EQ(last["result"]["ownername"].asString(), kAccounts[1].name);
  EXPECT_EQ(Command(2, "getbycode", "", WithCode("8642")), 1) << last;
  EXPECT_EQ(last["result"]["groupid"].asString(), group);
  EXPECT_EQ(Group(group).members.at(kAccounts[2].account), 3);
  EXPECT_EQ(Command(2, "getinfobycode", "", WithCode("8642")), 1);
  EXPECT_EQ(last["result"]["role"].asInt(), 3);

  SetTime("2026-12-02 09:29:59");
  for (const char* cmd : {"getinfobycode", "getbycode"}) {
    SCOPED_TRACE(cmd);
    EXPECT_EQ(Command(3, cmd, "", WithCode("2864")), TPeerGroupService::kWrongCode);
    EXPECT_EQ(last["msg"].asString(), "OK") << "the program shows its own text";
    EXPECT_EQ(Command(3, cmd, "", WithCode("8642")), 1) << "a second before it runs out";
  }
  // The group's information tells its members the code in force and its
  // time left, and nothing once it has run out.
  ASSERT_EQ(Command(2, "getinfo", group), 1);
  EXPECT_EQ(last["result"]["code"].asString(), "8642");
  EXPECT_EQ(last["result"]["countdown"].asInt(), 1);
  SetTime("2026-12-02 09:30:00");
  for (const char* cmd : {"getinfobycode", "getbycode"})
    EXPECT_EQ(Command(4, cmd, "", WithCode("8642")), TPeerGroupService::kCodeExpired) << cmd;
  ASSERT_EQ(Command(2, "getinfo", group), 1);
  EXPECT_FALSE(last["result"].isMember("code"));
  EXPECT_FALSE(last["result"].isMember("countdown"));
  EXPECT_EQ(Group(group).members.count(kAccounts[4].account), 0u);

  ASSERT_EQ(Command(1, "setcode", group, WithCode("8642")), 1);
  ASSERT_EQ(Command(1, "removecode", group), 1);
  for (const char* cmd : {"getinfobycode", "getbycode"})
    EXPECT_EQ(Command(4, cmd, "", WithCode("8642")), TPeerGroupService::kWrongCode) << cmd;
  EXPECT_EQ(Group(group).members.count(kAccounts[4].account), 0u);
}

// "getcode" answers the code in force with its time left, or no code: it
// never makes one, so a group without a code, or whose code ran out or was
// removed, has none to join by after it, and one in force keeps its end.
TEST_F(DemoGroupRules, AskingForTheCodeNeverPutsOneInForce) {
  SetTime("2026-12-01 09:30:00");
  const std::string group = MakeGroup("860@group.vorda.test", {{1, 1}, {0, 3}});
  struct Case {
    const char* what;
    std::function<void()> before;  // on the service's clock as it reads then
    std::string inForce;           // "" when none
    int countdown;
  } cases[] = {
      {"no code ever set", [] {}, "", 0},
      {"a code set an hour ago",
       [&] {
         ASSERT_EQ(Command(1, "setcode", group, WithCode("3579")), 1);
         SetTime("2026-12-01 10:30:00");
       },
       "3579", TPeerGroupService::kCodeSeconds - 3600},
      {"that code run out", [&] { SetTime("2026-12-02 09:30:00"); }, "", 0},
      {"a code set and removed",
       [&] {
         ASSERT_EQ(Command(1, "setcode", group, WithCode("8642")), 1);
         ASSERT_EQ(Command(1, "removecode", group), 1);
       },
       "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.before();
    const TPeerGroup held = Group(group);
    for (int ask = 0; ask < 2; ++ask) {
      ASSERT_EQ(Command(1, "getcode", group), 1) << last;
      EXPECT_EQ(last["result"]["code"].asString(), c.inForce) << last;
      EXPECT_EQ(last["result"]["countdown"].asInt(), c.countdown) << last;
    }
    EXPECT_EQ(Group(group).code, held.code);
    EXPECT_EQ(Group(group).codeUntil, held.codeUntil);
    ASSERT_EQ(Command(0, "getinfo", group), 1);
    EXPECT_EQ(last["result"]["code"].asString(), c.inForce);
  }
}

// A code names one group while it lasts. With every code held by a group,
// three of them run out, "setcode" of each held code is refused with the
// program's "Code existed" and changes nothing, and each run-out code is
// set, on whichever group it ran out; once set, it is held against the
// others. A group sets its own code again.
TEST_F(DemoGroupRules, AGroupCodeNamesOneGroupWhileItLasts) {
  SetTime("2026-12-01 09:30:00");
  const std::set<std::string> ranOut = {"0000", "5000", "9999"};
  std::vector<TPeerGroup> holders;
  for (int n = 0; n < 10000; ++n) {
    TPeerGroup g;
    char code[8];
    std::snprintf(code, sizeof code, "%04d", n);
    g.code = code;
    if (g.code == "2468") continue;  // the seeded group of the second account holds it
    g.groupId = std::to_string(100000 + n) + "@group.vorda.test";
    g.members[kAccounts[3].account] = 1;
    g.codeUntil = ranOut.count(g.code) ? "2026-12-01 09:29:59" : "2026-12-02 09:30:00";
    holders.push_back(g);
  }
  // What the service keeps is not what this case is about: without a
  // keeper, no command writes the ten thousand groups out again.
  service->users->Groups().SetKeeper(nullptr);
  service->users->Groups().Restore(holders);
  const std::string mine = MakeGroup("870@group.vorda.test", {{1, 1}});
  const std::string other = MakeGroup("871@group.vorda.test", {{4, 1}});
  struct Case {
    const char* what;
    int caller;
    std::string group;
    std::string code;
    int result;
    std::string codeAfter;  // the group's code after the command
  } cases[] = {
      {"the first code, held", 1, mine, "0001", TPeerGroupService::kCodeTaken, ""},
      {"the seeded group's code", 1, mine, "2468", TPeerGroupService::kCodeTaken, ""},
      {"the last code, held", 1, mine, "9998", TPeerGroupService::kCodeTaken, ""},
      {"a run-out code", 1, mine, "5000", 1, "5000"},
      {"another run-out code at once", 1, mine, "0000", 1, "0000"},
      {"its own code again", 1, mine, "0000", 1, "0000"},
      {"that code, by another group", 4, other, "0000", TPeerGroupService::kCodeTaken, ""},
      {"the code the first left", 4, other, "5000", 1, "5000"},
      {"the last run-out code", 4, other, "9999", 1, "9999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = Group(c.group).code;
    EXPECT_EQ(Command(c.caller, "setcode", c.group, WithCode(c.code)), c.result) << last;
    if (c.result == TPeerGroupService::kCodeTaken) {
      EXPECT_EQ(last["msg"].asString(), "Code existed");
    }
    EXPECT_EQ(Group(c.group).code, c.result == 1 ? c.codeAfter : before);
    if (c.result != 1) continue;
    // The code names the group that set it, not the one it ran out on.
    ASSERT_EQ(Command(2, "getinfobycode", "", WithCode(c.code)), 1) << last;
    EXPECT_EQ(last["result"]["groupid"].asString(), c.group);
  }
}

// That code runs out on the first group; a later group takes it, and its
// joiners reach it, not the group it ran out on.
TEST_F(DemoGroupRules, ACodeThatRanOutJoinsTheGroupThatSetItSince) {
  SetTime("2026-12-01 09:30:00");
  const std::string mine = MakeGroup("870@group.vorda.test", {{1, 1}});
  const std::string own = "1122";
  ASSERT_EQ(Command(1, "setcode", mine, WithCode(own)), 1);
  SetTime("2026-12-02 09:30:00");
  const std::string later = MakeGroup("871@group.vorda.test", {{3, 1}});
  ASSERT_EQ(Command(3, "setcode", later, WithCode(own)), 1) << last;
  for (const char* cmd : {"getinfobycode", "getbycode"}) {
    SCOPED_TRACE(cmd);
    EXPECT_EQ(Command(2, cmd, "", WithCode(own)), 1) << last;
    EXPECT_EQ(last["result"]["groupid"].asString(), later);
  }
  EXPECT_EQ(Group(mine).members.count(kAccounts[2].account), 0u);
  EXPECT_EQ(Command(1, "setcode", mine, WithCode(own)), TPeerGroupService::kCodeTaken);
}

// After ten failed lookups by code within ten minutes on the service's
// clock, an account's lookups and joins by code are refused, a right code
// too, with a text the program shows; another account's lookups go on. Ten
// minutes after the failures the account looks up again.
TEST_F(DemoGroupRules, TooManyFailedLookupsByCodeStopAnAccountForAWhile) {
  SetTime("2026-12-01 09:30:00");
  const std::string group = MakeGroup("880@group.vorda.test", {{1, 1}});
  ASSERT_EQ(Command(1, "setcode", group, WithCode("7531")), 1);
  for (int n = 0; n < TPeerGroupService::kCodeTries; ++n) {
    SCOPED_TRACE(n);
    const char* cmd = n % 2 ? "getbycode" : "getinfobycode";
    EXPECT_EQ(Command(3, cmd, "", WithCode(std::to_string(1000 + n))), TPeerGroupService::kWrongCode);
  }
  SetTime("2026-12-01 09:39:59");
  for (const char* cmd : {"getinfobycode", "getbycode"}) {
    SCOPED_TRACE(cmd);
    EXPECT_EQ(Command(3, cmd, "", WithCode("7531")), 0) << last;
    EXPECT_EQ(last["msg"].asString(), TPeerGroupService::kCodeTriesText);
    EXPECT_EQ(Command(2, cmd, "", WithCode("7531")), 1) << "another account: " << last;
  }
  EXPECT_EQ(Group(group).members.count(kAccounts[3].account), 0u);

  SetTime("2026-12-01 09:40:00");
  EXPECT_EQ(Command(3, "getinfobycode", "", WithCode("7531")), 1) << last;
  EXPECT_EQ(Command(3, "getbycode", "", WithCode("7531")), 1) << last;
  EXPECT_EQ(Group(group).members.count(kAccounts[3].account), 1u);
}

// What a group and a person's lists take is bound as the program's inputs
// bind it: a pinned message as long as a text, a logo address, a code of
// four digits, members and barred or blocked accounts that are accounts of
// the service, no more than a group holds. A request over a bound is
// refused with code 0 and changes nothing.
TEST_F(DemoGroupRules, FieldsOverTheirBoundsAreRefusedAndChangeNothing) {
  const std::string group = MakeGroup("890@group.vorda.test", {{0, 1}, {1, 3}});
  auto accounts = [](int count, const char* prefix) {
    Json::Value list(Json::arrayValue);
    for (int n = 0; n < count; ++n) list.append(Json::Value(Json::objectValue))["id"] = prefix + std::to_string(n) + "@vorda.test";
    return list;
  };
  auto joined = [](const Json::Value& list) {
    std::string text;
    for (const Json::Value& item : list) text += (text.empty() ? "" : ",") + item["id"].asString();
    return text;
  };
  const std::string mib(1024 * 1024, 'x');
  Json::Value real = Ids(kAccounts[2].account);
  real.append(Json::Value(Json::objectValue))["id"] = kAccounts[3].account;
  Json::Value madeUp = real;
  madeUp.append(Json::Value(Json::objectValue))["id"] = "77777@vorda.test";
  struct Case {
    const char* what;
    const char* cmd;  // a group command, or a path of the user server
    const char* member;
    Json::Value value;
    int code;
  } cases[] = {
      {"a pinned message of 8191 bytes", "set", "topmsg", std::string(8191, 't'), 1},
      {"a pinned message of 1 MiB", "set", "topmsg", mib, 0},
      {"a logo of 2048 bytes", "set", "logo", std::string(2048, 'l'), 1},
      {"a logo of 1 MiB", "set", "logo", mib, 0},
      {"a code of four digits", "setcode", "code", "0427", 1},
      {"a code of 1 MiB", "setcode", "code", mib, 0},
      {"a code of three digits", "setcode", "code", "042", 0},
      {"a code with a letter", "setcode", "code", "04a7", 0},
      {"members of the service", "adduser", "user", real, 1},
      {"a made-up member", "adduser", "user", madeUp, 0},
      {"a made-up account barred", "deny", "user", madeUp, 0},
      {"a remark of a made-up friend", TPeerUserService::kSetRemarkPath, "friend", mib, 0},
      {"20,000 made-up accounts blocked", TPeerUserService::kSetBlackPath, "adduser", joined(accounts(20000, "5")), 0},
      {"a made-up account blocked", TPeerUserService::kSetBlackPath, "adduser", "77777@vorda.test", 0},
      {"an account of the service blocked", TPeerUserService::kSetBlackPath, "adduser", kAccounts[4].account, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = PeerGroupRecord(Group(group));
    const httplib::Result listBefore = Post(0, TPeerUserService::kFriendListPath, Json::Value(Json::objectValue));
    ASSERT_TRUE(listBefore);
    Json::Value body;
    body[c.member] = c.value;
    if (c.cmd[0] == '/') {
      body["transid"] = TPeerLoginService::MakeTransId("1234567890");
      body["name"] = "Remark";
      const httplib::Result reply = Post(0, c.cmd, body);
      ASSERT_TRUE(reply);
      EXPECT_EQ(ParsePeerJson(reply->body)["code"].asInt(), c.code) << reply->body.substr(0, 200);
    } else {
      EXPECT_EQ(Command(0, c.cmd, group, body), c.code) << last.toStyledString().substr(0, 200);
    }
    const httplib::Result listAfter = Post(0, TPeerUserService::kFriendListPath, Json::Value(Json::objectValue));
    ASSERT_TRUE(listAfter);
    const Json::Value listed = ParsePeerJson(listAfter->body)["result"];
    const bool changed = PeerGroupRecord(Group(group)) != before ||
                         listed["black"] != ParsePeerJson(listBefore->body)["result"]["black"] ||
                         listed["remarks"] != ParsePeerJson(listBefore->body)["result"]["remarks"];
    EXPECT_EQ(changed, c.code == 1);
  }

  // "create" names no made-up member and no more than a group holds.
  for (const auto& [users, code] : {std::pair{accounts(50001, "6"), 0}, {madeUp, 0}, {real, 1}}) {
    SCOPED_TRACE(users.size());
    Json::Value create;
    create["groupaccount"] = HandOut(0);
    create["groupname"] = "Bound";
    create["user"] = users;
    EXPECT_EQ(Command(0, "create", "", create), code) << last.toStyledString().substr(0, 200);
    EXPECT_EQ(service->users->Groups().Group(create["groupaccount"].asString()).has_value(), code == 1);
  }
}

// A prompt to a group or a person is held to the rules of a text: refused
// from a barred member, from a plain member of a muted group, from an
// outsider and to a person who blocked the sender, each with the code a
// text gets; a member's and a friend's prompts go through.
TEST_F(DemoGroupRules, PromptsKeepTheRulesOfTexts) {
  const std::string group = MakeGroup("895@group.vorda.test", {{0, 1}, {1, 3}, {2, 3}});
  service->users->Groups().EditGroup(group, [&](TPeerGroup& g) { g.banned = {kAccounts[2].account}; });
  const std::string muted = MakeGroup("896@group.vorda.test", {{0, 1}, {1, 3}});
  service->users->Groups().EditGroup(muted, [](TPeerGroup& g) { g.banall = 1; });
  Json::Value block;
  block["transid"] = TPeerLoginService::MakeTransId("1234567890");
  block["adduser"] = kAccounts[3].account;
  ASSERT_TRUE(Post(4, TPeerUserService::kSetBlackPath, block));
  struct Case {
    const char* what;
    int from;
    std::string to;
    int code;
  } cases[] = {{"a member", 1, group, 1},
               {"a barred member", 2, group, TPeerRelayService::kNotMember},
               {"a member of a muted group", 1, muted, TPeerRelayService::kNotMember},
               {"the owner of a muted group", 0, muted, 1},
               {"an outsider", 3, group, TPeerRelayService::kNotMember},
               {"a person who blocked the sender", 3, kAccounts[4].account, TPeerRelayService::kBlocked},
               {"a person who did not", 4, kAccounts[3].account, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Json::Value body = Text(0, "prompt");
    body["touser"] = c.to;
    const std::string path = c.to.find("@group.") != std::string::npos ? TPeerMessageService::kGroupPrompt
                                                                       : TPeerMessageService::kUserPrompt;
    const httplib::Result reply = Post(c.from, path, body);
    ASSERT_TRUE(reply);
    EXPECT_EQ(ParsePeerJson(reply->body)["code"].asInt(), c.code) << reply->body;
  }
}

// Each account pins its own conversations: one account's pins are not
// another's, and both outlive a restart.
TEST_F(DemoGroupRules, EachAccountHasItsOwnPinList) {
  auto pin = [&](int n, const std::string& add) {
    Json::Value body;
    body["transid"] = TPeerLoginService::MakeTransId("1234567890");
    body["adduser"] = add;
    const httplib::Result reply = Post(n, TPeerUserService::kSetTopPath, body);
    return reply ? ParsePeerJson(reply->body)["result"]["users"].asString() : "";
  };
  auto pins = [&](int n) {
    const httplib::Result list = Post(n, TPeerUserService::kFriendListPath, Json::Value(Json::objectValue));
    return list ? ParsePeerJson(list->body)["result"]["top"].asString() : "?";
  };
  const std::string seeded = pins(2);
  pin(0, kAccounts[1].account);
  pin(1, kAccounts[0].account);
  const std::string first = pins(0);
  const std::string second = pins(1);
  EXPECT_NE(first.find(kAccounts[1].account), std::string::npos) << first;
  EXPECT_EQ(first.find(kAccounts[0].account), std::string::npos) << first;
  EXPECT_NE(second.find(kAccounts[0].account), std::string::npos) << second;
  EXPECT_EQ(second.find(kAccounts[1].account), std::string::npos) << second;
  EXPECT_EQ(pins(2), seeded) << "an account that pinned nothing";
  RestartService();
  EXPECT_EQ(pins(0), first);
  EXPECT_EQ(pins(1), second);
}

// "/demo/media" sends as an account only with the token of that account's
// own sign-in: not without a token, with another's, or as a made-up sender.
TEST_F(DemoGroupRules, DemoMediaSendsOnlyWithTheSendersOwnToken) {
  const std::string two = kAccounts[1].account;
  const std::string one = kAccounts[0].account;
  if (tokens[0].empty()) tokens[0] = SignInToken(0);
  if (tokens[1].empty()) tokens[1] = SignInToken(1);
  struct Case {
    const char* what;
    std::string from;
    std::string token;
    int status;
  } cases[] = {{"no token", two, "", 403},
               {"another account's token", two, tokens[0], 403},
               {"a made-up token", two, "access-token-" + kAccounts[1].userId, 403},
               {"the server as the sender", "server", tokens[0], 403},
               {"a made-up sender", "77777@vorda.test", tokens[0], 403},
               {"no sender", "", tokens[0], 403},
               {"the sender's own token", two, tokens[1], 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    httplib::Client client("127.0.0.1", service->http.HttpPort());
    client.set_read_timeout(60, 0);
    httplib::Headers headers;
    if (!c.token.empty()) headers.emplace("VD-IM-TOKEN", c.token);
    const size_t relayed = service->relay->Relayed();
    const httplib::Result reply = client.Get(("/demo/media?from=" + c.from + "&to=" + one + "&kind=location").c_str(), headers);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, c.status) << reply->body;
    EXPECT_EQ(service->relay->Relayed(), relayed + (c.status == 200 ? 1 : 0));
  }
}

// A removal and a transfer reach every member as notices, as every change
// does: "removeuser" to all who were in the group and "remove" to the
// removed; "changeowner" to all, "grantowner" to the new owner, and the
// previous owner, now a member, hears "grantmember" ("changemember" to all).
TEST_F(DemoGroupRules, RemovalsAndTransfersReachEveryMember) {
  const std::string group = MakeGroup("88@group.vorda.test", {{0, 1}, {1, 2}, {2, 3}, {3, 3}});
  auto sentSince = [&](size_t from) {
    std::map<std::string, std::set<std::string>> to;  // notice kind -> accounts
    const std::vector<TPeerGroupNotice> notices = service->users->Groups().Notices();
    for (size_t i = from; i < notices.size(); ++i)
      for (const std::string& account : notices[i].to)
        to[ParsePeerJson(notices[i].content)["notify"].asString()].insert(account);
    return to;
  };
  auto accounts = [](std::initializer_list<int> ns) {
    std::set<std::string> set;
    for (int n : ns) set.insert(kAccounts[static_cast<size_t>(n)].account);
    return set;
  };
  size_t before = service->users->Groups().Notices().size();
  Json::Value removed;
  removed["user"] = Ids(kAccounts[3].account);
  ASSERT_EQ(Command(0, "remove", group, removed), 1);
  auto sent = sentSince(before);
  EXPECT_EQ(sent["removeuser"], accounts({0, 1, 2, 3}));
  EXPECT_EQ(sent["remove"], accounts({3}));

  before = service->users->Groups().Notices().size();
  Json::Value transfer;
  transfer["owner"] = Ids(kAccounts[2].account);
  ASSERT_EQ(Command(0, "grantuser", group, transfer), 1);
  sent = sentSince(before);
  EXPECT_EQ(sent["changeowner"], accounts({0, 1, 2}));
  EXPECT_EQ(sent["grantowner"], accounts({2}));
  EXPECT_EQ(sent["changemember"], accounts({0, 1, 2}));
  EXPECT_EQ(sent["grantmember"], accounts({0}));
  EXPECT_EQ(Group(group).members.at(kAccounts[0].account), 3);
}

// ---- end of the rules ----

// The first account's showcase friends are accounts of the service: a text
// and a prompt to one are taken as to any other account.
TEST_F(DemoPeer, AShowcaseFriendTakesTextsLikeAnyAccount) {
  ASSERT_TRUE(StartService());
  const size_t relayed = service->relay->Relayed();
  Json::Value text = Text(0, "Forwarded to Zhang Wei");
  text["touser"] = "20101@vorda.test";
  for (const char* path : {TPeerMessageService::kUserSend, TPeerMessageService::kUserPrompt}) {
    SCOPED_TRACE(path);
    const httplib::Result reply = Post(0, path, text);
    ASSERT_TRUE(reply);
    EXPECT_EQ(ParsePeerJson(reply->body)["code"].asInt(), 1) << reply->body;
  }
  EXPECT_EQ(service->relay->Relayed(), relayed + 1);
}

// A scan confirms the QR code shown now: the newest code still polled (in
// the last kQRShownMs) that no scan took yet; with none shown, the first
// code shown within kQRScanLapseMs, after which it lapses. Programs poll
// their codes as they do; the peer's clock stands still but for the steps.
TEST_F(DemoPeer, AScanConfirmsTheQRCodeShownNow) {
  ASSERT_TRUE(StartService());
  service->login->SetQRScript(0, 0, false);  // polls answer "not yet" at once
  TPeerClockHold clock;
  httplib::Client client("127.0.0.1", service->http.HttpPort());
  client.set_read_timeout(30, 0);
  // One step: a poll of a code (answered "not yet", or confirmed as demo
  // account `account`), a scan as an account (by the service's words: a
  // code shown, a wait for one, or no such account) or the clock's move.
  enum class Kind { kPoll, kScan, kWait };
  struct Step {
    Kind kind;
    std::string code;
    int account = -1;  // -1: none (a poll answered "not yet"; a scan of an unknown phone)
    const char* answer = "";  // how a scan's answer begins
    int64_t ms = 0;           // how far the clock moves
  };
  const char* kShown = "The QR code shown now signs in";
  const char* kWaits = "No QR code is shown now: one shown within 30 s";
  const char* kUnknown = "No demo account has the phone";
  auto poll = [](std::string code, int account = -1) { return Step{Kind::kPoll, std::move(code), account}; };
  auto scan = [](int account, const char* answer) { return Step{Kind::kScan, "", account, answer}; };
  auto wait = [](int64_t ms) { return Step{Kind::kWait, "", -1, "", ms}; };
  // Each code shown for a second by its program, polled as it is.
  auto shownFor = [&](const std::vector<std::string>& codes, int seconds) {
    std::vector<Step> steps;
    for (int i = 0; i < seconds; ++i) {
      steps.push_back(wait(1000));
      for (const std::string& code : codes) steps.push_back(poll(code));
    }
    return steps;
  };
  auto join = [](std::vector<std::vector<Step>> parts) {
    std::vector<Step> steps;
    for (auto& part : parts) steps.insert(steps.end(), part.begin(), part.end());
    return steps;
  };
  const int64_t shownMs = TPeerLoginService::kQRShownMs;
  const int64_t lapseMs = TPeerLoginService::kQRScanLapseMs;
  struct Case {
    const char* what;
    std::vector<Step> steps;
  } cases[] = {
      {"two programs, scanned one after the other: the newer code, then the older",
       {poll("older"), poll("newer"), scan(1, kShown), poll("older"), poll("newer", 1), wait(1000), poll("older"),
        scan(2, kShown), poll("older", 2)}},
      {"two scans before either program polls again",
       {poll("older"), poll("newer"), scan(1, kShown), scan(2, kShown), poll("older", 2), poll("newer", 1)}},
      {"a scan goes to the code still shown, not to the newer one left",
       join({{poll("older"), poll("left")}, shownFor({"older"}, shownMs / 1000 + 1),
             {scan(3, kShown), poll("left"), poll("older", 3)}})},
      {"a program's new code takes the scan, not its earlier one",
       {poll("earlier"), wait(1000), poll("renewed"), scan(1, kShown), poll("earlier"), poll("renewed", 1)}},
      {"a code signs in once, and takes no later scan",
       {poll("shown"), scan(2, kShown), poll("shown", 2), scan(3, kWaits), poll("shown"), poll("shown")}},
      {"a scan with no code shown goes to the first shown within its time, once",
       {scan(4, kWaits), wait(lapseMs), poll("first", 4), poll("second")}},
      {"a scan that no code took lapses: a program started later is not signed in",
       join({{scan(1, kWaits), wait(lapseMs + 1)}, {poll("started later")},
             shownFor({"started later"}, 2)})},
      {"a code no longer polled is not shown: the scan waits for one, then lapses",
       {poll("gone"), wait(shownMs + 1), scan(1, kWaits), wait(lapseMs + 1), poll("gone"), poll("gone")}},
      {"a scan of a phone no account has",
       {poll("shown"), scan(-1, kUnknown), poll("shown"), scan(0, kShown), poll("shown", 0)}},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string prefix = "case" + std::to_string(round++) + "-";  // codes of earlier cases stay apart
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      SCOPED_TRACE("step " + std::to_string(i));
      if (step.kind == Kind::kWait) {
        clock.Advance(step.ms);
      } else if (step.kind == Kind::kScan) {
        const std::string phone = step.account < 0 ? "13900000000" : kAccounts[static_cast<size_t>(step.account)].phone;
        const httplib::Result reply = client.Get(("/demo/scan?phone=" + phone).c_str());
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->body.rfind(step.answer, 0), 0u) << reply->body;
        EXPECT_EQ(reply->status, step.account < 0 ? 404 : 200);
      } else {
        const httplib::Result reply =
            client.Get(("/navigation/qrcode/getuserinfo.do?auid=" + prefix + step.code + "&device=D1").c_str());
        ASSERT_TRUE(reply);
        const Json::Value answer = ParsePeerJson(reply->body);
        if (step.account < 0) {
          EXPECT_EQ(answer["code"].asInt(), 0) << step.code << " confirmed: " << reply->body;
        } else {
          EXPECT_EQ(answer["code"].asInt(), 1) << step.code << ": " << reply->body;
          EXPECT_EQ(answer["result"]["content"].asString(),
                    TPeerLoginService::EncryptText(kAccounts[static_cast<size_t>(step.account)].ucUserId));
        }
      }
    }
    clock.Advance(lapseMs + shownMs);  // the next case finds no code shown and no scan waiting
  }
}

// Each sign-in gets a token of its own, which lasts through a restart of the
// service; a token that no sign-in got reads nothing.
// A group made after a restart gets an account of its own: the groups kept
// from the last run keep theirs (and their names).
TEST_F(DemoPeer, AGroupMadeAfterARestartTakesNoKeptGroupsAccount) {
  ASSERT_TRUE(StartService());
  auto makeGroup = [&](const std::string& name) {
    Json::Value ask;
    ask["transid"] = TPeerLoginService::MakeTransId("19283746501928374650");
    ask["account"] = kAccounts[0].account;
    const httplib::Result made = Post(0, TPeerLoginService::kCreateGroupPath, ask);
    EXPECT_TRUE(made);
    const std::string account = made ? ParsePeerJson(made->body)["result"]["groupaccount"].asString() : "";
    Json::Value create;
    create["cmd"] = "create";
    create["transid"] = TPeerLoginService::MakeTransId("19283746501928374650");
    create["groupaccount"] = account;
    create["groupname"] = name;
    create["user"] = kAccounts[1].userId;
    EXPECT_TRUE(Post(0, "/group/info/process.do", create));
    return account;
  };
  const std::string kept = makeGroup("Kept");
  ASSERT_TRUE(service->users->Groups().Group(kept)) << kept;
  RestartService();
  tokens.clear();
  const std::string made = makeGroup("New");
  EXPECT_NE(made, kept);
  ASSERT_TRUE(service->users->Groups().Group(kept));
  EXPECT_EQ(service->users->Groups().Group(kept)->name, "Kept");
  ASSERT_TRUE(service->users->Groups().Group(made));
  EXPECT_EQ(service->users->Groups().Group(made)->name, "New");
}

TEST_F(DemoPeer, ASignInsTokenIsItsOwnAndOutlivesARestart) {
  ASSERT_TRUE(StartService());
  const std::string first = SignInToken(3);
  const std::string second = SignInToken(3);
  EXPECT_NE(first, second);
  EXPECT_GE(first.size(), 32u);
  RestartService();
  const Json::Value none(Json::objectValue);
  struct Case {
    const char* what;
    std::string token;
    int code;
  } cases[] = {{"the first sign-in's", first, 1},
               {"the second sign-in's", second, 1},
               {"a guessed one", "access-token-" + kAccounts[3].userId, 0},
               {"none", "", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* path : {TPeerUserService::kFriendListPath, TPeerHistoryService::kLastHistory}) {
      const httplib::Result answer = PostAs(c.token, path, none);
      ASSERT_TRUE(answer);
      EXPECT_EQ(ParsePeerJson(answer->body)["code"].asInt(), c.code) << path << " " << answer->body;
    }
  }
}

// The IM login carries nothing of the HTTP sign-in, so while an account's
// session lives, a login of it from another port is refused and the pushes
// keep going to the session; a login from the session's own port, one after
// a new HTTP sign-in of the account, and one after the session fell silent
// are taken.
TEST_F(DemoPeer, AnIMLoginFromAnotherPortTakesNoLiveSession) {
  ASSERT_TRUE(StartService());
  const std::string two = kAccounts[1].account;
  auto login = [&](TDatagrams& socket) { return ImLogin(socket, 1); };
  auto texts = [&](TDatagrams& socket, const std::string& content) {
    return socket.Next([&](const std::string& t) { return t.find(content) != std::string::npos; });
  };
  TDatagrams program(service->im.Port());
  TDatagrams script(service->im.Port());
  ASSERT_FALSE(SignInToken(1).empty());
  EXPECT_EQ(login(program), "t") << "the sign-in's own login";
  EXPECT_EQ(login(script), "f") << "another port while the session lives";
  ASSERT_EQ(service->relay->Send(kAccounts[0].account, two, "msg", "meant for two", "").code, 1);
  EXPECT_NE(texts(program, "meant for two"), "");
  EXPECT_EQ(login(program), "t") << "the session's own port";
  ASSERT_FALSE(SignInToken(1).empty());
  EXPECT_EQ(login(script), "t") << "after a new sign-in";
  EXPECT_EQ(login(program), "f") << "the earlier port, now that the session moved";
  service->im.SetSessionSilence(0);
  EXPECT_EQ(login(program), "t") << "after the session fell silent";
}

// A tracker connection leaves nothing behind once it ends: after 40,000
// queries, each on a connection of its own (each thread used to wait for the
// service's stop, which ended it with std::system_error past 32,000), the
// tracker and the storage still answer. Every query is answered: on a
// machine too slow to end threads as fast as connections come, those past
// the cap wait for a slot, and none whose query waits is ended for one.
TEST_F(DemoPeer, FortyThousandTrackerConnectionsLeaveTheStorageAnswering) {
  ASSERT_TRUE(StartService());
  const std::string query = TPeerFileStorage::Message(0, "", 101);
  auto ask = [&](int port, const std::string& bytes, size_t answerSize) {
    const int fd = RawConnection(port, bytes);
    const std::string answer =
        RawRead(fd, [&](const std::string& got) { return got.size() >= answerSize; }, nullptr, PromptLimit(30000));
    // Reset, not closed: no socket of the test waits in TIME-WAIT.
    const linger reset{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    close(fd);
    return answer;
  };
  constexpr size_t kTrackerAnswer = 10 + 40;
  // Sixteen clients at once. A sanitizer build, several times slower, makes
  // a tenth of them: enough to check the reaping, not to reach the limit.
  const int each = 40000 / 16 / SanitizerSlowdown();
  std::atomic<int> answered{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < 16; ++c)
    clients.emplace_back([&] {
      for (int i = 0; i < each; ++i) answered += ask(service->storage.TrackerPort(), query, kTrackerAnswer).size() == kTrackerAnswer;
    });
  for (std::thread& client : clients) client.join();
  EXPECT_EQ(answered.load(), 16 * each);
  EXPECT_EQ(ask(service->storage.TrackerPort(), query, kTrackerAnswer).substr(10, 6), "group1");
  const std::string upload = TPeerFileStorage::Message(15 + 3, std::string("\0\0\0\0\0\0\0\0\3txt\0\0\0abc", 18), 11);
  EXPECT_EQ(ask(service->storage.StoragePort(), upload, 10 + 16 + 1).substr(8, 2), std::string("\x64\0", 2));
}

// 300 connections that send a request's body a byte at a time cannot hold
// every slot of the HTTP port: a sign-in and a text go through in the time
// they take without them (measured first, so a loaded machine slows both),
// while those requests trickle on. Held slots would keep them out for the
// trickling requests' 30 s.
TEST_F(DemoPeer, TricklingBodiesLeaveSignInAndTextsGoingThrough) {
  ASSERT_TRUE(StartService());
  // A sign-in and a text; how long they took, and whether both went through.
  auto signInAndSend = [&](const std::string& text, bool& through) {
    const auto start = std::chrono::steady_clock::now();
    tokens[0] = SignInToken(0);
    through = false;
    if (!tokens[0].empty()) {
      const httplib::Result sent = Post(0, TPeerMessageService::kUserSend, Text(1, text), 60);
      through = sent && ParsePeerJson(sent->body)["code"].asInt() == 1;
    }
    return std::chrono::steady_clock::now() - start;
  };
  bool quietThrough = false;
  const auto quiet = signInAndSend("before the trickle", quietThrough);
  ASSERT_TRUE(quietThrough);
  const std::string head = "POST /demo/ping HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1000\r\n\r\n";
  std::vector<int> trickling;
  for (int i = 0; i < 300; ++i) trickling.push_back(RawConnection(service->http.HttpPort(), head + "x"));
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  // A byte to each every half second, for 10 s at most.
  std::thread trickle([&] {
    std::unique_lock<std::mutex> lock(mutex);
    for (int round = 0; round < 20 && !done.wait_for(lock, std::chrono::milliseconds(500), [&] { return finished; });
         ++round)
      for (const int fd : trickling) send(fd, "x", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
  });
  bool through = false;
  const auto took = signInAndSend("past the trickle", through);
  {
    std::lock_guard<std::mutex> lock(mutex);
    finished = true;
  }
  done.notify_all();
  trickle.join();
  for (const int fd : trickling) close(fd);
  EXPECT_TRUE(through);
  EXPECT_LT(took, std::max<std::chrono::steady_clock::duration>(PromptLimit(5000), 10 * quiet));
}

// What any local caller sends without signing in is kept as a count or a
// short record: 4,000 IM logins of made-up accounts keep no login, a
// well-made login (its key is anyone's to compute) is taken only for an
// account that signed in, and 10 MB bodies at usercommand.do that are no
// JSON keep a few hundred bytes each among the noted failures.
TEST_F(DemoPeer, MadeUpLoginsAndUnreadableBodiesKeepBoundedRecords) {
  ASSERT_TRUE(StartService());
  TDatagrams socket(service->im.Port());
  constexpr int kLogins = 4000;
  for (int n = 1; n <= kLogins; ++n) {
    PeerImEnvelope e;
    e.method = "register";
    e.id = std::to_string(7300000000 + n) + "@127.0.0.1";
    e.transid = "made-up-" + std::to_string(n);
    e.from = e.to = "made-up-" + std::to_string(n) + "@vorda.test";
    e.client = 1;
    e.params = {{"userid", std::to_string(90000 + n)}, {"name", std::string(4000, 'n')}, {"device", "1"},
                {"method", "login"}, {"language", "en"}, {"key", "not the key"}};
    socket.Send(PeerImFrame(e.ToText()));
    ASSERT_EQ(socket.Next([](const std::string& t) { return t == "t" || t == "f"; }), "f") << "login " << n;
  }
  EXPECT_EQ(service->im.SessionCounts().logins, kLogins);
  EXPECT_TRUE(service->im.Logins().empty());

  // The key is anyone's to compute: a well-made login takes a session only
  // for an account that signed in.
  struct Case {
    const char* what;
    std::string account;
    const char* answer;
  } cases[] = {{"a made-up account", "made-up-0@vorda.test", "f"},
               {"an account that never signed in", kAccounts[2].account, "f"},
               {"an account that signed in", kAccounts[3].account, "t"}};
  ASSERT_FALSE(SignInToken(3).empty());
  for (const Case& c : cases) {
    PeerImEnvelope e;
    e.method = "register";
    e.id = std::to_string(7400000000 + (&c - cases)) + "@127.0.0.1";
    e.transid = "well-made-" + std::to_string(&c - cases);
    e.from = e.to = c.account;
    e.client = 1;
    e.params = {{"userid", "1"},     {"name", "n"},       {"device", "1"},
                {"method", "login"}, {"language", "en"}, {"key", TestImServer::LoginKey(e.id, e.from)}};
    socket.Send(PeerImFrame(e.ToText()));
    EXPECT_EQ(socket.Next([](const std::string& t) { return t == "t" || t == "f"; }), c.answer) << c.what;
  }

  const std::string body(10 * 1024 * 1024, 'x');
  for (int n = 0; n < 3; ++n) {
    httplib::Client client("127.0.0.1", service->http.HttpPort());
    client.set_read_timeout(120, 0);
    ASSERT_TRUE(client.Post(TPeerUserService::kUserCommandPath, body, "application/json"));
  }
  size_t kept = 0;
  for (const std::string& failure : service->users->Failures()) kept += failure.size();
  EXPECT_GT(kept, 0u);
  EXPECT_LE(kept, 3 * peer_limits::kRecordBytes);
}

// An upload to the storage port: the header, the fixed fields announcing a
// file of size bytes, and the file's first bytes (data).
std::string UploadBytes(uint64_t size, const std::string& data) {
  std::string fixed(1, '\0');  // store path index 0
  for (int shift = 56; shift >= 0; shift -= 8) fixed.push_back(static_cast<char>((size >> shift) & 0xff));
  fixed += std::string("bin\0\0\0", 6);
  return TPeerFileStorage::Message(fixed.size() + size, fixed + data, 11);
}

// The status of the storage's answer to an upload on fd (-1 when the
// connection closed without one), and the remote path it names.
int UploadStatus(int fd, std::string* path = nullptr, std::chrono::milliseconds timeout = PromptLimit(10000)) {
  auto whole = [](const std::string& got) {
    uint64_t length = 0;
    for (size_t i = 0; i < 8 && i < got.size(); ++i) length = length << 8 | static_cast<unsigned char>(got[i]);
    return got.size() >= 10 && got.size() - 10 >= length;
  };
  const std::string got = RawRead(fd, whole, nullptr, timeout);
  if (!whole(got)) return -1;
  if (path && got.size() > 26) *path = "/" + std::string(got.c_str() + 10) + "/" + got.substr(26);
  return got[9];
}

// Sends all of data on fd, however long the service takes to read it.
bool SendAll(int fd, const std::string& data) {
  for (size_t sent = 0; sent < data.size();) {
    const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// The storage reads an upload's bytes as they come: six connections that
// announce the largest file and send none of it hold nothing, not the 300
// MB announced. Uploads part-way in hold no more than their bound
// together: a third upload while two hold 40 MB each is refused with
// ENOSPC, and taken once one of them goes.
TEST_F(DemoPeer, TheStorageHoldsWhatUploadsSendNotWhatTheyAnnounce) {
  ASSERT_TRUE(StartService());
  // The peer's clock stands still: no upload ends for its silence while the
  // test feeds the others, however slowly a loaded machine lets it.
  TPeerClockHold clock;
  const int port = service->storage.StoragePort();
  std::vector<int> announced;
  for (int i = 0; i < 6; ++i) announced.push_back(RawConnection(port, UploadBytes(peer_limits::kBody, "")));
  ASSERT_TRUE(Eventually([&] { return service->storage.UploadsInFlight().uploads == 6; }, PromptLimit(5000)));
  EXPECT_EQ(service->storage.UploadsInFlight().bytes, 0u);

  const std::string forty(40 << 20, 'f');
  ASSERT_TRUE(SendAll(announced[0], forty));
  ASSERT_TRUE(SendAll(announced[1], forty));
  ASSERT_TRUE(Eventually([&] { return service->storage.UploadsInFlight().bytes > 80u << 20; }, PromptLimit(5000)));
  EXPECT_LE(service->storage.UploadsInFlight().bytes, peer_limits::kUploadsInFlight);
  SendAll(announced[2], std::string(64 * 1024, 'x'));
  EXPECT_EQ(UploadStatus(announced[2]), 28) << "past the bound of uploads in flight";
  close(announced[0]);
  ASSERT_TRUE(Eventually([&] { return service->storage.UploadsInFlight().bytes < 60u << 20; }, PromptLimit(5000)));
  const int later = RawConnection(port, UploadBytes(3, "abc"));
  EXPECT_EQ(UploadStatus(later), 0) << "once an upload in flight went";
  close(later);
  for (const int fd : announced) close(fd);
  EXPECT_TRUE(Eventually([&] { return service->storage.UploadsInFlight().uploads == 0; }, PromptLimit(5000)));
}

// Anonymous uploads are kept in the state up to the stored limit, later
// ones refused with ENOSPC; the kept files are served from the state, and
// count against the limit after a restart as well. Uploads only announced,
// or dropped part-way, count nothing.
TEST_F(DemoPeer, KeptUploadsAreServedFromTheStateWithinTheStoredLimit) {
  ASSERT_TRUE(StartService());
  TPeerClockHold clock;  // the unfinished uploads below stay while the others go
  constexpr size_t kLimit = 25 << 20;
  service->storage.SetStoredLimit(kLimit);
  const int port = service->storage.StoragePort();
  const int dropped = RawConnection(port, UploadBytes(20 << 20, "x"));
  shutdown(dropped, SHUT_WR);
  bool closed = false;
  RawRead(dropped, [](const std::string&) { return false; }, &closed, PromptLimit(5000));
  ASSERT_TRUE(closed) << "the storage ends an upload its client dropped";
  close(dropped);
  std::vector<int> unfinished;
  for (int i = 0; i < 2; ++i) unfinished.push_back(RawConnection(port, UploadBytes(20 << 20, "x")));
  ASSERT_TRUE(Eventually([&] { return service->storage.UploadsInFlight().uploads == 2; }, PromptLimit(5000)));
  std::vector<std::string> paths;
  std::vector<std::string> files;
  for (int i = 0; i < 10; ++i) {
    const std::string file(10 << 20, static_cast<char>('a' + i));
    const int fd = RawConnection(port, UploadBytes(file.size(), ""));
    SendAll(fd, file);
    std::string path;
    EXPECT_EQ(UploadStatus(fd, &path), i < 2 ? 0 : 28) << "upload " << i;
    close(fd);
    if (i < 2) {
      paths.push_back(path);
      files.push_back(file);
    }
  }
  for (const int fd : unfinished) close(fd);
  EXPECT_TRUE(service->storage.Uploads().empty()) << "kept in the state, not in memory";
  EXPECT_TRUE(Eventually([&] { return service->storage.UploadsInFlight().bytes == 0; }, PromptLimit(5000)));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "before a restart" : "after a restart");
    httplib::Client client("127.0.0.1", service->http.HttpPort());
    client.set_read_timeout(60, 0);
    for (size_t i = 0; i < paths.size(); ++i) {
      const httplib::Result got = client.Get(paths[i].c_str());
      ASSERT_TRUE(got) << paths[i];
      EXPECT_EQ(got->status, 200);
      EXPECT_TRUE(got->body == files[i]) << paths[i];
    }
    EXPECT_EQ(service->storage.StoredBytes(), 20u << 20);
    if (round == 0) {
      RestartService();
      service->storage.SetStoredLimit(kLimit);
    }
  }
  int fd = RawConnection(port, UploadBytes(10 << 20, ""));
  EXPECT_EQ(UploadStatus(fd), 28) << "the files kept before the restart count";
  close(fd);
  fd = RawConnection(port, UploadBytes(3, "abc"));
  EXPECT_EQ(UploadStatus(fd), 0) << "a file that still fits";
  close(fd);
}

// With no limit set, the files kept take at most 1 GiB in all: a file of an
// earlier run that leaves room for one small file lets one more upload in
// and refuses the next with ENOSPC (nothing near 1 GiB is written).
TEST_F(DemoPeer, TheFilesKeptTakeAtMostOneGibibyteByDefault) {
  ASSERT_TRUE(StartService());
  constexpr size_t kDefaultLimit = size_t{1} << 30;
  service->storage.Restore("/group1/M00/00/00/earlier.bin",
                           kDefaultLimit - service->storage.StoredBytes() - TPeerFileStorage::kStoredFileMin);
  const int port = service->storage.StoragePort();
  for (const int status : {0, 28}) {
    const int fd = RawConnection(port, UploadBytes(3, "abc"));
    EXPECT_EQ(UploadStatus(fd), status) << (status ? "past the limit" : "the last file that fits");
    close(fd);
  }
}

// A request or an upload must be whole within its deadline from its first
// byte, on the peer's clock, however steadily its bytes come: one whose
// last byte comes before it is answered, one still coming after it is
// refused (HTTP: 408) or ended (storage: closed without an answer).
TEST_F(DemoPeer, ARequestOrUploadStillComingPastItsDeadlineIsRefused) {
  ASSERT_TRUE(StartService());
  constexpr int kStepMs = 4000;  // below the 5 s without a byte that ends a connection
  struct Case {
    const char* what;
    bool http;
    int bytes;      // sent one a step, the first at once
    int answer;     // the HTTP status, or the storage's (-1: closed without one)
  } cases[] = {
      {"a request whole at 28 s", true, peer_limits::kRequestMs / kStepMs, 200},
      {"a request still coming at 32 s", true, peer_limits::kRequestMs / kStepMs + 5, 408},
      {"an upload whole at 56 s", false, peer_limits::kUploadMs / kStepMs, 0},
      {"an upload still coming at 60 s", false, peer_limits::kUploadMs / kStepMs + 5, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TPeerClockHold clock;
    const int port = c.http ? service->http.HttpPort() : service->storage.StoragePort();
    const int fd = RawConnection(port, c.http ? "POST /demo/ping HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                                                    std::to_string(c.bytes) + "\r\n\r\nx"
                                              : UploadBytes(static_cast<uint64_t>(c.bytes), "x"));
    // The clock moves only once the service has read what came before, so
    // its time begins with the first byte (the storage's once it counts the
    // upload in flight) and no step finds it behind.
    if (!c.http)
      ASSERT_TRUE(Eventually([&] { return service->storage.UploadsInFlight().uploads == 1; }, PromptLimit(5000)));
    for (int i = 1; i < c.bytes; ++i) {
      ASSERT_TRUE(Eventually([&] { return ServiceHasRead(fd, port); }, PromptLimit(5000))) << "byte " << i;
      clock.Advance(kStepMs);
      send(fd, "x", 1, MSG_NOSIGNAL);
    }
    if (c.http) {
      EXPECT_EQ(ReadAnswer(fd, PromptLimit(5000)).status, c.answer);
    } else {
      EXPECT_EQ(UploadStatus(fd, nullptr, PromptLimit(5000)), c.answer);
    }
    close(fd);
  }
}

// A listener serves 256 connections at once: the next one waits in its
// queue, and the connection idle longest is ended to make room for it, as
// on a machine too slow to see connections end before new ones come. The
// peer's clock stands still, so no connection ends by its own idle time.
TEST_F(DemoPeer, PastTheConnectionCapTheIdlestConnectionMakesRoom) {
  ASSERT_TRUE(StartService());
  struct Case {
    const char* what;
    int port;
    std::string request;
    std::string answer;  // how the answer begins
  } cases[] = {
      {"HTTP", service->http.HttpPort(), "GET /demo/ping HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "HTTP/1.1 200"},
      {"tracker", service->storage.TrackerPort(), TPeerFileStorage::Message(0, "", 101),
       TPeerFileStorage::Message(40, "")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TPeerClockHold clock;
    std::vector<int> idle;
    for (size_t i = 0; i < peer_limits::kSlots; ++i) idle.push_back(RawConnection(c.port, ""));
    const int next = RawConnection(c.port, c.request);
    bool closed = false;
    RawRead(idle[0], [](const std::string&) { return false; }, &closed, PromptLimit(5000));
    EXPECT_TRUE(closed) << "the idlest connection is ended";
    auto answered = [&](const std::string& got) { return got.size() >= c.answer.size(); };
    const std::string got = RawRead(next, answered, nullptr, PromptLimit(5000));
    EXPECT_EQ(got.substr(0, c.answer.size()), c.answer) << "the connection past the cap is served";
    close(next);
    for (const int fd : idle) close(fd);
  }
}

// The index of the first of fds that the service answers or closes within
// the time-out; -1 when none.
int FirstAnswered(const std::vector<int>& fds, std::chrono::milliseconds timeout) {
  std::vector<pollfd> p;
  for (const int fd : fds) p.push_back(pollfd{fd, POLLIN, 0});
  if (poll(p.data(), p.size(), static_cast<int>(timeout.count())) <= 0) return -1;
  for (size_t i = 0; i < p.size(); ++i)
    if (p[i].revents) return static_cast<int>(i);
  return -1;
}

// A request whose header block and body come a moment apart, as the library
// sends a file, is answered while 64 older requests keep sending: its
// header makes one too many part-way in, and one of the older ones is
// refused, not the new one. The peer's clock stands still but for the steps,
// so the older ones are older by exactly those.
TEST_F(DemoPeer, ASplitRequestIsAnsweredWhileOthersSendFast) {
  ASSERT_TRUE(StartService());
  const std::string token = SignInToken(0);
  ASSERT_FALSE(token.empty());
  TPeerClockHold clock;
  const int port = service->http.HttpPort();
  const std::string piece(4096, 'x');
  const std::string fastHead = "POST /demo/ping HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 45000000\r\n\r\n";
  std::vector<int> fast;
  for (size_t i = 0; i <= peer_limits::kReceivingSlots; ++i) fast.push_back(RawConnection(port, fastHead + piece));
  // One of the 65 is refused once all have begun: the others are then all
  // counted, begun at this time.
  const int first = FirstAnswered(fast, PromptLimit(10000));
  ASSERT_GE(first, 0);
  EXPECT_EQ(ReadAnswer(fast[static_cast<size_t>(first)], PromptLimit(5000)).status, 408);
  close(fast[static_cast<size_t>(first)]);
  fast.erase(fast.begin() + first);

  clock.Advance(peer_limits::kReceivingGraceMs + 1000);
  for (const int fd : fast) ASSERT_TRUE(SendAll(fd, piece));
  const std::string body = PeerJsonReply(Text(1, "split")).body;
  const int split = RawConnection(port, std::string("POST ") + TPeerMessageService::kUserSend +
                                            " HTTP/1.1\r\nHost: 127.0.0.1\r\nVD-IM-TOKEN: " + token +
                                            "\r\nContent-Type: application/json\r\nContent-Length: " +
                                            std::to_string(body.size()) + "\r\n\r\n");
  std::vector<int> all = fast;
  all.push_back(split);
  const int refused = FirstAnswered(all, PromptLimit(10000));
  ASSERT_GE(refused, 0) << "none refused for the new request";
  ASSERT_NE(all[static_cast<size_t>(refused)], split) << "the new request refused";
  EXPECT_EQ(ReadAnswer(all[static_cast<size_t>(refused)], PromptLimit(5000)).status, 408);
  clock.Advance(1000);  // the body a moment later, within the new request's grace
  ASSERT_TRUE(SendAll(split, body));
  const TRawAnswer answer = ReadAnswer(split, PromptLimit(10000));
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(ParsePeerJson(answer.body)["code"].asInt(), 1) << answer.body;
  for (const int fd : all) close(fd);
}

// A push to a session that never acknowledges it is sent a bounded number
// of times; then the session counts as gone: the account is offline, its
// keep-alive is told to log in again, and the text waits in its history.
TEST_F(DemoPeer, APushNeverAcknowledgedEndsItsSessionAfterItsLastSend) {
  options.pushResendMs = 20;
  ASSERT_TRUE(StartService());
  TDatagrams silent(service->im.Port());
  ASSERT_FALSE(SignInToken(0).empty());
  ASSERT_EQ(ImLogin(silent, 0), "t");
  ASSERT_EQ(service->relay->Send(kAccounts[1].account, kAccounts[0].account, "msg", "never acknowledged", "").code, 1);
  ASSERT_TRUE(Eventually([&] { return !service->im.Online(kAccounts[0].account); }, PromptLimit(10000)))
      << "resent without end: " << service->im.PushResends();
  int sends = 0;
  auto isPush = [](const std::string& t) { return t.find("never acknowledged") != std::string::npos; };
  while (!silent.Next(isPush, std::chrono::milliseconds(200)).empty()) ++sends;
  EXPECT_EQ(sends, peer_limits::kPushSends);
  EXPECT_EQ(service->im.UnackedPushes(), 0u);
  silent.Send(PeerImFrame("a"));
  EXPECT_EQ(silent.Next([](const std::string& t) { return t == "a" || t == "f"; }), "f");
  const std::vector<TPeerHistoryMessage> kept = service->store.Messages();
  EXPECT_TRUE(std::any_of(kept.begin(), kept.end(), [](const TPeerHistoryMessage& m) {
    return m.content == "never acknowledged";
  }));
}

// Connections held on a TPeerSlots: each thread hands the test its slot and
// waits until the end, so the test tells the slots what each connection
// does, in the order it chooses.
class THeldSlots {
 public:
  ~THeldSlots() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      release_ = true;
    }
    changed_.notify_all();
    slots.Stop();
    for (const int fd : clients_) close(fd);
  }
  // Starts count connections; false unless every thread runs within the
  // time-out.
  bool Start(size_t count) {
    served_.assign(count, nullptr);
    for (size_t i = 0; i < count; ++i) {
      int pair[2];
      if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
      clients_.push_back(pair[1]);
      const bool started = slots.Start(pair[0], [this, i](TPeerSlots::Slot& slot) {
        std::unique_lock<std::mutex> lock(mutex_);
        served_[i] = &slot;
        changed_.notify_all();
        changed_.wait(lock, [&] { return release_; });
      });
      if (!started) return false;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, PromptLimit(10000), [&] {
      return std::all_of(served_.begin(), served_.end(), [](TPeerSlots::Slot* slot) { return slot != nullptr; });
    });
  }
  TPeerSlots::Slot& operator[](size_t i) { return *served_[i]; }
  // The client's end of connection i.
  int Client(size_t i) const { return clients_[i]; }

  TPeerSlots slots;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool release_ = false;
  std::vector<TPeerSlots::Slot*> served_;
  std::vector<int> clients_;
};

// When every slot is taken, the connection idle longest makes room, unless
// its client has sent bytes that its thread has not read yet (a connection
// not yet served on a machine too slow to keep up): that one is never ended
// unanswered, and the next idlest goes instead.
TEST(PeerSlots, AConnectionWithBytesWaitingIsNotTheIdleOneEnded) {
  THeldSlots held;
  ASSERT_TRUE(held.Start(peer_limits::kSlots));
  ASSERT_EQ(send(held.Client(0), "request", 7, MSG_NOSIGNAL), 7);
  EXPECT_FALSE(held.slots.Room());
  EXPECT_FALSE(TPeerSlots::Evicted(held[0])) << "the first connection, its request waiting";
  EXPECT_TRUE(TPeerSlots::Evicted(held[1])) << "the next idlest, with nothing waiting";
}

// Past kReceivingSlots requests part-way in, one is refused, and never one
// begun less than kReceivingGraceMs ago while an older one can go: not the
// newest, nor one whose body comes a moment after its header. Past its
// grace, a request quiet for long goes before older ones that keep sending.
// The others begin at 0 and send at `now`, when one more request begins.
TEST(PeerSlots, ARequestBegunLessThanTwoSecondsAgoIsNotTheOneRefused) {
  constexpr size_t kOthers = peer_limits::kReceivingSlots - 1;
  constexpr size_t kWatched = kOthers;  // begins at begunMs and sends nothing more
  constexpr size_t kLast = kOthers + 1;  // the one past the bound, begun at now
  struct Case {
    const char* what;
    int64_t begunMs;
    int64_t nowMs;
    bool watchedRefused;
  } cases[] = {
      {"just begun, the others past their grace", 3000, 3000, false},
      {"its body a moment after its header, the others sending", 2500, 4000, false},
      {"begun 1999 ms ago and quiet since", 1001, 3000, false},
      {"begun 2000 ms ago and quiet since", 1000, 3000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    THeldSlots held;
    ASSERT_TRUE(held.Start(kLast + 1));
    TPeerClockHold clock;
    for (size_t i = 0; i < kOthers; ++i) held.slots.Received(held[i], 100);
    clock.Advance(c.begunMs);
    held.slots.Received(held[kWatched], 100);
    clock.Advance(c.nowMs - c.begunMs);
    for (size_t i = 0; i < kOthers; ++i) held.slots.Received(held[i], 100);
    for (size_t i = 0; i <= kLast; ++i) EXPECT_FALSE(TPeerSlots::Evicted(held[i])) << "within the bound: " << i;
    held.slots.Received(held[kLast], 100);
    EXPECT_EQ(TPeerSlots::Evicted(held[kWatched]), c.watchedRefused);
    EXPECT_FALSE(TPeerSlots::Evicted(held[kLast])) << "the one just begun";
    size_t refused = 0;
    for (size_t i = 0; i <= kLast; ++i) refused += TPeerSlots::Evicted(held[i]) ? 1 : 0;
    EXPECT_EQ(refused, 1u);
  }
}

// A client that sends requests one after another and reads nothing holds
// one answer in the front, not one per request: 12 GETs of an 8 MiB file
// reach the engine only as their answers are read (a front that took them
// all would have asked for the twelfth before the first is read).
TEST(PeerFront, PipelinedRequestsReachTheEngineOnlyAsTheirAnswersAreRead) {
  TestPeer peer;
  std::atomic<int> asked{0};
  const std::string file(8 << 20, 'f');
  peer.SetHandler("/file", [&](const TPeerRequest&) {
    ++asked;
    TPeerReply reply;
    reply.contentType = "application/octet-stream";
    reply.body = file;
    return reply;
  });
  ASSERT_TRUE(peer.Start());
  // The peer's clock stands still: the client may read nothing for longer
  // than a stalled connection is kept.
  TPeerClockHold clock;
  constexpr int kRequests = 12;
  std::string requests;
  for (int i = 0; i < kRequests; ++i) requests += "GET /file HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  // A small receive buffer, so that an answer cannot wait whole in the kernel.
  const int fd = RawConnection(peer.HttpPort(), requests, 64 * 1024);
  ASSERT_TRUE(Eventually([&] { return asked >= 1; }, PromptLimit(5000)));
  EXPECT_FALSE(Eventually([&] { return asked >= 2; }, PromptLimit(1000))) << "a second answer taken unread";
  std::string carry;
  for (int answers = 0; answers < kRequests; ++answers) {
    const TRawAnswer answer = ReadAnswer(fd, PromptLimit(10000), &carry);
    ASSERT_EQ(answer.status, 200) << "answer " << answers;
    EXPECT_EQ(answer.body.size(), file.size());
    // One answer in the front, part of the next in the kernel's buffers.
    EXPECT_LE(asked.load(), answers + 3) << "answer " << answers;
  }
  close(fd);
}

// A request that asks to close its connection closes the client's, not one
// of the front's engine connections: 50 such requests, and 50 of HTTP/1.0
// that do not ask to stay, use no more engine connections than the front
// keeps.
TEST(PeerFront, RequestsThatAskToCloseKeepTheEngineConnections) {
  httplib::Server engine;
  engine.Get("/ping", [](const httplib::Request&, httplib::Response& res) { res.set_content("pong", "text/plain"); });
  engine.set_keep_alive_max_count(1000);
  engine.set_tcp_nodelay(true);  // as the peer sets up its engine
  const int enginePort = engine.bind_to_any_port("127.0.0.1");
  ASSERT_GT(enginePort, 0);
  std::thread serving([&] { engine.listen_after_bind(); });
  ASSERT_TRUE(Eventually([&] { return engine.is_running(); }, PromptLimit(5000)));
  std::mutex mutex;
  std::set<int> enginePorts;
  TPeerFront::Listener listener;
  listener.onHeader = [&](int port, const std::string&) {
    std::lock_guard<std::mutex> lock(mutex);
    enginePorts.insert(port);
  };
  TPeerFront front(nullptr, enginePort, listener);
  ASSERT_TRUE(front.Start());
  for (const char* request : {"GET /ping HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n",
                              "GET /ping HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n"}) {
    SCOPED_TRACE(request);
    for (int i = 0; i < 50; ++i) {
      bool closed = false;
      const int fd = RawConnection(front.Port(), request);
      const std::string got = RawRead(fd, [](const std::string&) { return false; }, &closed);
      close(fd);
      EXPECT_EQ(got.rfind("HTTP/1.1 200", 0), 0u) << got;
      EXPECT_TRUE(closed) << "the client's connection closes after its answer";
    }
  }
  front.Stop();
  engine.stop();
  serving.join();
  EXPECT_LE(enginePorts.size(), peer_limits::kEngineConnections);
}

}  // namespace
