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
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace {

using namespace peer_limits;

constexpr size_t kIoSize = 64 * 1024;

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

// A Connection header's value names the option among its options.
bool NamesOption(const std::string& value, const char* option) {
  for (size_t pos = 0; pos <= value.size();) {
    size_t comma = value.find(',', pos);
    if (comma == std::string::npos) comma = value.size();
    if (strcasecmp(Trimmed(value.substr(pos, comma - pos)).c_str(), option) == 0) return true;
    pos = comma + 1;
  }
  return false;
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
      if (line_.size() > kHeaderLine) return 400;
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
  bool closes = false;    // the client's last request: it asks to close after it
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
    request.closes = closes_;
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
    for (size_t k = scanned_; k < std::min(end, input_.size()); ++k) {
      if (input_[k] != '\n') continue;
      if (k == 0 || input_[k - 1] != '\r') return 400;
      if (k + 1 - lineStart_ > kHeaderLine) return 431;
      lineStart_ = k + 1;
    }
    scanned_ = std::min(end, input_.size());
    if ((end == std::string::npos ? input_.size() : end + 2) - lineStart_ > kHeaderLine) return 431;
    if (end == std::string::npos) return input_.size() > kHeaderBlock ? 431 : kMore;
    if (end + 4 > kHeaderBlock) return 431;
    raw_ = input_.substr(0, end + 4);
    input_.erase(0, end + 4);
    inBody_ = true;
    return ForEngine();
  }

  // Makes the header as the engine gets it, or gives the status refusing it.
  // Accept-Encoding is renamed so the engine never compresses on its own:
  // replies are gzipped only when a test scripts it. Expect is answered here,
  // which reads the whole body before the engine sees the request.
  // Connection is the client's business with the front: the engine never
  // sees it, so a client that asks to close (or an HTTP/1.0 one that does
  // not ask to stay) does not close the engine connection the front reuses.
  int ForEngine() {
    std::string length;  // the Content-Length value, "" without one
    bool coded = false;
    bool expectsContinue = false;
    bool keepsAlive = false;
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
      if (strncasecmp(line.c_str(), "Connection:", 11) == 0) {
        closes_ = closes_ || NamesOption(line.substr(11), "close");
        keepsAlive = keepsAlive || NamesOption(line.substr(11), "keep-alive");
        continue;
      }
      forEngine_ += line;
    }
    const size_t lineEnd = raw_.find("\r\n");
    if (lineEnd >= 9 && raw_.compare(lineEnd - 9, 9, " HTTP/1.0") == 0) {
      closes_ = closes_ || !keepsAlive;
      forEngine_.insert(forEngine_.size() - 2, "Connection: Keep-Alive\r\n");  // as the engine spells it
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
  size_t lineStart_ = 0;   // where the head's unfinished line begins
  bool inBody_ = false;    // the header block was read
  std::string raw_;        // the header block, once read
  std::string forEngine_;  // the header block as the engine gets it
  bool chunked_ = false;
  bool continueDue_ = false;
  bool closes_ = false;  // the header asks to close the connection after it
  size_t pos_ = 0;       // the body's bytes read so far, at the start of input_
  size_t bodyLeft_ = 0;  // the body's length
};

// Follows the engine's answer to one request as it streams by, to tell
// where it ends and whether the connection closes after it.
class TAnswer {
 public:
  explicit TAnswer(bool bodiless) : bodiless_(bodiless) {}

  // Takes bytes of the answer; true once it is whole. Bytes after its end
  // (there are none: the engine answers one request at a time) are ignored.
  bool Feed(const char* data, size_t n) {
    if (whole_) return true;
    if (!inBody_) {
      if (head_.size() >= kHeaderBlock) return false;  // it ends by the close
      const size_t seen = head_.size();
      head_.append(data, std::min(n, kHeaderBlock));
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
      if (strcasecmp(name.c_str(), "Connection") == 0) closes_ = closes_ || NamesOption(value, "close");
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
  {
    // A thread about to wait for an engine connection sees the stop first.
    std::lock_guard<std::mutex> lock(engineMutex_);
  }
  engineFree_.notify_all();
  if (acceptThread_.joinable()) acceptThread_.join();
  slots_.Stop();
  std::lock_guard<std::mutex> lock(engineMutex_);
  CloseIdleEngines(INT64_MAX);
  if (listenFd_ >= 0) close(listenFd_);
  if (wakeFd_ >= 0) close(wakeFd_);
  listenFd_ = wakeFd_ = -1;
}

void TPeerFront::AcceptLoop() {
  while (!stopping_) {
    // While every slot is taken, new connections wait in the listen queue
    // until one ends.
    if (!slots_.Room()) {
      WaitFd(wakeFd_, POLLIN, wakeFd_, 20);
      continue;
    }
    if (!WaitFd(listenFd_, POLLIN, wakeFd_, kEngineIdleMs)) {
      std::lock_guard<std::mutex> lock(engineMutex_);
      CloseIdleEngines(PeerNowMs() - kEngineIdleMs);
      continue;
    }
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) slots_.Start(fd, [this, fd](TPeerSlots::Slot& slot) { Serve(slot, fd); });
  }
}

int TPeerFront::TakeEngine(int& port, bool& reused) {
  std::unique_lock<std::mutex> lock(engineMutex_);
  for (;;) {
    if (stopping_) return -1;
    CloseIdleEngines(PeerNowMs() - kEngineIdleMs);
    while (!idleEngines_.empty()) {
      const EngineConnection engine = idleEngines_.back();
      idleEngines_.pop_back();
      // One the engine closed (or wrote to, which it never does unasked)
      // is not used again.
      pollfd p{engine.fd, POLLIN, 0};
      if (poll(&p, 1, 0) == 0) {
        port = engine.port;
        reused = true;
        return engine.fd;
      }
      close(engine.fd);
      --enginesOpen_;
    }
    if (enginesOpen_ < kEngineConnections) break;
    engineFree_.wait(lock);
  }
  ++enginesOpen_;
  lock.unlock();
  reused = false;
  const int fd = ConnectEngine(enginePort_, port);
  if (fd < 0) GiveBackEngine(-1, 0, false);
  return fd;
}

void TPeerFront::GiveBackEngine(int fd, int port, bool reusable) {
  {
    std::lock_guard<std::mutex> lock(engineMutex_);
    if (reusable && !stopping_) {
      idleEngines_.push_back(EngineConnection{fd, port, PeerNowMs()});
    } else {
      if (fd >= 0) close(fd);
      --enginesOpen_;
    }
  }
  engineFree_.notify_one();
}

// Under engineMutex_: engine connections unused since before idleBefore are
// closed, since the engine keeps a worker waiting on each open one.
void TPeerFront::CloseIdleEngines(int64_t idleBefore) {
  for (auto it = idleEngines_.begin(); it != idleEngines_.end();) {
    if (it->since < idleBefore) {
      close(it->fd);
      --enginesOpen_;
      it = idleEngines_.erase(it);
    } else {
      ++it;
    }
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

// Serves one client connection until it ends, it stalls, its slot is taken
// back or the front stops. Each request is read whole here and only then
// handed to the engine, on an engine connection of the front's that no
// other request uses meanwhile; its answer is taken in as fast as it comes,
// and the connection goes back to the front's few for the next request
// (unless the answer closes it). So no engine worker ever waits on a client
// that is idle, slow to send or slow to read, and a client that goes away
// while the engine works leaves the answer to be read to its end here.
// Nothing more is read from the client, and no next request taken, until
// its answer is written: a client that sends requests and reads nothing
// holds one answer here, not one per request.
void TPeerFront::Serve(TPeerSlots::Slot& slot, int clientFd) {
  SetNonBlocking(clientFd);
  SetNoDelay(clientFd);
  SSL* ssl = tls_ ? Handshake(clientFd) : nullptr;
  if (tls_ && !ssl) return;

  TRequestReader reader(bodyLimit_);
  TWholeRequest request;  // the request in the engine until its answer begins
  int engineFd = -1;      // the engine connection of that request, if any
  int enginePort = 0;
  bool reused = false;    // that connection served an earlier request
  bool answerBegun = false;
  std::unique_ptr<TAnswer> answer;  // of the request in the engine
  bool lastAnswer = false;   // the connection ends once toClient is written
  bool clientEnded = false;  // the client sent its last byte
  bool clientGone = false;   // the client's connection failed
  bool evictionSeen = false;
  bool closeAfter = false;   // the request in the engine asked to close after it
  std::string toClient;
  size_t written = 0;
  int sslRetry = 0;  // the length of an SSL_write to repeat
  int64_t lastMove = PeerNowMs();
  int64_t headSince = 0;     // when the unfinished header block began
  int64_t requestSince = 0;  // when the unfinished request began
  size_t unreported = 0;     // bytes read that the slot was not told of
  std::string buffer(kIoSize, '\0');

  auto endEngine = [&](bool reusable) {
    if (listener_.onDone) listener_.onDone(enginePort);
    GiveBackEngine(engineFd, enginePort, reusable);
    engineFd = -1;
  };
  // Sends the request to the engine, once more on a new connection when a
  // reused one turns out closed; false when it cannot be sent.
  auto toEngine = [&] {
    for (;;) {
      engineFd = TakeEngine(enginePort, reused);
      if (engineFd < 0) return false;
      if (listener_.onHeader) listener_.onHeader(enginePort, request.raw);
      answer = std::make_unique<TAnswer>(request.bodiless);
      answerBegun = false;
      if (SendAllBlocking(engineFd, request.bytes)) return true;
      const bool retry = reused;
      endEngine(false);
      if (!retry) return false;
    }
  };
  auto refuse = [&](int status) {
    toClient += Refusal(status);
    lastAnswer = true;
  };
  // The client's connection failed: the service ends unless the engine has
  // its request, whose answer is then read to its end and dropped.
  auto lose = [&] {
    clientGone = lastAnswer = true;
    toClient.clear();
    written = 0;
    return engineFd < 0;
  };

  while (!stopping_) {
    if (engineFd < 0 && !lastAnswer && toClient.empty()) {
      const int status = reader.Next(request);
      if (status == kWhole) {
        requestSince = 0;
        closeAfter = request.closes;
        if (!toEngine()) break;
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
      headSince = PeerNowMs();
    }
    const bool writing = written < toClient.size();
    if (lastAnswer && engineFd < 0 && !writing) break;
    if (engineFd >= 0 || writing || lastAnswer) {
      slots_.Busy(slot);
    } else if (reader.Begun()) {
      if (requestSince == 0) requestSince = PeerNowMs();
      slots_.Received(slot, std::exchange(unreported, 0));
    } else {
      slots_.Idle(slot);
    }

    // What ends the wait: a stall of the client, a header block's time or
    // the request's.
    int64_t deadline = lastMove + kIdleMs;
    if (engineFd < 0 && !writing && headSince > 0) deadline = std::min(deadline, headSince + kHeaderMs);
    if (engineFd < 0 && !writing && requestSince > 0) deadline = std::min(deadline, requestSince + kRequestMs);
    if (engineFd >= 0 && !writing) deadline = -1;  // the engine answers in its own time
    const bool reading = engineFd < 0 && !lastAnswer && !clientEnded && !writing;
    const bool pending = reading && ssl && SSL_has_pending(ssl);
    // The client is left out while the engine works on its request, else its
    // hang-up would end the wait again and again.
    pollfd p[3] = {{reading || writing ? clientFd : -1,
                    static_cast<short>((reading ? POLLIN : 0) | (writing ? POLLOUT : 0)), 0},
                   {engineFd, POLLIN, 0},
                   {wakeFd_, POLLIN, 0}};
    const int waitMs = pending ? 0 : deadline < 0 ? 1000 : static_cast<int>(std::max<int64_t>(0, deadline - PeerNowMs()));
    const int r = poll(p, 3, waitMs);
    if (r < 0 && errno != EINTR) break;
    if (stopping_) break;

    // The slot was taken back: a request part-way is refused, an idle
    // connection ends.
    if (!evictionSeen && TPeerSlots::Evicted(slot)) {
      evictionSeen = true;
      if (engineFd < 0 && !lastAnswer) {
        if (reader.Begun()) {
          refuse(408);
        } else {
          lastAnswer = true;
        }
      }
      continue;
    }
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
        unreported += static_cast<size_t>(n);
        lastMove = PeerNowMs();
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
          lastMove = PeerNowMs();
        } else {
          const int err = SSL_get_error(ssl, n);
          if (err != SSL_ERROR_WANT_WRITE && err != SSL_ERROR_WANT_READ && lose()) break;
          sslRetry = clientGone ? 0 : length;
        }
      } else {
        const ssize_t n = send(clientFd, toClient.data() + written, toClient.size() - written, MSG_NOSIGNAL);
        if (n > 0) {
          written += static_cast<size_t>(n);
          lastMove = PeerNowMs();
        } else if (n < 0 && errno != EAGAIN && errno != EINTR && lose()) {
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
      lastMove = PeerNowMs();
      if (n > 0) {
        if (!answerBegun) request = TWholeRequest();
        answerBegun = true;
        if (!clientGone) toClient.append(buffer, 0, static_cast<size_t>(n));
        if (answer->Feed(buffer.data(), static_cast<size_t>(n))) {
          lastAnswer = lastAnswer || answer->Closes() || closeAfter;
          endEngine(!answer->Closes());
        }
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        // A reused connection the engine closed before this request came
        // gets it again on a new one; an answer cut short ends the client's
        // connection too.
        const bool retry = reused && !answerBegun;
        endEngine(false);
        if (!retry || !toEngine()) lastAnswer = true;
      }
    }

    const bool stalled = r == 0 && !pending && deadline >= 0 && PeerNowMs() >= deadline;
    if (stalled && (written < toClient.size() || !reader.Begun())) break;
    if (stalled) refuse(408);
  }

  if (engineFd >= 0) endEngine(false);
  if (ssl) {
    SSL_shutdown(ssl);
    SSL_free(ssl);
  }
}
