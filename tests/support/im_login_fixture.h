// A test host with a running engine whose IM controller logs in against the
// test peer's IM server on 127.0.0.1, protocol time on a manual clock. The
// HTTP side of the register flow is scripted: the login result, the token
// check's reply, the login summary and the host's addresses (loopback unless
// a test sets others). Tests wait only on the clock and on what the peer,
// the client and the host show (Quiet), never on real-time silence.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/api_codes.h"
#include "engine/engine.h"
#include "core/plugin_state.h"
#include "base/clock.h"
#include "im/im_connection.h"
#include "im/im_session.h"
#include "im_server.h"
#include "support/test_host.h"

class IMLoginFixture : public testing::Test {
 protected:
  static constexpr const char* kAccount = "alice@vorda";
  static constexpr const char* kSummary =
      "{\"code\": 1,\"msg\": \"OK\",\"result\": {\"name\": \"Alice\",\"userversion\": \"3\"}}";

  struct Post {
    std::string url;
    std::string body;
  };

  void SetUp() override {
    SetClock(&clock_);
    ASSERT_TRUE(peer_.Start());
    peer_.SetSessionSide(true);
    // Earlier tests of this process have stopped sending: their engines are gone.
    sentBefore_ = IMDatagramsSent();
    StartHost();
  }
  void TearDown() override {
    host_.Release();
    peer_.Stop();
    SetClock(nullptr);
  }

  // A new engine with the login data of the program (force as given).
  void StartHost() {
    host_.Start();
    host_.SetDeviceType(1);
    SetForce(force_);
    Connection().SetLoginHooks(Hooks());
  }
  // Whether an event is the one of a Quiet marker push.
  static bool IsMarker(const HostEvent& e) {
    return e.method == _EVENT_REPORT_INVITEFRIEND && e.text.rfind(kMarkerPrefix, 0) == 0;
  }
  // The host's events without Quiet's markers.
  std::vector<HostEvent> Events() {
    std::vector<HostEvent> out;
    for (const HostEvent& e : host_.Events())
      if (!IsMarker(e)) out.push_back(e);
    return out;
  }
  int MarkersArrived() {
    int n = 0;
    for (const HostEvent& e : host_.Events()) n += IsMarker(e);
    return n;
  }
  void SetForce(int force) {
    force_ = force;
    host_.SetMobileLogin("13800138000", "86", "1234", "device-1", force);
  }
  // Only these addresses on this host from now on.
  void SetAddresses(std::vector<std::string> list) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      addresses_ = std::move(list);
    }
    Connection().SetLoginHooks(Hooks());
  }

  TIMLoginHooks Hooks() {
    TIMLoginHooks hooks;
    hooks.httpLogin = [this] {
      ++httpLogins_;
      int r = loginResult_.load();
      if (r == 0) {
        TAPIEngine* engine = GetAPIEngine();
        engine->SetAccount("10001", kAccount);
        engine->SetToken("token-1");
        engine->SetProxyServer("127.0.0.1:" + std::to_string(peer_.Port()));
        engine->SetUserProfile("Alice", "", "", "", 3, 0, "", 0, 0, 0, 1);
      }
      return r;
    };
    if (!realTokenCheck_) {
      hooks.syncPost = [this](const std::string& url, const std::string& body) {
        std::lock_guard<std::mutex> lock(mutex_);
        posts_.push_back({url, body});
        return tokenReply_;
      };
    }
    hooks.loginSummary = [] { return std::string(kSummary); };
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> list = addresses_;
    hooks.localAddresses = [list] { return list; };
    return hooks;
  }

  TIMConnection& Connection() { return GetAPIEngine()->IMConnection(); }
  int SessionState() { return Connection().Session().State(); }
  void SetTokenReply(const std::string& reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    tokenReply_ = reply;
  }
  std::vector<Post> Posts() {
    std::lock_guard<std::mutex> lock(mutex_);
    return posts_;
  }

  static bool WaitReal(const std::function<bool()>& pred, int ms = 10000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }
  // Every datagram the client sent has reached the peer (dropped by a rule
  // or taken in), and the peer has answered and sent on everything.
  bool PeerCaughtUp() {
    if (peer_.Undelivered() != 0) return false;
    int64_t in = static_cast<int64_t>(peer_.FromClientCount());
    return in == IMDatagramsSent() - sentBefore_ && peer_.Undelivered() == 0;
  }
  // Until nothing is on its way: the command thread waits for a later clock
  // time with nothing queued, the peer has answered everything the client
  // sent, and a marker push (a friend invitation whose event names it) that
  // the peer sent after those answers has been dispatched, so the client has
  // taken them all in.
  // Repeated until a round raises no event and makes the client send nothing
  // beyond the marker's acknowledgement. The peer must not drop or delay its
  // own requests.
  bool Quiet() {
    for (int round = 0; round < 100; ++round) {
      size_t events = Events().size();
      int64_t sent = IMDatagramsSent();
      int markers = markersSent_;
      auto idle = [this] { return Connection().IsWaiting() && PeerCaughtUp(); };
      if (!WaitReal(idle)) {
        ADD_FAILURE() << "still busy: the command thread " << (Connection().IsWaiting() ? "waits" : "works")
                      << ", the client sent " << IMDatagramsSent() - sentBefore_ << " datagrams";
        return false;
      }
      // Only a client whose socket is the one the peer writes to can take
      // the marker in; without one nothing the peer sends reaches it.
      int port = Connection().Client()->LocalPort();
      if (port != 0 && port == peer_.ClientPort()) {
        PeerImEnvelope marker;
        marker.Parse(peer_.SendPush(kAccount, "invitefriend",
                                    {{"content", kMarkerPrefix + std::to_string(markersSent_ + 1)}}));
        {
          std::lock_guard<std::mutex> lock(mutex_);
          markerIds_.insert(marker.id);
        }
        ++markersSent_;
        if (!WaitReal([&] { return MarkersArrived() == markersSent_; }) || !WaitReal(idle)) {
          ADD_FAILURE() << "the marker push did not come through";
          return false;
        }
      }
      if (Events().size() == events && IMDatagramsSent() - sent == markersSent_ - markers &&
          Connection().IsWaiting())
        return true;
    }
    ADD_FAILURE() << "the client never came to rest";
    return false;
  }
  // Moves the clock on whole seconds, letting the client and the peer finish
  // the work of each (Quiet) before the next. The resend thread visits once
  // per second too.
  bool Seconds(int n) {
    for (int i = 0; i < n; ++i) {
      if (!Quiet()) return false;
      const TVDResendCtrl* resends = Connection().Client()->ResendCtrl();
      int tick = resends->Tick();
      clock_.Advance(1000);
      if (!WaitReal([&] { return resends->Tick() != tick; })) {
        ADD_FAILURE() << "the resend thread made no visit in second " << i;
        return false;
      }
    }
    return Quiet();
  }
  // Seconds, one at a time, until pred holds; false (and a failure) when it
  // still does not after max seconds.
  bool SecondsUntil(const std::function<bool()>& pred, int max) {
    for (int i = 0; i < max && !pred(); ++i)
      if (!Seconds(1)) return false;
    if (pred()) return true;
    ADD_FAILURE() << "not reached within " << max << " seconds";
    return false;
  }
  // The peer goes away: its port closes, so what the client sends meets
  // the system's unreachable answer.
  void StopPeer() {
    peerPort_ = peer_.Port();
    peer_.Stop();
  }
  // The peer back on its port. What the client sent while it was away never
  // arrived, so Quiet counts from here.
  bool RestartPeer() {
    peer_.SetPort(peerPort_);
    if (!peer_.Start()) return false;
    sentBefore_ = IMDatagramsSent() - static_cast<int64_t>(peer_.FromClientCount());
    return true;
  }
  // One second while the peer is away (nothing can answer, so Quiet cannot
  // be), or while the link must stay free of Quiet's marker pushes: the clock
  // moves on once the command thread waits, and the resend thread's visit
  // and the command thread's next wait are awaited.
  bool SecondAway() {
    if (!WaitReal([&] { return Connection().IsWaiting(); })) return false;
    const TVDResendCtrl* resends = Connection().Client()->ResendCtrl();
    const int tick = resends->Tick();
    clock_.Advance(1000);
    return WaitReal([&] { return resends->Tick() != tick; }) && WaitReal([&] { return Connection().IsWaiting(); });
  }
  size_t Count(int code) { return host_.EventsOf(code).size(); }
  // MakeRegister, then the clock moves on a second at a time until the
  // peer has the session login: the clock then reads the login time, and
  // the acknowledgement and the answer have arrived, as they would within
  // the first resend's three seconds.
  bool SendRegister() {
    size_t before = peer_.Logins().size();
    host_.MakeRegister();
    return SecondsUntil([&] { return peer_.Logins().size() > before; }, 15);
  }
  // SendRegister; true once event 100004 arrived.
  bool LogIn() {
    size_t before = Count(_EVENT_LOGIN_SUCCESS);
    return SendRegister() && host_.WaitForCount(_EVENT_LOGIN_SUCCESS, before + 1) && Quiet();
  }
  // Texts the client sent, as the peer received them (drops excluded).
  int CountAtPeer(const std::function<bool(const std::string&)>& pred) { return peer_.CountReceived(pred); }
  // How many texts the client sent, acknowledgements of Quiet's markers
  // excluded.
  int ClientTexts() {
    std::lock_guard<std::mutex> lock(mutex_);
    return peer_.CountReceived([this](const std::string& t) {
      PeerImEnvelope e;
      return !(e.Parse(t) && e.kind == 2 && markerIds_.count(e.id));
    });
  }

  TManualClock clock_;
  TestImServer peer_;
  TestHost host_;
  int force_ = 1;
  std::atomic<int> loginResult_{0};
  std::atomic<int> httpLogins_{0};
  std::mutex mutex_;
  std::string tokenReply_;
  std::vector<Post> posts_;
  // The host's addresses as the probe sees them: loopback only unless a test
  // sets others (the machine's own list is the end-to-end test's), so every
  // probe reaches the peer.
  std::vector<std::string> addresses_{"127.0.0.1"};
  bool realTokenCheck_ = false;  // the token check goes over HTTP
  // Quiet's bookkeeping: datagrams of the process sent before this test,
  // marker pushes sent and arrived, marker ids.
  static constexpr const char* kMarkerPrefix = "quiet-marker-";
  int64_t sentBefore_ = 0;
  int markersSent_ = 0;
  int peerPort_ = 0;  // the port of a peer StopPeer stopped
  std::set<std::string> markerIds_;
};
