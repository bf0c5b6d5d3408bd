// The request/event record every layer passes around. Exported: the
// facade's header includes it, and the program reads it through the callback.
#pragma once

#include <cstdint>
#include <string>

#include "base/export.h"

// One request, task or event. Made by whoever starts the request, owned by
// the queue and worker holding it, freed after delivery to the callback.
class PLUGIN_EXPORT TAPIPacket {
 public:
  TAPIPacket();
  ~TAPIPacket();

  int code;      // request code, event code or internal task number
  int dialogID;  // the request's dialog id (message requests: the local row id)
  int status;    // result or state code, 0 for a new request
  int timer;     // elapsed milliseconds a worker measured, else 0
  int tag;       // the worker or pool that took the packet
  std::string param1;
  std::string param2;
  std::string param3;
  std::string result;  // answer text handed to the callback
  int64_t downloadBound;  // downloads: the most bytes the file may take (any number unless set)
  bool asked;  // downloads: the person asked for it there and then (a click): run ahead of the others
};
