#include "net/http_task_manager.h"

#include "api/api_codes.h"
#include "api/engine.h"
#include "api/plugin_state.h"
#include "base/clock.h"
#include "base/utils.h"

THttpTaskManager::THttpTaskManager(TPacketSink sink) : sink_(std::move(sink)) {}

THttpTaskManager::~THttpTaskManager() { Stop(); }

int THttpTaskManager::Start() {
  if (started_) return 1;
  started_ = true;
  for (int tag = 0; tag < kMainWorkers; ++tag) {
    workers_.push_back(std::make_unique<TBaseThread>([this, tag] {
      WorkerLoop(tag);
      return 0u;
    }));
  }
  return 1;
}

void THttpTaskManager::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  workers_.clear();  // joins
  std::lock_guard<std::mutex> lock(mutex_);
  tasks_.clear();
}

void THttpTaskManager::PostTask(std::unique_ptr<TAPIPacket> packet) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return;
    tasks_.push_back(std::move(packet));
  }
  wake_.notify_one();
}

void THttpTaskManager::RaiseEvent(int code, int status, int dialogID, std::string text) {
  auto packet = std::make_unique<TAPIPacket>();
  packet->code = code;
  packet->status = status;
  packet->dialogID = dialogID;
  packet->result = std::move(text);
  sink_(std::move(packet));
}

std::unique_ptr<TAPIPacket> THttpTaskManager::TakeTask() {
  std::unique_lock<std::mutex> lock(mutex_);
  GetClock().WaitFor(lock, wake_, -1, [this] { return stopping_ || !tasks_.empty() || IsPluginExiting(); });
  if (stopping_ || IsPluginExiting() || tasks_.empty()) return nullptr;
  auto packet = std::move(tasks_.front());
  tasks_.pop_front();
  return packet;
}

void THttpTaskManager::WorkerLoop(int tag) {
  RaiseEvent(_EVENT_WORKER_STARTED, 0, 0, "");
  while (auto packet = TakeTask()) {
    packet->tag = tag;
    RunTask(std::move(packet));
  }
}

// Codes without a handler (the read receipt among them) come back at once
// with status 0.
void THttpTaskManager::RunTask(std::unique_ptr<TAPIPacket> packet) {
  packet->status = 0;
  sink_(std::move(packet));
}

namespace {

std::string Scheme(const TEngineSession& s) { return s.useHttps ? "https://" : "http://"; }

std::string PortSuffix(int port) {
  return (port == 0 || port == 80 || port == 443) ? std::string() : ":" + std::to_string(port);
}

}  // namespace

std::string THttpTaskManager::BuildServiceURL(const std::string& path, const std::string& kind) {
  TAPIEngine* engine = GetAPIEngine();
  if (!engine) return "";
  TEngineSession s = engine->Session();
  std::string host = s.imHost;
  int port = s.imPort;
  if (kind != "LOGIN") {
    std::string address = engine->GetServerAddress(kind);
    if (!address.empty()) {
      SplitHostPort(address, host, port);
    } else if (!s.httpHost.empty()) {
      host = s.httpHost;
      port = s.httpPort;
    }
  }
  return Scheme(s) + host + PortSuffix(port) + path;
}

std::string THttpTaskManager::BuildAccountURL(const std::string& path, const std::string& account,
                                              const std::string& kind) {
  TAPIEngine* engine = GetAPIEngine();
  size_t at = account.find('@');
  if (!engine || at == std::string::npos) return BuildServiceURL(path, kind);
  std::string domainAddress = engine->GetServerAddress(account.substr(at + 1));
  if (domainAddress.empty()) return BuildServiceURL(path, kind);
  TEngineSession s = engine->Session();
  int port = s.httpPort;
  std::string kindAddress = engine->GetServerAddress(kind);
  if (!kindAddress.empty()) {
    std::string ignoredHost;
    SplitHostPort(kindAddress, ignoredHost, port);
  }
  return Scheme(s) + domainAddress + PortSuffix(port) + path;
}

std::string THttpTaskManager::BuildHostURL(const std::string& path) {
  TAPIEngine* engine = GetAPIEngine();
  if (!engine) return "";
  TEngineSession s = engine->Session();
  std::string base = s.downServer;
  if (base.compare(0, 4, "http") != 0) base = Scheme(s) + base;
  return base + path;
}
