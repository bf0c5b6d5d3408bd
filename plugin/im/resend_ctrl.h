// Loss and repetition handling of the IM datagram transport: the resend
// control sends tracked requests again until their response arrives, and the
// key ring recognises envelopes that were already received.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/os_base.h"

// Sends one text to host:port (the transport's unreliable send).
using TIMSendFunction = std::function<void(const std::string& text, const std::string& host, int port)>;

// Tracks sent requests by duplicate key and resends each one on its own
// thread: first 3 to 4 seconds after it was added, then every 2 seconds, ten
// sends in all, freed about 21 seconds after it was added. The control is
// safe to call from any thread: one mutex guards the pool, the key map and
// the 64 buckets, and the resend thread holds it while it walks a bucket.
class TVDResendCtrl {
 public:
  static constexpr int kDefaultPoolSize = 10000;
  static constexpr int kBucketCount = 64;
  static constexpr int kMaxSends = 10;
  static constexpr int64_t kVisitIntervalMs = 1000;
  // The tick restarts at a multiple of the bucket count, so the visit order
  // never jumps at the wrap.
  static constexpr int kTickWrap = kBucketCount * 1562;
  static_assert(kTickWrap % kBucketCount == 0, "the tick must wrap at a multiple of the bucket count");

  // poolSize <= 0 means kDefaultPoolSize. `send` is called on the resend
  // thread, outside the control's mutex. Visits count from firstTick (tests
  // start near the wrap). Starts the resend thread.
  TVDResendCtrl(int poolSize, TIMSendFunction send, int firstTick = 0);
  ~TVDResendCtrl();
  // Stops and joins the resend thread promptly (it is woken, not waited out);
  // idempotent. The control still answers Add and Ack afterwards.
  void Stop();
  TVDResendCtrl(const TVDResendCtrl&) = delete;
  TVDResendCtrl& operator=(const TVDResendCtrl&) = delete;

  // Tracks a sent envelope when kind is 1 (request); anything else is
  // ignored. With the pool exhausted, prints "TVDResendCtrl:No free data\n"
  // and leaves the request untracked.
  void Add(const std::string& text, const std::string& key, int kind, const std::string& host, int port);
  // A received response (kind 2) whose key is tracked marks the newest entry
  // under that key acknowledged; anything else does nothing.
  void Ack(const std::string& text, const std::string& key, int kind);
  // Marks every entry waiting in the buckets acknowledged.
  void MarkAllAcked();

  // The first tick plus the visits done so far, modulo kTickWrap.
  int Tick() const { return tick_.load(); }
  // Entries currently in the free list.
  int FreeCount() const;

 private:
  struct TEntry {
    std::string key;
    std::string host;
    int port = 0;
    int retries = 0;
    int acknowledged = 0;
    std::string text;
  };
  struct TResend {
    std::string text;
    std::string host;
    int port;
  };

  unsigned Run();
  // One visit of the current bucket; returns the texts to send again.
  std::vector<TResend> VisitBucket();
  void Release(TEntry* entry);

  TIMSendFunction send_;
  mutable std::mutex mutex_;
  std::vector<TEntry> pool_;
  std::deque<TEntry*> free_;
  std::map<std::string, TEntry*> keys_;
  std::vector<TEntry*> buckets_[kBucketCount];
  std::atomic<int> tick_{0};
  // The resend thread's sleep: until the next visit is due or stop.
  std::mutex waitMutex_;
  std::condition_variable waitCv_;
  bool running_ = true;  // guarded by waitMutex_
  int64_t lastVisitMs_;
  std::unique_ptr<TBaseThread> thread_;
};

// Remembers the duplicate keys of the last N received envelopes. Not
// synchronised: its owner calls it under one mutex.
class TRecvKeyRing {
 public:
  static constexpr int kDefaultSize = 10000;

  // size <= 0 means kDefaultSize. `send` answers repeated requests.
  TRecvKeyRing(int size, TIMSendFunction send);

  // 0 when the key is new (it is now remembered, forgetting the oldest key
  // when the ring is full), 1 when it is a repeat. A repeated request (kind 1)
  // is answered again with MakeRepeatAnswer and the stored status. Kinds
  // other than 1 and 2 give 0 and are not remembered.
  int Check(const std::string& text, const std::string& key, int kind, const std::string& host, int port);
  // For a response (kind 2) whose key is remembered, stores its status as the
  // answer to later repeats of that request.
  void SetResult(const std::string& text, const std::string& key, int kind, int status);

 private:
  TIMSendFunction send_;
  std::vector<std::string> slots_;
  std::map<std::string, int> keys_;
  int writeIndex_ = 0;
};
