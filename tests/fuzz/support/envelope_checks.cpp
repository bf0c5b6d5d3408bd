/*
 * Reads one acknowledgement text in two ways, through the packet parser and through the client's
 * own classification, and aborts at the first mismatch.
 */
#include "support/envelope_checks.h"

#include "im/im_server.h"
#include "support/fuzz_support.h"

void CheckAckOf(const std::string& ackText, const TIMPacket& received) {
  TIMPacket ack;
  FUZZ_CHECK(ack.Parse(ackText));
  FUZZ_CHECK(ack.GetKind() == TIMPacket::kResponse && ack.GetStatus() == 1);
  // From and to stay unswapped, while the ack's route must equal the received recroute, not the
  // received route.
  FUZZ_CHECK(ack.GetId() == received.GetId() && ack.GetTransId() == received.GetTransId() &&
             ack.GetFrom() == received.GetFrom() && ack.GetTo() == received.GetTo() &&
             ack.GetMethod() == received.GetMethod() && ack.GetRoute() == received.GetRecRoute());
  FUZZ_CHECK(ack.GetRecRoute().empty() && ack.ParamKeys().empty() && ack.GetClient() == 0 &&
             ack.GetContentType().empty());
  int status = 0;
  FUZZ_CHECK(TIMClient::GetMessageKind(ackText, &status) == TIMPacket::kResponse && status == 1);
}
