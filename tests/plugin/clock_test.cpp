/*
 * Checks the clock layer: sleeps, deadline waits, wake events and the tick count. Most tests put a
 * manual clock in force, start a wait on another thread, wait until the clock counts it as a
 * waiter, and then step time by hand, so long sleeps cost no real time and the last millisecond
 * can be tested exactly. The order matters: time advanced before the waiter has registered would
 * not test the wait itself.
 */
#include "base/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "support/time_limits.h"
#include "support/watched_clock.h"

namespace {

// The destructor withdraws the pointer before the member clock is destroyed, so the global clock
// setting never outlives the object it points to.
struct ManualClockScope {
  TWatchedClock clock;
  ManualClockScope() { SetClock(&clock); }
  ~ManualClockScope() { SetClock(nullptr); }
};

// Spins without a limit of its own, so a waiter that never registers hangs the test here.
void WaitForWaiters(TManualClock& clock, int n) {
  while (clock.Waiters() < n) std::this_thread::yield();
}

TEST(ManualClock, SleepEndsOnlyWhenTimeIsAdvancedPastIt) {
  ManualClockScope scope;
  TWatchedClock& clock = scope.clock;
  TWakeEvent event;
  std::atomic<bool> done{false};
  std::atomic<bool> woken{true};
  std::thread sleeper([&] {
    woken = event.SleepFor(90000);
    done = true;
  });
  WaitForWaiters(clock, 1);
  clock.Advance(89999);
  // Checking done straight after the step would prove little, because the sleeper might not have
  // looked at the new time yet.
  EXPECT_TRUE(clock.LooksTwiceMore(sleeper.get_id())) << "the sleep saw the step and went on waiting";
  EXPECT_FALSE(done);
  clock.Advance(1);
  sleeper.join();
  EXPECT_TRUE(done);
  EXPECT_FALSE(woken);
}

// A loop reads the clock, works out its deadline, and only then waits; a step
// of the clock in between must count towards the wait, not be lost.
TEST(ClockWaitUntil, ADeadlinePassedBeforeTheWaitBeginsReturnsAtOnce) {
  TManualClock manual;
  TSystemClock system;
  for (TClock* clock : {static_cast<TClock*>(&manual), static_cast<TClock*>(&system)}) {
    SCOPED_TRACE(clock == &manual ? "manual clock" : "system clock");
    std::mutex mutex;
    std::condition_variable cv;
    const int64_t deadline = clock->NowMs() + 1000;
    // The step: the manual clock moves past the deadline by hand, the system
    // clock is given a deadline it has already passed.
    const int64_t passed = clock == &manual ? deadline : clock->NowMs() - 1;
    // This lands exactly on the deadline, so a deadline just reached must count as passed.
    if (clock == &manual) manual.Advance(1000);
    auto wait = std::async(std::launch::async, [&] {
      std::unique_lock<std::mutex> lk(mutex);
      return clock->WaitUntil(lk, cv, passed, [] { return false; });
    });
    const bool returned = wait.wait_for(PromptLimit(1000)) == std::future_status::ready;
    if (!returned) manual.Advance(1000000);  // free the waiter before failing
    EXPECT_TRUE(returned) << "the wait began only after its deadline had passed";
    EXPECT_FALSE(wait.get());
  }
}

TEST(ClockWaitUntil, EndsOnTheConditionOrAtTheDeadlineOfTheManualClock) {
  ManualClockScope scope;
  std::mutex mutex;
  std::condition_variable cv;
  bool ready = false;
  struct Case {
    const char* name;
    int64_t deadlineFromNow;  // < 0: no limit
    bool byCondition;
  };
  for (const Case& c : {Case{"condition, no limit", -1, true}, Case{"condition before the deadline", 5000, true},
                        Case{"deadline", 5000, false}}) {
    SCOPED_TRACE(c.name);
    ready = false;
    const int64_t deadline = c.deadlineFromNow < 0 ? -1 : scope.clock.NowMs() + c.deadlineFromNow;
    auto wait = std::async(std::launch::async, [&] {
      std::unique_lock<std::mutex> lk(mutex);
      return scope.clock.WaitUntil(lk, cv, deadline, [&] { return ready; });
    });
    WaitForWaiters(scope.clock, 1);
    if (c.byCondition) {
      // The flag changes under the mutex the waiter holds while testing it, so the change cannot
      // slip between its test and its wait.
      std::lock_guard<std::mutex> lk(mutex);
      ready = true;
      cv.notify_all();
    } else {
      scope.clock.Advance(c.deadlineFromNow - 1);
      EXPECT_EQ(wait.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout)
          << "a millisecond before the deadline the wait goes on";
      scope.clock.Advance(1);
    }
    EXPECT_EQ(wait.get(), c.byCondition);
    EXPECT_EQ(scope.clock.Waiters(), 0);
  }
}

TEST(WakeEvent, SetCutsASleepShortAndIsConsumed) {
  TWakeEvent event;
  // Set may run before or after the sleep begins, and the sleep must return true either way. With
  // no limit (-1), a lost Set would hang here.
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
  // Unsigned subtraction gives 30000 even if the 32-bit count wraps between the two readings.
  EXPECT_EQ(GetTickCount32() - before, 30000u);
}

}  // namespace
