#include "logic/user_handler.h"

#include "core/api_packet.h"

// The own-profile commands belong to the user service, which this client does
// not run yet: every command answers "not run".
int TUserHandler::RunUserCommand(TAPIPacket&) { return 12; }

int TUserHandler::HandleDetailListResponse(TAPIPacket&, const std::string&, const std::string&, int& handled) {
  handled = 0;
  return 1;
}

void TUserHandler::HandleUserResponse(TAPIPacket&, const std::string&, const std::string&) {}
