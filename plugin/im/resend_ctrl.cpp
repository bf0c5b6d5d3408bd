#include "im/resend_ctrl.h"

#include <cstdio>

#include "im/im_packet.h"

TVDResendCtrl::TVDResendCtrl(int poolSize, TIMSendFunction send, int firstTick)
    : send_(std::move(send)), pool_(poolSize > 0 ? poolSize : kDefaultPoolSize), tick_(firstTick % kTickWrap) {
  for (auto& entry : pool_) free_.push_back(&entry);
  // The schedule counts from construction, not from whenever the thread first
  // gets to run.
  lastVisitMs_ = GetClock().NowMs();
  thread_ = std::make_unique<TBaseThread>([this] { return Run(); });
}

TVDResendCtrl::~TVDResendCtrl() { Stop(); }

void TVDResendCtrl::Stop() {
  {
    std::lock_guard<std::mutex> lock(waitMutex_);
    running_ = false;
  }
  waitCv_.notify_all();
  thread_->Join();
}

void TVDResendCtrl::Add(const std::string& text, const std::string& key, int kind, const std::string& host,
                        int port) {
  if (kind != 1) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (free_.empty()) {
    std::printf("TVDResendCtrl:No free data\n");
    return;
  }
  TEntry* entry = free_.front();
  free_.pop_front();
  // The entry's previous key may since have been taken over by a newer entry;
  // that mapping must survive or the newer request could never be acknowledged.
  auto old = keys_.find(entry->key);
  if (old != keys_.end() && old->second == entry) keys_.erase(old);
  entry->key = key;
  entry->text = text;
  entry->host = host;
  entry->port = port;
  entry->retries = 0;
  entry->acknowledged = 0;
  keys_[key] = entry;
  buckets_[(tick_.load() + 3) % kBucketCount].push_back(entry);
}

void TVDResendCtrl::Ack(const std::string&, const std::string& key, int kind) {
  if (kind != 2) return;
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = keys_.find(key);
  if (it != keys_.end()) it->second->acknowledged = 1;
}

void TVDResendCtrl::MarkAllAcked() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& bucket : buckets_)
    for (TEntry* entry : bucket) entry->acknowledged = 1;
}

int TVDResendCtrl::FreeCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(free_.size());
}

// Called with mutex_ held.
void TVDResendCtrl::Release(TEntry* entry) { free_.push_back(entry); }

std::vector<TVDResendCtrl::TResend> TVDResendCtrl::VisitBucket() {
  std::vector<TResend> resends;
  std::lock_guard<std::mutex> lock(mutex_);
  int tick = tick_.load();
  std::vector<TEntry*> bucket;
  bucket.swap(buckets_[tick % kBucketCount]);
  for (TEntry* entry : bucket) {
    if (entry->acknowledged) {
      Release(entry);
      continue;
    }
    if (++entry->retries < kMaxSends) {
      resends.push_back({entry->text, entry->host, entry->port});
      buckets_[(tick + 2) % kBucketCount].push_back(entry);
    } else {
      Release(entry);
    }
  }
  return resends;
}

unsigned TVDResendCtrl::Run() {
  NameCurrentThread("im-resend");
  for (;;) {
    {
      // The wait ends at an absolute time, so a clock that moves on while
      // this thread is about to sleep cannot push the visit back.
      std::unique_lock<std::mutex> lock(waitMutex_);
      GetClock().WaitUntil(lock, waitCv_, lastVisitMs_ + kVisitIntervalMs, [&] { return !running_; });
      if (!running_) break;
    }
    lastVisitMs_ = GetClock().NowMs();
    for (const TResend& r : VisitBucket()) send_(r.text, r.host, r.port);
    std::lock_guard<std::mutex> lock(mutex_);
    tick_.store((tick_.load() + 1) % kTickWrap);
  }
  return 0;
}

TRecvKeyRing::TRecvKeyRing(int size, TIMSendFunction send)
    : send_(std::move(send)), slots_(size > 0 ? size : kDefaultSize) {}

int TRecvKeyRing::Check(const std::string& text, const std::string& key, int kind, const std::string& host,
                        int port) {
  if (kind != 1 && kind != 2) return 0;
  auto it = keys_.find(key);
  if (it == keys_.end()) {
    std::string& slot = slots_[writeIndex_];
    if (!slot.empty()) keys_.erase(slot);
    keys_.emplace(key, 0);
    slot = key;
    // Wrapping at the ring size keeps every slot in turn, whatever the size.
    writeIndex_ = (writeIndex_ + 1) % static_cast<int>(slots_.size());
    return 0;
  }
  if (kind == 1) send_(MakeRepeatAnswer(text, it->second), host, port);
  return 1;
}

void TRecvKeyRing::SetResult(const std::string&, const std::string& key, int kind, int status) {
  if (kind != 2) return;
  auto it = keys_.find(key);
  if (it != keys_.end()) it->second = status;
}
