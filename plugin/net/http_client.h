// The library's own HTTP/1.1 client: one request per fresh connection, the
// reply read into a fixed buffer (or, for downloads, its body into a file).
// THttpClient speaks plain TCP, THttpsClient TLS over the process-wide context.
#pragma once

#include <openssl/ssl.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "base/bounded_sink.h"
#include "net/http_msg.h"
#include "net/socket_util.h"

// Progress events raised during transfers: status = per mille, dialog id =
// the request's.
constexpr int kEventUploadProgress = 100002;
constexpr int kEventDownloadProgress = 100003;

// What the client needs from the engine. Unset members keep their defaults:
// no token, no version, a local address present, not exiting, no events.
struct THttpClientHooks {
  std::function<std::string()> token;       // the session token ("" when none)
  std::function<std::string()> appVersion;  // the application version text
  std::function<bool()> hasLocalAddress;    // the machine has a local IPv4 address
  std::function<bool()> isExiting;          // the plugin-wide exit flag
  std::function<void(int code, int status, int dialogId)> raiseEvent;
};

// Installs the hooks for every client of the process (the engine does so
// once before its workers start; tests between cases).
void SetHttpClientHooks(THttpClientHooks hooks);

// The request builders put the path into the request line as RequestTarget
// (http_msg.h) makes it, and build nothing ("") for a path it refuses.
// The GET request text: request line, fixed headers, the token line unless
// withoutToken is set or no token is present, "Host: h" for ports 80 and 443
// else "Host: h:p" (no Host line without a host), "Content-Length: 0".
std::string BuildGetRequest(const THttpHost* host, const std::string& path, int withoutToken);
// The POST header up to and including the empty line: fixed headers, token
// and version lines when present, "Host: h" only for port 80, else "h:p".
std::string BuildPostHeader(const THttpHost* host, const std::string& path, const std::string& contentType,
                            unsigned contentLength);
// BuildPostHeader for the body's length, followed by the body ("" when the
// header is).
std::string BuildPostRequest(const THttpHost* host, const std::string& path, const std::string& contentType,
                             const std::string& body);

class THttpBaseClient {
 public:
  static constexpr int kBufferSize = 204800;   // replies must stay below it
  static constexpr int kReadChunk = 10240;     // largest single read or file piece
  static constexpr int kHeaderLimit = 1024;    // header blocks must stay below it
  static constexpr int kMaxRequests = 10;      // redirects followed: kMaxRequests - 1

  THttpBaseClient();
  virtual ~THttpBaseClient();
  THttpBaseClient(const THttpBaseClient&) = delete;
  THttpBaseClient& operator=(const THttpBaseClient&) = delete;

  // Connection primitives; the base bodies fail (0). The connect and the TLS
  // handshake end early when the client is aborted or the exit flag is up;
  // the socket returned is attached to the client's abort handle until Close.
  virtual int Connect(const THttpHost* host);
  virtual int ConnectTo(const std::string& host, int port);
  virtual int Send(int sock, const char* data, int len);
  virtual int Receive(int sock, char* buffer, int capacity, int flags);
  virtual int WaitReadable(int sock, int seconds);
  // Ends the connection of sock (and its TLS session).
  virtual void Close(int sock);

  // One connection, one request (which must contain CR LF CR LF, else
  // nothing is sent and no connection made), one reply:
  // into the buffer when body is null, else the header into the buffer and
  // the body into the sink. Returns the reply length in the buffer, or for a
  // sink the header block's length; 0 on any failure. A body beyond the
  // sink's bound fails as soon as its length is announced or its bytes pass
  // the bound, and the sink then reads too large.
  int Execute(const THttpHost* host, const std::string& request, TBoundedSink* body = nullptr,
              int withProgress = 0, int dialogId = 0);
  // Execute, following 301/302 with a GET of the Location built without the
  // token; fails (0) on a Location without scheme and host, with a byte below
  // 0x21 in its host or path, of a scheme without a client (see
  // SetSchemePartner), or when the tenth reply is again a redirect. Downloads
  // to a file do not follow redirects.
  int Get(const THttpHost* host, const std::string& request, TBoundedSink* body = nullptr, int withProgress = 0,
          int dialogId = 0);
  // Execute, following 301/302 with the same method, content type and body
  // sent to the Location's host and path, rebuilt without the token; fails
  // like Get. Checks the exit flag before every request.
  int Post(const THttpHost* host, const std::string& request);
  // POSTs the file at filePath as the body (path may instead be a complete
  // request header, sent unchanged). Returns the reply length, 0 when the
  // reply could not be read, -1 no host, -2 empty or missing file, -3 file
  // not openable, -4 no connection, -5 header not sent (or no request
  // target, found before connecting), -7 body not sent.
  int PostFile(const THttpHost* host, const std::string& path, const std::string& contentType,
               const std::string& filePath, int withProgress, int dialogId);

  // From any thread: fails the request under way at once (its connection is
  // shut down, which wakes a blocked connect, handshake or read) and every
  // later one, on this client and on its scheme partner. Used at stop.
  void Abort();
  // Makes the client answer to an abort handle its owner keeps (for a fresh
  // client of a synchronous call that another thread must be able to end)
  // instead of its own. The handle must outlive the client's requests, and
  // its cancel condition should include the exit flag, as the client's own
  // does; null returns to the client's own.
  void UseAbort(TConnectionAbort* abort);

  // The client of the other scheme that Get and Post hand a redirect to when
  // the Location changes between http and https; the reply then ends up in
  // this client's buffer. Without one such a redirect fails the call. Set
  // before the first request; partner must outlive this client's requests.
  void SetSchemePartner(THttpBaseClient* partner) { partner_ = partner; }
  // True for the TLS client.
  virtual bool UsesTls() const { return false; }

  // Idle time-out of the read loops in seconds; 0 leaves it unchanged.
  void SetTimeout(int seconds);
  // The longest a reply may take to arrive whole, in seconds counted from
  // the start of its reading, however steadily its bytes come: past it the
  // read fails as after the idle time-out. 0 (the default) sets none.
  void SetReplyDeadline(int seconds) { replyDeadline_ = seconds; }
  char* GetResponseData() { return buffer_.get(); }
  int GetResponseLength() const { return responseLength_; }

 protected:
  // Set by Receive when its last read found nothing yet: a read of nothing
  // then does not end the reply.
  int retryRead_ = 0;

  // The abort handle in force; connects attach their sockets to it.
  TConnectionAbort* AbortHandle();

 private:
  struct Reader;

  // Connect, unless the client is already aborted or exiting (0); and Close.
  int ConnectTracked(const THttpHost* host);
  void CloseTracked(int sock);

  // Get (post false) or Post (post true) with their redirects.
  int Follow(const THttpHost* host, const std::string& request, TBoundedSink* body, int withProgress,
             int dialogId, bool post);

  int ReadResponse(int sock);
  int ReadResponseToSink(int sock, TBoundedSink& body, int withProgress, int dialogId);
  int ReadHeader(Reader& reader);
  int ReadChunked(Reader& reader, const std::function<bool(const char*, size_t)>& sink);
  std::string RedirectLocation() const;

  std::unique_ptr<char[]> buffer_;
  int responseLength_ = 0;
  int timeout_ = 30;
  int replyDeadline_ = 0;
  TConnectionAbort ownAbort_;
  std::atomic<TConnectionAbort*> abort_{&ownAbort_};
  THttpBaseClient* partner_ = nullptr;
};

class THttpClient : public THttpBaseClient {
 public:
  int Connect(const THttpHost* host) override;
  int ConnectTo(const std::string& host, int port) override;
  int Send(int sock, const char* data, int len) override;
  int Receive(int sock, char* buffer, int capacity, int flags) override;
  int WaitReadable(int sock, int seconds) override;
  void Close(int sock) override;
};

class THttpsClient : public THttpBaseClient {
 public:
  ~THttpsClient() override;
  bool UsesTls() const override { return true; }
  int Connect(const THttpHost* host) override;
  int ConnectTo(const std::string& host, int port) override;
  int Send(int sock, const char* data, int len) override;
  int Receive(int sock, char* buffer, int capacity, int flags) override;
  int WaitReadable(int sock, int seconds) override;
  void Close(int sock) override;

 private:
  void FreeSession();

  SSL* ssl_ = nullptr;
};
