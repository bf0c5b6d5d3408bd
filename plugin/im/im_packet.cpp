/*
 * Converts between IM envelopes and the datagrams that carry them. An outgoing packet becomes text
 * in ToText and a frame in EncodeIMPacket; on receipt DecodeIMPacket restores the text and Parse
 * fills the fields from it. The frame length alone tells both ends which of the two framings
 * applies. MakeAckText builds its answer from a packet's fields, while MakeRepeatAnswer edits the
 * raw text without parsing it.
 */
#include "im/im_packet.h"

#include <cstdint>
#include <cstring>

#include "base/json_util.h"
#include "base/utils.h"

namespace {

// Bytes 1..n-1 minus byte 0, as unsigned bytes, wrapping at 32 bits; the sum
// stops at a NUL, as the text is a C string on both ends of the wire.
int32_t Checksum(const char* text, int n) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  if (n <= 0 || p[0] == 0) return 0;
  uint32_t sum = 0;
  for (int i = 1; i < n && p[i] != 0; ++i) sum += p[i];
  // The subtraction may wrap below zero: "z!" gives 33 - 122, which returns as -89, while "abc"
  // gives 98 + 99 - 97 = 100.
  sum -= p[0];
  return static_cast<int32_t>(sum);
}

// Inverting twice restores a byte, so encoding and decoding share this.
void Invert(const char* in, int n, char* out) {
  for (int i = 0; i < n; ++i) out[i] = static_cast<char>(~static_cast<unsigned char>(in[i]));
}

// Indexed by TIMMethod, so the order here must follow the enum.
const char* const kMethodNames[] = {"", "options", "register", "message", "call"};

}  // namespace

int EncodeIMPacket(const char* text, int n, char* out) {
  if (n <= kShortFrameMax) {
    Invert(text, n, out);
    out[n] = '\0';
    return n;
  }
  uint32_t sum = static_cast<uint32_t>(Checksum(text, n));
  out[0] = '0';
  out[1] = '1';
  // Lowest byte first: a sum of 356 (0x164) is stored as 64 01 00 00. The header itself is not
  // inverted.
  for (int i = 0; i < 4; ++i) out[2 + i] = static_cast<char>((sum >> (8 * i)) & 0xFF);
  Invert(text, n, out + kFrameHeaderSize);
  out[n + kFrameHeaderSize] = '\0';
  return n + kFrameHeaderSize;
}

int DecodeIMPacket(const char* frame, int len, char* out) {
  if (len <= 0) {
    if (out) out[0] = '\0';
    return 0;
  }
  if (len <= kShortFrameMax) {
    Invert(frame, len, out);
    out[len] = '\0';
    return len;
  }
  // At least 5 here, since len is 11 or more.
  int n = len - kFrameHeaderSize;
  Invert(frame + kFrameHeaderSize, n, out);
  out[n] = '\0';
  const auto* h = reinterpret_cast<const unsigned char*>(frame + 2);
  // The top byte is widened before its shift, as a value of 128 or more shifted by 24 would not
  // fit an int.
  uint32_t header = h[0] | (h[1] << 8) | (h[2] << 16) | (static_cast<uint32_t>(h[3]) << 24);
  // The sum covers the plain text, so the inversion has to come first; a mismatch then empties the
  // output already written.
  if (static_cast<int32_t>(header) != Checksum(out, n)) {
    out[0] = '\0';
    return 0;
  }
  return n;
}

const char* IMMethodName(int method) {
  if (method < 0 || method > IM_METHOD_CALL) return "";
  return kMethodNames[method];
}

int IMMethodIndex(const std::string& name) {
  for (int i = IM_METHOD_OPTIONS; i <= IM_METHOD_CALL; ++i)
    if (name == kMethodNames[i]) return i;
  return IM_METHOD_NONE;
}

std::string MakeRepeatAnswer(const std::string& text, int status) {
  static const std::string kRequest = "\"request\":";
  static const std::string kRecRoute = "\"recroute\":";
  size_t at = text.find(kRequest);
  if (at == std::string::npos) return "";
  std::string result = text.substr(0, at) + "\"response\":";
  std::string rest = text.substr(at + kRequest.size());
  // The old value runs up to the first comma: with status 200, {"request": 1,"id": "a"} becomes
  // {"response":200,"id": "a"}.
  size_t comma = rest.find(',');
  if (comma == std::string::npos)
    result += rest;
  else
    result += std::to_string(status) + rest.substr(comma);
  size_t rec = result.find(kRecRoute);
  if (rec != std::string::npos) result.replace(rec, kRecRoute.size(), "\"route\":");
  return result;
}

bool TIMPacket::Parse(const std::string& text) {
  *this = TIMPacket();
  Plugin json;
  Json::Value root = json.ParseJson(text);
  if (!root.isObject()) return false;
  // An object with both members counts as a request, and its status stays 0.
  if (root.isMember("request")) {
    kind_ = kRequest;
  } else if (root.isMember("response")) {
    kind_ = kResponse;
    status_ = json.GetJsonInt(root, "response");
  } else {
    return false;
  }
  id_ = json.GetJsonString(root, "id");
  transid_ = json.GetJsonString(root, "transid");
  from_ = json.GetJsonString(root, "from");
  to_ = json.GetJsonString(root, "to");
  if (id_.empty() || from_.empty() || to_.empty() || transid_.empty()) return false;
  method_ = IMMethodIndex(json.GetJsonString(root, "method"));
  if (method_ == IM_METHOD_NONE) return false;
  client_ = json.GetJsonInt(root, "client");
  route_ = json.GetJsonString(root, "route");
  recroute_ = json.GetJsonString(root, "recroute");
  contenttype_ = json.GetJsonString(root, "contenttype");
  // Without "params" this is a null value, and no parameter is added.
  const Json::Value& params = root["params"];
  // Members come out in ascending byte order of their names.
  if (params.isObject())
    for (const std::string& name : params.getMemberNames()) AddParam(name, json.GetJsonString(params, name));
  return true;
}

std::string TIMPacket::ToText(bool request) const {
  // The head must stay first and "id" and "from" must each be followed by another item:
  // TIMClient::GetMessageKind searches only 20 bytes, of which the response head takes 13, and
  // GetMessageKey needs the commas.
  std::string t = request ? "{\"request\": 1" : "{\"response\": " + std::to_string(status_);
  t += ",\"id\": " + QuoteJsonString(id_);
  t += ",\"transid\": " + QuoteJsonString(transid_);
  t += ",\"from\": " + QuoteJsonString(from_);
  if (client_ != 0) t += ",\"client\": " + std::to_string(client_);
  if (!to_.empty()) t += ",\"to\": " + QuoteJsonString(to_);
  t += ",\"method\": " + QuoteJsonString(IMMethodName(method_));
  if (!route_.empty()) t += ",\"route\": " + QuoteJsonString(route_);
  if (!recroute_.empty()) t += ",\"recroute\": " + QuoteJsonString(recroute_);
  if (!contenttype_.empty()) t += ",\"contenttype\": " + QuoteJsonString(contenttype_);
  if (!keys_.empty()) {
    t += ",\"params\": {";
    for (size_t i = 0; i < keys_.size(); ++i) {
      if (i) t += ",";
      t += QuoteJsonString(keys_[i]) + ": " + QuoteJsonString(values_[i]);
    }
    t += "}";
  }
  return t + "}";
}

void TIMPacket::SetNewId(const std::string& localAddress) {
  id_ = RandomDigits(10);
  if (!localAddress.empty()) id_ += "@" + localAddress;
}

void TIMPacket::AddParam(const std::string& key, const std::string& value) {
  // Both vectors grow together, so one index pairs a key with its value.
  keys_.push_back(key);
  values_.push_back(value);
}

std::string TIMPacket::GetParam(const std::string& key) const {
  for (size_t i = 0; i < keys_.size(); ++i)
    if (keys_[i] == key) return values_[i];
  // A caller can't tell a missing key from an empty value; ParamKeys shows the difference.
  return "";
}

std::string MakeAckText(const TIMPacket& received, int status) {
  TIMPacket ack;
  ack.SetStatus(status);
  ack.SetId(received.GetId());
  ack.SetTransId(received.GetTransId());
  // From and to are not swapped: id and from form the key by which TIMClient matches a response to
  // its request.
  ack.SetFrom(received.GetFrom());
  ack.SetTo(received.GetTo());
  ack.SetMethod(received.GetMethod());
  ack.SetRoute(received.GetRecRoute());
  // The argument selects the response head; kind_ was never set on this packet and plays no part
  // in ToText.
  return ack.ToText(false);
}
