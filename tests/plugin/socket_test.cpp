/*
 * Exercises connecting, address lookup, datagrams, sending and TLS over real local sockets. A TLS
 * connection takes two steps: TcpConnect gives a non-blocking socket, then SslConnect runs the
 * handshake on it with a context, and the caller afterwards frees the session and closes the
 * socket itself. One TConnectionAbort can be handed to both steps, so that another thread can end
 * either of them. InitTls keeps the context it made first, so tests that depend on how a context
 * is made build their own with CreateSslContext.
 */
#include "net/socket_util.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <stdlib.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/net_helpers.h"
#include "peer_cert.h"
#include "peer_listen.h"
#include "support/blocked_listener.h"
#include "support/raw_tcp_server.h"
#include "support/temp_dir.h"
#include "support/time_limits.h"
#include "test_peer.h"

namespace {

// A port on 127.0.0.1 that nothing listens on.
int BoundPort(int sock) {
  // The storage starts zeroed, so a getsockname that fails yields port 0. For a socket bound to
  // port 0 the result is the port the kernel picked, turned into host byte order.
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &len);
  return ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
}

TEST(TcpConnect, RefusedPortFailsAtOnceNotAfterTheTimeout) {
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(kConnectFailed, TcpConnect("127.0.0.1", ClosedPort(), 10));
  // The connect was given 10 seconds, so ending well before that shows the refusal itself was
  // noticed and not the time limit.
  EXPECT_LT(std::chrono::steady_clock::now() - start, PromptLimit(2000));
}

TEST(TcpConnect, ReachesAListeningServerWithANonBlockingSocket) {
  TRawTcpServer server;
  ASSERT_TRUE(server.Start());
  server.SetReply({"pong"});
  int sock = TcpConnect("127.0.0.1", server.Port(), 5);
  ASSERT_GT(sock, 0);
  EXPECT_NE(0, fcntl(sock, F_GETFL) & O_NONBLOCK);
  ASSERT_EQ(1, SendAll(sock, "ping\r\n\r\n", 8));
  // The socket does not block, so a recv before the answer has arrived would return -1 at once.
  // Waiting for readability first keeps the next check from racing the server.
  ASSERT_TRUE(WaitForCondition([&] { return WaitReadable(sock) == 1; }));
  char buffer[8] = {};
  EXPECT_EQ(4, recv(sock, buffer, sizeof buffer, 0));
  EXPECT_STREQ("pong", buffer);
  CloseSocket(sock);
}

TEST(ResolveAddress, SecondLookupOfTheSameNameHitsTheCache) {
  // The count below rises only if the first lookup misses the cache, so the port must not have
  // been looked up earlier in this process. It falls in 40000 to 59999: process id 30123 gives
  // 40000 + 10123 = 50123.
  int port = 40000 + getpid() % 20000;
  long before = ResolveLookupCount();
  const addrinfo* first = ResolveAddress("127.0.0.1", port, kSockKindTcp);
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(before + 1, ResolveLookupCount());
  // The same pointer comes back, so the address list is shared between callers. One that freed its
  // result would leave the next lookup with a dangling list.
  EXPECT_EQ(first, ResolveAddress("127.0.0.1", port, kSockKindTcp));
  EXPECT_EQ(before + 1, ResolveLookupCount());
  // TCP and UDP are separate entries.
  const addrinfo* udp = ResolveAddress("127.0.0.1", port, kSockKindUdp);
  ASSERT_NE(nullptr, udp);
  EXPECT_EQ(SOCK_DGRAM, udp->ai_socktype);
  EXPECT_EQ(before + 2, ResolveLookupCount());
  ResolveAddress("127.0.0.1", port, kSockKindUdp);
  EXPECT_EQ(before + 2, ResolveLookupCount());
}

TEST(ResolveAddress, ResolvesForTheFamilyTheCallerAsksFor) {
  const addrinfo* v6 = ResolveAddress("::1", 5000, kSockKindUdp);
  ASSERT_NE(nullptr, v6);
  EXPECT_EQ(AF_INET6, v6->ai_family);
  // The same name and port were just resolved as IPv6. A cache that ignored the family asked for
  // would hand that entry back here instead of null.
  EXPECT_EQ(nullptr, ResolveAddress("::1", 5000, kSockKindUdp, AF_INET));
  const addrinfo* v4 = ResolveAddress("127.0.0.1", 5000, kSockKindUdp, AF_INET);
  ASSERT_NE(nullptr, v4);
  EXPECT_EQ(AF_INET, v4->ai_family);
}

TEST(Udp, BindAndSendToReachTheReceiver) {
  // Port 0 lets the kernel choose a free port, so parallel runs do not collide. BoundPort then
  // finds out which one the sender has to aim at.
  int receiver = UdpBind("127.0.0.1", 0);
  int sender = UdpBind("127.0.0.1", 0);
  ASSERT_GT(receiver, 0);
  ASSERT_GT(sender, 0);
  int port = BoundPort(receiver);
  // An IPv6 target cannot be reached from an IPv4 socket: nothing is sent.
  EXPECT_EQ(0, UdpSendTo(sender, "x", 1, "::1", port));
  EXPECT_EQ(0, UdpSendTo(sender, "\x90", 1, "127.0.0.1", port));
  pollfd p{receiver, POLLIN, 0};
  ASSERT_EQ(1, poll(&p, 1, 2000));
  char buffer[4];
  EXPECT_EQ(1, recv(receiver, buffer, sizeof buffer, 0));
  EXPECT_EQ('\x90', buffer[0]);
  // The queue must now be empty: a second datagram would mean that the "x" meant for the IPv6
  // target had gone out after all. MSG_DONTWAIT makes the empty queue answer -1 where a plain recv
  // would block.
  EXPECT_EQ(-1, recv(receiver, buffer, sizeof buffer, MSG_DONTWAIT));
  CloseSocket(receiver);
  CloseSocket(sender);
}

TEST(Udp, BindToAnAddressOfAnotherMachineFails) {
  // The address belongs to a block reserved for documentation, so a machine does not normally own
  // it and the bind is refused. UdpBind reports that as 0, not as the -1 of the system call.
  EXPECT_EQ(0, UdpBind("192.0.2.1", 0));
}

TEST(SendAll, DeliversABufferLargerThanTheSocketBuffers) {
  TRawTcpServer server;
  ASSERT_TRUE(server.Start());
  // 4 << 20 is 4,194,304 bytes. On a non-blocking socket one send call takes only what fits in the
  // buffer, so SendAll has to go on in passes while the server reads.
  std::string body(4 << 20, 'a');
  std::string data = "POST / HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  int sock = TcpConnect("127.0.0.1", server.Port(), 5);
  ASSERT_GT(sock, 0);
  EXPECT_EQ(1, SendAll(sock, data.data(), static_cast<int>(data.size())));
  // The server answers (here: closes) after reading everything.
  ASSERT_TRUE(WaitForCondition([&] { return WaitReadable(sock) == 1; }));
  CloseSocket(sock);
  server.Stop();
  ASSERT_EQ(1u, server.Requests().size());
  EXPECT_EQ(data.size(), server.Requests()[0].size());
}

// Writes three pairs of certificate and key from two certificates. The first is written twice,
// once with a plain key and once with its key under a pass phrase; the second gives a certificate
// that does not belong to the first one's key.
class TlsContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TPeerCertificate mine, other;
    ASSERT_TRUE(mine.WritePem(dir_.path() + "/cert.pem", dir_.path() + "/key.pem"));
    ASSERT_TRUE(mine.WritePem(dir_.path() + "/cert2.pem", dir_.path() + "/secret.pem", "s3cret"));
    ASSERT_TRUE(other.WritePem(dir_.path() + "/other.pem", dir_.path() + "/otherkey.pem"));
  }
  std::string P(const char* name) const { return dir_.path() + "/" + name; }
  TempDir dir_;
};

TEST_F(TlsContextTest, ClientCertificateCasesGiveAContextOnlyWhenUsable) {
  struct Case {
    const char* what;
    const char* cert;
    const char* key;
    const char* pass;
    bool context;
  } cases[] = {
      {"empty names: no client certificate", "", "", "", true},
      {"matching pair", "cert.pem", "key.pem", "", true},
      {"encrypted key with its pass phrase", "cert2.pem", "secret.pem", "s3cret", true},
      {"encrypted key with a wrong pass phrase", "cert2.pem", "secret.pem", "wrong", false},
      {"certificate that does not match the key", "other.pem", "key.pem", "", false},
      {"missing certificate file", "none.pem", "key.pem", "", false},
  };
  for (const Case& c : cases) {
    // An empty name must stay empty. Passed through P it would become the path of the directory,
    // and the case without a client certificate would turn into one with an unreadable file.
    std::string cert = *c.cert ? P(c.cert) : "";
    std::string key = *c.key ? P(c.key) : "";
    SSL_CTX* ctx = CreateSslContext(cert.c_str(), key.c_str(), c.pass);
    EXPECT_EQ(c.context, ctx != nullptr) << c.what;
    if (ctx) {
      // With this option OpenSSL treats a peer that closes the connection without a TLS close
      // message as an ordinary end of data and not as an error.
      EXPECT_NE(0u, SSL_CTX_get_options(ctx) & SSL_OP_IGNORE_UNEXPECTED_EOF) << c.what;
      EXPECT_EQ(SSL_VERIFY_PEER, SSL_CTX_get_verify_mode(ctx)) << c.what;
      SSL_CTX_free(ctx);
    }
  }
  // A null name is not the same as an empty one: empty means no client certificate and gives a
  // context, null gives none.
  EXPECT_EQ(nullptr, CreateSslContext(nullptr, "", ""));
}

TEST(SslConnect, HandshakesWithTheTlsPeerAndGivesUpOnASilentServer) {
  ASSERT_EQ(1, InitTls("", "", ""));
  ASSERT_NE(nullptr, GetTlsContext());
  EXPECT_EQ(1, InitTls(nullptr, nullptr, nullptr));  // already made: kept

  TestPeer peer;
  ASSERT_TRUE(peer.Start());
  int sock = TcpConnect("127.0.0.1", peer.HttpsPort(), 5);
  ASSERT_GT(sock, 0);
  SSL* ssl = SslConnect(GetTlsContext(), sock, "127.0.0.1");
  ASSERT_NE(nullptr, ssl);
  SSL_free(ssl);
  CloseSocket(sock);

  TRawTcpServer silent;
  ASSERT_TRUE(silent.Start());
  TRawReply hold;
  // The connection has to stay open without an answer. If the server closed it, the handshake
  // would fail for that reason and its time limit would not be tested.
  hold.closeAfter = false;
  silent.SetReplies({hold});
  sock = TcpConnect("127.0.0.1", silent.Port(), 5);
  ASSERT_GT(sock, 0);
  // The last argument, 50, limits the handshake. A failed handshake leaves the socket open, so the
  // caller still closes it.
  EXPECT_EQ(nullptr, SslConnect(GetTlsContext(), sock, "127.0.0.1", nullptr, 50));
  CloseSocket(sock);
  EXPECT_EQ(nullptr, SslConnect(nullptr, sock, "127.0.0.1"));
}

// ---- Connects and handshakes another thread ends -----------------------------

// A connect the server never answers (full accept queue) and a handshake the
// server never answers (accepts, stays silent) end within moments of an
// Abort from another thread or of the cancel condition (the exit flag),
// instead of after 30 s or 5 s.
TEST(ConnectionAbort, EndsAnUnansweredConnectOrHandshakePromptly) {
  ASSERT_EQ(1, InitTls("", "", ""));
  TBlockedListener blocked;
  ASSERT_TRUE(blocked.Ready());
  TRawTcpServer silent;
  ASSERT_TRUE(silent.Start());
  TRawReply hold;
  hold.closeAfter = false;
  silent.SetReplies({hold});

  struct Case {
    const char* what;
    bool handshake;   // else the TCP connect
    bool byAbort;     // else by the cancel condition
  } cases[] = {
      {"connect, Abort", false, true},
      {"connect, cancel condition", false, false},
      {"handshake, Abort", true, true},
      {"handshake, cancel condition", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::atomic<bool> cancel{false};
    // Each case needs a fresh handle, because one that was aborted refuses further connections
    // until Reset. The condition is read while the other thread waits, which is why the flag is
    // atomic.
    TConnectionAbort abort([&] { return cancel.load(); });
    int sock = 0;
    // The silent server is shared by the cases, so its count already includes earlier handshakes.
    // Taking it before the connect lets the wait below recognise this case's connection: with one
    // from before, it waits for two.
    size_t accepted = silent.Requests().size();
    if (c.handshake) {
      sock = TcpConnect("127.0.0.1", silent.Port(), 5, &abort);
      ASSERT_GT(sock, 0);
    }
    std::atomic<int> connectResult{0};
    std::atomic<SSL*> session{nullptr};
    std::thread caller([&] {
      if (c.handshake) {
        session = SslConnect(GetTlsContext(), sock, "127.0.0.1", &abort);
      } else {
        connectResult = TcpConnect("127.0.0.1", blocked.Port(), 30, &abort);
      }
    });
    // Under way: the SYN waits unanswered, or the server took the connection.
    ASSERT_TRUE(WaitForCondition([&] {
      return c.handshake ? silent.Requests().size() > accepted : blocked.PendingConnects() > 0;
    }));
    auto start = std::chrono::steady_clock::now();
    if (c.byAbort) {
      abort.Abort();
    } else {
      // Nothing wakes the waiting call here. It has to look at the condition by itself while it
      // waits, and often enough to end within the limit below.
      cancel = true;
    }
    caller.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, PromptLimit(500));
    if (c.handshake) {
      EXPECT_EQ(nullptr, session.load());
      // The handle was given this socket by TcpConnect. It must let go before the close, since the
      // kernel may reuse the descriptor number and a later Abort would then hit an unrelated
      // connection.
      abort.Detach(sock);
      CloseSocket(sock);
    } else {
      EXPECT_EQ(kConnectCancelled, connectResult.load());
    }
  }
}

TEST(ConnectionAbort, AnAbortedHandleMakesNoMoreConnections) {
  TRawTcpServer server;
  ASSERT_TRUE(server.Start());
  TConnectionAbort abort;
  // The abort comes before any connect has begun and still counts, so a connect that starts just
  // after another thread's Abort does not slip through. Only Reset makes the handle usable again.
  abort.Abort();
  EXPECT_EQ(kConnectCancelled, TcpConnect("127.0.0.1", server.Port(), 5, &abort));
  abort.Reset();
  int sock = TcpConnect("127.0.0.1", server.Port(), 5, &abort);
  EXPECT_GT(sock, 0);
  abort.Detach(sock);
  CloseSocket(sock);
}

TEST(TcpConnect, AnUnansweredConnectStillEndsAtItsTimeLimit) {
  TBlockedListener blocked;
  ASSERT_TRUE(blocked.Ready());
  TConnectionAbort abort;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(kConnectTimedOut, TcpConnect("127.0.0.1", blocked.Port(), 1, &abort));
  // The lower bound catches a connect that gives up early, for example because an idle abort
  // handle was mistaken for a cancelled one.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

// ---- Server certificates ------------------------------------------------------

// The peer's CA is trusted through VORDA_CA (set for every test process); a
// certificate of another issuer, or one naming another host, is refused with
// one line saying why.
TEST(TlsVerification, OnlyATrustedCertificateForTheHostIsAccepted) {
  ASSERT_EQ(1, InitTls("", "", ""));
  struct Case {
    const char* what;
    std::vector<std::string> names;
    TPeerIssuer issuer;
    // The name the certificate is checked against. The TCP connection goes to the same loopback
    // address in all cases, so only the check can make their results differ.
    const char* host;
    bool accepted;
  } cases[] = {
      {"peer CA, reached by address", {"127.0.0.1", "localhost"}, TPeerIssuer::kPeerAuthority, "127.0.0.1", true},
      {"peer CA, reached by name", {"127.0.0.1", "localhost"}, TPeerIssuer::kPeerAuthority, "localhost", true},
      {"self-signed", {"127.0.0.1", "localhost"}, TPeerIssuer::kSelf, "127.0.0.1", false},
      {"peer CA, for another name", {"other.example"}, TPeerIssuer::kPeerAuthority, "localhost", false},
      {"peer CA, for another address", {"10.0.0.7", "other.example"}, TPeerIssuer::kPeerAuthority, "127.0.0.1",
       false},
      {"peer CA, a name where an address is expected", {"localhost"}, TPeerIssuer::kPeerAuthority, "127.0.0.1",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestPeer peer;
    peer.ServeCertificate(std::make_unique<TPeerCertificate>(c.names, c.issuer));
    ASSERT_TRUE(peer.Start());
    int sock = TcpConnect("127.0.0.1", peer.HttpsPort(), 5);
    ASSERT_GT(sock, 0);
    testing::internal::CaptureStdout();
    SSL* ssl = SslConnect(GetTlsContext(), sock, c.host);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(c.accepted, ssl != nullptr);
    if (c.accepted) {
      EXPECT_EQ("", printed);
    } else {
      EXPECT_NE(std::string::npos, printed.find("refused")) << printed;
      EXPECT_EQ(1, std::count(printed.begin(), printed.end(), '\n')) << printed;
    }
    if (ssl) SSL_free(ssl);
    CloseSocket(sock);
  }
}

// The peer's CA is trusted because VORDA_CA names it when the context is
// made, not through the system store.
TEST(TlsVerification, ThePeerIsTrustedOnlyThroughTheCaFile) {
  TestPeer peer;
  ASSERT_TRUE(peer.Start());
  // The value is copied into a string because the pointer from getenv may become invalid once the
  // variable is removed or set again below.
  const std::string caFile = getenv(kExtraCaVariable) ? getenv(kExtraCaVariable) : "";
  ASSERT_FALSE(caFile.empty()) << "every test process trusts the peer's CA";
  for (bool withCaFile : {true, false}) {
    SCOPED_TRACE(withCaFile ? "with the CA file" : "without it");
    if (!withCaFile) unsetenv(kExtraCaVariable);
    SSL_CTX* ctx = CreateSslContext("", "", "");
    // The variable matters only while the context is made. It is put back before the first check
    // that can leave the test, so a failure does not take the CA away from later tests.
    setenv(kExtraCaVariable, caFile.c_str(), 1);
    ASSERT_NE(nullptr, ctx);
    int sock = TcpConnect("127.0.0.1", peer.HttpsPort(), 5);
    ASSERT_GT(sock, 0);
    testing::internal::CaptureStdout();
    SSL* ssl = SslConnect(ctx, sock, "127.0.0.1");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(withCaFile, ssl != nullptr);
    if (ssl) SSL_free(ssl);
    CloseSocket(sock);
    SSL_CTX_free(ctx);
  }
}

// The server name goes out as SNI for a host name, never for an address.
TEST(TlsVerification, SendsTheHostNameAsSniButNoAddress) {
  ASSERT_EQ(1, InitTls("", "", ""));
  TPeerCertificate certificate;
  SSL_CTX* ctx = certificate.MakeServerContext();
  ASSERT_NE(nullptr, ctx);
  for (const char* host : {"localhost", "127.0.0.1"}) {
    SCOPED_TRACE(host);
    int port = 0;
    int listener = PeerListenLoopback(1, port);
    ASSERT_GE(listener, 0);
    // Three outcomes stay distinct: this text if the handshake never finished, an empty string if
    // it finished without a server name, and otherwise the name itself.
    std::string seen = "<no handshake>";
    // The handshake needs both sides to act in turn, and SslConnect does not return before it
    // ends, so the accepting side runs in a thread of its own.
    std::thread server([&] {
      int fd = accept(listener, nullptr, nullptr);
      if (fd < 0) return;
      SSL* ssl = SSL_new(ctx);
      SSL_set_fd(ssl, fd);
      if (SSL_accept(ssl) == 1) {
        const char* name = SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name);
        seen = name ? name : "";
      }
      SSL_free(ssl);
      close(fd);
    });
    int sock = TcpConnect("127.0.0.1", port, 5);
    SSL* ssl = sock > 0 ? SslConnect(GetTlsContext(), sock, host) : nullptr;
    if (sock <= 0) shutdown(listener, SHUT_RDWR);  // wakes the accept
    // The thread writes seen without a lock. Joining it first is what makes the read below well
    // defined, and it also ensures that ctx is no longer in use when it is freed.
    server.join();
    EXPECT_NE(nullptr, ssl);
    EXPECT_EQ(std::string(host) == "localhost" ? "localhost" : "", seen);
    if (ssl) SSL_free(ssl);
    CloseSocket(sock);
    close(listener);
  }
  SSL_CTX_free(ctx);
}

}  // namespace

// A peer that stops reading must not hold a sender for its 100 passes once
// the caller cancels (the library's stop).
TEST(SendAll, CancelEndsAStalledSendAtTheNextPass) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds), 0);
  std::string data(16 << 20, 'x');  // far more than the socket buffers hold
  int passes = 0;
  auto start = std::chrono::steady_clock::now();
  // The condition is asked once per pass: the counter gives 1 and 2, which let the send go on,
  // then 3, which ends it. Nobody reads the other end, so the data cannot all leave, and the
  // cancelled send returns 0.
  EXPECT_EQ(SendAll(fds[0], data.data(), static_cast<int>(data.size()), [&] { return ++passes > 2; }), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  close(fds[0]);
  close(fds[1]);
}
