/*
 * Encrypting pads, encrypts in place, encodes and then prefixes; decrypting checks the prefix
 * first and undoes the steps in reverse. Both directions share one cipher whose key is computed
 * from constants, so changing the seed, multiplier or increment makes texts encrypted earlier
 * unreadable, and changing the salt makes their prefixes fail.
 */
#include "base/string_cipher.h"

#include "base/aes128.h"
#include "base/codec.h"
#include "base/deployment.h"
#include "base/hashes.h"
#include "base/utils.h"

#include <algorithm>

namespace {

constexpr size_t kBlock = TAes128::kBlockSize;

// The cipher of the string key, expanded once; only read afterwards, so
// threads share it safely.
const TAes128& StringCipher() {
  static const TAes128 aes(BuildStringKey().data());
  return aes;
}

std::string CheckCharacters(const std::string& text) {
  char hex[33];
  Md5Hex((text + kCheckPrefixSalt).c_str(), hex);
  return std::string(hex, 2);
}

}  // namespace

// Each call derives the key into its own array, so concurrent callers share
// no buffer.
std::array<uint8_t, 16> BuildStringKey() {
  std::array<uint8_t, 16> key;
  uint64_t state = kStringKeySeed;
  for (uint8_t& byte : key) {
    state = state * kStringKeyMultiplier + kStringKeyIncrement;
    // Each key byte is the top byte of the 64-bit state, whose arithmetic wraps by definition of
    // unsigned types.
    byte = uint8_t(state >> 56);
  }
  return key;
}

std::string EncryptText(const std::string& text) {
  if (text.empty()) return "";
  // The pad is 1 to 16 bytes: 5 bytes of text get 11, and 16 bytes get a whole further block.
  const size_t pad = kBlock - text.size() % kBlock;
  std::string data = text;
  data.append(pad, char(pad));
  const TAes128& aes = StringCipher();
  for (size_t at = 0; at < data.size(); at += kBlock) {
    uint8_t* block = reinterpret_cast<uint8_t*>(&data[at]);
    aes.EncryptBlock(block, block);
  }
  return AddCheckPrefix(Base64Encode(data));
}

std::string DecryptText(const std::string& text) {
  if (text.empty()) return "";
  const std::string body = StripCheckPrefix(text);
  if (body.empty()) return "";
  return AesDecryptBase64(body);
}

std::string AesDecryptBase64(const std::string& base64) {
  std::string data = Base64Decode(base64);
  if (data.size() % kBlock != 0) return "";
  const TAes128& aes = StringCipher();
  for (size_t at = 0; at < data.size(); at += kBlock) {
    uint8_t* block = reinterpret_cast<uint8_t*>(&data[at]);
    aes.DecryptBlock(block, block);
  }
  // Without a zero byte find returns npos, and min then keeps the full size.
  data.resize(std::min(data.find('\0'), data.size()));
  // Pad bytes are 1 to 16, inside the range TrimString removes; blanks at the edges of the text
  // itself go with them.
  return TrimString(data);
}

std::string AddCheckPrefix(const std::string& text) {
  return CheckCharacters(text) + text;
}

std::string StripCheckPrefix(const std::string& text) {
  if (text.size() <= 2) return "";
  std::string rest = text.substr(2);
  if (text.compare(0, 2, CheckCharacters(rest)) != 0) return "";
  return rest;
}
