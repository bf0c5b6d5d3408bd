/*
 * Resolves names through a process-wide cache, opens non-blocking sockets and runs TLS handshakes
 * over them, with every wait done by poll. TcpConnect resolves a host and tries its entries until
 * one connects; the socket can then go to SslConnect with the context that InitTls must have made
 * before. A TConnectionAbort passed to both lets another thread end the waits: the connect
 * attaches its socket, and Abort shuts it down. A socket that connected stays attached until its
 * owner calls Detach, which has to come before the close.
 */
#include "net/socket_util.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "base/os_base.h"

namespace {

// Longest real-time wait of a connect between two looks at its abort handle.
constexpr int kCancelSliceMs = 25;

SSL_CTX* g_tlsContext = nullptr;
std::string g_passPhrase;  // the default password callback reads it

// Counts getaddrinfo calls, retries included; answers from the cache do not add to it.
std::atomic<long> g_lookups{0};

TBaseMutex& CacheMutex() {
  static TBaseMutex* mutex = new TBaseMutex;  // lives for the process
  return *mutex;
}

// Key -> list returned by getaddrinfo. Lists are never freed: callers keep
// pointers into them.
std::map<std::string, addrinfo*>& AddressCache() {
  // Never deleted, like its mutex, so threads still running while the process exits can go on
  // using it.
  static auto* cache = new std::map<std::string, addrinfo*>;
  return *cache;
}

// Host "h", port 443 and kind 1 give "h-443-1"; a fixed family adds its number, so lists
// restricted to one family never mix with unrestricted ones. TcpConnect rebuilds the key without
// family to find the full list.
std::string CacheKey(const std::string& host, int port, int kind, int family) {
  std::string key = host + "-" + std::to_string(port) + "-" + std::to_string(kind);
  if (family != AF_UNSPEC) key += "-" + std::to_string(family);
  return key;
}

// The pointer stays good after the lock is released because cached lists are never freed.
const addrinfo* CachedList(const std::string& key) {
  TMutexLock lock(CacheMutex());
  auto it = AddressCache().find(key);
  return it == AddressCache().end() ? nullptr : it->second;
}

// Prefers the first IPv6 entry and otherwise takes the head of the list, which is null for an
// empty one.
const addrinfo* PickEntry(const addrinfo* list) {
  for (const addrinfo* ai = list; ai; ai = ai->ai_next) {
    if (ai->ai_family == AF_INET6) return ai;
  }
  return list;
}

int SetNonBlocking(int sock) {
  int flags = fcntl(sock, F_GETFL, 0);
  if (flags < 0) return 0;
  return fcntl(sock, F_SETFL, flags | O_NONBLOCK) == 0 ? 1 : 0;
}

// A signal restarts the wait with the full ms, so it can last longer than asked. The result is 1
// for errors and hang-ups too, which poll reports unasked; the caller learns the real state from
// its next socket call.
int PollOne(int sock, short events, int ms) {
  pollfd p{sock, events, 0};
  for (;;) {
    int r = poll(&p, 1, ms);
    if (r < 0 && errno == EINTR) continue;
    return r > 0 ? 1 : 0;
  }
}

bool Cancelled(const TConnectionAbort* abort) { return abort && abort->Cancelled(); }

// Closes a socket the connect gave up on, detached from abort first.
int GiveUp(int sock, TConnectionAbort* abort, int result) {
  // Once closed, the number can be given to another thread's new socket, and an Abort that still
  // listed it would shut down the wrong connection.
  if (abort) abort->Detach(sock);
  close(sock);
  return result;
}

// One non-blocking connect to one resolved entry. The wait for completion is
// cut into slices so that a cancelled abort handle ends it; an Abort from
// another thread shuts the attached socket down, which ends it at once.
int ConnectEntry(const addrinfo* ai, int seconds, TConnectionAbort* abort) {
  int sock = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
  if (sock < 0) return kConnectFailed;
  if (!SetNonBlocking(sock)) {
    close(sock);
    return kConnectFailed;
  }
  if (ai->ai_socktype == SOCK_STREAM) {
    // Turns off Nagle's algorithm, so small writes go out without waiting for earlier data to be
    // acknowledged.
    int one = 1;
    setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  // Attached before connect, so that an Abort can reach the socket during the whole wait.
  if (abort && !abort->Attach(sock)) {
    close(sock);
    return kConnectCancelled;
  }
  if (connect(sock, ai->ai_addr, ai->ai_addrlen) == 0) return sock;
  // An interrupted connect carries on in the background just like one in progress, so both are
  // waited for below instead of calling connect again.
  if (errno != EINPROGRESS && errno != EINTR) return GiveUp(sock, abort, kConnectFailed);
  // A refused connect also wakes poll (POLLOUT|POLLERR): SO_ERROR tells which.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Slices are 25 ms until less is left: with 10 ms to go the slice is 10, and past the deadline
    // it is 0, a mere look. Readiness is tested before the deadline, so a connect that completes
    // at the last moment still counts.
    int slice = static_cast<int>(std::clamp<int64_t>(left.count(), 0, kCancelSliceMs));
    bool ready = PollOne(sock, POLLOUT, slice);
    // Tested before ready, because the shutdown done by Abort also makes the socket ready and
    // would otherwise look like a finished connect.
    if (Cancelled(abort)) return GiveUp(sock, abort, kConnectCancelled);
    if (ready) break;
    if (std::chrono::steady_clock::now() >= deadline) return GiveUp(sock, abort, kConnectTimedOut);
  }
  int err = 0;
  socklen_t len = sizeof err;
  if (getsockopt(sock, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
    return GiveUp(sock, abort, kConnectFailed);
  }
  return sock;
}

bool IsIpAddress(const std::string& host) {
  unsigned char address[sizeof(in6_addr)];
  return inet_pton(AF_INET, host.c_str(), address) == 1 || inet_pton(AF_INET6, host.c_str(), address) == 1;
}

// Sets what the server's certificate must name: an IP address entry for an
// address, else a DNS name (also sent as SNI). False when OpenSSL refuses it.
bool ExpectHost(SSL* ssl, const std::string& host) {
  // With no host given, the certificate chain is still verified but no name is compared.
  if (host.empty()) return true;
  if (IsIpAddress(host)) return X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str()) == 1;
  return SSL_set_tlsext_host_name(ssl, host.c_str()) == 1 && SSL_set1_host(ssl, host.c_str()) == 1;
}

}  // namespace

TConnectionAbort::TConnectionAbort(std::function<bool()> alsoCancelled) : alsoCancelled_(std::move(alsoCancelled)) {}

void TConnectionAbort::Abort() {
  std::lock_guard<std::mutex> lock(mutex_);
  aborted_ = true;
  // shutdown wakes threads waiting on the socket yet leaves the descriptor open; closing it stays
  // with its owner.
  for (int sock : sockets_) shutdown(sock, SHUT_RDWR);
}

// Clears the flag alone: attached sockets stay listed, and alsoCancelled_ can still report a
// cancel.
void TConnectionAbort::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  aborted_ = false;
}

bool TConnectionAbort::Cancelled() const {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (aborted_) return true;
  }
  // Called with mutex_ released, so the callback may take its time or use this object without a
  // deadlock.
  return alsoCancelled_ && alsoCancelled_();
}

bool TConnectionAbort::Attach(int sock) {
  // Has to come before the lock, since Cancelled takes the same non-recursive mutex.
  if (Cancelled()) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  // An abort that came meanwhile must not miss this socket.
  if (aborted_) return false;
  sockets_.push_back(sock);
  return true;
}

void TConnectionAbort::Detach(int sock) {
  std::lock_guard<std::mutex> lock(mutex_);
  sockets_.erase(std::remove(sockets_.begin(), sockets_.end(), sock), sockets_.end());
}

// Without this, writing to a connection the peer has closed would kill the process. SendAll passes
// MSG_NOSIGNAL, but OpenSSL's own socket writes do not. The setting holds for the whole process.
void IgnoreSigpipe() {
  static std::once_flag once;
  std::call_once(once, [] { signal(SIGPIPE, SIG_IGN); });
}

// Null paths give no context, an empty path gives one without a client certificate, and two real
// paths load certificate and key, where any failure frees the context and returns null. The caller
// owns the result.
SSL_CTX* CreateSslContext(const char* certFile, const char* keyFile, const char* passPhrase) {
  if (!certFile || !keyFile) return nullptr;
  OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
  OPENSSL_init_ssl(0, nullptr);
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  if (!ctx) {
    printf("SSL_CTX_new return NULL\n");
    return nullptr;
  }
  // A peer that closes without close_notify ends the stream, as a plain
  // socket close does.
  SSL_CTX_set_options(ctx, SSL_OP_IGNORE_UNEXPECTED_EOF);
  // Only a server whose chain ends at a trusted CA is accepted; the host name
  // is checked per connection (SslConnect).
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  if (SSL_CTX_set_default_verify_paths(ctx) != 1) printf("SSL_CTX_set_default_verify_paths error\n");
  const char* extraCa = getenv(kExtraCaVariable);
  if (extraCa && *extraCa && SSL_CTX_load_verify_locations(ctx, extraCa, nullptr) != 1) {
    printf("SSL_CTX_load_verify_locations error: %s\n", extraCa);
  }
  // Drops errors left by the optional CA loading, so that a later SSL_get_error on this thread
  // does not take them for its own.
  ERR_clear_error();
  if (*certFile == '\0' || *keyFile == '\0') return ctx;

  const char* failure = nullptr;
  if (SSL_CTX_use_certificate_file(ctx, certFile, SSL_FILETYPE_PEM) <= 0) {
    failure = "SSL_CTX_use_certificate_file error\n";
  } else {
    // The context stores just the pointer, so the pass phrase is copied to a global that outlives
    // the caller's buffer.
    g_passPhrase = passPhrase ? passPhrase : "";
    SSL_CTX_set_default_passwd_cb_userdata(ctx, passPhrase ? &g_passPhrase[0] : nullptr);
    if (SSL_CTX_use_PrivateKey_file(ctx, keyFile, SSL_FILETYPE_PEM) <= 0) {
      failure = "SSL_CTX_use_PrivateKey_file error\n";
    } else if (!SSL_CTX_check_private_key(ctx)) {
      failure = "SSL_CTX_check_private_key error\n";
    }
  }
  if (failure) {
    printf("%s", failure);
    ERR_clear_error();
    SSL_CTX_free(ctx);
    return nullptr;
  }
  return ctx;
}

// Once a context exists, later calls return 1 and ignore their arguments; after a failure the
// pointer is still null, so a call may try again. g_tlsContext has no lock, so the first call
// should be over before other threads use it.
int InitTls(const char* certFile, const char* keyFile, const char* passPhrase) {
  if (g_tlsContext) return 1;
  IgnoreSigpipe();
  g_tlsContext = CreateSslContext(certFile, keyFile, passPhrase);
  return g_tlsContext ? 1 : 0;
}

SSL_CTX* GetTlsContext() { return g_tlsContext; }

// Returns a connected SSL that the caller frees, or null. The socket is not closed on failure and
// remains the caller's.
SSL* SslConnect(SSL_CTX* ctx, int sock, const std::string& host, const TConnectionAbort* abort, int maxAttempts) {
  if (!ctx) return nullptr;
  SSL* ssl = SSL_new(ctx);
  if (!ssl) return nullptr;
  if (!ExpectHost(ssl, host)) {
    printf("ssl_error:[host %s not usable]\n", host.c_str());
    ERR_clear_error();
    SSL_free(ssl);
    return nullptr;
  }
  SetNonBlocking(sock);
  // SSL_set_fd does not hand over the descriptor, so SSL_free below leaves it open.
  SSL_set_fd(ssl, sock);
  for (int attempt = 1;; ++attempt) {
    // SSL_get_error also looks at the thread's error queue, so a stale entry would make a plain
    // want-read look like a failure.
    ERR_clear_error();
    int r = SSL_connect(ssl);
    if (r > 0) return ssl;
    int err = SSL_get_error(ssl, r);
    const char* report = nullptr;
    bool retry = false;
    switch (err) {
      case SSL_ERROR_NONE:
      case SSL_ERROR_WANT_READ:
      case SSL_ERROR_WANT_WRITE: retry = true; break;
      case SSL_ERROR_SSL: report = "ssl_error:[SSL_ERROR_SSL]\n"; break;
      case SSL_ERROR_WANT_X509_LOOKUP: report = "ssl_error:[SSL_ERROR_WANT_X509_LOOKUP]\n"; break;
      case SSL_ERROR_SYSCALL: report = "ssl_error:[SSL_ERROR_SYSCALL]\n"; break;
      case SSL_ERROR_WANT_CONNECT: report = "ssl_error:[SSL_ERROR_WANT_CONNECT]\n"; break;
      case SSL_ERROR_WANT_ACCEPT: report = "ssl_error:[SSL_ERROR_WANT_ACCEPT]\n"; break;
      case SSL_ERROR_ZERO_RETURN: break;
      default: report = "ssl_error:[default]\n"; break;
    }
    // Checked before anything is printed, so a handshake ended by an abort reports no error.
    if (Cancelled(abort)) break;
    if (!retry || attempt + 1 >= maxAttempts) {
      long verify = SSL_get_verify_result(ssl);
      // A refused certificate shows up only as the general SSL_ERROR_SSL; the verify result gives
      // the actual reason.
      if (err == SSL_ERROR_SSL && verify != X509_V_OK) {
        printf("ssl_error:[certificate of %s refused: %s]\n", host.c_str(), X509_verify_cert_error_string(verify));
      } else if (report) {
        printf("%s", report);
      }
      break;
    }
    // The 1 ms pause between attempts ends early once the socket is ready.
    PollOne(sock, err == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN, 1);
  }
  ERR_clear_error();
  SSL_shutdown(ssl);
  SSL_free(ssl);
  return nullptr;
}

// The entry returned belongs to the cache and must not be freed. A name is looked up at most three
// times per call, and a failure is not stored, so the next call asks again.
const addrinfo* ResolveAddress(const std::string& host, int port, int kind, int family) {
  std::string key = CacheKey(host, port, kind, family);
  if (const addrinfo* list = CachedList(key)) return PickEntry(list);
  addrinfo hints{};
  hints.ai_flags = AI_CANONNAME;
  hints.ai_family = family;
  hints.ai_socktype = kind == kSockKindUdp ? SOCK_DGRAM : SOCK_STREAM;
  hints.ai_protocol = kind == kSockKindUdp ? IPPROTO_UDP : IPPROTO_TCP;
  std::string service = std::to_string(port);
  addrinfo* list = nullptr;
  for (int attempt = 0; attempt < 3 && !list; ++attempt) {
    ++g_lookups;
    addrinfo* result = nullptr;
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &result) == 0) list = result;
  }
  if (!list) return nullptr;
  // Locked only now, so a slow lookup does not hold up threads whose names are already cached.
  TMutexLock lock(CacheMutex());
  auto inserted = AddressCache().emplace(key, list);
  if (!inserted.second) {
    // Another thread stored the name meanwhile; its list may be in use, so
    // it stays and ours goes.
    freeaddrinfo(list);
  }
  return PickEntry(inserted.first->second);
}

long ResolveLookupCount() { return g_lookups.load(); }

int TcpConnect(const std::string& host, int port, int seconds, TConnectionAbort* abort) {
  if (Cancelled(abort)) return kConnectCancelled;
  const addrinfo* preferred = ResolveAddress(host, port, kSockKindTcp);
  if (!preferred) return kConnectUnresolved;
  int result = ConnectEntry(preferred, seconds, abort);
  // Success, a timeout and a cancel all end the search; only an outright failure goes on to the
  // other entries. The seconds count for each entry anew.
  if (result != kConnectFailed) return result;
  // The preferred family failed at once (a server listening on IPv4 only,
  // say): try the other entries in order.
  const addrinfo* list = CachedList(CacheKey(host, port, kSockKindTcp, AF_UNSPEC));
  for (const addrinfo* ai = list; ai; ai = ai->ai_next) {
    // Comparing pointers is enough, since preferred was picked from this same cached list.
    if (ai == preferred) continue;
    result = ConnectEntry(ai, seconds, abort);
    if (result != kConnectFailed) return result;
  }
  return result;
}

int WaitReadable(int sock) { return PollOne(sock, POLLIN, 1000); }

int WaitWritable(int sock, int ms) { return PollOne(sock, POLLOUT, ms); }

// Each pass waits up to a second or sends what the socket accepts: of 1000 bytes, a send of 600
// leaves 400 from data + 600 for the next pass. Partial sends use up passes as well, and a cancel
// is noticed between passes, so up to a second late. Zero length succeeds at once.
int SendAll(int sock, const char* data, int len, const std::function<bool()>& cancelled) {
  int sent = 0;
  for (int pass = 0; pass < 100; ++pass) {
    if (sent >= len) return 1;
    if (cancelled && cancelled()) return 0;
    if (!WaitWritable(sock, 1000)) continue;
    ssize_t n = send(sock, data + sent, static_cast<size_t>(len - sent), MSG_NOSIGNAL);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
    if (n <= 0) return 0;
    sent += static_cast<int>(n);
  }
  return sent >= len ? 1 : 0;
}

// Gives -1 when the address does not resolve and 0 when the socket cannot be opened or bound, so
// only a result above 0 is a socket.
int UdpBind(const std::string& address, int port) {
  const addrinfo* ai = ResolveAddress(address, port, kSockKindUdp);
  if (!ai) return -1;
  int sock = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
  if (sock < 0) return 0;
  if (bind(sock, ai->ai_addr, ai->ai_addrlen) != 0) {
    close(sock);
    return 0;
  }
  return sock;
}

int UdpSendTo(int sock, const char* data, int len, const std::string& host, int port) {
  sockaddr_storage local{};
  socklen_t localLen = sizeof local;
  int family = AF_UNSPEC;
  // The target must be of the socket's own family: an IPv4 socket cannot send to the IPv6 entry
  // that ResolveAddress would otherwise prefer. If the family cannot be read, any entry is taken.
  if (getsockname(sock, reinterpret_cast<sockaddr*>(&local), &localLen) == 0) family = local.ss_family;
  const addrinfo* ai = ResolveAddress(host, port, kSockKindUdp, family);
  if (ai) sendto(sock, data, static_cast<size_t>(len), MSG_NOSIGNAL, ai->ai_addr, ai->ai_addrlen);
  return 0;
}

void CloseSocket(int sock) {
  // Skips 0 and negative values, which the functions above return in place of a socket.
  if (sock > 0) close(sock);
}
