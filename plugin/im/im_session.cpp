/*
 * Moves the login state between none, waiting, online and offline, driven by the server's letters
 * and by timer steps. Login enters a waiting state, OnReply turns the answer into online or
 * offline, and OnTimer handles timeouts, keep-alives and re-logins. State changes are decided
 * under mutex_, while sending and raising wait until it is released: the mutex is not recursive,
 * and Login and Heartbeat lock it themselves.
 */
#include "im/im_session.h"

#include <algorithm>

#include "core/api_codes.h"
#include "base/clock.h"
#include "base/deployment.h"
#include "base/hashes.h"
#include "base/utils.h"
#include "core/session_view.h"
#include "im/im_connection.h"
#include "im/im_packet.h"

namespace {

constexpr int64_t kLoginTimeoutSec = 120;
constexpr int64_t kSilenceLimitSec = 90;
constexpr int64_t kKeepAliveStepSec = 10;
constexpr int64_t kReloginWaitSec = 30;
constexpr int kNetworkUpTries = 5;
constexpr int kLogoutRepeats = 5;

// Rounds down to whole seconds, so a 90-second limit can be met after little more than 89 real
// seconds.
int64_t SessionNowSeconds() { return GetClock().NowMs() / 1000; }

// "r" or "R" + device type in decimal + account.
std::string AccountLetter(char letter, const TEngineSession& session) {
  return std::string(1, letter) + IntToText(session.deviceType) + session.account;
}

}  // namespace

std::string MakeIMLoginKey(const std::string& id, const std::string& from) {
  return Md5HexString(id + from + kIMLoginSalt);
}

TIMSession::TIMSession(TIMConnection* controller) : controller_(controller) {}

void TIMSession::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  tickCount_ = 0;
  timerBase_ = 0;
  lastActivity_ = 0;
  lastCheck_ = 0;
  lastArrival_.store(0);
  state_ = kSessionNone;
}

int TIMSession::State() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return state_;
}

std::string TIMSession::GetTransId() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return transId_;
}

void TIMSession::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  state_ = kSessionNone;
}

void TIMSession::Raise(const TPendingEvent& event) {
  if (event.code == 0) return;
  std::string text = event.code == _EVENT_LOGIN_SUCCESS ? controller_->LoginSummary() : std::string();
  controller_->RaiseEvent(event.code, event.status, 0, text);
}

void TIMSession::Login(int first) {
  TEngineSession engine = TIMConnection::EngineSession();
  std::string transId = RandomDigits(32) + "@" + Md5HexString(engine.deviceId);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The state chosen here decides which event a "t" brings, login success or re-login success,
    // and how long OnTimer waits for it: 120 seconds or 30.
    state_ = (state_ == kSessionNone || first) ? kSessionLoggingIn : kSessionReloginSent;
    timerBase_ = lastActivity_ = SessionNowSeconds();
    tickCount_ = 0;
    transId_ = transId;
  }
  TIMPacket packet;
  packet.SetNewId(controller_->LocalAddress());
  packet.SetFrom(engine.account);
  packet.SetTo(engine.account);
  packet.SetMethod(IM_METHOD_REGISTER);
  packet.SetClient(1);
  packet.SetTransId(transId);
  packet.AddParam("userid", engine.userId);
  packet.AddParam("name", engine.name);
  packet.AddParam("device", IntToText(engine.deviceType));
  packet.AddParam("method", "login");
  packet.AddParam("language", engine.language);
  // The key covers the id and the from value, so both must be set before this.
  packet.AddParam("key", MakeIMLoginKey(packet.GetId(), packet.GetFrom()));
  // An older login still being resent would only confuse the server.
  controller_->StopResends();
  controller_->SendIM(packet.ToRequestText());
}

void TIMSession::OnReply(const std::string& letter) {
  if (letter == "o") return;
  TPendingEvent event;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A refused re-login goes back to offline without an event. timerBase_ is left alone, so a
    // login sent at 100 and refused at 112 is re-probed on the next timer step, the 10 seconds
    // having already passed.
    if (letter == "f") {
      if (state_ == kSessionLoggingIn) {
        event = {_EVENT_LOGIN_FAIL, 4};
      } else if (state_ == kSessionOnline) {
        event = {_EVENT_RELOGIN_FAIL, 0};
      }
      if (state_ == kSessionLoggingIn || state_ == kSessionReloginSent || state_ == kSessionOnline)
        state_ = kSessionOffline;
    } else {
      lastActivity_ = SessionNowSeconds();
      // In the other states a "t" only refreshes lastActivity_, so a duplicate answer raises no
      // second event.
      if (letter == "t") {
        if (state_ == kSessionLoggingIn) {
          event = {_EVENT_LOGIN_SUCCESS, 0};
          state_ = kSessionOnline;
          ++onlineCount_;
        } else if (state_ == kSessionOffline || state_ == kSessionReloginSent) {
          event = {_EVENT_RELOGIN_SUCCESS, 0};
          state_ = kSessionOnline;
          ++onlineCount_;
        }
      }
    }
  }
  Raise(event);
}

// Takes no mutex, so the receive thread does not wait here. OnTimer reads the time as a sign of
// life for letters that OnReply has yet to handle.
void TIMSession::StampArrival(const std::string& letter) {
  if (letter == "o" || letter == "f") return;
  lastArrival_.store(SessionNowSeconds());
}

void TIMSession::OnTimer() {
  int64_t now = SessionNowSeconds();
  TPendingEvent event;
  bool online = false;
  bool heartbeat = false;
  bool reprobe = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    switch (state_) {
      case kSessionLoggingIn:
        if (now - timerBase_ >= kLoginTimeoutSec) {
          state_ = kSessionLoginTimedOut;
          event = {_EVENT_LOGIN_FAIL, 4};
          timerBase_ = now;
        }
        break;
      case kSessionOnline:
        // The newer of the two times counts: with the last letter at 1000, the session is still
        // online at 1089 and goes offline at 1090. A missing local address ends it without that
        // wait.
        if (!controller_->LocalAddressPresent() ||
            now - std::max(lastActivity_, lastArrival_.load()) >= kSilenceLimitSec) {
          state_ = kSessionOffline;
          event = {_EVENT_RELOGIN_FAIL, 0};
          timerBase_ = now;
        } else {
          online = true;
          if (now - timerBase_ >= kKeepAliveStepSec) {
            heartbeat = true;
            timerBase_ = now;
          }
        }
        break;
      case kSessionOffline:
        if (now - timerBase_ >= kKeepAliveStepSec) {
          reprobe = true;
          timerBase_ = now;
        }
        break;
      case kSessionReloginSent:
        // The timer base stays, so the next offline step re-probes at once.
        if (now - timerBase_ >= kReloginWaitSec) state_ = kSessionOffline;
        break;
      default:
        break;
    }
  }
  Raise(event);
  if (heartbeat) Heartbeat();
  if (online) ProbeQuietLink();
  // The probe can take seconds: it runs without the mutex, so letters keep
  // arriving meanwhile.
  if (reprobe && controller_->Reprobe() > 0) Login(0);
}

void TIMSession::Heartbeat() {
  int count;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    count = ++tickCount_;
  }
  // Six is tested first because its multiples are also multiples of three. At 10 seconds a tick,
  // ticks 3 and 9 send "a" and ticks 6 and 12 the r letter, one letter every 30 seconds.
  if (count % 6 == 0) {
    SendRepeated(AccountLetter('r', TIMConnection::EngineSession()), 1);
  } else if (count % 3 == 0) {
    SendRepeated("a", 1);
  }
}

void TIMSession::ProbeQuietLink() {
  const TIMClient* client = controller_->Client();
  if (client && GetClock().NowMs() - client->LastSendMs() >= kLinkProbeQuietSec * 1000) SendRepeated("o", 1);
}

void TIMSession::NetworkUp() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (state_ != kSessionOffline) return;
    // Restarts the 10-second offline wait, so the timer's own re-probe counts from here.
    timerBase_ = SessionNowSeconds();
  }
  for (int i = 0; i < kNetworkUpTries; ++i) {
    if (controller_->Reprobe() > 0) {
      Login(0);
      return;
    }
    if (!controller_->Pause(1000)) return;
  }
}

void TIMSession::NetworkDown(uint64_t onlineStamp) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A notice stamped 2 is dropped once the session has come online a third time.
    if (state_ != kSessionOnline || onlineStamp != onlineCount_.load()) return;
    state_ = kSessionOffline;
    timerBase_ = SessionNowSeconds();
  }
  Raise({_EVENT_RELOGIN_FAIL, 0});
}

void TIMSession::CheckServer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const int64_t now = SessionNowSeconds();
    if (state_ != kSessionOnline || (lastCheck_ != 0 && now - lastCheck_ < kCheckServerGapSec)) return;
    // Taken before sending: after a check at 100, one at 104 is dropped and one at 105 goes out.
    lastCheck_ = now;
  }
  SendRepeated("a", 1);
}

void TIMSession::Unregister() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (state_ == kSessionNone) return;
    // Set before the letters leave, so a late answer finds no transition to make and a second call
    // returns early.
    state_ = kSessionNone;
  }
  SendRepeated(AccountLetter('R', TIMConnection::EngineSession()), kLogoutRepeats);
}

void TIMSession::SendRepeated(const std::string& text, int n) {
  for (int i = 0; i < n; ++i) controller_->SendIM(text);
}
