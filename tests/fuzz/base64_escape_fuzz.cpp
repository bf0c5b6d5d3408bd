// Base64 and the four-byte escape of message texts. Properties: decoding what
// was encoded gives the bytes back (both decoders); received Base64 decodes
// without reading past its text; escaping valid UTF-8 and unescaping it gives
// the text back, and the escaped text holds no four-byte sequence.
#include <string>
#include <vector>

#include "base/codec.h"
#include "support/fuzz_support.h"

namespace {

// Well-formed UTF-8 (RFC 3629): no overlong forms, surrogates or values past
// U+10FFFF.
bool IsValidUtf8(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    size_t n = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      n = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 2;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 3;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (i + n >= text.size()) return false;
    for (size_t k = 1; k <= n; ++k) {
      const unsigned char t = static_cast<unsigned char>(text[i + k]);
      if (t < (k == 1 ? low : 0x80) || t > (k == 1 ? high : 0xBF)) return false;
    }
    i += n + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  const std::string encoded = Base64Encode(bytes);
  FUZZ_CHECK(encoded.size() == (size + 2) / 3 * 4);
  FUZZ_CHECK(Base64Decode(encoded) == bytes);
  std::vector<unsigned char> block;
  FUZZ_CHECK(DecodeBase64Block(encoded, block));
  FUZZ_CHECK(std::string(block.begin(), block.end()) == bytes);

  const std::string decoded = Base64Decode(bytes);
  FUZZ_CHECK(decoded.size() <= (size + 3) / 4 * 3);
  if (DecodeBase64Block(bytes, block)) FUZZ_CHECK(block.size() <= size / 4 * 3 + 3);

  const std::string escaped = EscapeFourByteChars(bytes);
  const std::string unescaped = UnescapeFourByteChars(bytes);
  FUZZ_CHECK(unescaped.size() <= size);
  if (IsValidUtf8(bytes)) {
    for (unsigned char c : escaped) FUZZ_CHECK(c < 0xF0);
    FUZZ_CHECK(UnescapeFourByteChars(escaped) == bytes);
  }
  return 0;
}
