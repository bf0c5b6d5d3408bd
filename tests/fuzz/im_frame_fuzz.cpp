// The IM datagram frame and envelope. The input is taken both as a received
// frame and as an envelope text. Properties: a frame decodes to what encoding
// its text gives back; an envelope that parses is written and parsed back to
// the same fields, its written text is classified and keyed as the receive
// path expects, and its acknowledgement parses back as the response it is.
#include <cstring>
#include <string>
#include <vector>

#include "im/im_packet.h"
#include "im/im_server.h"
#include "support/envelope_checks.h"
#include "support/fuzz_support.h"

namespace {

bool SameEnvelope(const TIMPacket& a, const TIMPacket& b) {
  return a.GetKind() == b.GetKind() && a.GetId() == b.GetId() && a.GetTransId() == b.GetTransId() &&
         a.GetFrom() == b.GetFrom() && a.GetTo() == b.GetTo() && a.GetMethod() == b.GetMethod() &&
         a.GetRoute() == b.GetRoute() && a.GetRecRoute() == b.GetRecRoute() && a.GetClient() == b.GetClient() &&
         a.GetContentType() == b.GetContentType() && a.ParamKeys() == b.ParamKeys() &&
         a.ParamValues() == b.ParamValues() && (a.GetKind() == TIMPacket::kRequest || a.GetStatus() == b.GetStatus());
}

// Frames go both ways: the decoded text of a valid frame encodes back to the
// frame (its "01" aside) unless a long frame carried a short text, and every
// text survives encoding and decoding.
void CheckFrame(const std::string& bytes) {
  const int len = static_cast<int>(bytes.size());
  std::vector<char> text(bytes.size() + 1);
  const int n = DecodeIMPacket(bytes.data(), len, text.data());
  FUZZ_CHECK(n == 0 || n == (len <= kShortFrameMax ? len : len - kFrameHeaderSize));
  if (n > 0 && (len <= kShortFrameMax) == (n <= kShortFrameMax)) {
    std::vector<char> again(static_cast<size_t>(n) + kFrameHeaderSize + 1);
    const int m = EncodeIMPacket(text.data(), n, again.data());
    FUZZ_CHECK(m == len);
    const size_t header = len <= kShortFrameMax ? 0 : 2;
    FUZZ_CHECK(std::memcmp(again.data() + header, bytes.data() + header, bytes.size() - header) == 0);
  }
  if (len > 0) {
    std::vector<char> frame(bytes.size() + kFrameHeaderSize + 1);
    const int m = EncodeIMPacket(bytes.data(), len, frame.data());
    std::vector<char> back(static_cast<size_t>(m) + 1);
    FUZZ_CHECK(DecodeIMPacket(frame.data(), m, back.data()) == len);
    FUZZ_CHECK(std::memcmp(back.data(), bytes.data(), bytes.size()) == 0);
  }
}

void CheckEnvelope(const std::string& text) {
  int status = 0;
  const int kind = TIMClient::GetMessageKind(text, &status);
  FUZZ_CHECK(kind >= 0 && kind <= 2);
  const std::string key = TIMClient::GetMessageKey(text);
  const std::string id = TIMClient::ExtractField(text, "\"id\":", ",");
  FUZZ_CHECK(key.empty() || !id.empty());
  const std::string repeat = MakeRepeatAnswer(text, 7);
  FUZZ_CHECK(repeat.empty() == (text.find("\"request\":") == std::string::npos));

  TIMPacket packet;
  if (!packet.Parse(text)) return;
  FUZZ_CHECK(!packet.GetId().empty() && !packet.GetTransId().empty() && !packet.GetFrom().empty() &&
             !packet.GetTo().empty());
  FUZZ_CHECK(packet.GetMethod() >= IM_METHOD_OPTIONS && packet.GetMethod() <= IM_METHOD_CALL);
  FUZZ_CHECK(packet.ParamKeys().size() == packet.ParamValues().size());
  for (size_t i = packet.ParamKeys().size(); i-- > 0;) {
    const std::string& name = packet.ParamKeys()[i];
    if (i == 0 || packet.ParamKeys()[i - 1] != name) FUZZ_CHECK(packet.GetParam(name) == packet.ParamValues()[i]);
  }

  const std::string written = packet.ToText(packet.GetKind() == TIMPacket::kRequest);
  TIMPacket back;
  FUZZ_CHECK(back.Parse(written));
  FUZZ_CHECK(SameEnvelope(packet, back));
  // The receive path finds the kind and the key of every text we write.
  int writtenStatus = 0;
  FUZZ_CHECK(TIMClient::GetMessageKind(written, &writtenStatus) == packet.GetKind());
  FUZZ_CHECK(!TIMClient::GetMessageKey(written).empty());

  const std::string ackText = MakeAckText(packet, 1);
  CheckAckOf(ackText, packet);
  FUZZ_CHECK(TIMClient::GetMessageKey(ackText) == TIMClient::GetMessageKey(written));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  CheckFrame(bytes);
  CheckEnvelope(bytes);
  // A received frame's text goes on to the envelope reader.
  std::vector<char> text(size + 1);
  if (DecodeIMPacket(bytes.data(), static_cast<int>(size), text.data()) > 0) CheckEnvelope(text.data());
  return 0;
}
