#include "im/im_packet.h"

#include <cstdint>
#include <cstring>

namespace {

// Bytes 1..n-1 minus byte 0, as unsigned bytes, wrapping at 32 bits; the sum
// stops at a NUL, as the text is a C string on both ends of the wire.
int32_t Checksum(const char* text, int n) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  if (n <= 0 || p[0] == 0) return 0;
  uint32_t sum = 0;
  for (int i = 1; i < n && p[i] != 0; ++i) sum += p[i];
  sum -= p[0];
  return static_cast<int32_t>(sum);
}

void Invert(const char* in, int n, char* out) {
  for (int i = 0; i < n; ++i) out[i] = static_cast<char>(~static_cast<unsigned char>(in[i]));
}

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
  int n = len - kFrameHeaderSize;
  Invert(frame + kFrameHeaderSize, n, out);
  out[n] = '\0';
  const auto* h = reinterpret_cast<const unsigned char*>(frame + 2);
  uint32_t header = h[0] | (h[1] << 8) | (h[2] << 16) | (static_cast<uint32_t>(h[3]) << 24);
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
  size_t comma = rest.find(',');
  if (comma == std::string::npos)
    result += rest;
  else
    result += std::to_string(status) + rest.substr(comma);
  size_t rec = result.find(kRecRoute);
  if (rec != std::string::npos) result.replace(rec, kRecRoute.size(), "\"route\":");
  return result;
}
