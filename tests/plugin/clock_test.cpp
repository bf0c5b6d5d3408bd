#include "base/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

struct ManualClockScope {
  TManualClock clock;
  ManualClockScope() { SetClock(&clock); }
  ~ManualClockScope() { SetClock(nullptr); }
};

void WaitForWaiters(TManualClock& clock, int n) {
  while (clock.Waiters() < n) std::this_thread::yield();
}

TEST(ManualClock, SleepEndsOnlyWhenTimeIsAdvancedPastIt) {
  ManualClockScope scope;
  TWakeEvent event;
  std::atomic<bool> done{false};
  std::atomic<bool> woken{true};
  std::thread sleeper([&] {
    woken = event.SleepFor(90000);
    done = true;
  });
  WaitForWaiters(scope.clock, 1);
  scope.clock.Advance(89999);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(done);
  scope.clock.Advance(1);
  sleeper.join();
  EXPECT_TRUE(done);
  EXPECT_FALSE(woken);
}

TEST(WakeEvent, SetCutsASleepShortAndIsConsumed) {
  TWakeEvent event;
  std::thread setter([&] { event.Set(); });
  EXPECT_TRUE(event.SleepFor(-1));
  setter.join();
  EXPECT_FALSE(event.SleepFor(1));
}

TEST(WakeEvent, PermanentWakesEverySleepUntilReset) {
  TWakeEvent event;
  event.SetPermanent();
  EXPECT_TRUE(event.SleepFor(-1));
  EXPECT_TRUE(event.SleepFor(-1));
  event.Reset();
  EXPECT_FALSE(event.SleepFor(1));
}

TEST(TickCount, FollowsTheClockInForce) {
  ManualClockScope scope;
  uint32_t before = GetTickCount32();
  scope.clock.Advance(30000);
  EXPECT_EQ(GetTickCount32() - before, 30000u);
}

}  // namespace
