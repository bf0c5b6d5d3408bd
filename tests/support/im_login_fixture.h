// A test host with a running engine whose IM controller logs in against the
// test peer's IM server on 127.0.0.1, protocol time on a manual clock. The
// HTTP side of the register flow is scripted: the login result, the token
// check's reply, the login summary and, when a test sets them, the host's
// addresses.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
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
    if (addresses_) {
      std::vector<std::string> list = *addresses_;
      hooks.localAddresses = [list] { return list; };
    }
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
  // Until the command thread waits for a later clock time with nothing queued.
  bool Settle() { return WaitReal([this] { return Connection().IsWaiting(); }); }
  // Moves the clock on whole seconds, letting the command thread finish the
  // work of each before the next.
  // The resend thread visits once per second too.
  bool Seconds(int n) {
    for (int i = 0; i < n; ++i) {
      if (!Settle()) {
        ADD_FAILURE() << "the command thread is still busy before second " << i;
        return false;
      }
      const TVDResendCtrl* resends = Connection().Client()->ResendCtrl();
      int tick = resends->Tick();
      clock_.Advance(1000);
      if (!WaitReal([&] { return resends->Tick() != tick; })) {
        ADD_FAILURE() << "the resend thread made no visit in second " << i;
        return false;
      }
    }
    return Settle();
  }
  // Until neither the peer nor the host has seen anything new for 30 ms of
  // real time, and the command thread waits.
  void Quiet() {
    size_t seen = SIZE_MAX, events = SIZE_MAX;
    auto since = std::chrono::steady_clock::now();
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      size_t s = peer_.RecordCount(), e = host_.Events().size();
      if (s != seen || e != events) {
        seen = s;
        events = e;
        since = std::chrono::steady_clock::now();
      } else if (std::chrono::steady_clock::now() - since > std::chrono::milliseconds(30) && Connection().IsWaiting()) {
        return;
      }
    }
  }
  size_t Count(int code) { return host_.EventsOf(code).size(); }
  // MakeRegister, then the clock moves on a second at a time until the
  // peer has the session login: the clock then reads the login time.
  bool SendRegister() {
    size_t before = peer_.Logins().size();
    host_.MakeRegister();
    for (int i = 0; i < 15; ++i) {
      if (!Seconds(1)) return false;
      if (peer_.WaitFor([&] { return peer_.Logins().size() > before; }, 50)) {
        // The acknowledgement and the answer arrive before time moves on,
        // as they would within the first resend's three seconds.
        Quiet();
        return true;
      }
    }
    return false;
  }
  // SendRegister; true once event 100004 arrived.
  bool LogIn() {
    size_t before = Count(_EVENT_LOGIN_SUCCESS);
    return SendRegister() && host_.WaitForCount(_EVENT_LOGIN_SUCCESS, before + 1) && Settle();
  }
  // Texts the client sent, as the peer received them (drops excluded).
  int CountAtPeer(const std::function<bool(const std::string&)>& pred) { return peer_.CountReceived(pred); }

  TManualClock clock_;
  TestImServer peer_;
  TestHost host_;
  int force_ = 1;
  std::atomic<int> loginResult_{0};
  std::atomic<int> httpLogins_{0};
  std::mutex mutex_;
  std::string tokenReply_;
  std::vector<Post> posts_;
  std::optional<std::vector<std::string>> addresses_;
  bool realTokenCheck_ = false;  // the token check goes over HTTP
};
