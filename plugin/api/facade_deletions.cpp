// Facade methods that delete stored messages: each hands the work to a
// message handler made for the call on the caller's thread.
#include <memory>
#include <string>

#include "api/api_interface.h"
#include "api/string_pool.h"
#include "core/plugin_state.h"
#include "engine/engine.h"
#include "logic/msg_handler.h"
#include "net/http_task_manager.h"

namespace {

// Runs `work` on a message handler of the signed-in session over the engine's
// HTTP task manager; 0 before Init, after Release or without an account database.
template <class F>
int WithMsgHandler(F&& work) {
  TEngineUse engine;
  if (!engine) return 0;
  TMsgSession session = engine->MessageSession();
  if (!session.db) return 0;
  TMsgHandler handler(engine->HttpTaskManager(), std::move(session));
  return work(handler);
}

}  // namespace

int TAPIInterface::DeleteMessage(int id) {
  return WithMsgHandler([&](TMsgHandler& handler) { return handler.DeleteMessage(id); });
}

int TAPIInterface::DeleteMessages(const char* account, const char* ids) {
  return WithMsgHandler([&](TMsgHandler& handler) { return handler.DeleteMessages(ArgText(account), ArgText(ids)); });
}

int TAPIInterface::DeleteAllMessagesOfUser(const char* account) {
  return WithMsgHandler([&](TMsgHandler& handler) { return handler.DeleteAllMessagesOfUser(ArgText(account)); });
}
