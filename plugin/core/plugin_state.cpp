#include "core/plugin_state.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "base/os_base.h"

namespace {
std::atomic<TAPIInterface*> g_facade{nullptr};
std::atomic<TAPIEngine*> g_engine{nullptr};
std::atomic<int> g_exiting{0};
std::atomic<const TSessionView*> g_sessionView{nullptr};
std::atomic<TEventSink*> g_eventSink{nullptr};
std::atomic<TLogFile*> g_httpLog{nullptr};
std::atomic<int> g_engineUses{0};

// Where WaitForEngineUses waits for the last use to end. Never destroyed: the
// program's facade is a global whose destructor runs Release at exit.
struct TUseWait {
  std::mutex mutex;
  std::condition_variable ended;
};
TUseWait& UseWait() {
  static TUseWait* wait = new TUseWait;
  return *wait;
}

void EndEngineUse() {
  if (g_engineUses.fetch_sub(1) != 1) return;
  TUseWait& wait = UseWait();
  std::lock_guard<std::mutex> lock(wait.mutex);
  wait.ended.notify_all();
}
}  // namespace

TAPIInterface* GetAPIInterface() { return g_facade.load(); }
TAPIEngine* GetAPIEngine() { return g_engine.load(); }
int IsPluginExiting() { return g_exiting.load(); }
const TSessionView* GetSessionView() { return g_sessionView.load(); }
TEventSink* GetEventSink() { return g_eventSink.load(); }
TLogFile* GetHttpLog() { return g_httpLog.load(); }

void SetAPIInterface(TAPIInterface* facade) { g_facade.store(facade); }
void SetAPIEngine(TAPIEngine* engine) { g_engine.store(engine); }
TAPIEngine* WithdrawAPIEngine() {
  TAPIEngine* engine = g_engine.exchange(nullptr);
  if (!engine) return nullptr;
  SetPluginExiting(true);
  SetEngineParts(nullptr, nullptr, nullptr);
  return engine;
}

void WaitForEngineUses() {
  TUseWait& wait = UseWait();
  std::unique_lock<std::mutex> lock(wait.mutex);
  wait.ended.wait(lock, [] { return g_engineUses.load() == 0; });
}

TEngineUse::TEngineUse() {
  // Counted before the engine is read: a withdrawal that swaps the engine out
  // after this read still sees the count and waits.
  g_engineUses.fetch_add(1);
  engine_ = g_engine.load();
  if (!engine_) EndEngineUse();
}

TEngineUse::~TEngineUse() {
  if (engine_) EndEngineUse();
}

void SetPluginExiting(bool exiting) { g_exiting.store(exiting ? 1 : 0); }

void SetEngineParts(const TSessionView* view, TEventSink* events, TLogFile* httpLog) {
  g_sessionView.store(view);
  g_eventSink.store(events);
  g_httpLog.store(httpLog);
}

TBaseMutex& CallbackMutex() {
  static TBaseMutex mutex;
  return mutex;
}
