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

namespace {

constexpr size_t kIoSize = 64 * 1024;
constexpr size_t kHeaderCap = 64 * 1024;
constexpr int kHandshakeMs = 10000;
// A request's header block, once begun, must end within this.
constexpr int kHeaderMs = 2000;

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

// Splits the client's byte stream into requests: every header block goes to
// onHeader, and body bytes (by Content-Length) pass through. A chunked request
// body switches to plain pass-through for the rest of the connection. A
// request whose framing the engine could misread or wait on is refused here
// with its status: bare line feeds, a header block over the cap, a length
// that is no plain number or that disagrees with another, a length together
// with a transfer coding, a coding other than chunked, a body without a
// length, or one over the body limit.
class TRequestSplitter {
 public:
  explicit TRequestSplitter(size_t bodyLimit) : bodyLimit_(bodyLimit) {}

  // Appends the bytes to forward to the engine to out. Returns 0, or the
  // status of a refused request: out then ends before it and nothing later
  // may be fed.
  int Feed(const char* data, size_t n, std::string& out, const std::function<void(const std::string&)>& onHeader) {
    std::string input(data, n);
    size_t i = 0;
    while (i < input.size()) {
      if (passThrough_) {
        out.append(input, i, std::string::npos);
        return 0;
      }
      if (bodyLeft_ > 0) {
        size_t take = std::min(bodyLeft_, input.size() - i);
        out.append(input, i, take);
        i += take;
        bodyLeft_ -= take;
        continue;
      }
      const size_t seen = head_.size();
      head_.append(input, i, std::string::npos);
      size_t end = head_.find("\r\n\r\n");
      // Bytes after the block are the body's and the next request's.
      for (size_t k = seen; k < std::min(end, head_.size()); ++k)
        if (head_[k] == '\n' && (k == 0 || head_[k - 1] != '\r')) return 400;
      if (end == std::string::npos) return head_.size() > kHeaderCap ? 431 : 0;
      if (end + 4 > kHeaderCap) return 431;
      std::string raw = head_.substr(0, end + 4);
      input = head_.substr(end + 4);
      i = 0;
      head_.clear();
      std::string forEngine;
      if (const int refused = ForEngine(raw, forEngine)) return refused;
      onHeader(raw);
      out += forEngine;
    }
    return 0;
  }

  // A request's header block has begun and not ended.
  bool InHeader() const { return !head_.empty(); }

 private:
  // The header as the engine gets it, or the status refusing it. Accept-Encoding
  // is renamed so the engine never compresses on its own: replies are gzipped
  // only when a test scripts it. Also reads the body framing.
  int ForEngine(const std::string& raw, std::string& out) {
    std::string length;  // the Content-Length value, "" without one
    bool chunked = false;
    bool coded = false;
    size_t pos = 0;
    while (pos < raw.size()) {
      size_t eol = raw.find("\r\n", pos);
      std::string line = raw.substr(pos, eol + 2 - pos);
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
        coded = chunked = true;
      }
      out += line;
    }
    if (chunked && !length.empty()) return 400;
    const bool sendsBody = raw.compare(0, 5, "POST ") == 0 || raw.compare(0, 4, "PUT ") == 0 ||
                           raw.compare(0, 6, "PATCH ") == 0;
    if (sendsBody && !chunked && length.empty()) return 411;
    bodyLeft_ = length.empty() ? 0 : std::strtoull(length.c_str(), nullptr, 10);
    if (bodyLimit_ > 0 && bodyLeft_ > bodyLimit_) return 413;
    passThrough_ = chunked;
    return 0;
  }

  static std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
  }

  size_t bodyLimit_;
  std::string head_;
  size_t bodyLeft_ = 0;
  bool passThrough_ = false;
};

// The answer to a request refused by the splitter (or whose header block did
// not end in time), after which the connection closes.
std::string Refusal(int status) {
  const char* reason = status == 408   ? "Request Timeout"
                       : status == 411 ? "Length Required"
                       : status == 413 ? "Payload Too Large"
                       : status == 431 ? "Request Header Fields Too Large"
                                       : "Bad Request";
  return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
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
    if (!WaitFd(listenFd_, POLLIN, wakeFd_, 1000)) continue;
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ReapFinished(false);
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard<std::mutex> lock(connectionsMutex_);
    connections_.push_back(Connection{std::thread([this, fd, done] {
                                        Serve(fd);
                                        done->store(true);
                                      }),
                                      done});
  }
}

// Relays one client connection to the engine until either side closes or
// the front stops.
void TPeerFront::Serve(int clientFd) {
  SetNonBlocking(clientFd);
  SetNoDelay(clientFd);
  SSL* ssl = nullptr;
  int engineFd = -1;
  int enginePort = 0;
  auto finish = [&] {
    if (ssl) {
      SSL_shutdown(ssl);
      SSL_free(ssl);
    }
    close(clientFd);
    if (engineFd >= 0) {
      close(engineFd);
      if (listener_.onClosed) listener_.onClosed(enginePort);
    }
  };

  if (tls_) {
    ssl = SSL_new(tls_);
    SSL_set_fd(ssl, clientFd);
    for (int waited = 0;;) {
      ERR_clear_error();
      int r = SSL_accept(ssl);
      if (r == 1) break;
      int err = SSL_get_error(ssl, r);
      if ((err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE) || stopping_ || waited >= kHandshakeMs) {
        SSL_free(ssl);
        ssl = nullptr;
        close(clientFd);
        return;
      }
      WaitFd(clientFd, err == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, wakeFd_, 100);
      waited += 100;
    }
  }

  engineFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(enginePort_));
  socklen_t len = sizeof addr;
  if (engineFd < 0 || connect(engineFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      getsockname(engineFd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    if (engineFd >= 0) close(engineFd);
    engineFd = -1;
    finish();
    return;
  }
  SetNoDelay(engineFd);
  enginePort = ntohs(addr.sin_port);
  if (listener_.onOpened) listener_.onOpened(enginePort);

  // Writes to the (non-blocking) client, waiting while it is full.
  auto writeClient = [&](const char* data, size_t n) {
    size_t sent = 0;
    while (sent < n) {
      if (ssl) {
        ERR_clear_error();
        int r = SSL_write(ssl, data + sent, static_cast<int>(n - sent));
        if (r > 0) {
          sent += static_cast<size_t>(r);
          continue;
        }
        int err = SSL_get_error(ssl, r);
        if (err != SSL_ERROR_WANT_WRITE && err != SSL_ERROR_WANT_READ) return false;
        if (stopping_) return false;
        WaitFd(clientFd, err == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN, wakeFd_, 1000);
      } else {
        ssize_t r = send(clientFd, data + sent, n - sent, MSG_NOSIGNAL);
        if (r > 0) {
          sent += static_cast<size_t>(r);
          continue;
        }
        if (r < 0 && (errno == EAGAIN || errno == EINTR)) {
          if (stopping_) return false;
          WaitFd(clientFd, POLLOUT, wakeFd_, 1000);
          continue;
        }
        return false;
      }
    }
    return true;
  };

  TRequestSplitter splitter(bodyLimit_);
  auto onHeader = [&](const std::string& raw) {
    if (listener_.onHeader) listener_.onHeader(enginePort, raw);
  };
  std::string buffer(kIoSize, '\0');
  std::string forward;
  // A refused request is answered here and the connection closes: clients
  // send a request only once the one before is answered.
  auto refuse = [&](int status) {
    const std::string answer = Refusal(status);
    writeClient(answer.data(), answer.size());
  };
  int64_t headerSince = 0;  // when the unfinished header block began
  while (!stopping_) {
    bool pending = ssl && SSL_has_pending(ssl);
    int waitMs = 1000;
    if (headerSince > 0) waitMs = static_cast<int>(std::max<int64_t>(0, headerSince + kHeaderMs - NowMs()));
    pollfd p[3] = {{clientFd, POLLIN, 0}, {engineFd, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    int r = poll(p, 3, pending ? 0 : waitMs);
    if (r < 0 && errno != EINTR) break;
    if (stopping_) break;
    if (pending || p[0].revents) {
      int n;
      if (ssl) {
        ERR_clear_error();
        n = SSL_read(ssl, &buffer[0], static_cast<int>(buffer.size()));
        if (n <= 0) {
          int err = SSL_get_error(ssl, n);
          if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE) break;
        }
      } else {
        n = static_cast<int>(recv(clientFd, &buffer[0], buffer.size(), 0));
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) break;
      }
      if (n > 0) {
        forward.clear();
        const int refused = splitter.Feed(buffer.data(), static_cast<size_t>(n), forward, onHeader);
        if (!SendAllBlocking(engineFd, forward)) break;
        if (refused) {
          refuse(refused);
          break;
        }
        if (!splitter.InHeader()) {
          headerSince = 0;
        } else if (headerSince == 0) {
          headerSince = NowMs();
        }
      }
    }
    if (headerSince > 0 && NowMs() >= headerSince + kHeaderMs) {
      refuse(408);
      break;
    }
    if (p[1].revents) {
      ssize_t n = recv(engineFd, &buffer[0], buffer.size(), 0);
      if (n <= 0) break;
      if (!writeClient(buffer.data(), static_cast<size_t>(n))) break;
    }
  }
  finish();
}
