// How the facade queues a request to the engine's workers.
#pragma once

#include <string>

// Builds the request packet and hands it to the engine; without an engine it
// is freed unqueued. Returns the dialog id.
int Queue(int code, int dialogID, std::string param1 = "", std::string param2 = "", std::string param3 = "");
