#include "api/api_interface.h"

#include <mutex>

#include "core/api_codes.h"
#include "engine/engine.h"
#include "engine/facade_state.h"
#include "core/plugin_state.h"
#include "api/string_pool.h"
#include "net/http_task_manager.h"

TAPIInterface::TAPIInterface() : state_(std::make_unique<TFacadeState>()) {
  SetAPIInterface(this);
  SetAPIEngine(nullptr);
}

TAPIInterface::~TAPIInterface() {
  Release();
  if (GetAPIInterface() == this) SetAPIInterface(nullptr);
}

namespace {

// Held by Init and by Release from the withdrawal to the freeing: an engine
// is made only once the one before it is gone, since the exit flag and the
// parts the layers below use are the process's, not one engine's. Never
// destroyed: a global facade's destructor runs Release at exit.
std::mutex& EngineLifeMutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

}  // namespace

void TAPIInterface::Init() {
  std::lock_guard<std::mutex> life(EngineLifeMutex());
  if (GetAPIEngine()) return;
  SetAPIEngine(new TAPIEngine([this](std::unique_ptr<TAPIPacket> p) { DeliverPacket(std::move(p)); }, *state_));
}

void TAPIInterface::SetCallBack(TAPICallBack callback) { callback_.store(callback); }

int TAPIInterface::Run() {
  TEngineUse engine;
  return engine ? engine->Run() : 0;
}

// Calls that arrive from now on find no engine; the engine is freed once the
// calls under way have left it. Those waiting on the network end first: the
// synchronous requests are aborted, the exit flag ends the rest.
void TAPIInterface::Release() {
  // A call from inside the callback while the engine stops returns at once.
  if (!GetAPIEngine()) return;
  std::lock_guard<std::mutex> life(EngineLifeMutex());
  TAPIEngine* engine = WithdrawAPIEngine();
  if (!engine) return;
  EndSyncCalls();
  WaitForEngineUses();
  delete engine;
}

const char* TAPIInterface::GetIPAddress(int) { return EmptyText(); }

void TAPIInterface::DeliverPacket(std::unique_ptr<TAPIPacket> packet) {
  TMutexLock lock(CallbackMutex());
  if (TAPICallBack callback = callback_.load()) {
    callback(packet->code, packet->status, packet->dialogID, packet->timer, packet->result.c_str());
  }
  packet.reset();
}

void TAPIInterface::Notify(int code, int status, int dialogID, int timer, std::string text) {
  if (IsPluginExiting()) return;
  TMutexLock lock(CallbackMutex());
  if (TAPICallBack callback = callback_.load()) callback(code, status, dialogID, timer, text.c_str());
}

int TAPIInterface::CreateDialogID() {
  static TBaseMutex mutex;
  static int counter = 10000;
  if (!GetAPIEngine()) return 0;
  TMutexLock lock(mutex);
  return ++counter;
}
