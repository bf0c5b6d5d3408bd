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
#include "net/socket_util.h"
#include "net/http_task_manager.h"

TQRLoginPoller::TQRLoginPoller(TSessionStore& engine, TPacketSink notify)
    : engine_(engine), notify_(std::move(notify)) {}

TQRLoginPoller::~TQRLoginPoller() {
  Stop();
  std::unique_ptr<TBaseThread> thread;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    thread = std::move(thread_);
  }
  thread.reset();  // joins
}

int TQRLoginPoller::Start(std::string url) {
  std::unique_ptr<TBaseThread> ended;  // joined after the lock is released
  std::lock_guard<std::mutex> lock(mutex_);
  if (running_) return 1;
  running_ = true;
  ++generation_;
  url_ = std::move(url);
  // A polling thread still under way takes the new run when it is done with
  // the stopped one.
  if (threadActive_) return 1;
  ended = std::move(thread_);  // its body has returned or is returning
  threadActive_ = true;
  thread_ = std::make_unique<TBaseThread>([this] {
    Loop();
    return 0u;
  });
  return 1;
}

void TQRLoginPoller::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++generation_;
    running_ = false;
    // Shutting the connection down wakes the blocked read, and the server
    // sees the poll's connection closed.
    if (abort_) abort_->Abort();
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

void TQRLoginPoller::Loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  // A run returns only once it is finished or no longer current, so a run
  // still marked running here is a newer one.
  while (running_ && !IsPluginExiting()) {
    const uint64_t generation = generation_;
    const std::string url = url_;
    lock.unlock();
    Run(generation, url);
    lock.lock();
  }
  threadActive_ = false;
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
    // window into a busy loop of requests. The pause ends a second after the
    // poll began, however far the clock has moved meanwhile.
    std::unique_lock<std::mutex> lock(mutex_);
    clock.WaitUntil(lock, wake_, pollStart + kMinPollMs,
                    [&] { return generation_ != generation || IsPluginExiting(); });
  }
  FinishRun(generation, 1, "");
}

bool TQRLoginPoller::Poll(const std::string& url, uint64_t generation) {
  const std::string text = Fetch(url, generation);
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

std::string TQRLoginPoller::Fetch(const std::string& url, uint64_t generation) {
  TConnectionAbort abort([] { return IsPluginExiting() != 0; });
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (generation_ != generation) return "";
    abort_ = &abort;
  }
  int error = 0;
  const std::string reply = engine_.HttpTaskManager().SyncGet(url, error, &abort);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    abort_ = nullptr;
  }
  return reply;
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
