// Where a layer below the engine raises an event for the host: the engine's
// worker delivery, which drops it once the library is stopping.
#pragma once

#include <string>

class TEventSink {
 public:
  // Delivers event `code` with status, dialog id and text (timer 0).
  virtual void RaiseEvent(int code, int status, int dialogID, std::string text) = 0;

 protected:
  ~TEventSink() = default;
};
