// Where a worker hands its finished packets and raised events: the engine's
// packet callbacks.
#pragma once

#include <functional>
#include <memory>

#include "core/api_packet.h"

using TPacketSink = std::function<void(std::unique_ptr<TAPIPacket>)>;
