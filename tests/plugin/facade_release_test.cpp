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
#include "db/db_manager.h"
#include "support/net_helpers.h"
#include "support/temp_dir.h"
#include "support/test_host.h"

namespace {

constexpr int kReadReceipt = 200205;
constexpr char kPeer[] = "20001@vorda.test";
constexpr int kContacts = 5000;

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

// Two accounts with enough contacts that opening one holds the engine for a
// while (its contact cache loads them), as a real account's would.
class TwoAccounts {
 public:
  TwoAccounts() {
    for (const std::string& path : {First(), Second()}) {
      TDBManager db;
      EXPECT_EQ(db.Open(path), 1);
      TStatementBatch batch(db);
      for (int i = 0; i < kContacts; ++i) {
        batch.Add({"insert into vd_contact(userid,account,name,isfriend) values(?,?,?,1)",
                   {int64_t{30000 + i}, std::to_string(30000 + i) + "@vorda.test", "Contact " + std::to_string(i)}});
      }
      EXPECT_EQ(batch.Flush(), 1);
    }
  }
  std::string First() const { return dir_.File("first.db"); }
  std::string Second() const { return dir_.File("second.db"); }

 private:
  TempDir dir_;
};

// The calls one host thread makes in a loop, switching accounts on every
// round; true when the engine answered (a message row was stored and a query
// handle came back).
bool CallEverything(TestHost& host, const TwoAccounts& accounts, int round) {
  host.SetDatabase((round % 2 ? accounts.First() : accounts.Second()).c_str());
  const int id = host.SendMsgIM(kPeer, 1, "{\"text\":\"hi\"}", "");
  const long handle = host.DBSelectSql("select id, content from vd_message order by id desc limit 5");
  host.DBGetStrValue(handle, 0, 1);
  host.DBRelease(handle);
  host.DBExecSql("update vd_message set seeflag=1 where id=1");
  host.GetMyName();
  host.CreateRequestURL("/user/info.do", "USERSERVER");
  host.ReadMsgIM(kPeer);
  host.GetUserInfo("30001@vorda.test", 0);
  host.GetGroupInfo("g1", 1);
  return id != 0 && handle != 0;
}

TEST(FacadeRelease, HostThreadsCallingThroughReleaseFinishOrFindNoEngine) {
  TwoAccounts accounts;
  TestHost host;
  host.Start();
  host.SetCallBack(&CallingBack);
  ASSERT_EQ(host.SetDatabase(accounts.First().c_str()), 2);
  host.ReadMsgIM(kPeer);

  constexpr int kThreads = 4;
  std::atomic<int> answered{0};
  std::atomic<bool> released{false};
  std::atomic<int> answeredAfterRelease{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = t;; ++round) {
        // Read before the calls: when set, Release had returned before they began.
        const bool after = released.load();
        if (CallEverything(host, accounts, round)) {
          ++answered;
          if (after) ++answeredAfterRelease;
        }
        if (after) return;
      }
    });
  }
  // Every thread is well into its loop, and the callback is calling in. Each
  // round switches between two large accounts: minutes under a sanitizer on
  // a busy machine. The threads end whatever the wait gave.
  const bool underWay = WaitForCondition(
      [&] { return answered.load() >= 5 * kThreads && g_callbacks.load() > 0; }, std::chrono::minutes(3));

  host.Release();
  released = true;
  for (std::thread& t : threads) t.join();
  ASSERT_TRUE(underWay);

  EXPECT_EQ(GetAPIEngine(), nullptr);
  EXPECT_EQ(answeredAfterRelease.load(), 0) << "calls after Release answer as before Init";
  EXPECT_EQ(host.SendMsgIM(kPeer, 1, "{\"text\":\"late\"}", ""), 0);
  EXPECT_EQ(host.DBSelectSql("select 1"), 0L);
  EXPECT_STREQ(host.GetMyName(), "");

  // A new engine works on with the account left open.
  host.Init();
  const long handle = host.DBSelectSql("select count(*) from vd_contact");
  EXPECT_EQ(host.DBGetIntValue(handle, 0, 0), kContacts);
  host.DBRelease(handle);
}

// Init while Release waits for a call under way: the new engine is made once
// the old one is freed, so its exit flag stays down and its parts stay in
// place; it answers and stops like any other. Rounds, because the old
// engine's end and the new one's start would meet at different points.
TEST(FacadeRelease, InitDuringAReleaseStartsAnEngineThatWorks) {
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    TestHost host;
    host.Start();
    std::atomic<bool> initCalled{false};
    std::atomic<bool> holding{false};
    std::thread user([&] {
      TEngineUse use;
      holding = static_cast<bool>(use);
      while (!initCalled.load()) std::this_thread::yield();
    });
    ASSERT_TRUE(WaitForCondition([&] { return holding.load(); }, std::chrono::seconds(30)));
    std::thread releasing([&] { host.Release(); });
    ASSERT_TRUE(WaitForCondition([] { return GetAPIEngine() == nullptr; }, std::chrono::seconds(30)))
        << "Release withdraws the engine at once";
    initCalled = true;
    host.Init();
    releasing.join();
    user.join();

    ASSERT_NE(GetAPIEngine(), nullptr);
    EXPECT_EQ(IsPluginExiting(), 0) << "the old engine's end lowered nothing of the new one";
    EXPECT_NE(GetSessionView(), nullptr);
    EXPECT_NE(GetEventSink(), nullptr);
    EXPECT_EQ(host.Run(), 1);
    EXPECT_NE(host.CreateDialogID(), 0);
    host.Release();
    EXPECT_EQ(GetAPIEngine(), nullptr);
  }
}

}  // namespace
