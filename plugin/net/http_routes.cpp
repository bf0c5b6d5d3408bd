/*
 * Keeps the installed callables, by packet code or as single hooks, and runs them with a fixed
 * fallback where none is set. Nothing here locks, which is why the setters must be done before
 * other threads call the const methods.
 */
#include "net/http_routes.h"

#include "core/api_packet.h"

// Installing again for a code replaces the earlier handler. An empty function does not remove it:
// RunTask would find the entry, and calling it throws std::bad_function_call.
void THttpRoutes::SetTaskHandler(int code, TTaskHandler handler) { tasks_[code] = std::move(handler); }

void THttpRoutes::SetTaskFactory(int code, TTaskFactory factory) { factories_[code] = std::move(factory); }

void THttpRoutes::SetRequestHook(TRequestHook hook) { requestHook_ = std::move(hook); }

void THttpRoutes::SetReplyHook(TReplyHook hook) { replyHook_ = std::move(hook); }

void THttpRoutes::SetOrderKey(int code, TOrderKey key) { orderKeys_[code] = std::move(key); }

int THttpRoutes::RunTask(TAPIPacket& packet) const {
  auto it = tasks_.find(packet.code);
  return it == tasks_.end() ? kTaskNotRun : it->second(packet);
}

THttpRoutes::TTaskHandler THttpRoutes::MakeTask(const TAPIPacket& packet) const {
  auto it = factories_.find(packet.code);
  if (it != factories_.end()) return it->second(packet);
  // Captures the table itself, which must outlive the handler; the lookup by code happens at each
  // run.
  return [this](TAPIPacket& p) { return RunTask(p); };
}

int THttpRoutes::InterceptRequest(TAPIPacket& packet, const std::string& url, const std::string& body,
                                  int& handled) const {
  handled = 0;
  return requestHook_ ? requestHook_(packet, url, body, handled) : 1;
}

int THttpRoutes::ShowReply(TAPIPacket& packet, const std::string& url, const std::string& reply) const {
  return replyHook_ ? replyHook_(packet, url, reply) : 0;
}

std::string THttpRoutes::OrderKey(const TAPIPacket& packet) const {
  auto it = orderKeys_.find(packet.code);
  return it == orderKeys_.end() ? std::string() : it->second(packet);
}

void THttpRoutes::SetUnansweredHook(TUnansweredHook hook) { unansweredHook_ = std::move(hook); }

void THttpRoutes::ShowUnanswered() const {
  if (unansweredHook_) unansweredHook_();
}
