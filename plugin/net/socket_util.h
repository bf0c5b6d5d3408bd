// Socket helpers every connection of the library goes through: cached name
// resolution, a non-blocking TCP connect with a time-out, readiness waits, a
// send loop, the UDP bind and send of the datagram transport, the one TLS
// client context of the process, and the abort handle that lets another
// thread end a connection at any stage.
#pragma once

#include <netdb.h>
#include <openssl/ssl.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

// Socket kinds of the address cache.
constexpr int kSockKindTcp = 0;
constexpr int kSockKindUdp = 1;

// TcpConnect failures.
constexpr int kConnectUnresolved = -1;
constexpr int kConnectFailed = -2;
constexpr int kConnectTimedOut = -3;
constexpr int kConnectCancelled = -4;

// Environment variable naming one extra CA certificate file (PEM) that TLS
// connections trust besides the system store.
constexpr const char kExtraCaVariable[] = "VORDA_CA";

// Lets another thread end connections at any stage: before the connect, while
// it or the TLS handshake waits, or during a blocked read or write. The
// connecting thread attaches each socket before connecting and detaches it
// before closing it; Abort shuts every attached socket down, which wakes a
// thread blocked on it at once. Once aborted, the handle stays so until Reset.
class TConnectionAbort {
 public:
  // alsoCancelled (e.g. the process-wide exit flag) counts as an abort where
  // the waits poll for one; it cannot wake a blocked read.
  explicit TConnectionAbort(std::function<bool()> alsoCancelled = nullptr);
  TConnectionAbort(const TConnectionAbort&) = delete;
  TConnectionAbort& operator=(const TConnectionAbort&) = delete;

  // From any thread.
  void Abort();
  // Clears an abort, for a new run of the owner; sockets stay attached.
  void Reset();
  // Aborted, or alsoCancelled says so.
  bool Cancelled() const;
  // Attaches sock; false (nothing attached) when already cancelled.
  bool Attach(int sock);
  // Detaches sock; any other attached socket stays.
  void Detach(int sock);

 private:
  std::function<bool()> alsoCancelled_;
  mutable std::mutex mutex_;
  bool aborted_ = false;     // guarded by mutex_
  std::vector<int> sockets_;  // guarded by mutex_
};

// Ignores SIGPIPE for the process, once: writes to a socket the peer closed
// (TLS writes included, which cannot pass MSG_NOSIGNAL) then fail with EPIPE
// instead of ending the process.
void IgnoreSigpipe();

// Creates a TLS client context that verifies the server's certificate chain
// against the system trust store and the CA file named by VORDA_CA (when set;
// a file that cannot be loaded is reported and the system store stays). Null
// file names fail; empty names give a context without a client certificate; a
// certificate that cannot be loaded, a key that cannot be loaded (with the
// pass phrase) or a key that does not match gives null. Failures are reported
// on standard output.
SSL_CTX* CreateSslContext(const char* certFile, const char* keyFile, const char* passPhrase);

// Creates the process-wide TLS context once (CreateSslContext). Returns 1 when
// the context exists afterwards, else 0. Not raced: the engine calls it from
// one thread before the workers start.
int InitTls(const char* certFile, const char* keyFile, const char* passPhrase);

// The process-wide TLS context, or null before a successful InitTls.
SSL_CTX* GetTlsContext();

// TLS handshake on a connected socket, which becomes non-blocking. The
// server's certificate must be valid for host (an IP address is matched
// against the certificate's IP entries, a name against its DNS names, and a
// name is also sent as SNI); an empty host checks the chain only. Retries on
// WANT_READ/WANT_WRITE after waiting up to 1 ms for the socket, at most
// maxAttempts - 1 times, and gives up early once abort is cancelled. Returns
// the session, or null (a failure, a failed verification included, is
// reported in one line on standard output; the caller closes the socket).
SSL* SslConnect(SSL_CTX* ctx, int sock, const std::string& host, const TConnectionAbort* abort = nullptr,
                int maxAttempts = 5000);

// Resolves host:port for kind (kSockKindTcp or kSockKindUdp) through the
// process-wide cache. family AF_UNSPEC prefers the first IPv6 entry, else the
// first entry; AF_INET or AF_INET6 resolves for that family only, as a caller
// with a socket of that family needs. Up to three getaddrinfo attempts.
// Returns an entry owned by the cache (valid for the life of the process), or
// null when the name does not resolve.
const addrinfo* ResolveAddress(const std::string& host, int port, int kind, int family = AF_UNSPEC);

// Number of getaddrinfo calls made so far (each cache miss makes at least one).
long ResolveLookupCount();

// Connects to host:port within `seconds`. Entries are tried IPv6 first, then
// the others; the socket stays non-blocking. With an abort handle, each
// socket is attached before its connect starts (and stays attached when
// returned: detach it before closing it), and the wait ends within a short
// slice once the handle is cancelled. Returns the socket (> 0), or
// kConnectUnresolved, kConnectFailed (refused or unreachable, at once),
// kConnectTimedOut or kConnectCancelled.
int TcpConnect(const std::string& host, int port, int seconds, TConnectionAbort* abort = nullptr);

// 1 when sock is readable (data, end of stream or error) within one second.
int WaitReadable(int sock);

// 1 when sock is writable within ms milliseconds.
int WaitWritable(int sock, int ms);

// Sends all len bytes: at most 100 passes, each waiting up to one second for
// the socket to become writable. Returns 1 when everything was sent, 0 when
// the connection failed, the passes ran out, or `cancelled` said so before a
// pass.
int SendAll(int sock, const char* data, int len, const std::function<bool()>& cancelled = nullptr);

// A UDP socket bound to address:port (port 0: the system's choice). Returns
// the socket, 0 when the socket cannot be made or bound, -1 when the address
// does not resolve.
int UdpBind(const std::string& address, int port);

// Sends one datagram to host:port, resolved for the socket's own family.
// Always returns 0; an unresolved host sends nothing.
int UdpSendTo(int sock, const char* data, int len, const std::string& host, int port);

// Closes a socket; values below 1 are ignored.
void CloseSocket(int sock);
