#include "net/http_client.h"

#include <poll.h>
#include <strings.h>
#include <sys/socket.h>

#include <openssl/err.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "base/clock.h"
#include "base/utils.h"
#include "net/socket_util.h"

namespace {

constexpr size_t kChunkLineWindow = 12;
constexpr int kConnectSeconds = 30;
constexpr int kConnectAttempts = 5;
constexpr int kTlsSendWaits = 100;

std::mutex g_hooksMutex;
std::shared_ptr<const THttpClientHooks> g_hooks = std::make_shared<THttpClientHooks>();

std::shared_ptr<const THttpClientHooks> Hooks() {
  std::lock_guard<std::mutex> lock(g_hooksMutex);
  return g_hooks;
}

std::string Token() {
  auto hooks = Hooks();
  return hooks->token ? hooks->token() : std::string();
}

bool HasLocalAddress() {
  auto hooks = Hooks();
  return !hooks->hasLocalAddress || hooks->hasLocalAddress();
}

bool IsExiting() {
  auto hooks = Hooks();
  return hooks->isExiting && hooks->isExiting();
}

void RaiseEvent(int code, int status, int dialogId) {
  auto hooks = Hooks();
  if (hooks->raiseEvent) hooks->raiseEvent(code, status, dialogId);
}

// Per mille of done out of total, in the integer steps the progress events use.
int PerMille(int64_t done, int64_t total) {
  if (total <= 0) return 0;
  return static_cast<int>(total <= 999999 ? done * 1000 / total : done / (total / 1000));
}

// Raises a progress event whenever the per-mille value changes.
class TProgress {
 public:
  TProgress(bool enabled, int code, int dialogId, int64_t total)
      : enabled_(enabled), code_(code), dialogId_(dialogId), total_(total) {}
  void Update(int64_t done) {
    if (!enabled_) return;
    int value = PerMille(done, total_);
    if (value == last_) return;
    last_ = value;
    RaiseEvent(code_, value, dialogId_);
  }

 private:
  bool enabled_;
  int code_;
  int dialogId_;
  int64_t total_;
  int last_ = 0;
};

std::string HostLine(const THttpHost* host, bool portImplied) {
  if (!host) return "";
  if (portImplied) return "Host: " + host->host + "\r\n";
  return "Host: " + host->host + ":" + std::to_string(host->port) + "\r\n";
}

// The header of a request with a body; the token line only when withToken.
// "" when the path is no request target.
std::string BuildBodyHeader(const std::string& method, const THttpHost* host, const std::string& path,
                            const std::string& contentType, unsigned contentLength, bool withToken) {
  const std::string target = RequestTarget(path);
  if (target.empty()) return "";
  std::string text = method + " " + target + " HTTP/1.1\r\n";
  text += "Accept:  */*\r\n";
  text += "Accept-Language: zh-cn\r\n";
  text += "User-Agent: RIDErurar/1.0\r\n";
  text += "Connection: Keep-Alive\r\n";
  std::string token = withToken ? Token() : std::string();
  if (!token.empty()) text += "VD-IM-TOKEN: " + token + "\r\n";
  auto hooks = Hooks();
  std::string version = hooks->appVersion ? hooks->appVersion() : std::string();
  if (!version.empty()) text += "VD_IM_VERSION: " + version + "\r\n";
  text += "Content-Type: " + contentType + "\r\n";
  text += "Accept-Encoding: gzip,deflate\r\n";
  text += HostLine(host, host && host->port == 80);
  text += "Content-Length: " + std::to_string(contentLength) + "\r\n";
  text += "\r\n";
  return text;
}

// The request to send to a redirect target: a GET stays a GET without the
// token; any other method keeps its method, content type and body, without
// the token. Host line and path are the target's.
std::string RebuildForRedirect(const std::string& request, const THttpHost& host, const std::string& path) {
  std::string method = request.substr(0, request.find(' '));
  if (method == "GET") return BuildGetRequest(&host, path, 1);
  size_t headerEnd = request.find("\r\n\r\n");
  std::string body = headerEnd == std::string::npos ? std::string() : request.substr(headerEnd + 4);
  std::string contentType;
  size_t lineStart = request.find("\r\n");
  while (lineStart != std::string::npos && lineStart < headerEnd) {
    lineStart += 2;
    size_t lineEnd = request.find("\r\n", lineStart);
    static const char kName[] = "Content-Type:";
    if (strncasecmp(request.c_str() + lineStart, kName, sizeof kName - 1) == 0) {
      contentType = TrimString(request.substr(lineStart + sizeof kName - 1, lineEnd - lineStart - (sizeof kName - 1)));
      break;
    }
    lineStart = lineEnd;
  }
  return BuildBodyHeader(method, &host, path, contentType, static_cast<unsigned>(body.size()), false) + body;
}

bool ParseContentLength(const char* text, int64_t& value) {
  const char* p = text;
  value = 0;
  int digits = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (++digits > 15) return false;
    value = value * 10 + (*p - '0');
  }
  return digits > 0 && *p == '\0';
}

// Chunk size from one size line (leading CR LF and trailing CR LF included).
bool ParseChunkSize(const char* begin, const char* end, int64_t& size) {
  if (end - begin >= 2 && begin[0] == '\r' && begin[1] == '\n') begin += 2;
  while (begin < end && (*begin == ' ' || *begin == '\t')) ++begin;
  size = 0;
  int digits = 0;
  for (; begin < end && isxdigit(static_cast<unsigned char>(*begin)); ++begin) {
    if (++digits > 8) return false;
    int c = tolower(static_cast<unsigned char>(*begin));
    size = size * 16 + (c <= '9' ? c - '0' : c - 'a' + 10);
  }
  if (digits > 0) return size <= 0x7fffffff;
  // No digits: only an empty line counts (as 0).
  while (begin < end && (*begin == '\r' || *begin == '\n')) ++begin;
  return begin == end;
}

bool BodyForbidden(int status) { return (status >= 100 && status < 200) || status == 204 || status == 304; }

// A redirect's host or path may go into a request: it must not be empty and
// must hold no blank or control byte, which could end the request line early
// (a bare CR or LF survives the header parse) and add headers or requests.
bool IsRequestToken(const std::string& text) {
  if (text.empty()) return false;
  for (unsigned char c : text) {
    if (c < 0x21) return false;
  }
  return true;
}

}  // namespace

void SetHttpClientHooks(THttpClientHooks hooks) {
  auto shared = std::make_shared<const THttpClientHooks>(std::move(hooks));
  std::lock_guard<std::mutex> lock(g_hooksMutex);
  g_hooks = std::move(shared);
}

std::string BuildGetRequest(const THttpHost* host, const std::string& path, int withoutToken) {
  const std::string target = RequestTarget(path);
  if (target.empty()) return "";
  std::string text = "GET " + target + " HTTP/1.1\r\n";
  text += "Accept: */*\r\n";
  text += "Accept-Language: zh-cn\r\n";
  text += "User-Agent: Mozilla/4.0\r\n";
  std::string token = withoutToken ? std::string() : Token();
  if (!token.empty()) text += "VD-IM-TOKEN: " + token + "\r\n";
  text += "Connection: Keep-Alive\r\n";
  text += "Accept-Encoding: gzip,deflate\r\n";
  text += HostLine(host, host && (host->port == 80 || host->port == 443));
  text += "Content-Length: 0\r\n";
  text += "\r\n";
  return text;
}

std::string BuildPostHeader(const THttpHost* host, const std::string& path, const std::string& contentType,
                            unsigned contentLength) {
  return BuildBodyHeader("POST", host, path, contentType, contentLength, true);
}

std::string BuildPostRequest(const THttpHost* host, const std::string& path, const std::string& contentType,
                             const std::string& body) {
  const std::string header = BuildPostHeader(host, path, contentType, static_cast<unsigned>(body.size()));
  return header.empty() ? header : header + body;
}

// State of one reply being read: the socket, whether the exit flag ends it,
// the time of the last data, the time the whole reply is due (-1: never),
// and the header and byte counts in the buffer.
struct THttpBaseClient::Reader {
  Reader(THttpBaseClient& client, int socket, bool exitEnds)
      : sock(socket), honourExit(exitEnds), lastDataMs(GetClock().NowMs()),
        dueMs(client.replyDeadline_ > 0 ? lastDataMs + static_cast<int64_t>(client.replyDeadline_) * 1000 : -1) {}

  int sock;
  bool honourExit;
  int64_t lastDataMs;
  int64_t dueMs;
  int headerLen = 0;
  int total = 0;

  // Reads up to capacity bytes: at once when data is waiting, else after
  // waits of at most one second. Returns the count (> 0), 0 when the peer
  // closed the connection in order, -1 on a connection error (a reset), the
  // idle time-out, the reply's deadline or the exit flag.
  int ReadSome(THttpBaseClient& client, char* dst, int capacity) {
    for (;;) {
      if (honourExit && IsExiting()) return -1;
      if (dueMs >= 0 && GetClock().NowMs() >= dueMs) return -1;
      int n = client.Receive(sock, dst, capacity, 0);
      if (n > 0) {
        lastDataMs = GetClock().NowMs();
        return n;
      }
      if (!client.retryRead_) return n == 0 ? 0 : -1;
      if (GetClock().NowMs() - lastDataMs >= static_cast<int64_t>(client.timeout_) * 1000) return -1;
      client.WaitReadable(sock, 1);
    }
  }

  // Appends one read to the client's buffer. Returns the count, 0 when the
  // peer closed in order, -1 on failure (including a reply reaching the
  // buffer size).
  int Append(THttpBaseClient& client) {
    int room = kBufferSize - total;
    int n = ReadSome(client, client.buffer_.get() + total, std::min(kReadChunk, room));
    if (n <= 0) return n;
    if (total + n >= kBufferSize) return -1;
    total += n;
    client.buffer_[total] = '\0';
    return n;
  }
};

THttpBaseClient::THttpBaseClient() : buffer_(new char[kBufferSize + 1]), ownAbort_([] { return IsExiting(); }) {
  buffer_[0] = '\0';
}

THttpBaseClient::~THttpBaseClient() = default;

int THttpBaseClient::Connect(const THttpHost*) { return 0; }
int THttpBaseClient::ConnectTo(const std::string&, int) { return 0; }
int THttpBaseClient::Send(int, const char*, int) { return 0; }
int THttpBaseClient::Receive(int, char*, int, int) { return 0; }
int THttpBaseClient::WaitReadable(int, int) { return 0; }
void THttpBaseClient::Close(int) {}

void THttpBaseClient::SetTimeout(int seconds) {
  if (seconds != 0) timeout_ = seconds;
}

int THttpBaseClient::Execute(const THttpHost* host, const std::string& request, TBoundedSink* body,
                             int withProgress, int dialogId) {
  // A text without its empty line is no request (a refused path leaves it
  // empty): nothing is sent, and no connection is made for it.
  if (!host || request.find("\r\n\r\n") == std::string::npos) return 0;
  int sock = ConnectTracked(host);
  if (sock < 1) return 0;
  if (!Send(sock, request.data(), static_cast<int>(request.size()))) {
    CloseTracked(sock);
    return 0;
  }
  int result = body ? ReadResponseToSink(sock, *body, withProgress, dialogId) : ReadResponse(sock);
  CloseTracked(sock);
  return result;
}

int THttpBaseClient::ConnectTracked(const THttpHost* host) {
  if (AbortHandle()->Cancelled()) return 0;
  return Connect(host);
}

void THttpBaseClient::CloseTracked(int sock) { Close(sock); }

void THttpBaseClient::Abort() {
  AbortHandle()->Abort();
  if (partner_) partner_->AbortHandle()->Abort();
}

void THttpBaseClient::UseAbort(TConnectionAbort* abort) { abort_.store(abort ? abort : &ownAbort_); }

TConnectionAbort* THttpBaseClient::AbortHandle() { return abort_.load(); }

// Reads until the header block (up to and including CR LF CR LF) is in the
// buffer. Returns 1, or 0 when the peer closed first, the block reached
// kHeaderLimit bytes, or the time-out or exit flag struck.
int THttpBaseClient::ReadHeader(Reader& reader) {
  for (;;) {
    int from = std::max(0, reader.total - 3);
    int n = reader.Append(*this);
    if (n <= 0) return 0;
    const char* data = buffer_.get();
    const char* end = static_cast<const char*>(memmem(data + from, static_cast<size_t>(reader.total - from), "\r\n\r\n", 4));
    if (end) {
      reader.headerLen = static_cast<int>(end - data) + 4;
      return reader.headerLen < kHeaderLimit ? 1 : 0;
    }
    if (reader.total >= kHeaderLimit) return 0;
  }
}

// De-chunks the body that follows the header block, handing chunk data to
// sink (which returns false to fail the read). Size lines must end within
// kChunkLineWindow bytes, counting the CR LF that ends the previous chunk.
// Trailers after the last chunk are not read. Returns 1 at the 0-size chunk.
int THttpBaseClient::ReadChunked(Reader& reader, const std::function<bool(const char*, size_t)>& sink) {
  std::string pending(buffer_.get() + reader.headerLen, static_cast<size_t>(reader.total - reader.headerLen));
  int64_t remaining = 0;
  char piece[kReadChunk];
  for (;;) {
    for (;;) {
      if (remaining == 0) {
        size_t window = std::min(pending.size(), kChunkLineWindow);
        size_t from = (pending.size() >= 2 && pending[0] == '\r' && pending[1] == '\n') ? 2 : 0;
        const char* lf = from < window ? static_cast<const char*>(memchr(pending.data() + from, '\n', window - from)) : nullptr;
        if (!lf) {
          if (pending.size() >= kChunkLineWindow) return 0;
          break;
        }
        int64_t size = 0;
        if (!ParseChunkSize(pending.data(), lf + 1, size)) return 0;
        pending.erase(0, static_cast<size_t>(lf + 1 - pending.data()));
        if (size == 0) return 1;
        remaining = size;
      }
      size_t take = static_cast<size_t>(std::min<int64_t>(remaining, static_cast<int64_t>(pending.size())));
      if (take == 0) break;
      if (!sink(pending.data(), take)) return 0;
      pending.erase(0, take);
      remaining -= static_cast<int64_t>(take);
    }
    int n = reader.ReadSome(*this, piece, kReadChunk);
    if (n <= 0) return 0;
    pending.append(piece, static_cast<size_t>(n));
  }
}

// Reads the reply into the buffer: by Content-Length, chunked (de-chunked in
// place after the header), or without either up to the peer's close. Replies
// that may carry no body (1xx, 204, 304) end with the header. Returns the
// reply length, 0 on failure.
int THttpBaseClient::ReadResponse(int sock) {
  responseLength_ = 0;
  buffer_[0] = '\0';
  Reader reader(*this, sock, true);
  if (!ReadHeader(reader)) return 0;
  THttpResponse head;
  if (head.Parse(buffer_.get(), static_cast<unsigned>(reader.headerLen)) != 0) return 0;

  if (const char* lengthText = head.GetHeader("content-length")) {
    int64_t length = 0;
    if (!ParseContentLength(lengthText, length)) return 0;
    if (reader.headerLen + length >= kBufferSize) return 0;
    while (reader.total - reader.headerLen < length) {
      if (reader.Append(*this) <= 0) return 0;
    }
  } else if (BodyForbidden(head.GetStatusCode())) {
    // The reply is the header (and whatever came with it).
  } else if (const char* coding = head.GetHeader("transfer-encoding"); coding && strcasestr(coding, "chunked")) {
    int writePos = reader.headerLen;
    auto toBuffer = [&](const char* data, size_t n) {
      if (writePos + static_cast<int64_t>(n) >= kBufferSize) return false;
      memcpy(buffer_.get() + writePos, data, n);
      writePos += static_cast<int>(n);
      return true;
    };
    if (!ReadChunked(reader, toBuffer)) return 0;
    reader.total = writePos;
    buffer_[writePos] = '\0';
  } else {
    // Neither length nor chunking: the body ends where the peer closes the
    // connection in order; a reset leaves it cut short, which fails, and so
    // does our own abort, whose shutdown reads like the peer's close.
    int n;
    while ((n = reader.Append(*this)) > 0) {
    }
    if (n < 0 || AbortHandle()->Cancelled()) return 0;
  }
  responseLength_ = reader.total;
  return reader.total;
}

// Reads the header into the buffer and the body into the sink: by
// Content-Length (with download progress events) or chunked. A redirect,
// Content-Length 0, neither length nor chunking, an unparsable header, a
// failed write or a body beyond the sink's bound fail; a length beyond it is
// refused unread. Returns the header block's length (the header stays in the
// buffer), else 0.
int THttpBaseClient::ReadResponseToSink(int sock, TBoundedSink& body, int withProgress, int dialogId) {
  responseLength_ = 0;
  buffer_[0] = '\0';
  Reader reader(*this, sock, false);
  if (!ReadHeader(reader)) return 0;
  responseLength_ = reader.headerLen;
  bool ok = RedirectLocation().empty();
  THttpResponse head;
  ok = ok && head.Parse(buffer_.get(), static_cast<unsigned>(reader.headerLen)) == 0;
  const char* lengthText = ok ? head.GetHeader("content-length") : nullptr;
  const char* coding = ok ? head.GetHeader("transfer-encoding") : nullptr;
  auto toSink = [&body](const char* data, size_t n) { return body.Write(data, n); };

  if (ok && lengthText) {
    int64_t length = 0;
    ok = ParseContentLength(lengthText, length) && length > 0 && body.Admits(length);
    TProgress progress(withProgress != 0, kEventDownloadProgress, dialogId, length);
    int64_t received = 0;
    auto write = [&](const char* data, int64_t n) {
      n = std::min(n, length - received);
      if (!toSink(data, static_cast<size_t>(n))) return false;
      received += n;
      progress.Update(received);
      return true;
    };
    int early = reader.total - reader.headerLen;
    if (ok && early > 0) ok = write(buffer_.get() + reader.headerLen, early);
    char piece[kReadChunk];
    while (ok && received < length) {
      int n = reader.ReadSome(*this, piece, kReadChunk);
      ok = n > 0 && write(piece, n);
    }
  } else if (ok && coding && strcasestr(coding, "chunked")) {
    ok = ReadChunked(reader, toSink) == 1;
  } else {
    ok = false;
  }
  buffer_[reader.headerLen] = '\0';
  if (!ok) {
    responseLength_ = 0;
    return 0;
  }
  return reader.headerLen;
}

// The Location of a 301 or 302 reply in the buffer, else "".
std::string THttpBaseClient::RedirectLocation() const {
  const char* data = buffer_.get();
  const char* end = static_cast<const char*>(memmem(data, static_cast<size_t>(responseLength_), "\r\n\r\n", 4));
  if (!end) return "";
  THttpResponse head;
  if (head.Parse(data, static_cast<unsigned>(end - data + 4)) != 0) return "";
  if (head.GetStatusCode() != 301 && head.GetStatusCode() != 302) return "";
  const char* location = head.GetHeader("Location");
  return location ? location : "";
}

int THttpBaseClient::Get(const THttpHost* host, const std::string& request, TBoundedSink* body, int withProgress,
                         int dialogId) {
  return Follow(host, request, body, withProgress, dialogId, false);
}

int THttpBaseClient::Post(const THttpHost* host, const std::string& request) {
  return Follow(host, request, nullptr, 0, 0, true);
}

// Each request goes out on the client of its target's scheme: this one or
// its partner. The chain is limited as a whole, whichever client runs a hop.
int THttpBaseClient::Follow(const THttpHost* host, const std::string& request, TBoundedSink* body,
                            int withProgress, int dialogId, bool post) {
  if (!host) return 0;
  THttpHost target = *host;
  std::string text = request;
  THttpBaseClient* client = this;
  for (int i = 0; i < kMaxRequests; ++i) {
    if (post && IsExiting()) return 0;
    int result = client->Execute(&target, text, body, withProgress, dialogId);
    if (result == 0) return 0;
    std::string location = client->RedirectLocation();
    if (location.empty()) {
      if (client != this) {
        memcpy(buffer_.get(), client->buffer_.get(), static_cast<size_t>(client->responseLength_) + 1);
        responseLength_ = client->responseLength_;
      }
      return result;
    }
    std::string path = SplitUrl(location, target.host, target.port);
    if (!IsRequestToken(path) || !IsRequestToken(target.host)) return 0;
    bool tls = IsHttpsUrl(location);
    client = tls == UsesTls() ? this : partner_;
    if (!client || client->UsesTls() != tls) return 0;
    text = post ? RebuildForRedirect(text, target, path) : BuildGetRequest(&target, path, 1);
  }
  return 0;
}

int THttpBaseClient::PostFile(const THttpHost* host, const std::string& path, const std::string& contentType,
                              const std::string& filePath, int withProgress, int dialogId) {
  if (!host) return -1;
  int64_t size = FileSize(filePath);
  if (size <= 0) return -2;
  FILE* file = OpenFileAnsi(filePath, "rb");
  if (!file) return -3;
  const std::string header = path.find("\r\n\r\n") != std::string::npos
                                 ? path
                                 : BuildPostHeader(host, path, contentType, static_cast<unsigned>(size));
  if (header.empty()) {
    fclose(file);
    return -5;
  }
  int sock = ConnectTracked(host);
  if (sock < 1) {
    fclose(file);
    return -4;
  }
  if (!Send(sock, header.data(), static_cast<int>(header.size()))) {
    fclose(file);
    CloseTracked(sock);
    return -5;
  }
  TProgress progress(withProgress != 0, kEventUploadProgress, dialogId, size);
  int64_t sent = 0;
  char piece[kReadChunk];
  size_t n;
  while ((n = fread(piece, 1, sizeof piece, file)) > 0) {
    if (!Send(sock, piece, static_cast<int>(n))) {
      fclose(file);
      CloseTracked(sock);
      return -7;
    }
    sent += static_cast<int64_t>(n);
    progress.Update(sent);
    if (IsExiting()) break;
  }
  fclose(file);
  int result = ReadResponse(sock);
  CloseTracked(sock);
  return result;
}

int THttpClient::Connect(const THttpHost* host) {
  if (!host || !HasLocalAddress()) return 0;
  return TcpConnect(host->host, host->port, kConnectSeconds, AbortHandle());
}

int THttpClient::ConnectTo(const std::string& host, int port) {
  if (!HasLocalAddress()) return 0;
  for (int i = 0; i < kConnectAttempts; ++i) {
    int sock = TcpConnect(host, port, kConnectSeconds, AbortHandle());
    if (sock > 0) return sock;
    if (sock == kConnectCancelled) break;
  }
  return 0;
}

int THttpClient::Send(int sock, const char* data, int len) { return SendAll(sock, data, len); }

int THttpClient::Receive(int sock, char* buffer, int capacity, int flags) {
  ssize_t n = recv(sock, buffer, static_cast<size_t>(capacity), flags);
  retryRead_ = (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) ? 1 : 0;
  return static_cast<int>(n);
}

int THttpClient::WaitReadable(int sock, int) { return ::WaitReadable(sock); }

void THttpClient::Close(int sock) {
  AbortHandle()->Detach(sock);
  CloseSocket(sock);
}

THttpsClient::~THttpsClient() { FreeSession(); }

void THttpsClient::FreeSession() {
  if (ssl_) SSL_free(ssl_);
  ssl_ = nullptr;
}

int THttpsClient::Connect(const THttpHost* host) {
  if (!host) return 0;
  return ConnectTo(host->host, host->port);
}

int THttpsClient::ConnectTo(const std::string& host, int port) {
  if (!HasLocalAddress() || !GetTlsContext()) return 0;
  FreeSession();
  int sock = TcpConnect(host, port, kConnectSeconds, AbortHandle());
  if (sock <= 0) return 0;
  ssl_ = SslConnect(GetTlsContext(), sock, host, AbortHandle());
  if (!ssl_) {
    Close(sock);
    return 0;
  }
  return sock;
}

// Writes the whole text on the non-blocking session, waiting for the socket
// whenever TLS asks to (up to kTlsSendWaits one-second waits in a row).
int THttpsClient::Send(int sock, const char* data, int len) {
  if (!ssl_) return 0;
  if (len <= 0) return 1;
  int idleWaits = 0;
  for (;;) {
    ERR_clear_error();
    int r = SSL_write(ssl_, data, len);
    if (r > 0) return 1;
    int err = SSL_get_error(ssl_, r);
    if (err != SSL_ERROR_WANT_WRITE && err != SSL_ERROR_WANT_READ) return 0;
    pollfd p{sock, static_cast<short>(err == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN), 0};
    if (poll(&p, 1, 1000) > 0) {
      idleWaits = 0;
    } else if (++idleWaits >= kTlsSendWaits) {
      return 0;
    }
  }
}

// A close_notify, or a close without one (the context ignores an unexpected
// EOF), reads as the peer's orderly close (0); a reset or a TLS error as -1.
int THttpsClient::Receive(int, char* buffer, int capacity, int) {
  if (!ssl_) return 0;
  ERR_clear_error();
  int n = SSL_read(ssl_, buffer, capacity);
  if (n > 0) return n;
  int err = SSL_get_error(ssl_, n);
  retryRead_ = (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) ? 1 : 0;
  return err == SSL_ERROR_ZERO_RETURN ? 0 : -1;
}

// Decrypted bytes already held by TLS count as readable; otherwise the
// socket is polled for at most one second.
int THttpsClient::WaitReadable(int sock, int) {
  if (ssl_ && SSL_has_pending(ssl_)) return 1;
  return ::WaitReadable(sock);
}

void THttpsClient::Close(int sock) {
  FreeSession();
  AbortHandle()->Detach(sock);
  CloseSocket(sock);
}
