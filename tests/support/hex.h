// Hexadecimal texts of test vectors and digests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes bytes as lowercase hex, high four bits first, and reads such text back, in either case,
// into bytes.
inline std::string ToHex(const uint8_t* bytes, size_t length) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < length; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

inline std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> bytes;
  // A last digit without a partner is dropped, so "abc" gives only 0xab; a pair like "zz" makes
  // stoi throw.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}
