// A host logged in against the test peer (login service, user details and
// the voice-call service over HTTP, the IM server over UDP) with a fresh
// account database, so the peer's pushes travel the whole receive road: the
// datagram engine, the push routes and their handlers. Real time throughout;
// tests wait only on what they can see: events at the host, requests at the
// peer, and a marker prompt whose event says that every push sent before it
// has been handled (one processing thread takes the pushes in order).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/api_codes.h"
#include "db/db_manager.h"
#include "engine/engine.h"
#include "core/plugin_state.h"
#include "im_server.h"
#include "login_service.h"
#include "support/temp_dir.h"
#include "support/test_host.h"
#include "support/time_limits.h"
#include "test_peer.h"
#include "user_detail.h"

class PushEndToEnd : public ::testing::Test {
 protected:
  static constexpr char kOwn[] = "10001@vorda.test";
  static constexpr int kOwnDevice = 2;
  static constexpr char kMarkerUser[] = "90000@vorda.test";

  void SetUp() override {
    ASSERT_TRUE(http.Start());
    ASSERT_TRUE(im.Start());
    im.SetSessionSide(true);
    service = std::make_unique<TPeerLoginService>(http);
    users = std::make_unique<TPeerUserDetail>(http);
    account.account = kOwn;
    account.proxyServer = "127.0.0.1:" + std::to_string(im.Port());
    service->AddAccount(account);
    users->AddUser(User(kMarkerUser, "Marker"));

    host.Start();
    host.SetServerInfo("127.0.0.1", http.HttpPort());
    host.SetDeviceType(kOwnDevice);
    ASSERT_EQ(host.SetDatabase(dir.File("VordaChat.db").c_str()), 2);
    ASSERT_EQ(host.SetMobileLogin(account.phone.c_str(), account.nationCode.c_str(), account.verifyCode.c_str(),
                                  account.deviceId.c_str(), 1),
              1);
    ASSERT_EQ(host.MakeRegister(), 1);
    ASSERT_TRUE(host.WaitForCount(_EVENT_LOGIN_SUCCESS, 1, Limit())) << "no login";
    ASSERT_NE(im.ClientPort(), 0);
  }
  void TearDown() override { host.Release(); }

  static std::chrono::milliseconds Limit() { return PromptLimit(30000); }

  // A user the peer's getdetail.do knows: user id = the account's number.
  static TPeerUser User(const std::string& account, const std::string& name, int version = 1) {
    TPeerUser user;
    user.userid = account.substr(0, account.find('@'));
    user.account = account;
    user.name = name;
    user.userversion = version;
    return user;
  }

  TAPIEngine& Engine() { return *GetAPIEngine(); }
  BaseDBManager& Db() { return *Engine().GetDBManager(); }
  BaseDBManager& InfoDb() { return *Engine().GetInfoDBManager(); }

  // Sends a prompt with a fresh marker and waits for its event 100024.
  void Settle() {
    const std::string marker = "marker-" + std::to_string(++markers_);
    im.SendPush(kMarkerUser, kOwn, "prompt", {{"fromdev", "1"}, {"fromversion", "1"}, {"content", marker}});
    const std::string needle = "\"content\": \"" + marker + "\"";
    ASSERT_TRUE(host.WaitFor(
        [&](const std::vector<HostEvent>& events) {
          for (const HostEvent& e : events)
            if (e.method == _EVENT_PROMPT_MESSAGE && e.text.find(needle) != std::string::npos) return true;
          return false;
        },
        Limit()))
        << "the marker push was not handled";
  }

  // Events of a code, marker prompts left out.
  std::vector<HostEvent> EventsOf(int code) {
    std::vector<HostEvent> out;
    for (const HostEvent& e : host.EventsOf(code))
      if (e.text.find("\"content\": \"marker-") == std::string::npos) out.push_back(e);
    return out;
  }
  // The requests the peer received for a path.
  std::vector<TPeerRequest> RequestsTo(const std::string& path) {
    std::vector<TPeerRequest> out;
    for (const TPeerRequest& r : http.Requests())
      if (r.path == path) out.push_back(r);
    return out;
  }

  // Waits until the peer has received a request for the path whose body
  // holds the text.
  bool WaitForRequest(const std::string& path, const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + Limit();
    while (std::chrono::steady_clock::now() < deadline) {
      for (const TPeerRequest& r : RequestsTo(path))
        if (r.body.find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  TestPeer http;
  TestImServer im;
  std::unique_ptr<TPeerLoginService> service;
  std::unique_ptr<TPeerUserDetail> users;
  TPeerAccount account;
  TempDir dir;
  TestHost host;

 private:
  int markers_ = 0;
};
