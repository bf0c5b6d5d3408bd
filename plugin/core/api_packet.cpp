#include "core/api_packet.h"

TAPIPacket::TAPIPacket() : code(0), dialogID(0), status(0), timer(0), tag(0), byteLimit(0) {}

TAPIPacket::~TAPIPacket() = default;
