// The IM connection controller: a command queue served on its own thread,
// the register flow (HTTP login or token check, probe of the local
// interfaces, hand-over of the answering socket, session login), automatic
// re-registers, network up and down, and the login failure events.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/packet_sink.h"
#include "base/clock.h"
#include "base/os_base.h"
#include "im/im_server.h"
#include "im/push_routes.h"
#include "net/socket_util.h"

class TIMSession;
class TSessionStore;
struct TEngineSession;

// Commands the facade queues on the IM connection controller.
// kIMCheckServer: a request to the service got no answer; the session asks
// the IM server whether it is still there.
enum TIMCommand { kIMRegister = 1, kIMUnregister = 2, kIMNetworkUp = 3, kIMNetworkDown = 4, kIMCheckServer = 5 };

enum TIMConnectionState {
  kConnectionInitial = 0,
  kConnectionFailed = 1,      // a login was refused; waits for a new register command
  kConnectionWaiting = 2,     // service or IM server unreachable; a register is retried
  kConnectionRegistered = 3,  // a socket is in use and the session runs
};

// What the register flow asks of the HTTP side and of the host; tests script
// them. Unset members are the real ones: the token check posts through the
// engine's HTTP task manager, the local addresses are the host's own, and the
// HTTP login is THttpLogin's account request and user-info login, whose
// summary becomes the text of 100004.
struct TIMLoginHooks {
  // The HTTP login pair: the account request, then the user-info login when
  // the first returned 0. Its result code (0 success).
  std::function<int()> httpLogin;
  // A synchronous POST of body to url; the reply text, "" without one.
  std::function<std::string(const std::string& url, const std::string& body)> syncPost;
  // The login summary of the last successful HTTP login (text of 100004).
  std::function<std::string()> loginSummary;
  // This host's addresses, IPv4 then IPv6, as GetLocalAddress lists them.
  std::function<std::vector<std::string>()> localAddresses;
};

class TIMConnection {
 public:
  static constexpr int kProbeCandidates = 16;
  static constexpr int kProbeSends = 10;
  static constexpr int kProbeAttempts = 10;
  static constexpr int64_t kReregisterSec = 120;
  static constexpr int64_t kLoginInfoLifeSec = 129600;

  // Takes the engine's IM packet callback and its session store (the HTTP
  // login fills it); makes the session. No thread runs until Start.
  TIMConnection(TPacketSink sink, TSessionStore& engine);
  // Stop, then frees the client and the session.
  ~TIMConnection();
  TIMConnection(const TIMConnection&) = delete;
  TIMConnection& operator=(const TIMConnection&) = delete;

  // Makes and starts the datagram client (key ring and resend pool 500, the
  // IM log callback, resend on) and the command thread. 1; at once when
  // already running.
  int Start();
  // Flag, wake and join of the command thread, then of the client's threads.
  // The command thread's HTTP login or token check under way is aborted.
  // Returns within milliseconds from any state unless a hook is blocked.
  void Stop();

  // Queues a command (TIMCommand) and wakes the command thread; any thread.
  // The command is stamped with the session's count of comings online.
  void PostCommand(int command);
  // The oldest queued command, or 0 when none is waiting; its stamp to
  // onlineStamp when given.
  int TakeCommand(uint64_t* onlineStamp = nullptr);

  // Replaces the hooks; any thread, at any time.
  void SetLoginHooks(TIMLoginHooks hooks);
  // The push dispatcher's routing table; filled before Start.
  TPushRoutes& PushRoutes() { return pushRoutes_; }

  // The register flow. forced: always the HTTP login. 1 when the session
  // login was sent; 0 on any failure (state and events as it failed).
  int Register(int forced);
  // Probes every local address against the IM server with "o" and keeps the
  // socket of the first that answers: its address, and *socket (0 and ""
  // when none answered within ten one-second waits, or on stop).
  std::string ProbeLocalInterfaces(int* socket);
  // Drops the socket in use and probes again; 1 when a new socket was handed
  // over, else 0.
  int Reprobe();
  // 1 when the address of the last probe is still among the first 32
  // addresses of this host.
  int LocalAddressPresent();
  // Asks the user service for the own detail; false only when it answers
  // with a "msg" naming an invalid token. No reply or an unreadable one
  // counts as valid.
  bool CheckTokenValid();
  // Sends through the datagram client to the IM server; envelopes are
  // tracked for resending.
  void SendIM(const std::string& text);
  // Every request still being resent counts as acknowledged.
  void StopResends();
  // A new event packet to the engine's IM callback.
  void RaiseEvent(int code, int status, int dialogID, const std::string& text);
  // The client's dispatch callback (processing thread).
  void OnIMReceive(const std::string& text, const std::string& host, int port);
  // Letters (shorter than 10 bytes) to the session; envelopes are parsed and
  // run through the push routes, their events raised with RaiseEvent. An
  // envelope that does not parse, or whose content type has no route, is only
  // written to the IM log.
  void DispatchPush(const std::string& text, const std::string& host, int port);

  // Waits ms of clock time on the command thread; false (early) when the
  // controller is stopping.
  bool Pause(int64_t ms);

  int State() const { return state_.load(); }
  // The datagram client (null before Start).
  const TIMClient* Client() const { return client_.get(); }
  TIMSession& Session() { return *session_; }
  // The address of the interface that answered the last probe.
  std::string LocalAddress() const;
  std::string LoginSummary();
  int RunHttpLogin();
  // True while the command thread waits for a later clock time with no
  // command queued, and no answer waits unread on a probe socket: the moment
  // a test may move the clock on.
  bool IsWaiting();

  // A copy of the engine's session values (defaults without an engine).
  static TEngineSession EngineSession();

 private:
  unsigned Run();
  void HandleCommand(int command, uint64_t onlineStamp);
  void Tick();
  // Login refused or token invalid: event 100005 with status, state failed,
  // and the session reset, since its timer is no longer driven.
  void Fail(int status);
  // Sleeps on the clock until deadlineMs; a queued command ends the wait
  // when wakeOnCommand. False when stopping.
  bool WaitUntil(int64_t deadlineMs, bool wakeOnCommand);
  bool Stopping() const;
  void Wake();
  TIMLoginHooks Hooks();
  std::vector<std::string> AddressList();

  TPacketSink sink_;
  TSessionStore& engine_;
  std::atomic<int> state_{kConnectionInitial};
  std::unique_ptr<TIMClient> client_;
  std::unique_ptr<TIMSession> session_;
  std::atomic<bool> running_{false};
  mutable std::mutex addressMutex_;
  std::string localAddress_ = "127.0.0.1";
  struct TQueuedCommand {
    int command;
    uint64_t onlineStamp;  // the session's OnlineCount when posted
  };
  std::mutex commandMutex_;
  std::deque<TQueuedCommand> commands_;
  // Ends the command thread's waits: a posted command or a stop.
  std::mutex wakeMutex_;
  std::condition_variable wakeCv_;
  bool woken_ = false;
  std::atomic<int64_t> waitingUntil_{0};  // clock deadline of the wait in progress, 0 when busy
  std::atomic<bool> waitEndsOnCommand_{false};
  // The probe's sockets while it waits for an answer (IsWaiting looks at them).
  std::mutex probeMutex_;
  std::vector<int> probeSockets_;
  int64_t lastReregister_ = 0;  // seconds
  // Ends the command thread's synchronous HTTP calls at stop (or exit).
  TConnectionAbort httpAbort_;
  std::mutex hooksMutex_;
  TIMLoginHooks hooks_;
  TPushRoutes pushRoutes_;
  std::unique_ptr<TBaseThread> thread_;
};

// The index-th address of this host (IPv4 as LocalIPv4Addresses lists them,
// then IPv6), "" when out of range. The list is read at most once a second.
std::string GetLocalAddress(int index);
// Appends this host's IPv6 addresses; 1 when it appended any, else 0.
int AppendLocalIPv6Addresses(std::vector<std::string>& list);
