// The library's own digests: MD5 (RFC 1321) as lowercase hexadecimal text,
// SHA-1 (FIPS 180-1) and HMAC-SHA1 (RFC 2104). Every signature, check prefix
// and fingerprint of the library is built on Md5Hex; object-storage requests
// are signed with HmacSha1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Writes the MD5 digest of the bytes of `text` up to its terminator as 32
// lowercase hexadecimal digits and a terminator into `out` (at least 33 bytes).
void Md5Hex(const char* text, char* out);

// The same digest text for the bytes of `text` up to its first zero byte.
std::string Md5HexString(const std::string& text);

// SHA-1 running state: chaining words, message length in bits (low word
// first) and the pending partial block.
struct TSha1Context {
  uint32_t state[5];
  uint32_t count[2];
  uint8_t buffer[64];
};

void Sha1Init(TSha1Context* context);
void Sha1Update(TSha1Context* context, const uint8_t* data, size_t length);
// Pads, writes the 20-byte digest to `digest` and clears the context.
void Sha1Final(uint8_t digest[20], TSha1Context* context);

// HMAC-SHA1 of `data` under `key`. Writes min(*outLength, 20) bytes of the
// 20-byte result to `out` and stores that count back into *outLength.
void HmacSha1(const uint8_t* key, size_t keyLength, const uint8_t* data, size_t dataLength,
              uint8_t* out, size_t* outLength);
