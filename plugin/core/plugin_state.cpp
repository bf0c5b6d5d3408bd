#include "core/plugin_state.h"

#include <atomic>

#include "base/os_base.h"

namespace {
std::atomic<TAPIInterface*> g_facade{nullptr};
std::atomic<TAPIEngine*> g_engine{nullptr};
std::atomic<int> g_exiting{0};
}  // namespace

TAPIInterface* GetAPIInterface() { return g_facade.load(); }
TAPIEngine* GetAPIEngine() { return g_engine.load(); }
int IsPluginExiting() { return g_exiting.load(); }

void SetAPIInterface(TAPIInterface* facade) { g_facade.store(facade); }
void SetAPIEngine(TAPIEngine* engine) { g_engine.store(engine); }
void SetPluginExiting(bool exiting) { g_exiting.store(exiting ? 1 : 0); }

TBaseMutex& CallbackMutex() {
  static TBaseMutex mutex;
  return mutex;
}
