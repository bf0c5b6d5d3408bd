#include "im/im_server.h"

#include <linux/errqueue.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "base/utils.h"
#include "db/write_batch.h"
#include "im/im_packet.h"
#include "net/socket_util.h"

namespace {

constexpr size_t kKindSearchBytes = 20;

// Whether the frame of a text stays below the datagram limit.
bool FitsDatagram(const std::string& text) { return text.size() + kFrameHeaderSize < static_cast<size_t>(kIMDatagramLimit); }

// The wire frame of a text.
std::string FrameText(const std::string& text) {
  const int n = static_cast<int>(text.size());
  std::string frame(static_cast<size_t>(n) + kFrameHeaderSize + 1, '\0');
  frame.resize(static_cast<size_t>(EncodeIMPacket(text.data(), n, &frame[0])));
  return frame;
}

bool IsUnreachable(int error) { return error == ECONNREFUSED || error == EHOSTUNREACH || error == ENETUNREACH; }

void ReportDroppedDatagram() { std::printf("IM_CallBack: Message is too length.\n"); }

std::atomic<int64_t> g_datagramsSent{0};

}  // namespace

void EnableUnreachableNotices(int sock) {
  // A socket of either family: the option of the other one fails harmlessly.
  const int on = 1;
  setsockopt(sock, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
  setsockopt(sock, IPPROTO_IPV6, IPV6_RECVERR, &on, sizeof on);
}

bool TakeUnreachable(int sock) {
  int pending = 0;
  socklen_t length = sizeof pending;
  bool unreachable = getsockopt(sock, SOL_SOCKET, SO_ERROR, &pending, &length) == 0 && IsUnreachable(pending);
  char data[64];
  alignas(cmsghdr) char control[512];
  for (;;) {
    iovec iov{data, sizeof data};
    msghdr message{};
    message.msg_iov = &iov;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    if (recvmsg(sock, &message, MSG_ERRQUEUE | MSG_DONTWAIT) < 0) break;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
      if ((c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_RECVERR) ||
          (c->cmsg_level == IPPROTO_IPV6 && c->cmsg_type == IPV6_RECVERR)) {
        sock_extended_err error{};
        std::memcpy(&error, CMSG_DATA(c), sizeof error);
        unreachable = unreachable || IsUnreachable(static_cast<int>(error.ee_errno));
      }
    }
  }
  return unreachable;
}

TIMServer::TIMServer(TReceiveCallBack onReceive, TIMExitFlag exiting, TIMUnreachableCallBack onUnreachable)
    : onReceive_(std::move(onReceive)), exiting_(std::move(exiting)), onUnreachable_(std::move(onUnreachable)) {
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  thread_ = std::make_unique<TBaseThread>([this] { return Run(); });
}

TIMServer::~TIMServer() {
  Stop();
  std::lock_guard<std::mutex> lock(socketMutex_);
  CloseSocket(current_);
  if (hasPending_) CloseSocket(pending_);
  if (wakeFd_ >= 0) close(wakeFd_);
}

void TIMServer::WakeLoop() {
  const uint64_t one = 1;
  // The counter only grows: a wake written twice before the loop reads it
  // is one wake.
  if (write(wakeFd_, &one, sizeof one) < 0) return;
}

void TIMServer::Stop() {
  running_.store(false);
  WakeLoop();
  thread_->Join();
}

void TIMServer::SetPendingSocket(int sock) {
  if (sock > 0) EnableUnreachableNotices(sock);
  {
    std::lock_guard<std::mutex> lock(socketMutex_);
    // A socket handed over earlier and never taken would otherwise leak.
    if (hasPending_ && pending_ != sock) CloseSocket(pending_);
    pending_ = sock;
    hasPending_ = true;
  }
  WakeLoop();
}

void TIMServer::TakePendingSocket() {
  std::lock_guard<std::mutex> lock(socketMutex_);
  if (!hasPending_) return;
  if (current_ != pending_) CloseSocket(current_);
  current_ = pending_;
  pending_ = 0;
  hasPending_ = false;
}

int TIMServer::SendTo(const char* frame, int len, const std::string& host, int port) {
  std::lock_guard<std::mutex> lock(socketMutex_);
  // A socket handed over but not yet taken by the receive loop is already
  // the one in use: a login sent right after a hand-over must not be lost.
  int sock = hasPending_ ? pending_ : current_;
  if (sock <= 0) return 0;
  UdpSendTo(sock, frame, len, host, port);
  CountIMDatagramsSent(1);
  lastSendMs_.store(GetClock().NowMs());
  return 1;
}

int TIMServer::LocalPort() {
  std::lock_guard<std::mutex> lock(socketMutex_);
  int sock = hasPending_ ? pending_ : current_;
  if (sock <= 0) return 0;
  sockaddr_storage local{};
  socklen_t len = sizeof local;
  if (getsockname(sock, reinterpret_cast<sockaddr*>(&local), &len) != 0) return 0;
  if (local.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(local).sin_port);
  if (local.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(local).sin6_port);
  return 0;
}

int TIMServer::SendBatch(const std::vector<std::string>& frames, const std::string& host, int port) {
  if (frames.empty()) return 0;
  std::lock_guard<std::mutex> lock(socketMutex_);
  int sock = hasPending_ ? pending_ : current_;
  if (sock <= 0) return 0;
  sockaddr_storage local{};
  socklen_t localLen = sizeof local;
  int family = AF_UNSPEC;
  if (getsockname(sock, reinterpret_cast<sockaddr*>(&local), &localLen) == 0) family = local.ss_family;
  const addrinfo* ai = ResolveAddress(host, port, kSockKindUdp, family);
  if (ai) {
    std::vector<iovec> iov(frames.size());
    std::vector<mmsghdr> msgs(frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
      iov[i] = {const_cast<char*>(frames[i].data()), frames[i].size()};
      msgs[i] = {};
      msgs[i].msg_hdr.msg_name = ai->ai_addr;
      msgs[i].msg_hdr.msg_namelen = ai->ai_addrlen;
      msgs[i].msg_hdr.msg_iov = &iov[i];
      msgs[i].msg_hdr.msg_iovlen = 1;
    }
    // A short count means the rest would block or failed: the rest goes on
    // one by one, as single sends would have gone.
    size_t done = 0;
    while (done < msgs.size()) {
      int n = sendmmsg(sock, msgs.data() + done, static_cast<unsigned>(msgs.size() - done), MSG_NOSIGNAL);
      if (n <= 0) {
        sendto(sock, frames[done].data(), frames[done].size(), MSG_NOSIGNAL, ai->ai_addr, ai->ai_addrlen);
        n = 1;
      }
      done += static_cast<size_t>(n);
    }
  }
  CountIMDatagramsSent(static_cast<int>(frames.size()));
  lastSendMs_.store(GetClock().NowMs());
  return 1;
}

unsigned TIMServer::Run() {
  // One byte more per buffer than a receive takes, for the terminating NUL.
  constexpr size_t kSlot = kIMRecvBufferSize + 1;
  std::vector<char> buf(kSlot * kReceiveBatch);
  std::vector<iovec> iov(kReceiveBatch);
  std::vector<mmsghdr> msgs(kReceiveBatch);
  std::vector<TIMDatagram> batch(kReceiveBatch);
  NameCurrentThread("im-receive");
  while (running_.load()) {
    if (exiting_ && exiting_()) {
      running_.store(false);
      break;
    }
    TakePendingSocket();
    // Sleeps until a datagram, a hand-over or a stop: nothing here is due at
    // a time. Only this thread changes current_, so it reads it without the
    // lock.
    pollfd p[2] = {{wakeFd_, POLLIN, 0}, {current_, POLLIN, 0}};
    const nfds_t watched = current_ > 0 ? 2 : 1;
    if (poll(p, watched, -1) <= 0) continue;
    if (p[0].revents & POLLIN) {
      uint64_t wakes;
      if (read(wakeFd_, &wakes, sizeof wakes) < 0) continue;
    }
    if (watched < 2) continue;
    if ((p[1].revents & POLLERR) && TakeUnreachable(current_) && onUnreachable_) onUnreachable_();
    if (!(p[1].revents & POLLIN)) continue;
    // Everything waiting is taken in one call and handed on as one batch;
    // the flag and a pending socket get a look between batches.
    for (int i = 0; i < kReceiveBatch; ++i) {
      iov[i] = {buf.data() + i * kSlot, kIMRecvBufferSize};
      msgs[i] = {};
      msgs[i].msg_hdr.msg_iov = &iov[i];
      msgs[i].msg_hdr.msg_iovlen = 1;
    }
    int n = recvmmsg(current_, msgs.data(), kReceiveBatch, MSG_DONTWAIT, nullptr);
    int count = 0;
    for (int i = 0; i < n; ++i) {
      int len = static_cast<int>(msgs[i].msg_len);
      if (len <= 0) continue;
      char* data = buf.data() + i * kSlot;
      data[len] = '\0';
      batch[count++] = {data, len};
    }
    if (count > 0) onReceive_(batch.data(), count);
  }
  return 0;
}

TIMClient::TIMClient(TIMDispatchCallBack dispatch, TIMAddressSource server, TIMExitFlag exiting)
    : dispatch_(std::move(dispatch)), serverAddress_(std::move(server)), exiting_(std::move(exiting)) {}

TIMClient::~TIMClient() { Stop(); }

int TIMClient::Start(int resend) {
  if (started_) return 1;
  started_ = true;
  // The server exists before any thread that sends through it starts.
  server_ = std::make_unique<TIMServer>(
      [this](const TIMDatagram* datagrams, int count) { ReceiveBatch(datagrams, count); }, exiting_, unreachable_);
  resend_ = resend;
  if (resend_) {
    auto send = [this](const std::string& text, const std::string& host, int port) { Send(text, host, port); };
    resendCtrl_ = std::make_unique<TVDResendCtrl>(resendPoolSize_, send);
    keyRing_ = std::make_unique<TRecvKeyRing>(keyRingSize_, send);
  }
  running_.store(true);
  processing_ = std::make_unique<TBaseThread>([this] { return RunProcessing(); });
  return 1;
}

void TIMClient::Stop() {
  running_.store(false);
  queueWake_.SetPermanent();
  if (processing_) processing_->Join();
  if (server_) server_->Stop();
  if (resendCtrl_) resendCtrl_->Stop();
}

void TIMClient::SetSocket(int sock) {
  if (server_) server_->SetPendingSocket(sock);
}

void TIMClient::ClearSocket() {
  if (server_) server_->SetPendingSocket(0);
}

int TIMClient::Send(const std::string& text, const std::string& host, int port) {
  if (log_) log_(text, host, port, 0);
  if (!server_) return 0;
  if (!FitsDatagram(text)) return 0;
  const std::string frame = FrameText(text);
  return server_->SendTo(frame.data(), static_cast<int>(frame.size()), host, port);
}

void TIMClient::SendReliable(const std::string& text, const std::string& host, int port) {
  // Tracked before it goes out: the response can be back before Send returns.
  // A text the transport refuses would be refused at every resend too.
  if (resend_ && FitsDatagram(text)) {
    int kind = 0;
    int status = 0;
    std::string key;
    if (!text.empty() && text[0] == '{') {
      kind = GetMessageKind(text, &status);
      key = GetMessageKey(text);
    }
    resendCtrl_->Add(text, key, kind, host, port);
    TMutexLock lock(ringMutex_);
    keyRing_->SetResult(text, key, kind, status);
  }
  Send(text, host, port);
}

void TIMClient::MarkAllAcked() {
  if (resendCtrl_) resendCtrl_->MarkAllAcked();
}

void TIMClient::IM_CallBack(const char* data, int len) {
  const TIMDatagram datagram{data, len};
  ReceiveBatch(&datagram, 1);
}

void TIMClient::ReceiveBatch(const TIMDatagram* datagrams, int count) {
  thread_local std::vector<char> plain;
  thread_local std::vector<std::string> texts;
  thread_local std::vector<std::string> acks;
  texts.clear();
  acks.clear();
  TIMAddress server;
  bool haveServer = false;
  for (int i = 0; i < count; ++i) {
    const int len = datagrams[i].len;
    if (len >= kIMDatagramLimit) {
      ReportDroppedDatagram();
      continue;
    }
    plain.assign(static_cast<size_t>(len) + 1, '\0');
    if (DecodeIMPacket(datagrams[i].data, len, plain.data()) == 0) {
      ReportDroppedDatagram();
      continue;
    }
    std::string text(plain.data());
    if (len > kShortFrameMax) {
      TIMPacket received;
      if (received.Parse(text)) {
        if (!haveServer) server = serverAddress_();
        haveServer = true;
        std::string ack = MakeAckText(received, 1);
        if (log_) log_(ack, server.host, server.port, 0);
        if (FitsDatagram(ack)) acks.push_back(FrameText(ack));
      }
    } else if (letters_) {
      letters_(text);
    }
    texts.push_back(std::move(text));
  }
  // Acknowledged before they are queued, as each was when taken alone.
  if (server_ && !acks.empty()) server_->SendBatch(acks, server.host, server.port);
  if (texts.empty()) return;
  bool wasEmpty;
  {
    TMutexLock lock(queueMutex_);
    wasEmpty = queue_.empty();
    for (std::string& text : texts) queue_.push_back(std::move(text));
  }
  // The processing thread sleeps only after finding the queue empty, and the
  // wake is sticky, so only the first batch of a burst needs to wake it.
  if (wasEmpty) queueWake_.Set();
}

bool TIMClient::PopAllReceived(std::deque<std::string>* texts) {
  texts->clear();
  TMutexLock lock(queueMutex_);
  if (queue_.empty()) return false;
  texts->swap(queue_);
  return true;
}

bool TIMClient::PopReceived(std::string* text) {
  TMutexLock lock(queueMutex_);
  if (queue_.empty()) return false;
  *text = std::move(queue_.front());
  queue_.pop_front();
  return true;
}

void TIMClient::ProcessRecv(const std::string& text) {
  TIMAddress server = serverAddress_();
  if (log_) log_(text, server.host, server.port, 1);
  if (text.size() <= static_cast<size_t>(kShortFrameMax)) {
    dispatch_(text, server.host, server.port);
    return;
  }
  int status = 0;
  int kind = GetMessageKind(text, &status);
  std::string key = GetMessageKey(text);
  if (kind == 0 || key.empty()) {
    std::printf("Recv invalid message\n");
    return;
  }
  if (resend_) {
    resendCtrl_->Ack(text, key, kind);
    TMutexLock lock(ringMutex_);
    if (keyRing_->Check(text, key, kind, server.host, server.port)) return;
  }
  dispatch_(text, server.host, server.port);
}

unsigned TIMClient::RunProcessing() {
  NameCurrentThread("im-process");
  std::deque<std::string> texts;
  while (running_.load()) {
    if (Exiting()) break;
    if (!PopAllReceived(&texts)) {
      // Until a text is queued or Stop.
      queueWake_.SleepFor(-1);
      continue;
    }
    // The texts of one receive batch at a time share one write batch: the
    // rows of their chat pushes commit together and their events follow the
    // commit, in arrival order.
    for (size_t next = 0; next < texts.size();) {
      TWriteBatch batch;
      const size_t end = std::min(texts.size(), next + TIMServer::kReceiveBatch);
      for (; next < end; ++next) {
        if (!running_.load() || Exiting()) break;
        ProcessRecv(texts[next]);
      }
      if (next < end) break;
    }
  }
  return 0;
}

int TIMClient::GetMessageKind(const std::string& text, int* status) {
  if (status) *status = 0;
  std::string head = text.substr(0, kKindSearchBytes);
  if (head.find("\"request\":") != std::string::npos) return 1;
  static const std::string kResponse = "\"response\":";
  size_t at = head.find(kResponse);
  if (at == std::string::npos) return 0;
  size_t i = at + kResponse.size();
  while (i < head.size() && static_cast<unsigned char>(head[i]) >= 1 && static_cast<unsigned char>(head[i]) <= 32) ++i;
  bool negative = i < head.size() && head[i] == '-';
  if (negative) ++i;
  int value = 0;
  for (; i < head.size() && head[i] >= '0' && head[i] <= '9'; ++i) value = value * 10 + (head[i] - '0');
  if (status) *status = negative ? -value : value;
  return 2;
}

std::string TIMClient::GetMessageKey(const std::string& text) {
  std::string id = TrimString(ExtractField(text, "\"id\":", ","));
  std::string from = TrimString(ExtractField(text, "\"from\":", ","));
  if (id.empty() || from.empty()) return "";
  return id + from;
}

std::string TIMClient::ExtractField(const std::string& text, const std::string& marker, const std::string& separator) {
  size_t at = text.find(marker);
  if (at == std::string::npos) return "";
  size_t start = at + marker.size();
  size_t end = text.find(separator, start);
  if (end == std::string::npos) return "";
  return text.substr(start, end - start);
}

int64_t IMDatagramsSent() { return g_datagramsSent.load(); }

void CountIMDatagramsSent(int n) { g_datagramsSent.fetch_add(n); }

TLogFile& GetIMLog() {
  static TLogFile log;
  static std::once_flag opened;
  std::call_once(opened, [] { log.Open("./im.log"); });
  return log;
}

int IMLogCallBack(const std::string& text, const std::string& host, int port, int received) {
  GetIMLog().Write(received ? "Receive from %s:%d\n%s\n" : "Send to %s:%d\n%s\n", host.c_str(), port, text.c_str());
  return 1;
}
