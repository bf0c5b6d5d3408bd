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

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <map>
#include <mutex>

#include "base/os_base.h"

namespace {

SSL_CTX* g_tlsContext = nullptr;
std::string g_passPhrase;  // the default password callback reads it

std::atomic<long> g_lookups{0};

TBaseMutex& CacheMutex() {
  static TBaseMutex* mutex = new TBaseMutex;  // lives for the process
  return *mutex;
}

// Key -> list returned by getaddrinfo. Lists are never freed: callers keep
// pointers into them.
std::map<std::string, addrinfo*>& AddressCache() {
  static auto* cache = new std::map<std::string, addrinfo*>;
  return *cache;
}

std::string CacheKey(const std::string& host, int port, int kind, int family) {
  std::string key = host + "-" + std::to_string(port) + "-" + std::to_string(kind);
  if (family != AF_UNSPEC) key += "-" + std::to_string(family);
  return key;
}

const addrinfo* CachedList(const std::string& key) {
  TMutexLock lock(CacheMutex());
  auto it = AddressCache().find(key);
  return it == AddressCache().end() ? nullptr : it->second;
}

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

int PollOne(int sock, short events, int ms) {
  pollfd p{sock, events, 0};
  for (;;) {
    int r = poll(&p, 1, ms);
    if (r < 0 && errno == EINTR) continue;
    return r > 0 ? 1 : 0;
  }
}

// One non-blocking connect to one resolved entry.
int ConnectEntry(const addrinfo* ai, int seconds) {
  int sock = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
  if (sock < 0) return kConnectFailed;
  if (!SetNonBlocking(sock)) {
    close(sock);
    return kConnectFailed;
  }
  if (ai->ai_socktype == SOCK_STREAM) {
    int one = 1;
    setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  if (connect(sock, ai->ai_addr, ai->ai_addrlen) == 0) return sock;
  if (errno != EINPROGRESS && errno != EINTR) {
    close(sock);
    return kConnectFailed;
  }
  // A refused connect also wakes poll (POLLOUT|POLLERR): SO_ERROR tells which.
  if (!PollOne(sock, POLLOUT, seconds * 1000)) {
    close(sock);
    return kConnectTimedOut;
  }
  int err = 0;
  socklen_t len = sizeof err;
  if (getsockopt(sock, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
    close(sock);
    return kConnectFailed;
  }
  return sock;
}

}  // namespace

void IgnoreSigpipe() {
  static std::once_flag once;
  std::call_once(once, [] { signal(SIGPIPE, SIG_IGN); });
}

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
  if (*certFile == '\0' || *keyFile == '\0') return ctx;

  const char* failure = nullptr;
  if (SSL_CTX_use_certificate_file(ctx, certFile, SSL_FILETYPE_PEM) <= 0) {
    failure = "SSL_CTX_use_certificate_file error\n";
  } else {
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

int InitTls(const char* certFile, const char* keyFile, const char* passPhrase) {
  if (g_tlsContext) return 1;
  IgnoreSigpipe();
  g_tlsContext = CreateSslContext(certFile, keyFile, passPhrase);
  return g_tlsContext ? 1 : 0;
}

SSL_CTX* GetTlsContext() { return g_tlsContext; }

SSL* SslConnect(SSL_CTX* ctx, int sock, int maxAttempts) {
  if (!ctx) return nullptr;
  SSL* ssl = SSL_new(ctx);
  if (!ssl) return nullptr;
  SetNonBlocking(sock);
  SSL_set_fd(ssl, sock);
  for (int attempt = 1;; ++attempt) {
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
    if (!retry || attempt + 1 >= maxAttempts) {
      if (report) printf("%s", report);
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

int TcpConnect(const std::string& host, int port, int seconds) {
  const addrinfo* preferred = ResolveAddress(host, port, kSockKindTcp);
  if (!preferred) return kConnectUnresolved;
  int result = ConnectEntry(preferred, seconds);
  if (result != kConnectFailed) return result;
  // The preferred family failed at once (a server listening on IPv4 only,
  // say): try the other entries in order.
  const addrinfo* list = CachedList(CacheKey(host, port, kSockKindTcp, AF_UNSPEC));
  for (const addrinfo* ai = list; ai; ai = ai->ai_next) {
    if (ai == preferred) continue;
    result = ConnectEntry(ai, seconds);
    if (result != kConnectFailed) return result;
  }
  return result;
}

int WaitReadable(int sock) { return PollOne(sock, POLLIN, 1000); }

int WaitWritable(int sock, int ms) { return PollOne(sock, POLLOUT, ms); }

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
  if (getsockname(sock, reinterpret_cast<sockaddr*>(&local), &localLen) == 0) family = local.ss_family;
  const addrinfo* ai = ResolveAddress(host, port, kSockKindUdp, family);
  if (ai) sendto(sock, data, static_cast<size_t>(len), MSG_NOSIGNAL, ai->ai_addr, ai->ai_addrlen);
  return 0;
}

void CloseSocket(int sock) {
  if (sock > 0) close(sock);
}
