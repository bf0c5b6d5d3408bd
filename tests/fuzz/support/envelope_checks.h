// Properties of IM envelopes shared by the frame and receive-road targets.
#pragma once

#include <string>

#include "im/im_packet.h"

// The acknowledgement of a received envelope parses back as a response with
// status 1 that keeps id, transid, from, to and method and routes along the
// received recroute, with nothing else; the receive path classifies it so.
// Aborts otherwise.
void CheckAckOf(const std::string& ackText, const TIMPacket& received);
