/*
 * Computes MD5, SHA-1 and HMAC-SHA1 without a crypto library. Both hashes work alike: an update
 * compresses full 64-byte blocks and buffers the remainder, and the final step pads, adds the bit
 * length and writes the digest. MD5 is little-endian and reachable only through the two hex
 * functions. SHA-1 is big-endian and is driven by its callers as Sha1Init, then Sha1Update as
 * often as needed, then Sha1Final. HmacSha1 runs that sequence twice on one context.
 */
#include "base/hashes.h"

#include <algorithm>
#include <cstring>

namespace {

// bits must be 1 to 31, since shifting a 32-bit value by 32 is undefined.
inline uint32_t RotateLeft(uint32_t value, int bits) {
  return (value << bits) | (value >> (32 - bits));
}

inline uint32_t LoadLittleEndian(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline uint32_t LoadBigEndian(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline void StoreBigEndian(uint8_t* p, uint32_t value) {
  p[0] = uint8_t(value >> 24);
  p[1] = uint8_t(value >> 16);
  p[2] = uint8_t(value >> 8);
  p[3] = uint8_t(value);
}

// ---- MD5 ----

struct TMd5Context {
  uint32_t state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  uint64_t length = 0;  // bytes seen
  // Only the first length % 64 bytes are pending input; the rest is stale.
  uint8_t buffer[64];
};

constexpr uint32_t kMd5Sines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// The row is the round and the column the step within a group of four: step 17 uses row 1, column
// 1, a shift of 9.
constexpr int kMd5Shifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

void Md5Block(uint32_t state[4], const uint8_t* block) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = LoadLittleEndian(block + 4 * i);
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  auto step = [&](uint32_t f, int i, int g) {
    // Has to be computed before the registers move, because it needs the old a. The old b is both
    // passed on to c and kept as the base of the new b.
    uint32_t rotated = RotateLeft(a + f + kMd5Sines[i] + x[g], kMd5Shifts[i >> 4][i & 3]);
    a = d;
    d = c;
    c = b;
    b += rotated;
  };
  // Unrolled, each step's shift and word index are constants.
#pragma GCC unroll 16
  for (int i = 0; i < 16; ++i) step((b & c) | (~b & d), i, i);
#pragma GCC unroll 16
  for (int i = 16; i < 32; ++i) step((d & b) | (~d & c), i, (5 * i + 1) & 15);
#pragma GCC unroll 16
  for (int i = 32; i < 48; ++i) step(b ^ c ^ d, i, (3 * i + 5) & 15);
#pragma GCC unroll 16
  for (int i = 48; i < 64; ++i) step(c ^ (b | ~d), i, (7 * i) & 15);
  // Adding to the previous state, rather than replacing it, chains each block to those before it.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

void Md5Update(TMd5Context& context, const uint8_t* data, size_t length) {
  if (!length) return;
  size_t used = size_t(context.length & 63);
  context.length += length;
  if (used) {
    // With 60 bytes pending and 10 new ones, 4 complete the block, which is compressed, and the
    // other 6 start the buffer again.
    size_t take = std::min(length, 64 - used);
    std::memcpy(context.buffer + used, data, take);
    data += take;
    length -= take;
    if (used + take < 64) return;
    Md5Block(context.state, context.buffer);
  }
  for (; length >= 64; data += 64, length -= 64) Md5Block(context.state, data);
  if (length) std::memcpy(context.buffer, data, length);
}

void Md5Final(TMd5Context& context, uint8_t digest[16]) {
  // Taken before the padding goes through Md5Update, which would count it as message bytes.
  uint64_t bits = context.length * 8;
  uint8_t padding[72] = {0x80};
  size_t used = size_t(context.length & 63);
  // Pads to 56 modulo 64, leaving 8 bytes for the length. With 3 bytes pending that is 53; with 60
  // it is also 60, running into an extra block. The longest case, 56 pending, takes 64 + 8 and
  // fills the array.
  size_t padLength = (used < 56 ? 56 : 120) - used;
  for (int i = 0; i < 8; ++i) padding[padLength + i] = uint8_t(bits >> (8 * i));
  Md5Update(context, padding, padLength + 8);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) digest[4 * i + j] = uint8_t(context.state[i] >> (8 * j));
  }
}

void WriteLowerHex(const uint8_t* bytes, size_t length, char* out) {
  static const char kDigits[] = "0123456789abcdef";
  for (size_t i = 0; i < length; ++i) {
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 15];
  }
  // out needs room for 2 * length + 1 characters, 33 for an MD5 digest.
  out[2 * length] = '\0';
}

// ---- SHA-1 ----

void Sha1Block(uint32_t state[5], const uint8_t* block) {
  uint32_t w[80];
  for (int i = 0; i < 16; ++i) w[i] = LoadBigEndian(block + 4 * i);
  for (int i = 16; i < 80; ++i) w[i] = RotateLeft(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  auto step = [&](uint32_t f, uint32_t k, int i) {
    // Uses the old values of all five registers, so it comes before the shifting below.
    uint32_t t = RotateLeft(a, 5) + f + e + k + w[i];
    e = d;
    d = c;
    c = RotateLeft(b, 30);
    b = a;
    a = t;
  };
  for (int i = 0; i < 20; ++i) step((b & c) | (~b & d), 0x5a827999, i);
  for (int i = 20; i < 40; ++i) step(b ^ c ^ d, 0x6ed9eba1, i);
  for (int i = 40; i < 60; ++i) step((b & c) | (b & d) | (c & d), 0x8f1bbcdc, i);
  for (int i = 60; i < 80; ++i) step(b ^ c ^ d, 0xca62c1d6, i);
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
}

constexpr size_t kSha1BlockSize = 64;
constexpr size_t kSha1DigestSize = 20;

void Sha1Digest(const uint8_t* data, size_t length, uint8_t digest[20]) {
  TSha1Context context;
  Sha1Init(&context);
  Sha1Update(&context, data, length);
  Sha1Final(digest, &context);
}

}  // namespace

void Md5Hex(const char* text, char* out) {
  TMd5Context context;
  Md5Update(context, reinterpret_cast<const uint8_t*>(text), std::strlen(text));
  uint8_t digest[16];
  Md5Final(context, digest);
  WriteLowerHex(digest, sizeof digest, out);
}

std::string Md5HexString(const std::string& text) {
  char out[33];
  // Md5Hex measures with strlen, so the hash covers the text up to its first zero byte.
  Md5Hex(text.c_str(), out);
  return out;
}

void Sha1Init(TSha1Context* context) {
  context->state[0] = 0x67452301;
  context->state[1] = 0xefcdab89;
  context->state[2] = 0x98badcfe;
  context->state[3] = 0x10325476;
  context->state[4] = 0xc3d2e1f0;
  context->count[0] = context->count[1] = 0;
}

void Sha1Update(TSha1Context* context, const uint8_t* data, size_t length) {
  if (!length) return;
  // The count is in bits, low word first. Dividing by 8 and taking the low six bits gives the
  // number of bytes waiting in the buffer.
  uint64_t bits = (uint64_t(context->count[1]) << 32) | context->count[0];
  size_t used = size_t((bits >> 3) & 63);
  bits += uint64_t(length) << 3;
  context->count[0] = uint32_t(bits);
  context->count[1] = uint32_t(bits >> 32);
  if (used) {
    size_t take = std::min(length, kSha1BlockSize - used);
    std::memcpy(context->buffer + used, data, take);
    data += take;
    length -= take;
    if (used + take < kSha1BlockSize) return;
    Sha1Block(context->state, context->buffer);
  }
  for (; length >= kSha1BlockSize; data += kSha1BlockSize, length -= kSha1BlockSize) {
    Sha1Block(context->state, data);
  }
  if (length) std::memcpy(context->buffer, data, length);
}

void Sha1Final(uint8_t digest[20], TSha1Context* context) {
  uint8_t lengthBytes[8];
  // The length is saved first, because the padding update below changes the count.
  StoreBigEndian(lengthBytes, context->count[1]);
  StoreBigEndian(lengthBytes + 4, context->count[0]);
  size_t used = size_t((context->count[0] >> 3) & 63);
  uint8_t padding[64] = {0x80};
  Sha1Update(context, padding, (used < 56 ? 56 : 120) - used);
  Sha1Update(context, lengthBytes, sizeof lengthBytes);
  for (int i = 0; i < 5; ++i) StoreBigEndian(digest + 4 * i, context->state[i]);
  // Wipes the state along with buffered input, so the context needs Sha1Init before it is used
  // again.
  std::memset(context, 0, sizeof *context);
}

void HmacSha1(const uint8_t* key, size_t keyLength, const uint8_t* data, size_t dataLength,
              uint8_t* out, size_t* outLength) {
  uint8_t blockKey[kSha1BlockSize] = {};
  // HMAC needs a key of exactly one block: a longer key is replaced by its 20-byte digest, and
  // anything shorter is followed by zeros.
  if (keyLength > kSha1BlockSize) {
    Sha1Digest(key, keyLength, blockKey);
  } else if (keyLength) {
    std::memcpy(blockKey, key, keyLength);
  }
  uint8_t innerPad[kSha1BlockSize], outerPad[kSha1BlockSize];
  for (size_t i = 0; i < kSha1BlockSize; ++i) {
    // The inner hash covers this pad and the data; the outer hash covers the other pad and the
    // inner digest.
    innerPad[i] = blockKey[i] ^ 0x36;
    outerPad[i] = blockKey[i] ^ 0x5c;
  }
  uint8_t innerDigest[kSha1DigestSize], result[kSha1DigestSize];
  TSha1Context context;
  Sha1Init(&context);
  Sha1Update(&context, innerPad, sizeof innerPad);
  Sha1Update(&context, data, dataLength);
  Sha1Final(innerDigest, &context);
  Sha1Init(&context);
  Sha1Update(&context, outerPad, sizeof outerPad);
  Sha1Update(&context, innerDigest, sizeof innerDigest);
  Sha1Final(result, &context);
  // outLength is the capacity on entry and the bytes written on return: 12 gives the first 12
  // bytes of the digest, 64 gives all 20.
  size_t count = std::min(*outLength, kSha1DigestSize);
  if (count) std::memcpy(out, result, count);
  *outLength = count;
}
