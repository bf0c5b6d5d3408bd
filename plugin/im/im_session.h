// The login state of the plugin on the IM server: the signed login envelope,
// the server's one-letter answers, keep-alives, the silent-server and
// lost-interface checks, re-logins and the logout letters.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

class TIMConnection;

enum TIMSessionState {
  kSessionNone = 0,          // never logged in, unregistered or kicked out
  kSessionLoggingIn = 1,     // the first login is out, no answer yet
  kSessionLoginTimedOut = 2, // no answer within 120 s; waits for a new register
  kSessionOnline = 3,
  kSessionOffline = 4,       // lost or refused; re-logs in every 10 s
  kSessionReloginSent = 5,   // a re-login is out, no answer yet
};

// Owned by the controller. Login, OnTimer, Heartbeat, NetworkUp/Down and
// Unregister run on the controller's command thread; OnReply, Reset and
// GetTransId on the datagram processing thread. The state, the times, the
// tick count and the transid are guarded by one mutex, and events are raised
// after it is released, so the host's callback never runs under it.
class TIMSession {
 public:
  explicit TIMSession(TIMConnection* controller);
  TIMSession(const TIMSession&) = delete;
  TIMSession& operator=(const TIMSession&) = delete;

  // Zeroes the counters and times; state none.
  void Clear();
  // Builds and sends the signed login envelope. first (the controller after
  // a register) always gives "logging in"; the session's own re-logins give
  // "re-login sent" unless the state was none.
  void Login(int first);
  // One letter from the server (a text shorter than 10 bytes).
  void OnReply(const std::string& letter);
  // The receive thread's note that a letter arrived (before it is handled):
  // any letter but "o" and "f" shows the server alive to the silence check.
  void StampArrival(const std::string& letter);
  // One timer step; the controller calls it once a second while registered.
  void OnTimer();
  // One 10-second keep-alive tick: "a" every third, the r letter every sixth.
  void Heartbeat();
  // Online, between keep-alives (OnTimer): when nothing went out to the
  // server for this long, the probe letter "o". A server whose port closed
  // (its process gone) answers with the system's unreachable notice, which
  // takes the session offline within seconds rather than at the next
  // keep-alive. A live server's answer "o" counts as no activity, so the
  // silence limit and the keep-alive times stay as they are.
  static constexpr int64_t kLinkProbeQuietSec = 3;
  // Offline only: up to five re-probes a second apart, re-logging in on the
  // first that answers.
  void NetworkUp();
  // Online only: offline with event 100007. A notice posted before the
  // session last came online (onlineStamp, OnlineCount then) is stale: the
  // server's answer since shows the network up, so it is dropped.
  void NetworkDown(uint64_t onlineStamp);
  // Online only, at most once in kCheckServerGapSec: one keep-alive "a" out
  // of turn. A live server answers it; a closed port answers with the
  // system's unreachable notice, which takes the session down.
  void CheckServer();
  static constexpr int64_t kCheckServerGapSec = 5;
  // How many times the session has come online; any thread.
  uint64_t OnlineCount() const { return onlineCount_.load(); }
  // Unless the state is none: state none and the R letter five times.
  void Unregister();
  // State none (kick-outs, a failed controller).
  void Reset();
  std::string GetTransId() const;
  void SendRepeated(const std::string& text, int n);

  int State() const;

 private:
  // An event decided under the mutex and raised after it.
  struct TPendingEvent {
    int code = 0;
    int status = 0;
  };
  void Raise(const TPendingEvent& event);
  // The probe letter when the link has been quiet for kLinkProbeQuietSec.
  void ProbeQuietLink();

  TIMConnection* controller_;
  mutable std::mutex mutex_;
  int tickCount_ = 0;
  int64_t timerBase_ = 0;     // seconds
  int64_t lastActivity_ = 0;  // seconds
  int64_t lastCheck_ = 0;     // seconds; the last CheckServer letter
  std::atomic<int64_t> lastArrival_{0};  // seconds; written by the receive thread
  int state_ = kSessionNone;
  std::atomic<uint64_t> onlineCount_{0};  // written under mutex_
  std::string transId_;
};

// The login envelope's "key": the MD5 of id, from and the login salt.
std::string MakeIMLoginKey(const std::string& id, const std::string& from);
