// The routing table of the HTTP task manager: the handlers the layers above
// it install (the engine does, when it wires the managers), so that the HTTP
// workers run them without naming them. A request code that RunTask hands to
// the table runs the task handler installed for it; every GET and POST task
// asks the request hook first and shows a successful reply to the reply hook,
// whose result becomes the task's.
// An order key keeps the packets of one key in the order they were queued.
// Install everything before the manager starts; the workers only read.
#pragma once

#include <functional>
#include <map>
#include <string>

class TAPIPacket;

// The status of a request that was not run: no handler for its code, or its
// handler refused it (a request bound to a session no longer current).
constexpr int kTaskNotRun = 12;

class THttpRoutes {
 public:
  // Runs a queued request on its worker; returns the packet's status.
  using TTaskHandler = std::function<int(TAPIPacket& packet)>;
  // Asked before a GET or POST task is sent (body "" for a GET). Returns the
  // task's result and sets handled when it did the whole request itself.
  using TRequestHook =
      std::function<int(TAPIPacket& packet, const std::string& url, const std::string& body, int& handled)>;
  // Shown the reply of a GET or POST task that succeeded, before delivery; it
  // may replace the packet's result text. Returns the task's result: 0, or
  // the failure of a request it made in the task's place.
  using TReplyHook = std::function<int(TAPIPacket& packet, const std::string& url, const std::string& reply)>;
  // The key a queued packet is kept in step by ("" for none): packets with
  // the same key run one at a time, in the order they were queued.
  using TOrderKey = std::function<std::string(const TAPIPacket& packet)>;
  // Told when a request got no answer at all (no connection, or nothing
  // came back), on the thread that sent it.
  using TUnansweredHook = std::function<void()>;

  // Makes the handler that every attempt of one packet runs (a request that
  // is run again when its first run fails). It is made when the packet is
  // queued, so what it binds for the packet is the state of that moment and
  // lasts through both attempts.
  using TTaskFactory = std::function<TTaskHandler(const TAPIPacket& packet)>;

  void SetTaskHandler(int code, TTaskHandler handler);
  void SetTaskFactory(int code, TTaskFactory factory);
  void SetRequestHook(TRequestHook hook);
  void SetReplyHook(TReplyHook hook);
  void SetOrderKey(int code, TOrderKey key);
  void SetUnansweredHook(TUnansweredHook hook);

  // The result of the handler of the packet's code; kTaskNotRun without one.
  int RunTask(TAPIPacket& packet) const;
  // The handler for the attempts of one packet: the factory's for its code,
  // else one that runs RunTask.
  TTaskHandler MakeTask(const TAPIPacket& packet) const;
  // The request hook's result; without a hook, handled stays 0 and 1 is returned.
  int InterceptRequest(TAPIPacket& packet, const std::string& url, const std::string& body, int& handled) const;
  // The reply hook's result; 0 without a hook.
  int ShowReply(TAPIPacket& packet, const std::string& url, const std::string& reply) const;
  // The order key of the packet's code; "" without one.
  std::string OrderKey(const TAPIPacket& packet) const;
  // Runs the unanswered hook, if any.
  void ShowUnanswered() const;

 private:
  std::map<int, TTaskHandler> tasks_;
  std::map<int, TTaskFactory> factories_;
  TRequestHook requestHook_;
  TReplyHook replyHook_;
  std::map<int, TOrderKey> orderKeys_;
  TUnansweredHook unansweredHook_;
};
