#include "core/plugin_state.h"

#include <atomic>

#include "base/os_base.h"

namespace {
std::atomic<TAPIInterface*> g_facade{nullptr};
std::atomic<TAPIEngine*> g_engine{nullptr};
std::atomic<int> g_exiting{0};
std::atomic<const TSessionView*> g_sessionView{nullptr};
std::atomic<TEventSink*> g_eventSink{nullptr};
std::atomic<TLogFile*> g_httpLog{nullptr};
}  // namespace

TAPIInterface* GetAPIInterface() { return g_facade.load(); }
TAPIEngine* GetAPIEngine() { return g_engine.load(); }
int IsPluginExiting() { return g_exiting.load(); }
const TSessionView* GetSessionView() { return g_sessionView.load(); }
TEventSink* GetEventSink() { return g_eventSink.load(); }
TLogFile* GetHttpLog() { return g_httpLog.load(); }

void SetAPIInterface(TAPIInterface* facade) { g_facade.store(facade); }
void SetAPIEngine(TAPIEngine* engine) { g_engine.store(engine); }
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
