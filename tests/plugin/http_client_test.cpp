/*
 * Tests the HTTP and HTTPS clients together with the reply parser, the URL helpers and the request
 * builders that feed them. The network tests run against local servers: a raw TCP one that plays
 * scripted byte pieces, a peer that answers scripted paths over both schemes and records what it
 * received, and one hand-written TLS listener for the ways a connection can end. A fixture
 * installs global hooks for token, version, local address, exit flag and progress events, and
 * clears them again afterwards. A Get or Post gives the number of bytes kept in the client's
 * buffer, or 0 on failure, and the tests then read that buffer.
 */
#include "net/http_client.h"

#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "base/clock.h"
#include "base/codec.h"
#include "net/http_task_manager.h"
#include "net/socket_util.h"
#include "peer_cert.h"
#include "support/raw_tcp_server.h"
#include "support/temp_dir.h"
#include "test_peer.h"
#include "support/net_helpers.h"

namespace {

const char kToken[] = "tok123";
const char kVersion[] = "2.0.1";

// The field order matters: InstallHooks fills it by position from the arguments of the raiseEvent
// hook.
struct TEvent {
  int code, status, dialogId;
};

// Makes test data in which lost or shifted bytes show up. Steps of 7 modulo 26 run through the
// whole alphabet before repeating, and i / 4096 moves the sequence on by one letter per 4,096-byte
// block. For example, byte 0 is 'a', byte 1 is 'h' and byte 4,096 is 'v' (28,672 + 1 = 28,673,
// which leaves 21), so a dropped block changes what follows.
std::string Pattern(size_t size) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
  return s;
}

// Copies by length rather than up to the first NUL, so a binary body is compared whole. The copy
// also stays valid when the client is used for its next request.
std::string Reply(const THttpBaseClient& client) {
  auto& c = const_cast<THttpBaseClient&>(client);
  return std::string(c.GetResponseData(), static_cast<size_t>(c.GetResponseLength()));
}

// Gives a marker text instead of failing when the buffer does not parse, so the caller's
// comparison fails and prints a recognisable value. A reply without a body gives "", which makes
// it equal to an empty body here.
std::string BodyOf(THttpBaseClient& client) {
  THttpResponse response;
  if (response.Parse(client.GetResponseData(), static_cast<unsigned>(client.GetResponseLength())) != 0) return "<unparsable>";
  return response.GetBody() ? std::string(response.GetBody(), static_cast<size_t>(response.GetBodyLength())) : "";
}

// Base of the tests that need a client. The hooks it installs point back into the fixture, so they
// may not outlive it; events pile up in events_ for the length of one test and are not cleared
// between requests.
class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(1, InitTls("", "", ""));
    InstallHooks(true, false);
  }
  // The raiseEvent hook holds this fixture's address. Without the reset, a later client call could
  // write into a destroyed object.
  void TearDown() override { SetHttpClientHooks({}); }

  // May be called again in the middle of a test to change the conditions: the whole set of hooks
  // is replaced, and the two flags are captured by value, so they stay fixed until the next call.
  void InstallHooks(bool localAddress, bool exiting) {
    THttpClientHooks hooks;
    hooks.token = [] { return std::string(kToken); };
    hooks.appVersion = [] { return std::string(kVersion); };
    hooks.hasLocalAddress = [localAddress] { return localAddress; };
    hooks.isExiting = [exiting] { return exiting; };
    hooks.raiseEvent = [this](int code, int status, int dialogId) {
      // The lock lets an event be raised on a different thread from the one that reads the list
      // through Events().
      std::lock_guard<std::mutex> lock(eventsMutex_);
      events_.push_back({code, status, dialogId});
    };
    SetHttpClientHooks(hooks);
  }

  // Returns a copy made under the lock, so the caller can walk it without holding the mutex while
  // further events arrive.
  std::vector<TEvent> Events() {
    std::lock_guard<std::mutex> lock(eventsMutex_);
    return events_;
  }

  std::mutex eventsMutex_;
  std::vector<TEvent> events_;
};

// ---- Reply parsing, URLs, request texts -------------------------------------

TEST(HttpResponseParse, StatusLinesHeadersAndBodies) {
  // The last three numbers count only for texts that parse; failing rows fill them with 0. A
  // bodyLength of -1 is the expected answer when nothing follows the empty line. The limits are
  // exact: "HTTP/1.1 200 " has 13 characters, so 1,010 more make the accepted 1,023 and 1,011 make
  // the refused 1,024. In the same way "A: " adds 3 to 4,092 or 4,093 characters for the header
  // line limit.
  struct Case {
    const char* what;
    std::string text;
    int result;
    int status;
    int minor;
    int bodyLength;
  } cases[] = {
      {"HTTP/1.1 with a body", "HTTP/1.1 200 OK\r\nA: 1\r\n\r\nbody", 0, 200, 1, 4},
      {"HTTP/1.0 parses with minor version 0", "HTTP/1.0 404 Not Found\r\n\r\n", 0, 404, 0, -1},
      {"HTTP/1.2 fails", "HTTP/1.2 200 OK\r\n\r\n", -1, 0, 0, 0},
      {"HTTP/2 fails", "HTTP/2 200\r\n\r\n", -1, 0, 0, 0},
      {"status 0 fails", "HTTP/1.1 0 OK\r\n\r\n", -1, 0, 0, 0},
      {"no status number fails", "HTTP/1.1 OK\r\n\r\n", -1, 0, 0, 0},
      {"CR without LF fails", "HTTP/1.1 200 OK\rX: 1\r\n\r\n", -1, 0, 0, 0},
      {"status line of 1,024 characters fails", "HTTP/1.1 200 " + std::string(1011, 'x') + "\r\n\r\n", -1, 0, 0, 0},
      {"status line of 1,023 characters parses", "HTTP/1.1 200 " + std::string(1010, 'x') + "\r\n\r\n", 0, 200, 1, -1},
      {"a very long word is not copied unbounded", std::string(5000, 'H') + " 200\r\n\r\n", -1, 0, 0, 0},
      {"header line without colon fails", "HTTP/1.1 200 OK\r\nNoColon\r\n\r\n", -1, 0, 0, 0},
      {"header line of 4,096 characters fails", "HTTP/1.1 200 OK\r\nA: " + std::string(4093, 'v') + "\r\n\r\n", -1, 0, 0, 0},
      {"header line of 4,095 characters parses", "HTTP/1.1 200 OK\r\nA: " + std::string(4092, 'v') + "\r\n\r\n", 0, 200, 1, -1},
      {"text ending before the empty line fails", "HTTP/1.1 200 OK\r\nA: 1\r\n", -1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    THttpResponse r;
    // An assertion, not an expectation, because the getters below have nothing meaningful to
    // report when parsing went differently from the table.
    ASSERT_EQ(c.result, r.Parse(c.text.c_str())) << c.what;
    if (c.result != 0) continue;
    EXPECT_EQ(c.status, r.GetStatusCode()) << c.what;
    EXPECT_EQ(c.minor, r.GetMinorVersion()) << c.what;
    EXPECT_EQ(c.bodyLength, r.GetBodyLength()) << c.what;
  }
  THttpResponse none;
  EXPECT_EQ(-1, none.Parse(nullptr));
}

// Content-Length claims 12 while only 5 body bytes follow, so this also shows that the parser
// takes the body length from the size it is handed and not from the header.
TEST(HttpResponseParse, HeadersKeepOrderFoldAndMatchIgnoringCase) {
  std::string text = "HTTP/1.1 200 OK\r\nContent-Length:  12 \r\nX-Long: first\r\n\tsecond\r\nx-a: 1\r\nX-A: 2\r\n\r\n";
  // The explicit length keeps the NUL in the middle of the body; built from the literal alone the
  // string would stop after "ab".
  text += std::string("ab\0cd", 5);
  // Puts a NUL behind the body that is not counted in the size passed to Parse, hence size() - 1
  // below. The counted body is then exactly a, b, NUL, c, d.
  text.push_back('\0');
  THttpResponse r;
  ASSERT_EQ(0, r.Parse(text.data(), static_cast<unsigned>(text.size() - 1)));
  ASSERT_NE(nullptr, r.GetHeader("content-length"));
  EXPECT_STREQ("12", r.GetHeader("content-length"));
  // A line starting with a tab continues the header before it: the line break goes, the tab stays
  // in the value.
  EXPECT_STREQ("first\tsecond", r.GetHeader("X-LONG"));
  EXPECT_STREQ("1", r.GetHeader("X-A"));  // the first of equal names
  EXPECT_EQ(nullptr, r.GetHeader("Content-Lengt"));
  // Four entries from five header lines, since the folded line is joined to X-Long. Equal names
  // are both kept, in order of arrival, with x-a at index 2 in its original spelling.
  ASSERT_EQ(4u, r.Headers().size());
  EXPECT_EQ("x-a", r.Headers()[2].name);
  // The hash of "X-A" has to match the entry stored as "x-a", so the hash must ignore case just as
  // the lookup does.
  EXPECT_EQ(HttpHeaderHash("X-A"), r.Headers()[2].hash);
  EXPECT_EQ(5, r.GetBodyLength());
  EXPECT_EQ(0, memcmp("ab\0cd", r.GetBody(), 5));
}

// The scheme is read from the start of the address alone, in either case, so "https" inside a path
// or host name does not change the port from 80 to 443. An address without a path gives "/".
TEST(SplitUrl, HostPortAndPathOfHttpAndHttpsAddressesOnly) {
  struct Case {
    const char* url;
    const char* path;
    const char* host;
    int port;
  } cases[] = {
      {"http://a.example/p/q?x=1", "/p/q?x=1", "a.example", 80},
      {"https://a.example/p", "/p", "a.example", 443},
      {"HTTPS://a.example", "/", "a.example", 443},
      {"http://a.example:8080/p", "/p", "a.example", 8080},
      {"https://a.example:8443", "/", "a.example", 8443},
      {"http://a.example/https/file", "/https/file", "a.example", 80},
      {"http://https.example/", "/", "https.example", 80},
  };
  for (const Case& c : cases) {
    std::string host = "unset";
    int port = -1;
    EXPECT_EQ(c.path, SplitUrl(c.url, host, port)) << c.url;
    EXPECT_EQ(c.host, host) << c.url;
    EXPECT_EQ(c.port, port) << c.url;
  }
  // A path, or an address of a scheme the client does not speak, names no host.
  for (const char* url : {"/relative/path", "ftp://a.example/p", "smb://a.example/share", "file://a.example:80/etc",
                          "javascript://a.example:80/x", "//a.example/p", "httpx://a.example/"}) {
    // Start values that no successful split would give. They must survive a refused address, which
    // shows that the outputs are left untouched and that the empty return value is the sign of
    // refusal.
    std::string host = "unset";
    int port = -1;
    EXPECT_EQ("", SplitUrl(url, host, port)) << url;
    EXPECT_EQ("unset", host) << url;
    EXPECT_EQ(-1, port) << url;
  }
  EXPECT_TRUE(IsHttpsUrl("https://x/"));
  EXPECT_FALSE(IsHttpsUrl("http://x/https"));
}

// A '%' that lacks two following characters stays as it is, and '+' is not turned into a blank. In
// "%%41" the digits are '%' and '4': 37 - 48 = -11, then -11 * 16 + 4 = -172, which as a byte is
// 84, the letter T; the remaining "1" is copied.
TEST(UrlDecode, PercentPairsOnly) {
  struct Case {
    const char* in;
    std::string out;
  } cases[] = {
      {"a%20b", "a b"}, {"%e4%BD%a0", "\xe4\xbd\xa0"}, {"a+b", "a+b"},  {"100%", "100%"},
      {"%4", "%4"},     {"%%41", "T1"},  // '%' counts as a digit of value '%' - '0'
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.out, UrlDecode(c.in)) << c.in;
}

// The two builders differ for port 443: a GET leaves it out of the Host line, a POST writes it.
// For port 80 both leave it out, and for other ports, such as 8080, both write it. Content-Length
// 7 is the size of {"a":1}.
TEST_F(HttpClientTest, RequestTextsAndEveryHostLineForm) {
  THttpHost h80{"h.example", 80}, h443{"h.example", 443}, h8080{"h.example", 8080};
  EXPECT_EQ(
      "GET /a?b=1 HTTP/1.1\r\nAccept: */*\r\nAccept-Language: zh-cn\r\nUser-Agent: Mozilla/4.0\r\n"
      "VD-IM-TOKEN: tok123\r\nConnection: Keep-Alive\r\nAccept-Encoding: gzip,deflate\r\n"
      "Host: h.example\r\nContent-Length: 0\r\n\r\n",
      BuildGetRequest(&h80, "/a?b=1", 0));
  EXPECT_EQ(
      "POST /p HTTP/1.1\r\nAccept:  */*\r\nAccept-Language: zh-cn\r\nUser-Agent: RIDErurar/1.0\r\n"
      "Connection: Keep-Alive\r\nVD-IM-TOKEN: tok123\r\nVD_IM_VERSION: 2.0.1\r\nContent-Type: application/json\r\n"
      "Accept-Encoding: gzip,deflate\r\nHost: h.example\r\nContent-Length: 7\r\n\r\n{\"a\":1}",
      BuildPostRequest(&h80, "/p", "application/json", "{\"a\":1}"));

  struct Case {
    const char* what;
    std::string text;
    const char* hostLine;  // null: no Host line
  } cases[] = {
      {"GET port 80", BuildGetRequest(&h80, "/", 0), "Host: h.example\r\n"},
      {"GET port 443", BuildGetRequest(&h443, "/", 0), "Host: h.example\r\n"},
      {"GET other port", BuildGetRequest(&h8080, "/", 0), "Host: h.example:8080\r\n"},
      {"GET without host", BuildGetRequest(nullptr, "/", 0), nullptr},
      {"POST port 80", BuildPostHeader(&h80, "/", "t", 0), "Host: h.example\r\n"},
      {"POST port 443", BuildPostHeader(&h443, "/", "t", 0), "Host: h.example:443\r\n"},
      {"POST other port", BuildPostHeader(&h8080, "/", "t", 0), "Host: h.example:8080\r\n"},
      {"POST without host", BuildPostHeader(nullptr, "/", "t", 0), nullptr},
  };
  for (const Case& c : cases) {
    if (c.hostLine) {
      EXPECT_NE(std::string::npos, c.text.find(c.hostLine)) << c.what;
      // The first and the last match being the same position proves that the text holds a single
      // Host line.
      EXPECT_EQ(c.text.find("Host:"), c.text.rfind("Host:")) << c.what;
    } else {
      EXPECT_EQ(std::string::npos, c.text.find("Host:")) << c.what;
    }
  }
  // With 1 as the last argument the token is left out even though the hook supplies one. The
  // redirect tests rely on this to build the text they expect.
  EXPECT_EQ(std::string::npos, BuildGetRequest(&h80, "/", 1).find("VD-IM-TOKEN"));

  SetHttpClientHooks({});  // no token, no version
  EXPECT_EQ(std::string::npos, BuildGetRequest(&h80, "/", 0).find("VD-IM-TOKEN"));
  std::string post = BuildPostHeader(&h80, "/", "t", 3);
  EXPECT_EQ(std::string::npos, post.find("VD-IM-TOKEN"));
  EXPECT_EQ(std::string::npos, post.find("VD_IM_VERSION"));
}

// A path reaches the request line with its blanks encoded; a path holding any
// other control byte (a bare LF would start a header of the sender's choosing)
// builds no request at all, for each builder of a request line.
TEST_F(HttpClientTest, RequestLinesCarryNoControlByte) {
  // The NUL row needs its explicit length of 4, otherwise the path would end at "/a" and count as
  // a valid one.
  struct Case {
    const char* what;
    std::string path;
    const char* target;  // null: refused
  } cases[] = {
      {"plain path and query", "/a/b?x=1&y=2", "/a/b?x=1&y=2"},
      {"blanks are encoded", "/a b?c d", "/a%20b?c%20d"},
      {"bytes above 0x7F stay", "/\xe4\xbd\xa0?q=~", "/\xe4\xbd\xa0?q=~"},
      {"bare LF", "/a?x=1\nX-Evil: 1", nullptr},
      {"CR LF", "/a?x=1\r\nX-Evil: 1", nullptr},
      {"a whole second request", "/a\r\n\r\nGET /b HTTP/1.1\r\nHost: h\r\n\r\n", nullptr},
      {"bare CR", "/a\rb", nullptr},
      {"tab", "/a\tb", nullptr},
      {"NUL", std::string("/a\0b", 4), nullptr},
      {"0x1F", "/a\x1f", nullptr},
      {"DEL", "/a\x7f", nullptr},
      {"empty", "", nullptr},
  };
  THttpHost host{"h.example", 8080};
  for (const Case& c : cases) {
    EXPECT_EQ(c.target ? c.target : "", RequestTarget(c.path)) << c.what;
    const std::string get = BuildGetRequest(&host, c.path, 0);
    // The body contains an empty line of its own. If a refused path emptied just the header, the
    // remaining body would still look like a text with a header end, so the whole result has to be
    // empty.
    const std::string post = BuildPostRequest(&host, c.path, "application/json", "{}\r\n\r\n");
    if (!c.target) {
      EXPECT_EQ("", get) << c.what;
      EXPECT_EQ("", post) << c.what;
      continue;
    }
    // Position 0 means that the text starts with this request line, so nothing stands in front of
    // it and the target appears exactly as encoded.
    EXPECT_EQ(0u, get.find(std::string("GET ") + c.target + " HTTP/1.1\r\n")) << c.what;
    EXPECT_EQ(0u, post.find(std::string("POST ") + c.target + " HTTP/1.1\r\n")) << c.what;
  }
}

// ---- Replies against the raw server -----------------------------------------

std::string Head(const std::string& headers) { return "HTTP/1.1 200 OK\r\n" + headers + "\r\n"; }

// A by-length reply of exactly total bytes.
std::string ReplyOfTotal(size_t total) {
  // The six zeros are a placeholder used to measure the header. The real length is printed with
  // the same six digits, so the header keeps its size: it is 43 bytes, and for a total of 204,799
  // the body gets 204,756. The total must be at least 43, and a body of seven digits would make
  // the reply one byte too long.
  std::string head = Head("Content-Length: 000000\r\n");
  std::string body(total - head.size(), 'b');
  char digits[8];
  snprintf(digits, sizeof digits, "%06zu", body.size());
  return Head(std::string("Content-Length: ") + digits + "\r\n") + body;
}

// A by-length reply whose header block is exactly blockSize bytes.
std::string HeaderBlockOf(size_t blockSize) {
  std::string prefix = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nX-Pad: ";
  // The 4 stands for the two CR LF pairs that close the block, and the body "ok" is not counted.
  // The prefix has 43 bytes, so a block of 1,023 gets 976 padding bytes. A blockSize below 47
  // would wrap around, as the arithmetic is unsigned.
  return prefix + std::string(blockSize - prefix.size() - 4, 'p') + "\r\n\r\nok";
}

// Covers each way a reply's end can be found: by length, by chunks, by the close of the
// connection, or at the header for a 204. A chunk size line may take 12 bytes including its CR LF,
// and for a later chunk the CR LF that ends the previous data counts too: "\r\n2;abcdef\r\n" is 12
// and passes, one more letter makes 13 and fails.
TEST_F(HttpClientTest, RawRepliesGiveTheStatusOfTheirFraming) {
  const std::string chunked = Head("Transfer-Encoding: chunked\r\n");
  // The expected text is what the client stores, not what was sent: chunk sizes are removed, so
  // sizes 5 and 10 (hexadecimal, 16 bytes) leave 21 body bytes. Rows with hold set prove that the
  // client stops by itself, because the server does not close the connection to help it.
  struct Case {
    const char* what;
    std::vector<std::string> pieces;
    std::string expected;  // the reply in the buffer; "" when the read fails
    bool hold = false;     // keep the connection open after the pieces
    bool reset = false;    // reset the connection after the pieces
  } cases[] = {
      {"by length", {Head("Content-Length: 5\r\n") + "hello"}, Head("Content-Length: 5\r\n") + "hello"},
      {"by length, body in later reads",
       {Head("Content-Length: 10\r\n"), "hello", "world"},
       Head("Content-Length: 10\r\n") + "helloworld"},
      {"Content-Length 0", {Head("Content-Length: 0\r\n")}, Head("Content-Length: 0\r\n"), true},
      {"chunked, sizes split across reads",
       {chunked, "5", "\r\nhel", "lo\r", "\n1", "0\r\n0123456789abcdef\r\n", "0\r\n\r\n"},
       chunked + "hello0123456789abcdef"},
      {"chunked, extension inside the 12-byte line", {chunked + "5;abcdefgh\r\nhello\r\n0\r\n\r\n"}, chunked + "hello"},
      {"chunked, first size line of 13 bytes", {chunked + "5;abcdefghi\r\nhello\r\n0\r\n\r\n"}, ""},
      {"chunked, later size line of 12 bytes with its CR LF",
       {chunked + "1\r\nx", "\r\n2;abcdef\r\nyz", "\r\n0\r\n\r\n"},
       chunked + "xyz"},
      {"chunked, later size line of 13 bytes with its CR LF", {chunked + "1\r\nx", "\r\n2;abcdefg\r\nyz\r\n0\r\n\r\n"}, ""},
      {"chunked, size that is not hex", {chunked + "zz\r\nhello\r\n0\r\n\r\n"}, ""},
      {"chunked body reaching the buffer size", {chunked + "40000\r\n" + std::string(0x40000, 'c')}, ""},
      {"header block of 1,023 bytes", {HeaderBlockOf(1023)}, HeaderBlockOf(1023)},
      {"header block of 1,024 bytes", {HeaderBlockOf(1024)}, ""},
      {"reply of 204,799 bytes", {ReplyOfTotal(204799)}, ReplyOfTotal(204799)},
      {"reply of 204,800 bytes", {ReplyOfTotal(204800)}, ""},
      {"neither length nor chunking: read to the close",
       {Head("Content-Type: text/plain\r\n"), "part one, ", "part two"},
       Head("Content-Type: text/plain\r\n") + "part one, part two"},
      {"neither length nor chunking past the buffer size", {Head("") + std::string(204800, 'n')}, ""},
      {"neither length nor chunking, reset mid-body", {Head("Content-Type: text/plain\r\n"), "part one, "}, "", false, true},
      {"by length, reset once the body is complete",
       {Head("Content-Length: 5\r\n") + "hello"}, Head("Content-Length: 5\r\n") + "hello", false, true},
      {"by length, reset mid-body", {Head("Content-Length: 10\r\n"), "hello"}, "", false, true},
      {"204 without length ends at the header", {"HTTP/1.1 204 No Content\r\n\r\n"}, "HTTP/1.1 204 No Content\r\n\r\n", true},
      {"closed before the body is complete", {Head("Content-Length: 10\r\n") + "hello"}, ""},
      {"closed before the header is complete", {"HTTP/1.1 200 OK\r\nContent-"}, ""},
      {"Content-Length that is not a number", {Head("Content-Length: 5x\r\n") + "hello"}, ""},
      {"status line of HTTP/1.2", {"HTTP/1.2 200 OK\r\nContent-Length: 2\r\n\r\nok"}, ""},
  };
  TRawTcpServer server;
  ASSERT_TRUE(server.Start());
  THttpHost host{"127.0.0.1", server.Port()};
  for (const Case& c : cases) {
    TRawReply reply;
    reply.pieces = c.pieces;
    reply.closeAfter = !c.hold;
    reply.resetAfter = c.reset;
    server.SetReplies({reply});
    THttpClient client;
    int result = client.Get(&host, BuildGetRequest(&host, "/raw", 0));
    // An empty expectation can safely stand for failure, as a successful reply holds at least its
    // header.
    if (c.expected.empty()) {
      EXPECT_EQ(0, result) << c.what;
    } else {
      // The result counts header and body together, for example 38 + 5 = 43 for the first row.
      EXPECT_EQ(static_cast<int>(c.expected.size()), result) << c.what;
      EXPECT_EQ(c.expected, Reply(client)) << c.what;
      // The buffer ends in a NUL that the result does not count. Together with the largest
      // accepted reply of 204,799 bytes that makes 204,800.
      EXPECT_EQ('\0', client.GetResponseData()[client.GetResponseLength()]) << c.what;
    }
  }
}

// An abort shuts the connection down, which a read sees as the peer's close:
// a body that ends only at the close must not count as complete then.
TEST_F(HttpClientTest, AnAbortCutsAnUnframedBodyIntoAFailure) {
  TRawTcpServer server;
  ASSERT_TRUE(server.Start());
  TRawReply reply;
  // Neither a length nor chunking is given, so the close is the one thing that could end this
  // body, and the server keeps the connection open.
  reply.pieces = {"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\nthe first half"};
  reply.closeAfter = false;
  server.SetReplies({reply});
  THttpHost host{"127.0.0.1", server.Port()};
  THttpClient client;
  // Starts at -1 so that the 0 checked at the end must come from Get itself.
  std::atomic<int> result{-1};
  std::thread reader([&] { result = client.Get(&host, BuildGetRequest(&host, "/raw", 0)); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Waits until the server reports the reply as delivered, so the abort meets a request that is
  // under way and not one that has yet to connect. The limit of 30 seconds keeps a broken run from
  // hanging here.
  while (server.Delivered() < 1 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(server.Delivered(), 1);
  // Called from this thread while Get is still running in the other one; the join that follows
  // makes the result final before it is checked.
  client.Abort();
  reader.join();
  EXPECT_EQ(result.load(), 0);
}

// The client hands over compressed bytes as they came, even though its requests offer gzip.
// Decoding is the caller's task, so a change that decodes in the client would break the
// GunzipBuffer calls here.
TEST_F(HttpClientTest, GzipBodyArrivesIntactForTheCallerToDecode) {
  std::string text = "{\"code\":1,\"msg\":\"" + std::string(3000, 'z') + "\"}";
  std::string gz;
  ASSERT_TRUE(GzipBuffer(text, gz));
  TRawTcpServer server;
  ASSERT_TRUE(server.Start());
  server.SetReply({Head("Content-Encoding: gzip\r\nContent-Length: " + std::to_string(gz.size()) + "\r\n"), gz});
  THttpHost host{"127.0.0.1", server.Port()};
  THttpClient client;
  ASSERT_GT(client.Get(&host, BuildGetRequest(&host, "/gz", 0)), 0);
  std::string plain;
  ASSERT_TRUE(GunzipBuffer(BodyOf(client), plain));
  EXPECT_EQ(text, plain);

  // The peer's gzip is the same member format.
  TestPeer peer;
  ASSERT_TRUE(peer.Start());
  TPeerReply scripted;
  scripted.body = text;
  scripted.gzip = true;
  peer.SetReply("/gz", scripted);
  THttpHost peerHost{"127.0.0.1", peer.HttpPort()};
  ASSERT_GT(client.Get(&peerHost, BuildGetRequest(&peerHost, "/gz", 0)), 0);
  // Emptied so that the second comparison cannot succeed on the text left from the first decoding.
  plain.clear();
  ASSERT_TRUE(GunzipBuffer(BodyOf(client), plain));
  EXPECT_EQ(text, plain);
}

// The limit counts requests, not redirects. Nine redirects use ten requests and the tenth reply is
// the answer; with ten redirects the tenth reply is yet another redirect, and the call fails
// without an eleventh request.
TEST_F(HttpClientTest, GetFollowsRedirectsWithoutTheTokenUpToTheTenthReply) {
  TRawTcpServer server;
  ASSERT_TRUE(server.Start());
  std::string location = "http://127.0.0.1:" + std::to_string(server.Port()) + "/next?n=1";
  TRawReply redirect, done;
  redirect.pieces = {"HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\n\r\n"};
  done.pieces = {Head("Content-Length: 4\r\n") + "done"};
  THttpHost host{"127.0.0.1", server.Port()};
  struct Case {
    int redirects;
    bool succeeds;
  } cases[] = {{1, true}, {9, true}, {10, false}};
  for (const Case& c : cases) {
    std::vector<TRawReply> replies(static_cast<size_t>(c.redirects), redirect);
    replies.push_back(done);
    server.SetReplies(replies);
    // The server keeps collecting requests across the rows, so each row looks only at those after
    // this position.
    size_t before = server.Requests().size();
    THttpClient client;
    int result = client.Get(&host, BuildGetRequest(&host, "/start", 0));
    auto requests = server.Requests();
    // Gives 2 requests for 1 redirect, 10 for 9, and 10 again for 10, where the limit cuts in.
    ASSERT_EQ(before + std::min(c.redirects + 1, 10), requests.size()) << c.redirects;
    if (!c.succeeds) {
      EXPECT_EQ(0, result) << c.redirects;
      continue;
    }
    EXPECT_EQ("done", BodyOf(client));
    EXPECT_NE(std::string::npos, requests[before].find("VD-IM-TOKEN: tok123\r\n"));
    THttpHost target{"127.0.0.1", server.Port()};
    for (size_t i = before + 1; i < requests.size(); ++i) {
      // The comparison covers the complete text: the follow-up request is built anew for the
      // target, with the token left out although the target is the same server.
      EXPECT_EQ(BuildGetRequest(&target, "/next?n=1", 1), requests[i]) << c.redirects;
    }
  }

  // A relative Location names no host, and the client does not fill in the previous one; the call
  // fails even though a good second reply is waiting.
  redirect.pieces = {"HTTP/1.1 301 Moved\r\nLocation: /relative\r\nContent-Length: 0\r\n\r\n"};
  server.SetReplies({redirect, done});
  THttpClient client;
  EXPECT_EQ(0, client.Get(&host, BuildGetRequest(&host, "/start", 0)));
}

// The first server answers only with the redirect, and the peer records the second request. It
// must be a POST again with the same body, but with the path and Host line of the new address.
TEST_F(HttpClientTest, PostRedirectBuildsANewRequestForTheLocationWithoutTheToken) {
  TestPeer peer;
  ASSERT_TRUE(peer.Start());
  TPeerReply moved;
  moved.body = "{\"code\":1}";
  peer.SetReply("/moved", moved);
  TRawTcpServer server;
  ASSERT_TRUE(server.Start());
  server.SetReply({"HTTP/1.1 302 Found\r\nLocation: " + peer.HttpBase() + "/moved\r\nContent-Length: 0\r\n\r\n"});

  THttpHost first{"127.0.0.1", server.Port()};
  THttpClient client;
  ASSERT_GT(client.Post(&first, BuildPostRequest(&first, "/orig", "application/json", "{\"a\":1}")), 0);
  EXPECT_EQ("{\"code\":1}", BodyOf(client));
  auto requests = peer.Requests();
  ASSERT_EQ(1u, requests.size());
  EXPECT_EQ("POST", requests[0].method);
  EXPECT_EQ("/moved", requests[0].target);
  EXPECT_EQ("{\"a\":1}", requests[0].body);
  SetHttpClientHooks({});  // the expected text without token, and without version...
  THttpHost second{"127.0.0.1", peer.HttpPort()};
  std::string expected = BuildPostHeader(&second, "/moved", "application/json", 7);
  // Puts the version line back where the builder writes it, directly before Content-Type. The
  // version is thus expected in a redirected POST, while the token is not.
  expected.insert(expected.find("Content-Type:"), std::string("VD_IM_VERSION: ") + kVersion + "\r\n");
  EXPECT_EQ(expected, requests[0].rawHeader);  // ...which the redirect keeps
}

// A Location is held to a stricter rule than a path given to the request builders: there "/a b"
// becomes "/a%20b", here a blank ends the call. Bytes above 0x7F pass in both.
TEST_F(HttpClientTest, LocationWithABlankOrControlByteFailsWithoutASecondRequest) {
  TRawTcpServer server;
  ASSERT_TRUE(server.Start());
  const std::string self = "http://127.0.0.1:" + std::to_string(server.Port());
  struct Case {
    const char* what;
    std::string location;
    bool followed;
  } cases[] = {
      {"a clean Location is followed", self + "/next", true},
      {"bare LF adds a header", self + "/next\nX-Injected: 1", false},
      {"bare CR adds a header", self + "/next\rX-Injected: 1", false},
      {"bare LFs add a second request", self + "/next\n\nGET /second", false},
      {"blank in the path", self + "/a b", false},
      {"tab in the path", self + "/a\tb", false},
      {"LF in the host", "http://127.0.0.1\nX-Injected: 1:" + std::to_string(server.Port()) + "/next", false},
      {"high bytes are left alone", self + "/a\xe4\xbd\xa0", true},
      {"DEL in the path", self + "/a\x7f", false},
  };
  THttpHost host{"127.0.0.1", server.Port()};
  TRawReply done;
  done.pieces = {Head("Content-Length: 4\r\n") + "done"};
  for (const Case& c : cases) {
    for (bool post : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (post ? " (POST)" : " (GET)"));
      TRawReply redirect;
      redirect.pieces = {"HTTP/1.1 302 Found\r\nLocation: " + c.location + "\r\nContent-Length: 0\r\n\r\n"};
      // The good second reply is scripted for the failing rows as well. A client that followed a
      // bad Location would therefore succeed and be noticed by both the result and the request
      // count.
      server.SetReplies({redirect, done});
      size_t before = server.Requests().size();
      THttpClient client;
      int result = post ? client.Post(&host, BuildPostRequest(&host, "/start", "application/json", "{}"))
                        : client.Get(&host, BuildGetRequest(&host, "/start", 0));
      auto requests = server.Requests();
      if (c.followed) {
        EXPECT_GT(result, 0);
        EXPECT_EQ("done", BodyOf(client));
        ASSERT_EQ(before + 2, requests.size());
      } else {
        EXPECT_EQ(0, result);
        EXPECT_EQ(before + 1, requests.size()) << "no second connection";
      }
    }
  }
}

TEST_F(HttpClientTest, RedirectsBetweenSchemesGoOnInTheMatchingClientOfThePair) {
  TestPeer peer;
  ASSERT_TRUE(peer.Start());
  auto base = [&](bool tls) { return tls ? peer.HttpsBase() : peer.HttpBase(); };
  const std::string answer = "{\"code\":1}";
  // Hop i is served on the listener of scheme startTls xor (i odd); the last
  // hop answers, every other redirects to the next one on the other listener.
  auto script = [&](bool startTls, int redirects) {
    // Clearing both is needed because the rows reuse the same paths: an old script could answer a
    // hop, and old requests would spoil the counts, which start from 0 here.
    peer.ClearScripts();
    peer.ClearRequests();
    for (int i = 0; i <= redirects; ++i) {
      TPeerReply reply;
      if (i < redirects) {
        // Picks the scheme of hop i + 1. Starting with http, hop 0 gives false != true, so hop 1
        // is on https; hop 1 gives false != false, so hop 2 is back on http.
        reply.redirectTo = base(startTls != (i % 2 == 0)) + "/hop" + std::to_string(i + 1);
      } else {
        reply.body = answer;
      }
      peer.SetReply("/hop" + std::to_string(i), reply);
    }
  };
  struct Case {
    const char* what;
    bool startTls;
    int redirects;
    bool post;
    bool succeeds;
  } cases[] = {
      {"GET http -> https -> http", false, 2, false, true},
      {"POST http -> https -> http", false, 2, true, true},
      {"GET https -> http -> https", true, 2, false, true},
      {"nine redirects across schemes", false, 9, false, true},
      {"a tenth redirect fails across schemes", true, 10, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    script(c.startTls, c.redirects);
    // The two clients of a pair know each other, which is what lets a redirect change the scheme.
    // The call goes to the one that matches the first address, and the final reply is read from
    // that same client whichever scheme served it.
    THttpClientPair clients;
    THttpBaseClient& client = clients.For(base(c.startTls));
    THttpHost host{"127.0.0.1", c.startTls ? peer.HttpsPort() : peer.HttpPort()};
    int result = c.post ? client.Post(&host, BuildPostRequest(&host, "/hop0", "application/json", "{}"))
                        : client.Get(&host, BuildGetRequest(&host, "/hop0", 0));
    auto requests = peer.Requests();
    // The limit on requests applies to the chain as a whole and does not start again when the
    // scheme changes: 2 redirects give 3 requests, 9 give 10, and 10 also give 10.
    ASSERT_EQ(static_cast<size_t>(std::min(c.redirects + 1, THttpBaseClient::kMaxRequests)), requests.size());
    for (size_t i = 0; i < requests.size(); ++i) {
      EXPECT_EQ("/hop" + std::to_string(i), requests[i].path);
      // The inequality binds tighter than the conditional, so this reads as "https if the start
      // scheme is flipped for odd hops". For a start on http, request 1 gives false != true and
      // must be https.
      EXPECT_EQ(c.startTls != (i % 2 == 1) ? "https" : "http", requests[i].scheme) << i;
      EXPECT_EQ(c.post ? "POST" : "GET", requests[i].method) << i;
    }
    if (c.succeeds) {
      EXPECT_GT(result, 0);
      EXPECT_EQ(answer, BodyOf(client)) << "the reply lands in the client asked";
    } else {
      EXPECT_EQ(0, result);
    }
  }

  // A client without a partner fails rather than speak plain text to a TLS port.
  script(false, 2);
  THttpClient lone;
  THttpHost plainHost{"127.0.0.1", peer.HttpPort()};
  EXPECT_EQ(0, lone.Get(&plainHost, BuildGetRequest(&plainHost, "/hop0", 0)));
  // The one request is the first hop over http. The redirect to https is dropped without a second
  // one reaching the peer.
  EXPECT_EQ(1u, peer.RequestCount());

  // Synchronous calls follow such a chain too.
  script(false, 2);
  THttpTaskManager manager(nullptr);
  int error = 0;
  EXPECT_EQ(answer, manager.SyncGet(peer.HttpBase() + "/hop0", error));
  // Two redirects and the answer make three requests, counted from 0 again because script()
  // cleared the list.
  EXPECT_EQ(3u, peer.RequestCount());
}

// ---- GET, POST, downloads and uploads against the peer ------------------------

class PeerClientTest : public HttpClientTest, public ::testing::WithParamInterface<bool> {
 protected:
  // The base class has to go first: it sets up TLS and the hooks. The tests of this fixture run
  // twice, once for each scheme, with the parameter choosing the client type and the port.
  void SetUp() override {
    HttpClientTest::SetUp();
    ASSERT_TRUE(peer_.Start());
  }
  bool Tls() const { return GetParam(); }
  // Returned through the base type, so the same test body drives either client. The choice must
  // agree with Host(), or a plain client would talk to the TLS port.
  std::unique_ptr<THttpBaseClient> NewClient() const {
    if (Tls()) return std::make_unique<THttpsClient>();
    return std::make_unique<THttpClient>();
  }
  THttpHost Host() const { return {"127.0.0.1", Tls() ? peer_.HttpsPort() : peer_.HttpPort()}; }

  TestPeer peer_;
  TempDir dir_;
};

// Checks what arrived at the peer rather than what a builder returned, so bytes added or changed
// on the way out would show. One client object sends both requests, which also covers its use more
// than once. The 15 is the size of {"transid":"1"}.
TEST_P(PeerClientTest, GetAndPostSendTheLibraryHeadersByteForByte) {
  TPeerReply reply;
  reply.body = "{\"code\":1,\"result\":{}}";
  peer_.SetReply("/userinfo/get.do", reply);
  peer_.SetReply("/userinfo/post.do", reply);
  THttpHost host = Host();
  std::string hostLine = "Host: 127.0.0.1:" + std::to_string(host.port) + "\r\n";
  auto client = NewClient();

  std::string get = BuildGetRequest(&host, "/userinfo/get.do?id=7", 0);
  ASSERT_GT(client->Get(&host, get), 0);
  EXPECT_EQ(reply.body, BodyOf(*client));
  std::string post = BuildPostRequest(&host, "/userinfo/post.do", "application/json", "{\"transid\":\"1\"}");
  ASSERT_GT(client->Post(&host, post), 0);
  EXPECT_EQ(reply.body, BodyOf(*client));

  auto requests = peer_.Requests();
  ASSERT_EQ(2u, requests.size());
  EXPECT_EQ(Tls() ? "https" : "http", requests[0].scheme);
  EXPECT_EQ(
      "GET /userinfo/get.do?id=7 HTTP/1.1\r\nAccept: */*\r\nAccept-Language: zh-cn\r\nUser-Agent: Mozilla/4.0\r\n"
      "VD-IM-TOKEN: tok123\r\nConnection: Keep-Alive\r\nAccept-Encoding: gzip,deflate\r\n" +
          hostLine + "Content-Length: 0\r\n\r\n",
      requests[0].rawHeader);
  EXPECT_EQ("/userinfo/get.do", requests[0].path);
  EXPECT_EQ(
      "POST /userinfo/post.do HTTP/1.1\r\nAccept:  */*\r\nAccept-Language: zh-cn\r\nUser-Agent: RIDErurar/1.0\r\n"
      "Connection: Keep-Alive\r\nVD-IM-TOKEN: tok123\r\nVD_IM_VERSION: 2.0.1\r\nContent-Type: application/json\r\n"
      "Accept-Encoding: gzip,deflate\r\n" +
          hostLine + "Content-Length: 15\r\n\r\n",
      requests[1].rawHeader);
  EXPECT_EQ("{\"transid\":\"1\"}", requests[1].body);
}

// The status and header seen by the caller must be those of the last reply, 201 with X-Trace, and
// not those of the redirect. The second request lacks the token even though host and scheme stay
// the same.
TEST_P(PeerClientTest, ScriptedRedirectStatusAndHeadersReachTheCaller) {
  TPeerReply target;
  target.status = 201;
  target.headers = {{"X-Trace", "abc"}};
  target.body = "{\"code\":1}";
  peer_.SetReply("/new", target);
  TPeerReply moved;
  moved.redirectTo = (Tls() ? peer_.HttpsBase() : peer_.HttpBase()) + "/new";
  peer_.SetReply("/old", moved);
  THttpHost host = Host();
  auto client = NewClient();
  ASSERT_GT(client->Get(&host, BuildGetRequest(&host, "/old", 0)), 0);
  THttpResponse response;
  ASSERT_EQ(0, response.Parse(client->GetResponseData(), static_cast<unsigned>(client->GetResponseLength())));
  EXPECT_EQ(201, response.GetStatusCode());
  EXPECT_STREQ("abc", response.GetHeader("x-trace"));
  auto requests = peer_.Requests();
  ASSERT_EQ(2u, requests.size());
  EXPECT_EQ("/new", requests[1].path);
  EXPECT_EQ(BuildGetRequest(&host, "/new", 1), requests[1].rawHeader);
}

TEST_P(PeerClientTest, LargePostBodyIsSentWhole) {
  TPeerReply reply;
  reply.body = "{\"code\":1}";
  peer_.SetReply("/big", reply);
  THttpHost host = Host();
  std::string body = Pattern(8 << 20);
  auto client = NewClient();
  ASSERT_GT(client->Post(&host, BuildPostRequest(&host, "/big", "application/octet-stream", body)), 0);
  auto requests = peer_.Requests();
  ASSERT_EQ(1u, requests.size());
  // Comparing inside EXPECT_TRUE keeps a failure short; EXPECT_EQ would print both strings of
  // 8,388,608 bytes.
  EXPECT_TRUE(requests[0].body == body);
}

// With a sink the body goes to the file and the client's buffer keeps just the header, so the
// result is the header's size and not that of the download.
TEST_P(PeerClientTest, DownloadToFileRaisesProgressAndKeepsTheHeader) {
  std::string body = Pattern(3000000);
  TPeerReply reply;
  reply.contentType = "application/octet-stream";
  reply.body = body;
  peer_.SetReply("/file.bin", reply);
  reply.chunked = true;
  peer_.SetReply("/chunked.bin", reply);
  THttpHost host = Host();
  auto client = NewClient();

  FILE* file = fopen(dir_.File("by_length.bin").c_str(), "wb");
  TBoundedSink byLength(file, TBoundedSink::kUnbounded);
  int result = client->Get(&host, BuildGetRequest(&host, "/file.bin", 1), &byLength, 1, 4242);
  // The sink writes through this FILE, so it must be closed before the file is read back,
  // otherwise buffered bytes could be absent. The test owns the handle and closes it after the
  // call.
  fclose(file);
  ASSERT_GT(result, 0);
  std::string header(client->GetResponseData());
  EXPECT_EQ(static_cast<size_t>(result), header.size());
  // The first empty line lies exactly 4 bytes before the end, which proves that no body byte was
  // left behind the header in the buffer.
  EXPECT_EQ(header.size() - 4, header.find("\r\n\r\n"));
  EXPECT_TRUE(ReadWholeFile(dir_.File("by_length.bin")) == body);
  auto events = Events();
  ASSERT_GT(events.size(), 10u);
  int last = 0;
  for (const TEvent& e : events) {
    EXPECT_EQ(kEventDownloadProgress, e.code);
    EXPECT_EQ(4242, e.dialogId);
    // Strictly greater, starting from 0: a progress value is neither repeated nor raised as 0, and
    // the last one is 1000, the whole file in thousandths.
    EXPECT_GT(e.status, last);
    last = e.status;
  }
  EXPECT_EQ(1000, last);

  file = fopen(dir_.File("chunked.bin").c_str(), "wb");
  TBoundedSink chunked(file, TBoundedSink::kUnbounded);
  result = client->Get(&host, BuildGetRequest(&host, "/chunked.bin", 1), &chunked, 1, 4243);
  fclose(file);
  ASSERT_GT(result, 0);
  EXPECT_TRUE(ReadWholeFile(dir_.File("chunked.bin")) == body);
  EXPECT_EQ(events.size(), Events().size());  // chunked downloads raise no progress
}

TEST_P(PeerClientTest, UploadFileStreamsTheBodyWithProgress) {
  TPeerReply reply;
  reply.body = "{\"code\":1}";
  peer_.SetReply("/upload", reply);
  peer_.SetReply("/bucket/object", reply);
  std::string body = Pattern(2048000);
  ASSERT_TRUE(WriteWholeFile(dir_.File("up.bin"), body));
  THttpHost host = Host();
  auto client = NewClient();

  int result = client->PostFile(&host, "/upload", "application/octet-stream", dir_.File("up.bin"), 1, 77);
  ASSERT_GT(result, 0);
  EXPECT_EQ(reply.body, BodyOf(*client));
  auto requests = peer_.Requests();
  ASSERT_EQ(1u, requests.size());
  // The header of a file upload equals that of an ordinary POST with the file's size as
  // Content-Length.
  EXPECT_EQ(BuildPostHeader(&host, "/upload", "application/octet-stream", 2048000), requests[0].rawHeader);
  EXPECT_TRUE(requests[0].body == body);
  auto events = Events();
  ASSERT_FALSE(events.empty());
  // Looks for an event at exactly 500, so the upload has to report at the halfway byte and not
  // just at the end: 1,024,000 * 1000 / 2,048,000 = 500.
  bool half = false;
  for (const TEvent& e : events) {
    EXPECT_EQ(kEventUploadProgress, e.code);
    EXPECT_EQ(77, e.dialogId);
    half = half || e.status == 500;  // after 1,024,000 of 2,048,000 bytes
  }
  EXPECT_TRUE(half);
  EXPECT_EQ(1000, events.back().status);

  // A complete request header given as the path is sent unchanged.
  std::string signedHeader = "PUT /bucket/object HTTP/1.1\r\nHost: bucket\r\nContent-Length: 2048000\r\n\r\n";
  // Since nothing is added to such a header, the caller must write a Content-Length that matches
  // the file, here 2,048,000, and end it with the empty line. The content type argument is then
  // left empty.
  ASSERT_GT(client->PostFile(&host, signedHeader, "", dir_.File("up.bin"), 0, 0), 0);
  requests = peer_.Requests();
  ASSERT_EQ(2u, requests.size());
  EXPECT_EQ("PUT", requests[1].method);
  EXPECT_EQ(signedHeader, requests[1].rawHeader);
  EXPECT_TRUE(requests[1].body == body);
}

// Bool() yields false and true; the function turns them into the readable test name endings Http
// and Https.
INSTANTIATE_TEST_SUITE_P(HttpAndHttps, PeerClientTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Https" : "Http"; });

// ---- Failures ---------------------------------------------------------------

TEST_F(HttpClientTest, DownloadFailures) {
  TRawTcpServer server;
  ASSERT_TRUE(server.Start());
  THttpHost host{"127.0.0.1", server.Port()};
  TempDir dir;
  // Downloads to a sink are stricter than replies kept in memory: a redirect is not followed, and
  // a length of 0 or a body that ends only at the close counts as failure, while the memory tests
  // above accept all three.
  struct Case {
    const char* what;
    std::string reply;
  } cases[] = {
      {"a redirect is not followed", "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/x\r\nContent-Length: 0\r\n\r\n"},
      {"Content-Length 0", Head("Content-Length: 0\r\n")},
      {"neither length nor chunking", Head("") + "data until close"},
      {"header block of 1,024 bytes", HeaderBlockOf(1024)},
      {"closed before the body is complete", Head("Content-Length: 100\r\n") + "short"},
  };
  for (const Case& c : cases) {
    server.SetReply({c.reply});
    FILE* file = fopen(dir.File("f").c_str(), "wb");
    TBoundedSink body(file, TBoundedSink::kUnbounded);
    THttpClient client;
    EXPECT_EQ(0, client.Get(&host, BuildGetRequest(&host, "/f", 1), &body, 1, 1)) << c.what;
    // Separates these failures from a download stopped by the sink's size limit. The sinks here
    // are unbounded, so the flag must stay unset.
    EXPECT_FALSE(body.TooLarge()) << c.what;
    fclose(file);
  }
}

// The codes tell the stages apart: -1 for no host, -2 for a file that is missing or empty, -4 when
// no connection comes about. A bad file gives -2 even with a port that refuses connections, so the
// file's code wins over that of the connection.
TEST_F(HttpClientTest, PostFileErrorCodes) {
  TempDir dir;
  ASSERT_TRUE(WriteWholeFile(dir.File("data"), "payload"));
  ASSERT_TRUE(WriteWholeFile(dir.File("empty"), ""));
  THttpHost refused{"127.0.0.1", ClosedPort()};
  THttpClient client;
  EXPECT_EQ(-1, client.PostFile(nullptr, "/u", "t", dir.File("data"), 0, 0));
  EXPECT_EQ(-2, client.PostFile(&refused, "/u", "t", dir.File("missing"), 0, 0));
  EXPECT_EQ(-2, client.PostFile(&refused, "/u", "t", dir.File("empty"), 0, 0));
  EXPECT_EQ(-4, client.PostFile(&refused, "/u", "t", dir.File("data"), 0, 0));
  // From here on the hook reports no local address. The peer below does listen, so the -4 and the
  // 0 that follow come from the hook, and the count of 0 requests shows that nothing was sent.
  InstallHooks(false, false);
  TestPeer peer;
  ASSERT_TRUE(peer.Start());
  THttpHost host{"127.0.0.1", peer.HttpPort()};
  EXPECT_EQ(-4, client.PostFile(&host, "/u", "t", dir.File("data"), 0, 0));
  EXPECT_EQ(0, client.Get(&host, BuildGetRequest(&host, "/u", 0)));
  EXPECT_EQ(0u, peer.RequestCount());
}

// A refused connection has to fail right away instead of waiting for a timeout; plain and TLS
// attempts together get 2 seconds. Execute with a null host also gives 0.
TEST_F(HttpClientTest, RefusedPortFailsAtOnce) {
  THttpHost host{"127.0.0.1", ClosedPort()};
  auto start = std::chrono::steady_clock::now();
  THttpClient plain;
  THttpsClient tls;
  EXPECT_EQ(0, plain.Get(&host, BuildGetRequest(&host, "/", 0)));
  EXPECT_EQ(0, tls.Get(&host, BuildGetRequest(&host, "/", 0)));
  EXPECT_EQ(0, plain.ConnectTo("127.0.0.1", host.port));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(0, plain.Execute(nullptr, BuildGetRequest(&host, "/", 0)));
}

// Not even a connection is made for it (nor for the empty text the request
// builders give for a refused path).
TEST_F(HttpClientTest, RequestWithoutItsEmptyLineIsNotSent) {
  TRawTcpServer server;
  ASSERT_TRUE(server.Start());
  server.SetReply({"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"});
  THttpHost host{"127.0.0.1", server.Port()};
  THttpClient client;
  EXPECT_EQ(0, client.Execute(&host, "GET / HTTP/1.1\r\nHost: x\r\n"));
  EXPECT_EQ(0, client.Get(&host, ""));
  EXPECT_EQ(0, client.Post(&host, BuildPostRequest(&host, "/a\nX: 1", "application/json", "{}")));
  // The good request at the end shows that the server was reachable all along. A total of one
  // request then proves that the three before it were held back by the client.
  ASSERT_GT(client.Get(&host, BuildGetRequest(&host, "/ok", 0)), 0);
  const std::vector<std::string> requests = server.Requests();
  ASSERT_EQ(1u, requests.size());
  EXPECT_EQ(0u, requests[0].find("GET /ok HTTP/1.1\r\n"));
}

// Runs on a manual clock, so the timeout passes without real waiting. The server sends a status
// line and then stays silent with the connection open, which leaves the timeout as the thing that
// ends the read.
TEST_F(HttpClientTest, IdleTimeOutEndsASilentReply) {
  TRawTcpServer server;
  ASSERT_TRUE(server.Start());
  TRawReply silent;
  silent.pieces = {"HTTP/1.1 200 OK\r\n"};
  silent.closeAfter = false;
  server.SetReplies({silent});
  THttpHost host{"127.0.0.1", server.Port()};
  TManualClock clock;
  SetClock(&clock);
  // Atomic because the loop reads it while the other thread runs. The plain result is read only
  // after the join and needs no such protection.
  std::atomic<bool> done{false};
  int result = -1;
  std::thread reader([&] {
    THttpClient client;
    client.SetTimeout(30);
    result = client.Get(&host, BuildGetRequest(&host, "/", 0));
    done = true;
  });
  // Advances again and again, since a single step could fall before the reader has started to
  // wait. The loop ends early once the call returns, and after 400 rounds of 10 ms, about 4
  // seconds, at the latest.
  for (int i = 0; i < 400 && !done; ++i) {
    clock.Advance(5000);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  reader.join();
  // Must come after the join and before the clock goes out of scope: the reader uses the clock
  // until it ends, and the global pointer would otherwise refer to a dead object.
  SetClock(nullptr);
  EXPECT_EQ(0, result);
}

// With the exit flag set, a POST fails before its request reaches the server, while a GET waiting
// for a reply that does not come has to give up within 5 seconds.
TEST_F(HttpClientTest, ExitFlagStopsPostsAndReads) {
  TRawTcpServer server;
  ASSERT_TRUE(server.Start());
  TRawReply silent;
  silent.closeAfter = false;
  server.SetReplies({silent});
  THttpHost host{"127.0.0.1", server.Port()};
  InstallHooks(true, true);
  THttpClient client;
  EXPECT_EQ(0, client.Post(&host, BuildPostRequest(&host, "/", "application/json", "{}")));
  EXPECT_EQ(0u, server.Requests().size());
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(0, client.Get(&host, BuildGetRequest(&host, "/", 0)));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// For a reply without length or chunking the end of the connection is the end of the body. A close
// counts as that end with or without a close_notify alert, but a reset must not, as data may be
// lost.
TEST_F(HttpClientTest, TlsUnframedReplyEndsAtACloseButNotAtAReset) {
  TPeerCertificate certificate;
  SSL_CTX* ctx = certificate.MakeServerContext();
  ASSERT_NE(nullptr, ctx);
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr));
  ASSERT_EQ(0, listen(listener, 1));
  // The port was left at 0 for bind, so the system chose one. This call writes it back into addr,
  // from which the client's host is made below.
  getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\nuntil the close";
  enum class End { kCloseNotify, kCloseWithoutNotify, kReset };
  struct Case {
    const char* what;
    End end;
    bool succeeds;
  } cases[] = {
      {"close_notify", End::kCloseNotify, true},
      {"close without close_notify", End::kCloseWithoutNotify, true},
      {"reset", End::kReset, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The lambda uses the current row by reference, which holds because the thread is joined
    // before the loop moves on.
    std::thread server([&] {
      int fd = accept(listener, nullptr, nullptr);
      int one = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      SSL* ssl = SSL_new(ctx);
      SSL_set_fd(ssl, fd);
      if (SSL_accept(ssl) == 1) {
        std::string request;
        char buffer[4096];
        // Reads up to the end of the request header first. Closing a socket that still has unread
        // data makes Linux send a reset, which would turn the two orderly endings into the third.
        while (request.find("\r\n\r\n") == std::string::npos) {
          int n = SSL_read(ssl, buffer, sizeof buffer);
          if (n <= 0) break;
          request.append(buffer, static_cast<size_t>(n));
        }
        SSL_write(ssl, answer.data(), static_cast<int>(answer.size()));
        // Sends the close_notify alert; the other two endings skip it, so the client sees the TCP
        // connection end without notice from TLS.
        if (c.end == End::kCloseNotify) SSL_shutdown(ssl);
      }
      // SSL_set_fd does not hand over ownership of the socket, so freeing the session leaves fd
      // open for the steps below, and it is closed separately.
      SSL_free(ssl);
      if (c.end == End::kReset) {
        // Reset only once the reply has left: a reset drops what is queued.
        int queued = 0;
        while (ioctl(fd, SIOCOUTQ, &queued) == 0 && queued > 0) poll(nullptr, 0, 1);
        // Lingering switched on with a time of 0 makes close() send a reset instead of the normal
        // end of a connection.
        linger reset{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
      }
      close(fd);
    });
    THttpHost host{"127.0.0.1", ntohs(addr.sin_port)};
    THttpsClient client;
    int result = client.Get(&host, BuildGetRequest(&host, "/", 0));
    server.join();
    if (c.succeeds) {
      EXPECT_EQ(static_cast<int>(answer.size()), result);
      EXPECT_EQ("until the close", BodyOf(client));
    } else {
      EXPECT_EQ(0, result);
    }
  }
  // Released only here because all rows share the listener and the context, and every server
  // thread has been joined by now.
  close(listener);
  SSL_CTX_free(ctx);
}

}  // namespace
