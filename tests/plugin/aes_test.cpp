/*
 * Checks the AES-128 block cipher against published vectors, then against itself. The vectors pin
 * the cipher and its key schedule to the standard; the round trip covers many more blocks but
 * would not notice an error that encryption and decryption share.
 */
#include "base/aes128.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>
#include "support/hex.h"

namespace {

// FIPS-197 Appendix B (cipher example) and Appendix C.1 (AES-128 example).
TEST(Aes128, Fips197Vectors) {
  const struct {
    const char* key;
    const char* plain;
    const char* cipher;
  } cases[] = {
      {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734", "3925841d02dc09fbdc118597196a0b32"},
      {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
  };
  for (const auto& c : cases) {
    // The key bytes are a temporary that is gone after this statement, so the cipher must not keep
    // a pointer to them.
    TAes128 aes(FromHex(c.key).data());
    std::vector<uint8_t> plain = FromHex(c.plain);
    uint8_t out[16];
    aes.EncryptBlock(plain.data(), out);
    EXPECT_EQ(c.cipher, ToHex(out, 16));
    // Input and output are the same buffer, so decrypting in place is tested as well.
    aes.DecryptBlock(out, out);
    EXPECT_EQ(c.plain, ToHex(out, 16));
  }
}

// FIPS-197 Appendix A.1: first words and the last round key of the schedule.
TEST(Aes128, KeyExpansionMatchesAppendixA1) {
  TAes128 aes(FromHex("2b7e151628aed2a6abf7158809cf4f3c").data());
  const uint8_t* keys = aes.RoundKeys();
  EXPECT_EQ("2b7e151628aed2a6abf7158809cf4f3c", ToHex(keys, 16));
  EXPECT_EQ("a0fafe1788542cb123a339392a6c7605", ToHex(keys + 16, 16));
  // Round key 10 starts at byte 10 * 16 = 160.
  EXPECT_EQ("d014f9a8c9ee2589e13f0cc8b6630ca6", ToHex(keys + 160, 16));
}

TEST(Aes128, DecryptInvertsEncryptForManyBlocks) {
  uint8_t key[16];
  for (int i = 0; i < 16; ++i) key[i] = uint8_t(0xf0 - 13 * i);
  TAes128 aes(key);
  for (int n = 0; n < 256; ++n) {
    uint8_t block[16], cipher[16], back[16];
    // 31 is odd, so the first byte differs for all 256 values of n and no block repeats.
    for (int i = 0; i < 16; ++i) block[i] = uint8_t(n * 31 + i * 17);
    aes.EncryptBlock(block, cipher);
    EXPECT_NE(0, std::memcmp(block, cipher, 16));
    aes.DecryptBlock(cipher, back);
    ASSERT_EQ(0, std::memcmp(block, back, 16)) << "block " << n;
  }
}

}  // namespace
