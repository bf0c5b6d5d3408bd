// Chat pushes per second from the test peer's IM server to event 100008 at a
// logged-in host: the datagram engine, the push route, the sender check on a
// cached sender, the insert with its conversation row, the message JSON and
// the callback. Two references run in the same binary: the bare UDP echo of
// the same frames with the same window in flight, and raw prepared SQLite
// inserts of the same rows.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "api/api_interface.h"
#include "bench_messages.h"
#include "bench_scratch.h"
#include "core/api_codes.h"
#include "im_server.h"
#include "login_service.h"
#include "test_peer.h"
#include "udp_window.h"
#include "user_detail.h"

namespace {

// The program's side: counts logins and announced messages.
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

// The push of message m: a fresh envelope id, the message's own id.
std::string PushText(const TBenchMessage& m, int n) {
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

std::vector<std::string> PushTexts() {
  std::vector<std::string> texts;
  int n = 0;
  for (const TBenchMessage& m : BenchMessages()) texts.push_back(PushText(m, n++));
  return texts;
}

void BM_ChatPushesToEvent(benchmark::State& state) {
  TBenchScratch scratch("incoming_bench");
  TestPeer http;
  TestImServer im;
  if (!http.Start() || !im.Start()) return state.SkipWithError("the peer did not start");
  im.SetSessionSide(true);
  TPeerLoginService service(http);
  TPeerUserDetail users(http);
  TPeerAccount account;
  account.account = kBenchOwn;
  account.proxyServer = "127.0.0.1:" + std::to_string(im.Port());
  service.AddAccount(account);

  TBenchHost host;
  host.Start();
  host.SetServerInfo("127.0.0.1", http.HttpPort());
  host.SetDeviceType(2);
  host.SetDatabase(scratch.Db().c_str());
  host.SetMobileLogin(account.phone.c_str(), account.nationCode.c_str(), account.verifyCode.c_str(),
                      account.deviceId.c_str(), 1);
  host.MakeRegister();
  if (!host.WaitFor(_EVENT_LOGIN_SUCCESS, 1)) return state.SkipWithError("no login");

  // Every sender's profile is fetched once, by a first message of its own.
  for (int i = 0; i < kBenchConversations; ++i) {
    TBenchMessage first = BenchMessages()[i];
    TPeerUser user;
    user.userid = first.from.substr(0, first.from.find('@'));
    user.account = first.from;
    user.userversion = 2;
    users.AddUser(user);
    first.msgid += 10000000;
    im.SendText(PushText(first, -1 - i));
  }
  if (!host.WaitFor(_EVENT_COME_IMMESSAGE, kBenchConversations)) return state.SkipWithError("no warm-up");

  const std::vector<std::string> texts = PushTexts();
  int64_t sent = 0;
  for (; sent < kBenchWindow; ++sent) im.SendText(texts[sent]);
  int64_t done = kBenchConversations;
  for (auto _ : state) {
    if (!host.WaitFor(_EVENT_COME_IMMESSAGE, ++done)) return state.SkipWithError("a push was not announced");
    if (sent < static_cast<int64_t>(texts.size())) im.SendText(texts[sent++]);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChatPushesToEvent)->UseRealTime()->Iterations(kBenchMessages);

void BM_BareUdpEcho(benchmark::State& state) {
  std::vector<std::string> frames;
  for (const std::string& text : PushTexts()) frames.push_back(PeerImFrame(text));
  BenchBareUdpEcho(state, frames);
}
BENCHMARK(BM_BareUdpEcho)->UseRealTime()->MinTime(2.0);

void BM_RawPreparedInserts(benchmark::State& state) { BenchRawPreparedInserts(state, "incoming_bench"); }
BENCHMARK(BM_RawPreparedInserts)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
