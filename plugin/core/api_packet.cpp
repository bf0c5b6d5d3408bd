/*
 * Starts a new packet with zeroed numbers, no download bound and asked false.
 */
#include "core/api_packet.h"

#include "base/bounded_sink.h"

TAPIPacket::TAPIPacket() : code(0), dialogID(0), status(0), timer(0), tag(0), downloadBound(TBoundedSink::kUnbounded), asked(false) {}

TAPIPacket::~TAPIPacket() = default;
