// Threads, mutexes and scoped locks of the library: every lock and thread of
// the IM core is one of these classes.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// Owns one system object. On this platform the object is held by the derived
// class; the base only says whether it exists.
class TSingleObject {
 public:
  TSingleObject() = default;
  virtual ~TSingleObject() = default;
  TSingleObject(const TSingleObject&) = delete;
  TSingleObject& operator=(const TSingleObject&) = delete;
};

// A recursive mutex with timed waits. Lock results follow the wait codes the
// callers test for.
class TBaseMutex : public TSingleObject {
 public:
  static constexpr int kAcquired = 0;
  static constexpr int kTimeout = 258;
  static constexpr int kFailed = -1;

  TBaseMutex() = default;

  // Waits for ownership: ms < 0 waits without limit, 0 only tries, otherwise
  // waits that many milliseconds. Returns kAcquired or kTimeout.
  int Lock(int ms = -1);
  // Releases one level of ownership; returns nonzero on success, 0 when the
  // calling thread does not own the mutex.
  int Unlock();

 private:
  std::mutex state_;
  std::condition_variable released_;
  std::thread::id owner_;  // guarded by state_
  int depth_ = 0;          // guarded by state_
};

// Scoped lock: locks without time limit, unlocks on destruction.
class TMutexLock {
 public:
  explicit TMutexLock(TBaseMutex& m) : mutex_(m) { mutex_.Lock(-1); }
  explicit TMutexLock(TBaseMutex* m) : TMutexLock(*m) {}
  ~TMutexLock() { mutex_.Unlock(); }
  TMutexLock(const TMutexLock&) = delete;
  TMutexLock& operator=(const TMutexLock&) = delete;

 private:
  TBaseMutex& mutex_;
};

// A thread that starts at construction. It is never killed: Terminate raises
// its stop flag, which the thread body polls through StopRequested(), and
// joins it. The destructor joins as well, so an owner must first make the body
// return (raise its own exit flag, wake its waits).
class TBaseThread : public TSingleObject {
 public:
  using StartFunction = unsigned (*)(void*);

  // Starts fn(arg) at once. The creation flags and stack size of the original
  // interface are accepted and ignored (callers pass 0 for both).
  TBaseThread(StartFunction fn, void* arg, unsigned flags = 0, unsigned stackSize = 0);
  explicit TBaseThread(std::function<unsigned()> body);
  ~TBaseThread() override;

  uint32_t ThreadId() const { return state_->threadId.load(); }
  bool StopRequested() const { return stop_.load(); }
  unsigned ExitCode() const { return state_->exitCode.load(); }
  bool Finished() const { return state_->finished.load(); }

  // Waits for the body to return. Calling it from the thread itself is a no-op.
  void Join();
  // Cooperative stop: raises the stop flag and joins. Returns true once the
  // thread has ended.
  bool Terminate(unsigned exitCode = 0);

 private:
  // What the thread itself records. Shared with the thread rather than held
  // in the object, so a body that frees its own object leaves the thread
  // nothing of the object to write after the body returns.
  struct TState {
    std::atomic<uint32_t> threadId{0};
    std::atomic<bool> finished{false};
    std::atomic<unsigned> exitCode{0};
  };

  void Start(std::function<unsigned()> body);

  std::shared_ptr<TState> state_ = std::make_shared<TState>();
  std::thread thread_;
  std::mutex joinMutex_;
  std::atomic<bool> stop_{false};
};

// Small numeric id of the calling thread (never 0).
uint32_t CurrentThreadId();
// Names the calling thread as the system lists it (the first 15 bytes), so
// a look at the process tells its threads apart.
void NameCurrentThread(const char* name);
