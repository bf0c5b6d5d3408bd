/*
 * Checks the mutex and thread wrappers with real threads. The mutex tests cover repeated locking
 * by one thread, unlocking by a thread that does not own the lock, time-outs and mutual exclusion.
 * The thread tests cover the start argument and exit code, a cooperative stop, and a body that
 * deletes its own thread object. Where timing matters, atomics make one thread wait until the
 * other has reached the needed state.
 */
#include "base/os_base.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "support/time_limits.h"

namespace {

using namespace std::chrono;

TEST(BaseMutex, RecursiveLockNeedsMatchingUnlocks) {
  TBaseMutex m;
  ASSERT_EQ(m.Lock(-1), TBaseMutex::kAcquired);
  {
    TMutexLock again(m);  // same thread: does not block
  }
  ASSERT_EQ(m.Lock(0), TBaseMutex::kAcquired);
  // Two locks are held at this point, since the scoped one has already been given back. This
  // unlock leaves one, and the lock is free only after the next. Unlock reports success as
  // non-zero.
  EXPECT_NE(m.Unlock(), 0);

  int other = -2;
  std::thread([&] { other = m.Lock(0); }).join();
  EXPECT_EQ(other, TBaseMutex::kTimeout) << "still held once";

  EXPECT_NE(m.Unlock(), 0);
  std::thread([&] {
    other = m.Lock(0);
    m.Unlock();
  }).join();
  EXPECT_EQ(other, TBaseMutex::kAcquired);
}

TEST(BaseMutex, UnlockByANonOwnerFails) {
  TBaseMutex m;
  EXPECT_EQ(m.Unlock(), 0);
  m.Lock();
  int result = -2;
  std::thread([&] { result = m.Unlock(); }).join();
  EXPECT_EQ(result, 0);
  // Succeeds only if the other thread's failed unlock left the lock with its owner.
  EXPECT_NE(m.Unlock(), 0);
}

TEST(BaseMutex, TimedLockWaitsItsTimeThenReports258) {
  TBaseMutex m;
  std::atomic<bool> held{false};
  std::atomic<bool> release{false};
  std::thread owner([&] {
    m.Lock();
    // Set after the lock is taken, so the timed attempts below cannot start while the mutex is
    // still free.
    held = true;
    while (!release) std::this_thread::sleep_for(milliseconds(1));
    m.Unlock();
  });
  while (!held) std::this_thread::yield();

  auto start = steady_clock::now();
  EXPECT_EQ(m.Lock(0), TBaseMutex::kTimeout);
  EXPECT_LT(steady_clock::now() - start, PromptLimit(50)) << "time-out 0 returns at once";

  start = steady_clock::now();
  EXPECT_EQ(m.Lock(60), TBaseMutex::kTimeout);
  // The bound is 5 ms under the requested 60, so a wait that ends slightly early still passes.
  EXPECT_GE(steady_clock::now() - start, milliseconds(55));

  release = true;
  EXPECT_EQ(m.Lock(5000), TBaseMutex::kAcquired);
  m.Unlock();
  owner.join();
}

TEST(BaseMutex, GuardsACounterAcrossThreads) {
  TBaseMutex m;
  int counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        TMutexLock lock(m);
        // Released before the outer lock. The plain int has no other protection, so a lost
        // increment would leave the total below 8 * 2000 = 16000.
        TMutexLock nested(m);
        ++counter;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 16000);
}

unsigned RecordArgument(void* arg) {
  *static_cast<int*>(arg) = 42;
  return 7;
}

TEST(BaseThread, RunsTheStartFunctionWithItsArgument) {
  int value = 0;
  TBaseThread thread(&RecordArgument, &value);
  thread.Join();
  EXPECT_EQ(value, 42);
  EXPECT_EQ(thread.ExitCode(), 7u);
  EXPECT_TRUE(thread.Finished());
  EXPECT_NE(thread.ThreadId(), 0u);
}

TEST(BaseThread, TerminateStopsACooperativeLoopAndJoins) {
  std::atomic<int> loops{0};
  std::atomic<TBaseThread*> self{nullptr};
  TBaseThread thread([&] {
    // The body can run before the constructor has returned and self is set, so a null pointer
    // counts as no stop request yet.
    while (!self.load() || !self.load()->StopRequested()) {
      ++loops;
      std::this_thread::sleep_for(milliseconds(1));
    }
    return 3u;
  });
  self = &thread;
  while (loops < 3) std::this_thread::yield();
  EXPECT_TRUE(thread.Terminate(0));
  EXPECT_TRUE(thread.Finished());
  // 3 is the body's own return value, not the 0 passed to Terminate, so the loop ended by itself.
  EXPECT_EQ(thread.ExitCode(), 3u);
}

// A thread that frees its own object once its owner lets it go, as a
// fire-and-forget worker does.
class TSelfEndingThread : public TBaseThread {
 public:
  // The base class may start the body before this constructor is done, so the body waits for go
  // before it deletes the object. After the delete it returns a constant and touches neither
  // members nor captures.
  TSelfEndingThread(std::atomic<bool>& go, std::atomic<long>& systemId)
      : TBaseThread([this, &go, &systemId] {
          while (!go) std::this_thread::yield();
          systemId = syscall(SYS_gettid);
          delete this;
          return 9u;
        }) {}
};

// The start routine writes nothing into the object after the body returns;
// the sanitizer builds report a write into the freed object.
TEST(BaseThread, ABodyMayFreeItsOwnObject) {
  for (int round = 0; round < 20; ++round) {
    std::atomic<bool> go{false};
    std::atomic<long> systemId{0};
    new TSelfEndingThread(go, systemId);
    go = true;
    // The thread is detached: wait for it to be gone from the process.
    const auto limit = steady_clock::now() + seconds(10);
    bool gone = false;
    while (!gone && steady_clock::now() < limit) {
      struct stat st;
      long id = systemId.load();
      // The entry under /proc/self/task disappears with the thread. Id 0 means the body has not
      // stored its id yet, so it must not count as gone. The wait also keeps go and systemId alive
      // while the thread uses them.
      gone = id != 0 && stat(("/proc/self/task/" + std::to_string(id)).c_str(), &st) != 0;
      if (!gone) std::this_thread::sleep_for(milliseconds(1));
    }
    ASSERT_TRUE(gone) << round;
  }
}

}  // namespace
