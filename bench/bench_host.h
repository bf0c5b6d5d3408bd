// The receive-road benchmarks' host: a program side that counts logins and
// announced messages, logged in against the test peer (login service, user
// details, IM server) with a fresh account database, every sender of the
// shared messages already known, so that no HTTP runs while pushes are
// measured.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "api/api_interface.h"
#include "bench_messages.h"
#include "core/api_codes.h"
#include "im_server.h"
#include "login_service.h"
#include "test_peer.h"
#include "user_detail.h"

class TBenchHost : public TAPIInterface {
 public:
  TBenchHost() { current = this; }
  ~TBenchHost() override {
    Release();
    current = nullptr;
  }
  // Init, the counting callback and Run, in the program's order.
  void Start() {
    Init();
    SetCallBack(&TBenchHost::Callback);
    Run();
  }
  // Waits until `count` events of the code (100004 or 100008) arrived; false
  // after 30 s.
  bool WaitFor(int code, int64_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return Counter(code) >= count; });
  }
  // Waits until more than `count` events of the code arrived; their number,
  // or -1 after 30 s.
  int64_t WaitBeyond(int code, int64_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!changed_.wait_for(lock, std::chrono::seconds(30), [&] { return Counter(code) > count; })) return -1;
    return Counter(code);
  }

 private:
  static inline TBenchHost* current = nullptr;
  int64_t& Counter(int code) { return code == _EVENT_LOGIN_SUCCESS ? logins_ : messages_; }
  static void Callback(int method, int, int, int, const char*) {
    if (method != _EVENT_LOGIN_SUCCESS && method != _EVENT_COME_IMMESSAGE) return;
    {
      std::lock_guard<std::mutex> lock(current->mutex_);
      ++current->Counter(method);
    }
    current->changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  int64_t logins_ = 0;
  int64_t messages_ = 0;
};

// The push of message m as the IM server relays it: envelope number n, the
// message's own id.
inline std::string BenchPushText(const TBenchMessage& m, int n) {
  PeerImEnvelope e;
  e.id = "b" + std::to_string(n) + "@peer";
  e.transid = "bt" + std::to_string(n);
  e.from = m.from;
  e.to = kBenchOwn;
  e.contenttype = "im";
  e.params = {{"id", std::to_string(m.msgid)}, {"fromgroup", ""},  {"fromdev", "1"},
              {"fromversion", "2"},            {"msgtype", "msg"}, {"content", m.content},
              {"remark", ""},                  {"curtime", m.time}, {"previds", ""},
              {"serialid", std::to_string(m.serialid)}};
  return e.ToText();
}

// The pushes of every shared message, in order.
inline std::vector<std::string> BenchPushTexts() {
  std::vector<std::string> texts;
  int n = 0;
  for (const TBenchMessage& m : BenchMessages()) texts.push_back(BenchPushText(m, n++));
  return texts;
}

// The peer and a host logged in against it with the database at dbPath,
// every sender's profile fetched by a first message of its own (so
// kBenchConversations events 100008 have come). An empty result is success,
// else what failed.
class TBenchLogin {
 public:
  std::string Start(const std::string& dbPath) {
    if (!http.Start() || !im.Start()) return "the peer did not start";
    im.SetSessionSide(true);
    service = std::make_unique<TPeerLoginService>(http);
    users = std::make_unique<TPeerUserDetail>(http);
    TPeerAccount account;
    account.account = kBenchOwn;
    account.proxyServer = "127.0.0.1:" + std::to_string(im.Port());
    service->AddAccount(account);

    host.Start();
    host.SetServerInfo("127.0.0.1", http.HttpPort());
    host.SetDeviceType(2);
    host.SetDatabase(dbPath.c_str());
    host.SetMobileLogin(account.phone.c_str(), account.nationCode.c_str(), account.verifyCode.c_str(),
                        account.deviceId.c_str(), 1);
    host.MakeRegister();
    if (!host.WaitFor(_EVENT_LOGIN_SUCCESS, 1)) return "no login";
    for (int i = 0; i < kBenchConversations; ++i) {
      TBenchMessage first = BenchMessages()[i];
      TPeerUser user;
      user.userid = first.from.substr(0, first.from.find('@'));
      user.account = first.from;
      user.userversion = 2;
      users->AddUser(user);
      first.msgid += 10000000;
      im.SendText(BenchPushText(first, -1 - i));
    }
    if (!host.WaitFor(_EVENT_COME_IMMESSAGE, kBenchConversations)) return "no warm-up";
    return "";
  }

  TestPeer http;
  TestImServer im;
  std::unique_ptr<TPeerLoginService> service;
  std::unique_ptr<TPeerUserDetail> users;
  TBenchHost host;
};
