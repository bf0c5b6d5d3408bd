#include "im/resend_ctrl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "im/im_packet.h"
#include "support/time_limits.h"

namespace {

bool WaitUntil(const std::function<bool()>& pred) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

struct Sent {
  std::string text;
  int64_t atMs;  // since the control was made
  std::string host;
  int port;
};

class ResendCtrlTest : public testing::Test {
 protected:
  void SetUp() override { SetClock(&clock_); }
  void TearDown() override {
    ctrl_.reset();
    SetClock(nullptr);
  }

  void Make(int poolSize, int firstTick = 0) {
    start_ = clock_.NowMs();
    ctrl_ = std::make_unique<TVDResendCtrl>(
        poolSize,
        [this](const std::string& text, const std::string& host, int port) {
          std::lock_guard<std::mutex> lock(mutex_);
          sent_.push_back({text, clock_.NowMs() - start_, host, port});
        },
        firstTick);
  }

  // Moves the clock on by whole seconds, letting the resend thread finish
  // each visit before the next second starts.
  void Seconds(int n) {
    for (int i = 0; i < n; ++i) Step(1000);
  }
  // Moves the clock on by ms, which must reach the next visit.
  void Step(int64_t ms) {
    int tick = ctrl_->Tick();
    clock_.Advance(ms);
    ASSERT_TRUE(WaitUntil([&] { return ctrl_->Tick() != tick; }));
  }

  std::vector<int64_t> SendTimes(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<int64_t> times;
    for (const auto& s : sent_)
      if (s.text == text) times.push_back(s.atMs);
    return times;
  }

  TManualClock clock_;
  int64_t start_ = 0;
  std::mutex mutex_;
  std::vector<Sent> sent_;
  std::unique_ptr<TVDResendCtrl> ctrl_;
};

TEST_F(ResendCtrlTest, UnacknowledgedRequestIsResentNineTimesThenFreed) {
  struct Case {
    int64_t addAfterMs;
    int64_t firstResendMs;
    int firstTick;
  };
  // Added just after a visit: 4 s to the first resend; just before one: 3 s.
  // The schedule is the same when the tick wraps before the first resend or
  // between two resends.
  const int wrap = TVDResendCtrl::kTickWrap;
  for (Case c : {Case{0, 4000, 0}, Case{999, 3001, 0}, Case{0, 4000, wrap - 3}, Case{999, 3001, wrap - 2},
                 Case{0, 4000, wrap - 10}}) {
    SCOPED_TRACE(testing::Message() << c.addAfterMs << " ms after tick " << c.firstTick);
    Make(500, c.firstTick);
    clock_.Advance(c.addAfterMs);
    ctrl_->Add("{\"request\": 1,\"id\": \"r\"}", "\"r\"\"me\"", 1, "127.0.0.1", 4000);
    EXPECT_EQ(ctrl_->FreeCount(), 499);
    Step(1000 - c.addAfterMs);
    Seconds(29);
    std::vector<int64_t> expected;
    for (int i = 0; i < 9; ++i) expected.push_back(c.addAfterMs + c.firstResendMs + 2000 * i);
    EXPECT_EQ(SendTimes("{\"request\": 1,\"id\": \"r\"}"), expected);
    EXPECT_EQ(ctrl_->FreeCount(), 500);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ASSERT_FALSE(sent_.empty());
      EXPECT_EQ(sent_[0].host, "127.0.0.1");
      EXPECT_EQ(sent_[0].port, 4000);
      sent_.clear();
    }
    ctrl_.reset();
  }
}

TEST_F(ResendCtrlTest, FreedAboutTwentyOneSecondsAfterAdding) {
  Make(10);
  clock_.Advance(999);
  ctrl_->Add("q", "k", 1, "h", 1);
  Step(1);
  Seconds(20);
  EXPECT_EQ(ctrl_->FreeCount(), 9);
  Seconds(1);
  EXPECT_EQ(ctrl_->FreeCount(), 10);
}

TEST_F(ResendCtrlTest, AcknowledgedRequestIsNeverSentAgainAndItsEntryIsFreed) {
  Make(10);
  ctrl_->Add("q1", "k1", 1, "h", 1);
  ctrl_->Add("q2", "k2", 1, "h", 1);
  Seconds(2);
  ctrl_->Ack("resp", "k1", 2);
  ctrl_->Ack("req", "k2", 1);  // only responses acknowledge
  Seconds(25);
  EXPECT_TRUE(SendTimes("q1").empty());
  EXPECT_EQ(SendTimes("q2").size(), 9u);
  EXPECT_EQ(ctrl_->FreeCount(), 10);
}

TEST_F(ResendCtrlTest, OnlyRequestsAreTracked) {
  Make(10);
  ctrl_->Add("resp", "k", 2, "h", 1);
  ctrl_->Add("letter", "k", 0, "h", 1);
  EXPECT_EQ(ctrl_->FreeCount(), 10);
  Seconds(6);
  std::lock_guard<std::mutex> lock(mutex_);
  EXPECT_TRUE(sent_.empty());
}

TEST_F(ResendCtrlTest, SameKeyTwiceAcknowledgesOnlyTheNewerEntry) {
  Make(10);
  ctrl_->Add("old", "k", 1, "h", 1);
  ctrl_->Add("new", "k", 1, "h", 1);
  ctrl_->Ack("resp", "k", 2);
  Seconds(25);
  EXPECT_EQ(SendTimes("old").size(), 9u);
  EXPECT_TRUE(SendTimes("new").empty());
}

// An entry reused for another key must not drop the map entry that a newer
// request under its old key now owns.
TEST_F(ResendCtrlTest, ReusedEntryKeepsTheNewerOwnerOfItsOldKey) {
  Make(2);
  ctrl_->Add("first", "k1", 1, "h", 1);
  ctrl_->Ack("resp", "k1", 2);
  Seconds(4);  // the acknowledged entry goes back to the free list
  ASSERT_EQ(ctrl_->FreeCount(), 2);
  ctrl_->Add("second", "k1", 1, "h", 1);  // the other entry
  ctrl_->Add("third", "k3", 1, "h", 1);   // reuses the entry that carried k1
  ctrl_->Ack("resp", "k1", 2);
  Seconds(25);
  EXPECT_TRUE(SendTimes("second").empty());
  EXPECT_EQ(SendTimes("third").size(), 9u);
}

TEST_F(ResendCtrlTest, ExhaustedPoolLeavesTheRequestUntracked) {
  Make(500);
  for (int i = 0; i < 500; ++i) ctrl_->Add("q" + std::to_string(i), "k" + std::to_string(i), 1, "h", 1);
  testing::internal::CaptureStdout();
  ctrl_->Add("extra", "kx", 1, "h", 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "TVDResendCtrl:No free data\n");
  EXPECT_EQ(ctrl_->FreeCount(), 0);
  Seconds(5);
  EXPECT_TRUE(SendTimes("extra").empty());
  EXPECT_EQ(SendTimes("q499").size(), 1u);
}

TEST_F(ResendCtrlTest, MarkAllAckedStopsEveryPendingResend) {
  Make(10);
  ctrl_->Add("a", "ka", 1, "h", 1);
  Seconds(5);
  ctrl_->Add("b", "kb", 1, "h", 1);
  ctrl_->MarkAllAcked();
  Seconds(25);
  EXPECT_EQ(SendTimes("a").size(), 1u);  // the resend at 4 s came before
  EXPECT_TRUE(SendTimes("b").empty());
  EXPECT_EQ(ctrl_->FreeCount(), 10);
}

TEST_F(ResendCtrlTest, StopsPromptlyWithoutTimeAdvancing) {
  Make(10);
  auto before = std::chrono::steady_clock::now();
  ctrl_.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - before, PromptLimit(1000));
}

// Senders add and acknowledge while the resend thread walks the buckets.
TEST_F(ResendCtrlTest, ConcurrentAddAckAndVisitsKeepThePoolConsistent) {
  Make(200);
  testing::internal::CaptureStdout();  // an outrun pool reports on stdout
  std::vector<std::thread> senders;
  for (int t = 0; t < 3; ++t) {
    senders.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        std::string key = std::to_string(t) + ":" + std::to_string(i % 100);
        ctrl_->Add("q", key, 1, "h", 1);
        if (i % 3) ctrl_->Ack("r", key, 2);
        if (i % 500 == 0) ctrl_->MarkAllAcked();
        std::this_thread::yield();
      }
    });
  }
  Seconds(30);
  for (auto& t : senders) t.join();
  testing::internal::GetCapturedStdout();
  ctrl_->MarkAllAcked();
  Seconds(64);
  EXPECT_EQ(ctrl_->FreeCount(), 200);
}

class KeyRingTest : public testing::Test {
 protected:
  KeyRingTest()
      : ring_(3, [this](const std::string& text, const std::string& host, int port) {
          answers_.push_back(text + "|" + host + ":" + std::to_string(port));
        }) {}
  std::vector<std::string> answers_;
  TRecvKeyRing ring_;
};

TEST_F(KeyRingTest, RepeatedRequestIsAnsweredEveryTimeWithTheStoredStatus) {
  const std::string req = "{\"request\": 1,\"id\": \"1\",\"from\": \"a\",\"recroute\": \"x\"}";
  EXPECT_EQ(ring_.Check(req, "k", 1, "h", 7), 0);
  EXPECT_TRUE(answers_.empty());
  EXPECT_EQ(ring_.Check(req, "k", 1, "h", 7), 1);
  ring_.SetResult("resp", "k", 1, 9);  // only responses store a status
  ring_.SetResult("resp", "k", 2, 5);
  EXPECT_EQ(ring_.Check(req, "k", 1, "h", 7), 1);
  EXPECT_EQ(answers_, (std::vector<std::string>{MakeRepeatAnswer(req, 0) + "|h:7", MakeRepeatAnswer(req, 5) + "|h:7"}));
}

TEST_F(KeyRingTest, RepeatedResponseIsDroppedWithoutAnswer) {
  EXPECT_EQ(ring_.Check("{\"response\": 1}", "k", 2, "h", 7), 0);
  EXPECT_EQ(ring_.Check("{\"response\": 1}", "k", 2, "h", 7), 1);
  EXPECT_TRUE(answers_.empty());
}

TEST_F(KeyRingTest, OtherKindsAreNeitherRememberedNorRepeats) {
  EXPECT_EQ(ring_.Check("t", "k", 0, "h", 7), 0);
  EXPECT_EQ(ring_.Check("t", "k", 0, "h", 7), 0);
  EXPECT_EQ(ring_.Check("{}", "k", 1, "h", 7), 0);
}

// A ring of 3: a key survives two newer keys and is forgotten after three,
// also across many turns of the ring.
TEST_F(KeyRingTest, ForgetsAKeyAfterSizeNewerKeys) {
  int next = 0;
  auto fresh = [&] { return "n" + std::to_string(next++); };
  for (int turn = 0; turn < 1000; ++turn) {
    std::string key = fresh();
    ASSERT_EQ(ring_.Check("{}", key, 2, "h", 7), 0);
    ASSERT_EQ(ring_.Check("{}", fresh(), 2, "h", 7), 0);
    ASSERT_EQ(ring_.Check("{}", fresh(), 2, "h", 7), 0);
    ASSERT_EQ(ring_.Check("{}", key, 2, "h", 7), 1);
    ASSERT_EQ(ring_.Check("{}", fresh(), 2, "h", 7), 0);
    ASSERT_EQ(ring_.Check("{}", key, 2, "h", 7), 0);  // forgotten: new again
  }
}

}  // namespace
