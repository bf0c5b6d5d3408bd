// The library's own AES-128 block cipher (FIPS-197): standard key schedule,
// ten rounds, one 16-byte block at a time. Modes of operation are the
// caller's business.
#pragma once

#include <cstdint>

class TAes128 {
 public:
  static constexpr int kBlockSize = 16;
  static constexpr int kKeySize = 16;
  static constexpr int kScheduleSize = 176;

  // Expands `key` (16 bytes) into the eleven round keys.
  explicit TAes128(const uint8_t* key);

  // Encrypts or decrypts one 16-byte block; `in` and `out` may be the same.
  void EncryptBlock(const uint8_t* in, uint8_t* out) const;
  void DecryptBlock(const uint8_t* in, uint8_t* out) const;

  const uint8_t* RoundKeys() const { return roundKeys_; }

 private:
  uint8_t roundKeys_[kScheduleSize];
  // The round keys decryption adds, as column words (see DecryptBlock).
  uint32_t decryptKeys_[kScheduleSize / 4];
};
