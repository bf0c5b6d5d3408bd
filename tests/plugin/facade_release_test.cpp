// Release while the host's threads are inside the facade: a call under way
// finishes on a live engine, a call that starts after Release answers as
// before Init, and a call from inside the callback while Release stops the
// workers neither waits nor touches the engine being freed.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/plugin_state.h"
#include "support/net_helpers.h"
#include "support/temp_dir.h"
#include "support/test_host.h"

namespace {

constexpr int kReadReceipt = 200205;
constexpr char kPeer[] = "20001@vorda.test";

std::atomic<int> g_callbacks{0};

// A callback that calls back in, as a careless host would: it reads the
// database and the profile and queues another read mark, so answers keep
// arriving on the workers while Release stops them.
void CallingBack(int method, int, int, int, const char*) {
  ++g_callbacks;
  TAPIInterface* facade = GetAPIInterface();
  if (!facade || method != kReadReceipt) return;
  facade->DBRelease(facade->DBSelectSql("select count(*) from vd_message"));
  facade->GetMyName();
  facade->ReadMsgIM(kPeer);
}

// The calls one host thread makes in a loop; true when the engine answered
// (a message row was stored and a query handle came back).
bool CallEverything(TestHost& host) {
  const int id = host.SendMsgIM(kPeer, 1, "{\"text\":\"hi\"}", "");
  const long handle = host.DBSelectSql("select id, content from vd_message order by id desc limit 5");
  host.DBGetStrValue(handle, 0, 1);
  host.DBRelease(handle);
  host.DBExecSql("update vd_message set seeflag=1 where id=1");
  host.GetMyName();
  host.CreateRequestURL("/user/info.do", "USERSERVER");
  host.ReadMsgIM(kPeer);
  host.GetUserInfo(kPeer, 0);
  host.GetGroupInfo("g1", 1);
  return id != 0 && handle != 0;
}

TEST(FacadeRelease, HostThreadsCallingThroughReleaseFinishOrFindNoEngine) {
  TempDir dir;
  TestHost host;
  host.Start();
  host.SetCallBack(&CallingBack);
  ASSERT_EQ(host.SetDatabase(dir.File("VordaChat.db").c_str()), 2);
  host.ReadMsgIM(kPeer);

  constexpr int kThreads = 4;
  std::atomic<int> answered{0};
  std::atomic<bool> released{false};
  std::atomic<int> answeredAfterRelease{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (;;) {
        // Read before the calls: when set, Release had returned before they began.
        const bool after = released.load();
        if (CallEverything(host)) {
          ++answered;
          if (after) ++answeredAfterRelease;
        }
        if (after) return;
      }
    });
  }
  // Every thread is well into its loop, and the callback is calling in.
  ASSERT_TRUE(WaitForCondition([&] { return answered.load() >= 20 * kThreads && g_callbacks.load() > 0; }));

  host.Release();
  released = true;
  for (std::thread& t : threads) t.join();

  EXPECT_EQ(GetAPIEngine(), nullptr);
  EXPECT_EQ(answeredAfterRelease.load(), 0) << "calls after Release answer as before Init";
  EXPECT_EQ(host.SendMsgIM(kPeer, 1, "{\"text\":\"late\"}", ""), 0);
  EXPECT_EQ(host.DBSelectSql("select 1"), 0L);
  EXPECT_STREQ(host.GetMyName(), "");

  // The stored messages stay readable with a new engine.
  host.Init();
  EXPECT_EQ(host.SetDatabase(dir.File("VordaChat.db").c_str()), 1);
  const long handle = host.DBSelectSql("select count(*) from vd_message");
  EXPECT_GE(host.DBGetIntValue(handle, 0, 0), 20 * kThreads);
  host.DBRelease(handle);
}

}  // namespace
