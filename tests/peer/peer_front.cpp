#include "peer_front.h"
#include "peer_listen.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace {

constexpr size_t kIoSize = 64 * 1024;
constexpr size_t kHeaderCap = 64 * 1024;
constexpr int kHandshakeMs = 10000;
// A request's header block, once begun, must end within this.
constexpr int kHeaderMs = 2000;
// A connection with nothing to do, or whose body or answer moves no byte for
// this long, is closed (a stalled body is first answered with 408).
constexpr int kStallMs = 5000;
// Connections served at once; further ones wait in the listen queue.
constexpr size_t kMaxConnections = 256;

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK); }

void SetNoDelay(int fd) {
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// Waits for events on fd; false when the wake descriptor fired or ms passed.
bool WaitFd(int fd, short events, int wakeFd, int ms) {
  pollfd p[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
  int r;
  do {
    r = poll(p, 2, ms);
  } while (r < 0 && errno == EINTR);
  return r > 0 && p[1].revents == 0 && p[0].revents != 0;
}

bool SendAllBlocking(int fd, const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

constexpr int kMore = 0;   // a message is not whole yet
constexpr int kWhole = 1;  // a message is whole

// Follows a chunked body as its bytes stream by, to tell where it ends: size
// lines of hex digits (with an optional extension after ';'), that many
// bytes and a line end each; a size of 0 ends them, followed by trailer
// lines up to an empty one. Malformed chunks are refused with 400, and a
// body whose chunks and trailers exceed the limit (0: none) with 413.
class TChunks {
 public:
  explicit TChunks(size_t limit) : limit_(limit) {}

  // Takes bytes of the body: kMore when all were taken and the body goes on,
  // kWhole when used bytes end it, or the status refusing it.
  int Feed(const char* data, size_t n, size_t& used) {
    for (used = 0; used < n;) {
      if (stage_ == Stage::kData) {
        const size_t take = static_cast<size_t>(std::min<uint64_t>(left_, n - used));
        used += take;
        left_ -= take;
        if (left_ == 0) stage_ = Stage::kDataEnd;
        continue;
      }
      const char c = data[used++];
      line_ += c;
      if (line_.size() > kHeaderCap) return 400;
      if (c != '\n') continue;
      if (line_.size() < 2 || line_[line_.size() - 2] != '\r') return 400;
      line_.resize(line_.size() - 2);
      const int status = EndLine();
      line_.clear();
      if (status != kMore) return status;
    }
    return kMore;
  }

 private:
  enum class Stage { kSize, kData, kDataEnd, kTrailer };

  int EndLine() {
    switch (stage_) {
      case Stage::kDataEnd:
        if (!line_.empty()) return 400;
        stage_ = Stage::kSize;
        return kMore;
      case Stage::kTrailer:
        if (line_.empty()) return kWhole;
        total_ += line_.size();
        return limit_ > 0 && total_ > limit_ ? 413 : kMore;
      default: {
        const size_t end = line_.find_first_not_of("0123456789abcdefABCDEF");
        const size_t digits = end == std::string::npos ? line_.size() : end;
        if (digits == 0 || digits > 15 || (end != std::string::npos && Trimmed(line_.substr(end))[0] != ';'))
          return 400;
        left_ = std::strtoull(line_.substr(0, digits).c_str(), nullptr, 16);
        total_ += left_;
        if (limit_ > 0 && total_ > limit_) return 413;
        stage_ = left_ == 0 ? Stage::kTrailer : Stage::kData;
        return kMore;
      }
    }
  }

  size_t limit_;
  Stage stage_ = Stage::kSize;
  std::string line_;   // the line so far
  uint64_t left_ = 0;  // bytes of the current chunk not yet taken
  uint64_t total_ = 0;
};

// One request of the client's, whole.
struct TWholeRequest {
  std::string raw;    // the header block as it arrived
  std::string bytes;  // the header block and body as the engine gets them
  bool bodiless = false;  // a HEAD request, whose answer has no body
};

// Splits the client's byte stream into whole requests: the header block and
// the body, by its length or its chunks. A request whose framing the engine
// could misread or wait on is refused with its status: bare line feeds, a
// header block over the cap, a length that is no plain number or that
// disagrees with another, a length together with a transfer coding, a coding
// other than chunked, chunks that are malformed, a body without a length, or
// one over the body limit.
class TRequestReader {
 public:
  explicit TRequestReader(size_t bodyLimit) : bodyLimit_(bodyLimit), chunks_(bodyLimit) {}

  void Feed(const char* data, size_t n) { input_.append(data, n); }

  // Takes the next request into request when it is whole: kWhole, kMore, or
  // the status refusing it, after which nothing more may be read.
  int Next(TWholeRequest& request) {
    if (!inBody_) {
      const int status = ReadHead();
      if (status != kWhole) return status;
    }
    if (chunked_) {
      size_t used = 0;
      const int status = chunks_.Feed(input_.data() + pos_, input_.size() - pos_, used);
      pos_ += used;
      if (status != kWhole) return status;
    } else if (input_.size() < bodyLeft_) {
      return kMore;
    } else {
      pos_ = bodyLeft_;
    }
    request.raw = std::move(raw_);
    request.bytes = std::move(forEngine_);
    request.bytes.append(input_, 0, pos_);
    request.bodiless = request.raw.compare(0, 5, "HEAD ") == 0;
    input_.erase(0, pos_);
    *this = TRequestReader(bodyLimit_, std::move(input_));
    return kWhole;
  }

  // A request has begun and is not whole.
  bool Begun() const { return inBody_ || !input_.empty(); }
  // A request's header block has begun and not ended.
  bool InHead() const { return !inBody_ && !input_.empty(); }
  // True once after a header block that asks for 100 Continue before its body.
  bool TakeContinue() { return std::exchange(continueDue_, false); }

 private:
  TRequestReader(size_t bodyLimit, std::string input)
      : bodyLimit_(bodyLimit), chunks_(bodyLimit), input_(std::move(input)) {}

  int ReadHead() {
    const size_t end = input_.find("\r\n\r\n");
    // Bytes after the block are the body's and the next request's.
    for (size_t k = scanned_; k < std::min(end, input_.size()); ++k)
      if (input_[k] == '\n' && (k == 0 || input_[k - 1] != '\r')) return 400;
    scanned_ = std::min(end, input_.size());
    if (end == std::string::npos) return input_.size() > kHeaderCap ? 431 : kMore;
    if (end + 4 > kHeaderCap) return 431;
    raw_ = input_.substr(0, end + 4);
    input_.erase(0, end + 4);
    inBody_ = true;
    return ForEngine();
  }

  // Makes the header as the engine gets it, or gives the status refusing it.
  // Accept-Encoding is renamed so the engine never compresses on its own:
  // replies are gzipped only when a test scripts it. Expect is answered here,
  // which reads the whole body before the engine sees the request.
  int ForEngine() {
    std::string length;  // the Content-Length value, "" without one
    bool coded = false;
    bool expectsContinue = false;
    size_t pos = 0;
    while (pos < raw_.size()) {
      size_t eol = raw_.find("\r\n", pos);
      std::string line = raw_.substr(pos, eol + 2 - pos);
      pos = eol + 2;
      if (strncasecmp(line.c_str(), "Accept-Encoding:", 16) == 0) line = "X-Peer-" + line;
      if (strncasecmp(line.c_str(), "Content-Length:", 15) == 0) {
        const std::string value = Trimmed(line.substr(15));
        if (value.empty() || value.size() > 18 || value.find_first_not_of("0123456789") != std::string::npos ||
            (!length.empty() && value != length))
          return 400;
        length = value;
      }
      if (strncasecmp(line.c_str(), "Transfer-Encoding:", 18) == 0) {
        if (coded || strcasecmp(Trimmed(line.substr(18)).c_str(), "chunked") != 0) return 400;
        coded = chunked_ = true;
      }
      if (strncasecmp(line.c_str(), "Expect:", 7) == 0) {
        expectsContinue = strcasecmp(Trimmed(line.substr(7)).c_str(), "100-continue") == 0;
        continue;
      }
      forEngine_ += line;
    }
    if (chunked_ && !length.empty()) return 400;
    const bool sendsBody = raw_.compare(0, 5, "POST ") == 0 || raw_.compare(0, 4, "PUT ") == 0 ||
                           raw_.compare(0, 6, "PATCH ") == 0;
    if (sendsBody && !chunked_ && length.empty()) return 411;
    bodyLeft_ = length.empty() ? 0 : std::strtoull(length.c_str(), nullptr, 10);
    if (bodyLimit_ > 0 && bodyLeft_ > bodyLimit_) return 413;
    continueDue_ = expectsContinue && (chunked_ || bodyLeft_ > 0);
    return kWhole;
  }

  size_t bodyLimit_;
  TChunks chunks_;
  std::string input_;      // bytes not yet taken; the head is gone once read
  size_t scanned_ = 0;     // head bytes checked for bare line feeds
  bool inBody_ = false;    // the header block was read
  std::string raw_;        // the header block, once read
  std::string forEngine_;  // the header block as the engine gets it
  bool chunked_ = false;
  bool continueDue_ = false;
  size_t pos_ = 0;       // the body's bytes read so far, at the start of input_
  size_t bodyLeft_ = 0;  // the body's length
};

// Follows the engine's answer to one request as it streams by, to tell
// where it ends and whether the connection closes after it.
class TAnswer {
 public:
  explicit TAnswer(bool bodiless) : bodiless_(bodiless) {}

  // Takes bytes of the answer; true once it is whole. Bytes after its end
  // (there are none: the engine answers once per connection) are ignored.
  bool Feed(const char* data, size_t n) {
    if (whole_) return true;
    if (!inBody_) {
      if (head_.size() >= kHeaderCap) return false;  // it ends by the close
      const size_t seen = head_.size();
      head_.append(data, std::min(n, kHeaderCap));
      const size_t end = head_.find("\r\n\r\n", seen < 3 ? 0 : seen - 3);
      if (end == std::string::npos) return false;
      const size_t used = end + 4 - seen;
      data += used;
      n -= used;
      head_.resize(end + 4);
      ReadHead();
    }
    if (chunked_) {
      size_t used = 0;
      whole_ = chunks_.Feed(data, n, used) != kMore;
    } else if (length_ >= 0) {
      length_ -= static_cast<int64_t>(std::min<uint64_t>(n, static_cast<uint64_t>(length_)));
      whole_ = length_ == 0;
    }
    return whole_;
  }

  // The connection closes after the answer: it says so, or refuses a
  // malformed request.
  bool Closes() const { return closes_; }

 private:
  void ReadHead() {
    inBody_ = true;
    const int status = head_.size() > 12 ? std::atoi(head_.c_str() + 9) : 0;
    // A request refused as malformed ends the connection: what follows it
    // in the stream cannot be trusted to start a request.
    closes_ = status == 400;
    for (size_t pos = head_.find("\r\n"); pos + 4 < head_.size(); pos = head_.find("\r\n", pos + 2)) {
      const std::string line = head_.substr(pos + 2, head_.find("\r\n", pos + 2) - pos - 2);
      const size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      const std::string name = line.substr(0, colon);
      const std::string value = Trimmed(line.substr(colon + 1));
      if (strcasecmp(name.c_str(), "Connection") == 0) closes_ = closes_ || strcasecmp(value.c_str(), "close") == 0;
      if (strcasecmp(name.c_str(), "Content-Length") == 0) length_ = std::atoll(value.c_str());
      if (strcasecmp(name.c_str(), "Transfer-Encoding") == 0) chunked_ = true;
    }
    // Without a body, or without a length: then the answer ends by the close.
    if (bodiless_ || status == 204 || status == 304) {
      chunked_ = false;
      length_ = 0;
    }
    whole_ = !chunked_ && length_ == 0;
  }

  bool bodiless_;
  std::string head_;
  bool inBody_ = false;
  bool whole_ = false;
  bool closes_ = false;
  bool chunked_ = false;
  int64_t length_ = -1;  // body bytes still to come; -1: until the close
  TChunks chunks_{0};
};

// The answer to a request refused by the reader (or that did not arrive in
// time), after which the connection closes.
std::string Refusal(int status) {
  const char* reason = status == 408   ? "Request Timeout"
                       : status == 411 ? "Length Required"
                       : status == 413 ? "Payload Too Large"
                       : status == 431 ? "Request Header Fields Too Large"
                                       : "Bad Request";
  return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

// A connection to the engine on 127.0.0.1:enginePort, or -1; localPort
// receives its own port.
int ConnectEngine(int enginePort, int& localPort) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(enginePort));
  socklen_t len = sizeof addr;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    close(fd);
    return -1;
  }
  SetNoDelay(fd);
  localPort = ntohs(addr.sin_port);
  return fd;
}

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

TPeerFront::TPeerFront(SSL_CTX* tls, int enginePort, Listener listener, int port)
    : tls_(tls), enginePort_(enginePort), listener_(std::move(listener)), port_(port) {}

TPeerFront::~TPeerFront() { Stop(); }

bool TPeerFront::Start() {
  listenFd_ = PeerListenLoopback(128, port_);
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (listenFd_ < 0 || wakeFd_ < 0) return false;
  acceptThread_ = std::thread([this] { AcceptLoop(); });
  return true;
}

void TPeerFront::Stop() {
  if (stopping_.exchange(true)) return;
  if (wakeFd_ >= 0) {
    uint64_t one = 1;
    (void)!write(wakeFd_, &one, sizeof one);
  }
  if (acceptThread_.joinable()) acceptThread_.join();
  ReapFinished(true);
  if (listenFd_ >= 0) close(listenFd_);
  if (wakeFd_ >= 0) close(wakeFd_);
  listenFd_ = wakeFd_ = -1;
}

void TPeerFront::ReapFinished(bool all) {
  std::lock_guard<std::mutex> lock(connectionsMutex_);
  for (auto it = connections_.begin(); it != connections_.end();) {
    if (all || it->done->load()) {
      it->thread.join();
      it = connections_.erase(it);
    } else {
      ++it;
    }
  }
}

void TPeerFront::AcceptLoop() {
  while (!stopping_) {
    ReapFinished(false);
    bool full;
    {
      std::lock_guard<std::mutex> lock(connectionsMutex_);
      full = connections_.size() >= kMaxConnections;
    }
    // While full, new connections wait in the listen queue until one ends.
    if (full) {
      WaitFd(wakeFd_, POLLIN, wakeFd_, 50);
      continue;
    }
    if (!WaitFd(listenFd_, POLLIN, wakeFd_, 1000)) continue;
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard<std::mutex> lock(connectionsMutex_);
    connections_.push_back(Connection{std::thread([this, fd, done] {
                                        Serve(fd);
                                        done->store(true);
                                      }),
                                      done});
  }
}

// The TLS session of a client connection once its handshake is done; null
// when it fails, takes too long or the front stops.
SSL* TPeerFront::Handshake(int clientFd) {
  SSL* ssl = SSL_new(tls_);
  SSL_set_fd(ssl, clientFd);
  // Answers are written from a buffer that grows while a write waits.
  SSL_set_mode(ssl, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  for (int waited = 0;;) {
    ERR_clear_error();
    int r = SSL_accept(ssl);
    if (r == 1) return ssl;
    int err = SSL_get_error(ssl, r);
    if ((err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE) || stopping_ || waited >= kHandshakeMs) {
      SSL_free(ssl);
      return nullptr;
    }
    WaitFd(clientFd, err == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, wakeFd_, 100);
    waited += 100;
  }
}

// Serves one client connection until it ends, it stalls or the front stops.
// Each request is read whole here and only then handed to the engine, on a
// connection of its own that is half-closed after it: the engine answers
// and closes, its answer is taken in as fast as it comes, and so no engine
// worker ever waits on a client that is idle, slow to send or slow to read.
void TPeerFront::Serve(int clientFd) {
  SetNonBlocking(clientFd);
  SetNoDelay(clientFd);
  SSL* ssl = tls_ ? Handshake(clientFd) : nullptr;
  if (tls_ && !ssl) {
    close(clientFd);
    return;
  }

  TRequestReader reader(bodyLimit_);
  int engineFd = -1;  // the connection of the request in the engine, if any
  int enginePort = 0;
  std::unique_ptr<TAnswer> answer;  // of the request in the engine
  bool lastAnswer = false;   // the connection ends once toClient is written
  bool clientEnded = false;  // the client sent its last byte
  std::string toClient;
  size_t written = 0;
  int sslRetry = 0;  // the length of an SSL_write to repeat
  int64_t lastMove = NowMs();
  int64_t headSince = 0;  // when the unfinished header block began
  std::string buffer(kIoSize, '\0');

  auto endEngine = [&] {
    close(engineFd);
    engineFd = -1;
    if (listener_.onClosed) listener_.onClosed(enginePort);
  };
  auto refuse = [&](int status) {
    toClient += Refusal(status);
    lastAnswer = true;
  };

  while (!stopping_) {
    if (engineFd < 0 && !lastAnswer) {
      TWholeRequest request;
      const int status = reader.Next(request);
      if (status == kWhole) {
        engineFd = ConnectEngine(enginePort_, enginePort);
        if (engineFd < 0) break;
        if (listener_.onOpened) listener_.onOpened(enginePort);
        if (listener_.onHeader) listener_.onHeader(enginePort, request.raw);
        answer = std::make_unique<TAnswer>(request.bodiless);
        if (!SendAllBlocking(engineFd, request.bytes)) break;
      } else if (status != kMore) {
        refuse(status);
      } else if (reader.TakeContinue()) {
        toClient += "HTTP/1.1 100 Continue\r\n\r\n";
      } else if (clientEnded) {
        // A request cut short is refused; after a whole one the connection ends.
        if (reader.Begun()) {
          refuse(400);
        } else {
          lastAnswer = true;
        }
      }
    }
    if (!reader.InHead()) {
      headSince = 0;
    } else if (headSince == 0) {
      headSince = NowMs();
    }
    const bool writing = written < toClient.size();
    if (lastAnswer && engineFd < 0 && !writing) break;

    // What ends the wait: a header block's time, or a stall of the client.
    int64_t deadline = lastMove + kStallMs;
    if (engineFd < 0 && !writing && headSince > 0) deadline = headSince + kHeaderMs;
    if (engineFd >= 0 && !writing) deadline = -1;  // the engine answers in its own time
    const bool reading = engineFd < 0 && !lastAnswer && !clientEnded;
    const bool pending = reading && ssl && SSL_has_pending(ssl);
    // The client is left out while the engine works on its request, else its
    // hang-up would end the wait again and again.
    pollfd p[3] = {{reading || writing ? clientFd : -1,
                    static_cast<short>((reading ? POLLIN : 0) | (writing ? POLLOUT : 0)), 0},
                   {engineFd, POLLIN, 0},
                   {wakeFd_, POLLIN, 0}};
    const int waitMs = pending ? 0 : deadline < 0 ? 1000 : static_cast<int>(std::max<int64_t>(0, deadline - NowMs()));
    const int r = poll(p, 3, waitMs);
    if (r < 0 && errno != EINTR) break;
    if (stopping_) break;

    if (reading && (pending || p[0].revents)) {
      int n;
      if (ssl) {
        ERR_clear_error();
        n = SSL_read(ssl, &buffer[0], static_cast<int>(buffer.size()));
        if (n <= 0) {
          const int err = SSL_get_error(ssl, n);
          if (err == SSL_ERROR_ZERO_RETURN) {
            clientEnded = true;
          } else if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE) {
            break;
          }
        }
      } else {
        n = static_cast<int>(recv(clientFd, &buffer[0], buffer.size(), 0));
        if (n == 0) clientEnded = true;
        if (n < 0 && errno != EAGAIN && errno != EINTR) break;
      }
      if (n > 0) {
        reader.Feed(buffer.data(), static_cast<size_t>(n));
        lastMove = NowMs();
      }
    }
    if (writing && p[0].revents) {
      if (ssl) {
        const int length = sslRetry ? sslRetry : static_cast<int>(std::min(toClient.size() - written, kIoSize));
        ERR_clear_error();
        const int n = SSL_write(ssl, toClient.data() + written, length);
        if (n > 0) {
          written += static_cast<size_t>(n);
          sslRetry = 0;
          lastMove = NowMs();
        } else {
          const int err = SSL_get_error(ssl, n);
          if (err != SSL_ERROR_WANT_WRITE && err != SSL_ERROR_WANT_READ) break;
          sslRetry = length;
        }
      } else {
        const ssize_t n = send(clientFd, toClient.data() + written, toClient.size() - written, MSG_NOSIGNAL);
        if (n > 0) {
          written += static_cast<size_t>(n);
          lastMove = NowMs();
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
          break;
        }
      }
      if (written == toClient.size()) {
        toClient.clear();
        written = 0;
      }
    }
    if (engineFd >= 0 && p[1].revents) {
      const ssize_t n = recv(engineFd, &buffer[0], buffer.size(), 0);
      lastMove = NowMs();
      if (n > 0) toClient.append(buffer, 0, static_cast<size_t>(n));
      // The engine connection ends with its answer: kept open, it would hold
      // an engine worker waiting for a next request. An answer cut short
      // ends the client's connection too.
      if (n > 0 && answer->Feed(buffer.data(), static_cast<size_t>(n))) {
        lastAnswer = answer->Closes();
        endEngine();
      } else if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        lastAnswer = true;
        endEngine();
      }
    }

    const bool stalled = r == 0 && !pending && deadline >= 0 && NowMs() >= deadline;
    if (stalled && (written < toClient.size() || !reader.Begun())) break;
    if (stalled) refuse(408);
  }

  if (engineFd >= 0) endEngine();
  if (ssl) {
    SSL_shutdown(ssl);
    SSL_free(ssl);
  }
  close(clientFd);
}
