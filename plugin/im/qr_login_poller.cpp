#include "im/qr_login_poller.h"

#include "core/api_codes.h"
#include "core/packet_queue.h"
#include "core/plugin_state.h"
#include "base/clock.h"
#include "base/json_util.h"
#include "base/string_cipher.h"
#include "db/db_manager.h"
#include "im/http_login.h"
#include "im/session_store.h"
#include "net/http_task_manager.h"

TQRLoginPoller::TQRLoginPoller(TSessionStore& engine, TPacketSink notify)
    : engine_(engine), notify_(std::move(notify)) {}

TQRLoginPoller::~TQRLoginPoller() {
  Stop();
  std::vector<std::unique_ptr<TBaseThread>> threads;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    threads.swap(retired_);
  }
  threads.clear();  // joins
}

int TQRLoginPoller::Start(std::string url) {
  ReapFinished();
  std::lock_guard<std::mutex> lock(mutex_);
  if (running_) return 1;
  if (thread_) retired_.push_back(std::move(thread_));  // a run that ended itself
  running_ = true;
  const uint64_t generation = ++generation_;
  thread_ = std::make_unique<TBaseThread>([this, generation, url] {
    Run(generation, url);
    return 0u;
  });
  return 1;
}

void TQRLoginPoller::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++generation_;
    running_ = false;
    if (thread_) retired_.push_back(std::move(thread_));
  }
  wake_.notify_all();
  // A delivery that began before the stop ends before Stop returns; later
  // ones see the new generation and raise nothing.
  TMutexLock barrier(CallbackMutex());
}

bool TQRLoginPoller::IsRunning() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return running_;
}

bool TQRLoginPoller::IsCurrent(uint64_t generation) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return generation_ == generation;
}

void TQRLoginPoller::ReapFinished() {
  std::vector<std::unique_ptr<TBaseThread>> done;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = retired_.begin(); it != retired_.end();) {
      if ((*it)->Finished()) {
        done.push_back(std::move(*it));
        it = retired_.erase(it);
      } else {
        ++it;
      }
    }
  }
  done.clear();  // joins threads that have already returned
}

void TQRLoginPoller::Run(uint64_t generation, const std::string& url) {
  if (IsPluginExiting()) return;
  TClock& clock = GetClock();
  const int64_t start = clock.NowMs();
  while (IsCurrent(generation) && clock.NowMs() - start < kWindowMs) {
    const int64_t pollStart = clock.NowMs();
    if (Poll(url, generation)) return;
    if (IsPluginExiting()) return;
    // A quick failure (refused connection, error reply) must not turn the
    // window into a busy loop of requests.
    const int64_t rest = kMinPollMs - (clock.NowMs() - pollStart);
    if (rest > 0) {
      std::unique_lock<std::mutex> lock(mutex_);
      clock.WaitFor(lock, wake_, rest, [&] { return generation_ != generation || IsPluginExiting(); });
    }
  }
  FinishRun(generation, 1, "");
}

bool TQRLoginPoller::Poll(const std::string& url, uint64_t generation) {
  int error = 0;
  const std::string text = engine_.HttpTaskManager().SyncGet(url, error);
  if (text.empty()) return false;
  Plugin json;
  const Json::Value root = json.ParseJson(text);
  if (!root.isObject() || json.GetJsonInt(root, "code") != 1) return false;
  const Json::Value result = json.GetJsonValue(root, "result");
  if (!result.isObject()) return false;
  const std::string content = json.GetJsonString(result, "content");
  const std::string token = json.GetJsonString(result, "token");
  if (content.empty() || token.empty()) return false;
  const std::string qrId = DecryptText(content);
  if (!IsCurrent(generation)) return false;
  SetRegistrationToken(token);
  std::shared_ptr<InfoDBManager> info = engine_.GetInfoDBManager();
  if (info && info->IsOpen()) info->SetSaveInfo(1, "REGTOKEN", token);
  return FinishRun(generation, 0, qrId);
}

bool TQRLoginPoller::FinishRun(uint64_t generation, int status, const std::string& text) {
  TMutexLock delivery(CallbackMutex());
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (generation_ != generation) return false;
    running_ = false;
  }
  notify_(MakeEventPacket(_EVENT_QRLOGIN_RESULT, status, 0, text));
  return true;
}
