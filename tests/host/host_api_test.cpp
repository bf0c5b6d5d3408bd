// The exported boundary as the program sees it: only libplugin.so is linked.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>
#include <vector>

#include "support/test_host.h"
#include "support/time_limits.h"

namespace {

// Takes a TestHost from set-up through Run to Release and checks what reaches the caller.
// ReadMsgIM returns a dialog id, and the recorded receipt carries the same id in dialogID, so the
// tests pair requests with answers by comparing ids. A request made before Run stays queued; once
// Release has ended the engine, ReadMsgIM and Run return 0.
constexpr int kReadReceipt = 200205;
constexpr int kWorkerStarted = 100001;

TEST(HostApi, QueuedRequestsFromManyThreadsAreAnsweredOneAtATime) {
  TestHost host;
  host.Start();

  constexpr int kThreads = 8;
  constexpr int kPerThread = 250;
  // Sized before the threads start, so each thread appends only to its own inner list and no lock
  // is needed; the lists are read after the joins.
  std::vector<std::vector<int>> ids(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) ids[t].push_back(host.ReadMsgIM("peer@vorda"));
    });
  }
  for (auto& t : threads) t.join();

  ASSERT_TRUE(host.WaitForCount(kReadReceipt, kThreads * kPerThread));
  std::set<int> asked;
  for (auto& list : ids) asked.insert(list.begin(), list.end());
  // The set drops repeats: one id handed out twice among the 8 * 250 = 2000 requests would leave
  // 1999 here.
  ASSERT_EQ(asked.size(), size_t(kThreads * kPerThread)) << "dialog ids are unique across threads";
  // Holds only if nothing in this process took a dialog id earlier, so other tests that call
  // ReadMsgIM must run after this one.
  EXPECT_EQ(*asked.begin(), 10001) << "the first dialog id of the process";

  std::set<int> answered;
  for (auto& e : host.EventsOf(kReadReceipt)) {
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(e.timer, 0);
    EXPECT_EQ(e.text, "");
    answered.insert(e.dialogID);
  }
  EXPECT_EQ(answered, asked);
  EXPECT_EQ(host.MaxConcurrentDeliveries(), 1) << "deliveries never overlap";
  // A worker announces itself from its own thread, which a busy machine may
  // start after every answer has arrived.
  ASSERT_TRUE(host.WaitForCount(kWorkerStarted, 8));
  EXPECT_EQ(host.EventsOf(kWorkerStarted).size(), 8u)
      << "each main worker and each object-storage worker announces itself once";
}

// The threads of this process now (the entries of /proc/self/task).
size_t ThreadCount() {
  size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) count += entry.is_directory();
  return count;
}

TEST(HostApi, ReleaseStopsEverythingPromptlyAndNothingArrivesAfterIt) {
  // Counted before the host exists, so the comparison after Release concerns only threads started
  // in between.
  const size_t threadsBefore = ThreadCount();
  TestHost host;
  host.Start();
  for (int i = 0; i < 2000; ++i) host.ReadMsgIM("x");

  auto start = std::chrono::steady_clock::now();
  host.Release();
  EXPECT_LT(std::chrono::steady_clock::now() - start, PromptLimit(500));
  // Every thread the library started has ended: none is left to deliver.
  EXPECT_EQ(ThreadCount(), threadsBefore);

  host.Release();  // harmless twice
  EXPECT_EQ(host.ReadMsgIM("x"), 0) << "no engine: no dialog id";
}

TEST(HostApi, RequestsBeforeRunWaitInTheQueue) {
  TestHost host;
  host.InitRecording();
  int first = host.ReadMsgIM("x");
  int second = host.ReadMsgIM("y");
  EXPECT_GT(first, 10000);
  // This wait passes by timing out, so a good run spends the full 100 ms here.
  EXPECT_FALSE(host.WaitForCount(kReadReceipt, 1, std::chrono::milliseconds(100))) << "answered before Run";
  EXPECT_TRUE(host.Events().empty()) << "no worker runs before Run";

  host.Run();
  ASSERT_TRUE(host.WaitForCount(kReadReceipt, 2));
  std::set<int> answered;
  for (auto& e : host.EventsOf(kReadReceipt)) answered.insert(e.dialogID);
  EXPECT_EQ(answered, (std::set<int>{first, second}));
}

TEST(HostApi, RequestsNeverRunAreFreedAtRelease) {
  TestHost host;
  host.InitRecording();
  EXPECT_GT(host.ReadMsgIM("x"), 10000);
  host.Release();  // the queued packet is freed, not delivered (sanitizer builds check the leak)
  EXPECT_TRUE(host.Events().empty());
}

TEST(HostApi, LifecycleCanBeRepeated) {
  TestHost host;
  for (int round = 0; round < 3; ++round) {
    host.Start();
    int id = host.ReadMsgIM("again");
    // Matches this round's id instead of counting receipts, so one left from an earlier round
    // cannot end the wait.
    ASSERT_TRUE(host.WaitFor([&](const std::vector<HostEvent>& events) {
      for (auto& e : events)
        if (e.method == kReadReceipt && e.dialogID == id) return true;
      return false;
    }));
    host.Release();
  }
  EXPECT_EQ(host.Run(), 0) << "Run without an engine";
}

TEST(HostApi, BaseGetIPAddressIsEmpty) {
  // Overrides nothing, so the call lands in TAPIInterface's own body; EXPECT_STREQ fails on a null
  // pointer, so the result must be a real empty string.
  struct Plain : TAPIInterface {};
  Plain plain;
  for (int index : {0, 1, -1}) EXPECT_STREQ(plain.GetIPAddress(index), "");
}

}  // namespace
