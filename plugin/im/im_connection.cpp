/*
 * Runs the IM connection on one command thread: queued commands are served first, and a tick about
 * once a second drives the session timer and the automatic retries. A register goes through an
 * HTTP login or token check, then a UDP probe of the local addresses, then the hand-over of the
 * answering socket to the datagram client, and last the session login. The state decides what a
 * tick does, so each failure path sets it before returning. Other threads reach the command thread
 * only through the queue, the wake flag and the abort object, and received text goes from the
 * client to the session or the push routes.
 */
#include "im/im_connection.h"

#include <json/json.h>
#include <poll.h>
#include <sys/socket.h>

#include "core/api_codes.h"
#include "core/packet_queue.h"
#include "core/plugin_state.h"
#include "core/session_view.h"
#include "base/json_util.h"
#include "base/local_address.h"
#include "base/trans_id.h"
#include "base/utils.h"
#include "db/write_batch.h"
#include "im/http_login.h"
#include "im/im_packet.h"
#include "im/im_session.h"
#include "im/session_store.h"
#include "net/http_task_manager.h"
#include "net/socket_util.h"

namespace {

constexpr int kKeyRingSize = 500;
constexpr int kResendPoolSize = 500;
constexpr int kPresentScan = 32;
// Room for one datagram of the probe; what it holds is discarded, since its arrival alone is the
// answer.
constexpr int kProbeRecvBytes = 1024;
// Real-time slice of the probe's readiness wait, so a stop is seen quickly.
constexpr int kProbePollMs = 10;
constexpr int64_t kSecondMs = 1000;

int64_t NowSeconds() { return GetClock().NowMs() / 1000; }

// The IM server: the engine's proxy server now.
TIMAddress ServerAddress() {
  const TSessionView* engine = GetSessionView();
  if (!engine) return {};
  TEngineSession s = engine->Session();
  return TIMAddress{s.proxyHost, s.proxyPort};
}

std::vector<std::string> HostAddresses() {
  std::vector<std::string> list = LocalIPv4Addresses();
  AppendLocalIPv6Addresses(list);
  return list;
}

// Codes on which another try is pointless, so Register fails for good. Codes 3 and 4 are left out:
// they mean a failed or unanswered exchange and lead to the waiting state, from which a retry can
// follow.
bool IsRefusal(int r) { return r == 1 || r == 2 || r == 5 || r == 6 || r == 7 || r == 8; }

}  // namespace

std::string GetLocalAddress(int index) {
  std::vector<std::string> list = HostAddresses();
  if (index < 0 || static_cast<size_t>(index) >= list.size()) return "";
  return list[static_cast<size_t>(index)];
}

int AppendLocalIPv6Addresses(std::vector<std::string>& list) {
  std::vector<std::string> v6 = LocalIPv6Addresses();
  list.insert(list.end(), v6.begin(), v6.end());
  return v6.empty() ? 0 : 1;
}

TIMConnection::TIMConnection(TPacketSink sink, TSessionStore& engine)
    : sink_(std::move(sink)),
      engine_(engine),
      session_(std::make_unique<TIMSession>(this)),
      httpAbort_([] { return IsPluginExiting() != 0; }) {}

// The client goes before the session: its letter callback calls session_, and by member order
// alone the session would be destroyed first.
TIMConnection::~TIMConnection() {
  Stop();
  client_.reset();
}

TEngineSession TIMConnection::EngineSession() {
  const TSessionView* engine = GetSessionView();
  return engine ? engine->Session() : TEngineSession();
}

// A second call while running keeps the present client and thread. After a Stop, a new client
// replaces the stopped one and gets all its settings and callbacks again.
int TIMConnection::Start() {
  if (running_.load()) return 1;
  client_ = std::make_unique<TIMClient>(
      [this](const std::string& text, const std::string& host, int port) { OnIMReceive(text, host, port); },
      ServerAddress, [] { return IsPluginExiting() != 0; });
  client_->SetKeyRingSize(kKeyRingSize);
  client_->SetResendPoolSize(kResendPoolSize);
  client_->SetLogCallBack(IMLogCallBack);
  // Letters are stamped as they arrive, ahead of the pushes queued before
  // them, so a slow push handler never makes a live server look silent.
  client_->SetLetterCallBack([this](const std::string& letter) { session_->StampArrival(letter); });
  // A datagram that found the server's port closed (or its host gone) takes
  // an online session offline at once, as a lost network does, instead of
  // after the server's silence; the offline steps then log in again.
  client_->SetUnreachableCallBack([this] { PostCommand(kIMNetworkDown); });
  // The client runs before the command thread, which hands it sockets.
  client_->Start(1);
  // Stop calls Abort on this same object, so it is reset before the new thread makes its first
  // HTTP call.
  httpAbort_.Reset();
  // Set before the thread exists: Run loops only while this is true and would otherwise return at
  // once.
  running_.store(true);
  thread_ = std::make_unique<TBaseThread>([this] { return Run(); });
  return 1;
}

// The flag is set under the mutex, so a wake that comes just before the sleeper waits is still
// seen by its predicate instead of being lost.
void TIMConnection::Wake() {
  std::lock_guard<std::mutex> lock(wakeMutex_);
  woken_ = true;
  wakeCv_.notify_all();
}

// The flag falls first, so whatever the abort or the wake interrupts finds Stopping() true and
// unwinds. The client is stopped only after the join, because the command thread may still be
// handing it a socket. A repeated call finds no thread to join.
void TIMConnection::Stop() {
  running_.store(false);
  httpAbort_.Abort();
  Wake();
  if (thread_) {
    thread_->Join();
    thread_.reset();
  }
  if (client_) client_->Stop();
}

void TIMConnection::PostCommand(int command) {
  {
    std::lock_guard<std::mutex> lock(commandMutex_);
    // The count is taken now, not when the command is served: posted at count 3 and served at
    // count 4, a network-down still reaches the session with 3.
    commands_.push_back({command, session_->OnlineCount()});
  }
  // The command is queued before the wake, so the woken thread finds it when it looks at the
  // queue.
  Wake();
}

// An empty queue answers 0 and leaves onlineStamp untouched, so 0 can't be used as a command
// value.
int TIMConnection::TakeCommand(uint64_t* onlineStamp) {
  std::lock_guard<std::mutex> lock(commandMutex_);
  if (commands_.empty()) return 0;
  TQueuedCommand queued = commands_.front();
  commands_.pop_front();
  if (onlineStamp) *onlineStamp = queued.onlineStamp;
  return queued.command;
}

void TIMConnection::SetLoginHooks(TIMLoginHooks hooks) {
  std::lock_guard<std::mutex> lock(hooksMutex_);
  hooks_ = std::move(hooks);
}

// Hands out a copy, so a hook runs without the lock held and may take long or be replaced
// meanwhile.
TIMLoginHooks TIMConnection::Hooks() {
  std::lock_guard<std::mutex> lock(hooksMutex_);
  return hooks_;
}

std::vector<std::string> TIMConnection::AddressList() {
  TIMLoginHooks hooks = Hooks();
  return hooks.localAddresses ? hooks.localAddresses() : HostAddresses();
}

std::string TIMConnection::LoginSummary() {
  TIMLoginHooks hooks = Hooks();
  return hooks.loginSummary ? hooks.loginSummary() : GetLoginResults().summary;
}

std::string TIMConnection::LocalAddress() const {
  std::lock_guard<std::mutex> lock(addressMutex_);
  return localAddress_;
}

// The account request, then the user-info login when it succeeded.
int TIMConnection::RunHttpLogin() {
  THttpLogin login(engine_, &httpAbort_);
  int result = login.GetLoginInfo();
  return result == 0 ? login.Login() : result;
}

bool TIMConnection::Stopping() const { return !running_.load() || IsPluginExiting(); }

bool TIMConnection::IsWaiting() {
  // The queue first: a wait that a command ends clears its deadline before
  // the command is taken, so an empty queue here and a deadline below mean
  // the thread is waiting again after it.
  bool queued;
  {
    std::lock_guard<std::mutex> lock(commandMutex_);
    queued = !commands_.empty();
  }
  int64_t until = waitingUntil_.load();
  // A busy thread has 0 here, and a deadline already reached means the thread is about to go on;
  // both count as not waiting.
  if (until <= GetClock().NowMs()) return false;
  if (queued && waitEndsOnCommand_.load()) return false;
  // A probe that has an answer to read ends without the clock.
  std::lock_guard<std::mutex> lock(probeMutex_);
  std::vector<pollfd> fds;
  for (int sock : probeSockets_) fds.push_back({sock, POLLIN, 0});
  // A zero timeout only looks and does not block. The sockets can't be closed during the look,
  // since the probe clears this list under the same mutex before it closes them.
  return fds.empty() || poll(fds.data(), fds.size(), 0) == 0;
}

// A wake ends one sleep, not the wait: the loop checks stop, queue and deadline again. With
// wakeOnCommand false, a posted command wakes the thread, which then sleeps on towards the same
// deadline while the command stays queued.
bool TIMConnection::WaitUntil(int64_t deadlineMs, bool wakeOnCommand) {
  for (;;) {
    if (Stopping()) return false;
    if (wakeOnCommand) {
      std::lock_guard<std::mutex> lock(commandMutex_);
      if (!commands_.empty()) return true;
    }
    if (GetClock().NowMs() >= deadlineMs) return true;
    // Stored before the deadline, so IsWaiting never pairs a new deadline with the mode of the
    // wait before it.
    waitEndsOnCommand_.store(wakeOnCommand);
    waitingUntil_.store(deadlineMs);
    {
      // The deadline is absolute: a clock moved on while this thread was
      // about to sleep cannot push it back.
      std::unique_lock<std::mutex> lock(wakeMutex_);
      GetClock().WaitUntil(lock, wakeCv_, deadlineMs, [&] { return woken_ || Stopping(); });
      woken_ = false;
    }
    waitingUntil_.store(0);
  }
}

bool TIMConnection::Pause(int64_t ms) { return WaitUntil(GetClock().NowMs() + ms, false); }

// A queued command goes ahead of a due tick, and the first tick comes at once.
unsigned TIMConnection::Run() {
  // Counts from the thread's start, so the first retry made by a tick comes at least 120 seconds
  // later.
  lastReregister_ = NowSeconds();
  int64_t nextTickMs = GetClock().NowMs();
  while (running_.load()) {
    if (IsPluginExiting()) {
      running_.store(false);
      break;
    }
    uint64_t onlineStamp = 0;
    if (int command = TakeCommand(&onlineStamp)) {
      HandleCommand(command, onlineStamp);
      continue;
    }
    if (GetClock().NowMs() >= nextTickMs) {
      Tick();
      // Measured from the end of the tick, so a slow one delays the next instead of causing a
      // burst: begun at 5000 and lasting 300 ms, it puts the next at 6300.
      nextTickMs = GetClock().NowMs() + kSecondMs;
    }
    WaitUntil(nextTickMs, true);
  }
  return 0;
}

void TIMConnection::Tick() {
  int state = state_.load();
  if (state == kConnectionFailed) return;
  if (state == kConnectionWaiting && EngineSession().forceLogin == 0 &&
      NowSeconds() - lastReregister_ >= kReregisterSec) {
    // Set before the attempt, so the 120 seconds run from its start, however long the login and
    // probe take.
    lastReregister_ = NowSeconds();
    Register(0);
  }
  // The state is read again because the Register above may just have changed it to registered; the
  // session timer then runs in this same tick.
  if (state_.load() == kConnectionRegistered) session_->OnTimer();
}

void TIMConnection::HandleCommand(int command, uint64_t onlineStamp) {
  int forceLogin = EngineSession().forceLogin;
  switch (command) {
    case kIMRegister:
      Register(forceLogin ? 1 : 0);
      break;
    case kIMUnregister:
      session_->Unregister();
      break;
    case kIMNetworkUp:
      if (state_.load() == kConnectionWaiting) {
        if (forceLogin) break;
        // Restarts the 120-second count, so a tick does not repeat this attempt right after it.
        lastReregister_ = NowSeconds();
        Register(0);
      } else if (!CheckTokenValid()) {
        // Nothing may log in again on a token the service refused.
        Fail(7);
      } else {
        session_->NetworkUp();
      }
      break;
    case kIMNetworkDown:
      session_->NetworkDown(onlineStamp);
      break;
    case kIMCheckServer:
      session_->CheckServer();
      break;
    default:
      break;
  }
}

void TIMConnection::Fail(int status) {
  RaiseEvent(_EVENT_LOGIN_FAIL, status, 0, "");
  state_.store(kConnectionFailed);
  session_->Reset();
}

namespace {
// Process-wide: the last successful HTTP login of a register.
std::mutex g_loginInfoMutex;
// Once set it stays true; the age and an empty engine token are what make the login stale. Another
// connection object in the same process can therefore reuse the login.
bool g_loginInfoValid = false;
int64_t g_loginInfoTime = 0;  // seconds
}  // namespace

// Runs on the command thread, blocks through the HTTP calls, the probe and a pause, and needs the
// client that Start makes. A refusal ends in the failed state; no HTTP result or no probe answer
// ends in the waiting state.
int TIMConnection::Register(int forced) {
  TEngineSession engine = EngineSession();
  int64_t now = NowSeconds();
  bool stale;
  {
    std::lock_guard<std::mutex> lock(g_loginInfoMutex);
    int64_t age = now - g_loginInfoTime;
    // A negative age means the clock was set back and counts as stale. With a login at second
    // 1000, second 130599 still reuses it (age 129599) and second 130600 logs in again.
    stale = !g_loginInfoValid || engine.token.empty() || age < 0 || age >= kLoginInfoLifeSec;
  }
  if (!forced && !stale) {
    if (!CheckTokenValid()) {
      Fail(7);
      return 0;
    }
  } else {
    TIMLoginHooks hooks = Hooks();
    int r = hooks.httpLogin ? hooks.httpLogin() : RunHttpLogin();
    if (r == 0) {
      std::lock_guard<std::mutex> lock(g_loginInfoMutex);
      g_loginInfoValid = true;
      g_loginInfoTime = NowSeconds();
    } else if (IsRefusal(r)) {
      Fail(r);
      return 0;
    } else {
      state_.store(kConnectionWaiting);
      if (forced) RaiseEvent(_EVENT_LOGIN_FAIL, r == 4 ? 4 : 3, 0, "");
      return 0;
    }
  }
  int sock = 0;
  ProbeLocalInterfaces(&sock);
  if (sock <= 0) {
    state_.store(kConnectionWaiting);
    if (!forced) RaiseEvent(_EVENT_LOGIN_FAIL, 4, 0, "");
    return 0;
  }
  client_->SetSocket(sock);
  state_.store(kConnectionRegistered);
  // A stop during this second leaves the socket handed over but no session login sent.
  if (!Pause(kSecondMs)) return 0;
  session_->Login(1);
  return 1;
}

// Binds one UDP socket per local address, sends the probes from all of them, then waits for the
// first answer. The winning socket becomes the caller's; the others are closed here.
std::string TIMConnection::ProbeLocalInterfaces(int* socket) {
  *socket = 0;
  TIMAddress server = ServerAddress();
  struct Candidate {
    std::string address;
    int sock;
  };
  std::vector<Candidate> candidates;
  std::vector<std::string> list = AddressList();
  // The limit of 16 counts list entries, so an address that can't be bound still uses up a place.
  // An empty entry ends the list.
  for (size_t i = 0; i < list.size() && i < static_cast<size_t>(kProbeCandidates); ++i) {
    if (list[i].empty()) break;
    int sock = UdpBind(list[i], 0);
    if (sock <= 0) continue;
    EnableUnreachableNotices(sock);
    candidates.push_back({list[i], sock});
  }
  int winner = -1;
  if (!candidates.empty()) {
    char frame[8];
    int len = EncodeIMPacket("o", 1, frame);
    // Each candidate sends ten copies, so a few lost datagrams don't matter; three candidates make
    // 30 sends, which is also the number counted below.
    for (const Candidate& c : candidates)
      for (int k = 0; k < kProbeSends; ++k) UdpSendTo(c.sock, frame, len, server.host, server.port);
    CountIMDatagramsSent(static_cast<int>(candidates.size()) * kProbeSends);
    std::vector<pollfd> fds;
    for (const Candidate& c : candidates) fds.push_back({c.sock, POLLIN, 0});
    {
      std::lock_guard<std::mutex> lock(probeMutex_);
      for (const Candidate& c : candidates) probeSockets_.push_back(c.sock);
    }
    // Every probe went out at once: once each candidate is done for, nothing
    // can answer any more and the probe ends instead of polling out its ten
    // seconds. A candidate is done for when the system has answered its
    // probes with the unreachable notice (the server's port closed), or when
    // the server's address does not resolve in its family, so none left it.
    std::vector<bool> refused(fds.size(), false);
    size_t refusals = 0;
    for (size_t i = 0; i < candidates.size(); ++i) {
      const int family = candidates[i].address.find(':') == std::string::npos ? AF_INET : AF_INET6;
      if (ResolveAddress(server.host, server.port, kSockKindUdp, family)) continue;
      refused[i] = true;
      ++refusals;
    }
    for (int attempt = 0; attempt < kProbeAttempts && winner < 0 && refusals < fds.size() && !Stopping(); ++attempt) {
      int64_t deadline = GetClock().NowMs() + kSecondMs;
      // Commands don't end this wait, so IsWaiting must not take a queued one as a sign that the
      // thread is about to move.
      waitEndsOnCommand_.store(false);
      waitingUntil_.store(deadline);
      while (winner < 0 && refusals < fds.size() && !Stopping()) {
        // The poll sleeps in real time while the deadline is on the clock, so a clock moved on by
        // a test is noticed within about 10 ms.
        if (poll(fds.data(), fds.size(), kProbePollMs) > 0) {
          for (size_t i = 0; i < fds.size() && winner < 0; ++i) {
            // TakeUnreachable is called before the refused check, so further notices for the same
            // ten probes are still taken from the socket, while the candidate is counted only
            // once.
            if ((fds[i].revents & POLLERR) && TakeUnreachable(fds[i].fd) && !refused[i]) {
              refused[i] = true;
              ++refusals;
            }
            char buf[kProbeRecvBytes];
            // The read never blocks. When several candidates are ready in one poll, the earliest
            // in the address list wins, which puts IPv4 before IPv6 for the host's own list.
            if ((fds[i].revents & POLLIN) && recv(fds[i].fd, buf, sizeof buf, MSG_DONTWAIT) > 0)
              winner = static_cast<int>(i);
          }
        }
        if (GetClock().NowMs() >= deadline) break;
      }
      waitingUntil_.store(0);
    }
    // Emptied before any socket below is closed, and the lock is released first, so IsWaiting
    // can't poll a closed descriptor.
    std::lock_guard<std::mutex> lock(probeMutex_);
    probeSockets_.clear();
  }
  for (size_t i = 0; i < candidates.size(); ++i)
    if (static_cast<int>(i) != winner) CloseSocket(candidates[i].sock);
  std::string address = winner >= 0 ? candidates[static_cast<size_t>(winner)].address : std::string();
  if (winner >= 0) *socket = candidates[static_cast<size_t>(winner)].sock;
  std::lock_guard<std::mutex> lock(addressMutex_);
  // A failed probe stores an empty address, which LocalAddressPresent never finds in the list.
  localAddress_ = address;
  return address;
}

// When no interface answers, the client is left without a socket and the connection state is
// unchanged; the caller has to act on the 0.
int TIMConnection::Reprobe() {
  client_->ClearSocket();
  int sock = 0;
  if (ProbeLocalInterfaces(&sock).empty()) return 0;
  client_->SetSocket(sock);
  return 1;
}

int TIMConnection::LocalAddressPresent() {
  std::string local = LocalAddress();
  std::vector<std::string> list = AddressList();
  for (size_t i = 0; i < list.size() && i < static_cast<size_t>(kPresentScan); ++i) {
    if (list[i].empty()) return 0;
    if (list[i] == local) return 1;
  }
  return 0;
}

bool TIMConnection::CheckTokenValid() {
  std::string url = THttpTaskManager::BuildServiceURL("/userinfo/user/getdetail.do", "USERSERVER");
  std::string body = WrapJsonObject(MakeJsonStringField("transid", MakeTransID("")) +
                                    MakeJsonStringField("account", EngineSession().account) +
                                    MakeJsonIntField("isfriend", 1));
  TIMLoginHooks hooks = Hooks();
  std::string reply;
  if (hooks.syncPost) {
    reply = hooks.syncPost(url, body);
  } else {
    int error = 0;
    reply = engine_.HttpTaskManager().SyncPost(url, body, error, &httpAbort_);
  }
  // Only a clear statement about the token may fail a login, so a silent service or an unreadable
  // reply passes.
  if (reply.empty()) return true;
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  std::string errors;
  if (!reader->parse(reply.data(), reply.data() + reply.size(), &root, &errors) || !root.isObject()) return true;
  const Json::Value& code = root["code"];
  // The code may come as text or as a number; a missing one becomes 0 and leaves the decision to
  // "msg".
  int codeValue = code.isString() ? AtoiText(code.asString()) : code.isNumeric() ? code.asInt() : 0;
  if (codeValue == 1) return true;
  std::string msg = root["msg"].isString() ? root["msg"].asString() : std::string();
  // The match is case-sensitive. Code -3 with "Invalid token" is refused, while code -3 with
  // "busy" or "token expired" passes.
  return msg.find("TOKEN") == std::string::npos && msg.find("Invalid token") == std::string::npos;
}

void TIMConnection::SendIM(const std::string& text) {
  if (!client_) return;
  // Read for every send, so a new login that changes the proxy server takes effect with the next
  // message.
  TIMAddress server = ServerAddress();
  client_->SendReliable(text, server.host, server.port);
}

void TIMConnection::StopResends() {
  if (client_) client_->MarkAllAcked();
}

void TIMConnection::RaiseEvent(int code, int status, int dialogID, const std::string& text) {
  sink_(MakeEventPacket(code, status, dialogID, text));
}

void TIMConnection::OnIMReceive(const std::string& text, const std::string& host, int port) {
  DispatchPush(text, host, port);
}

void TIMConnection::DispatchPush(const std::string& text, const std::string& host, int port) {
  // The length alone decides: a one-byte "o" goes to the session, while ten bytes or more must
  // parse as an envelope.
  if (text.size() < 10) {
    // A letter's event (a login reply) and the engine's answer to it come
    // after everything received before it, and before what follows.
    TWriteBatch::Suspend unbatched;
    session_->OnReply(text);
    return;
  }
  TIMPacket packet;
  if (!packet.Parse(text)) {
    IMLogCallBack("decode fail", host, port, 1);
    return;
  }
  auto raise = [this](int code, int status, int dialogID, const std::string& eventText) {
    RaiseEvent(code, status, dialogID, eventText);
  };
  if (!pushRoutes_.Dispatch(packet, text, raise)) IMLogCallBack("content type error", host, port, 1);
}
