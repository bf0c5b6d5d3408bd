/*
 * Checks the MD5, SHA-1, HMAC-SHA1 and transaction id functions against published test vectors and
 * against properties that must hold between calls. Sha1Hex and HmacHex turn raw digests into hex
 * text, so that expected values can stand as plain strings. SHA-1 goes through a caller-owned
 * context in a fixed order: init, updates, final. The id tests rebuild each random id from its own
 * seed, because its value cannot be known beforehand.
 */
#include "base/hashes.h"
#include "base/trans_id.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include "support/hex.h"

namespace {

std::string Repeat(const std::string& unit, size_t times) {
  std::string text;
  for (size_t i = 0; i < times; ++i) text += unit;
  return text;
}

// Feeds the data in pieces of at most `chunk` bytes, the last one shorter: 100 bytes with chunk 63
// give updates of 63 and 37. Empty data makes no update at all, so final directly follows init.
// `chunk` must not be 0 for non-empty data, or the loop never advances.
std::string Sha1Hex(const std::string& data, size_t chunk) {
  TSha1Context context;
  Sha1Init(&context);
  for (size_t at = 0; at < data.size(); at += chunk) {
    size_t length = std::min(chunk, data.size() - at);
    Sha1Update(&context, reinterpret_cast<const uint8_t*>(data.data() + at), length);
  }
  uint8_t digest[20];
  Sha1Final(digest, &context);
  return ToHex(digest, sizeof digest);
}

// `length` goes in as the wanted size and comes back as the written one, which decides how many
// bytes become hex.
std::string HmacHex(const std::string& key, const std::string& data, size_t requested = 20) {
  uint8_t out[20] = {};
  size_t length = requested;
  HmacSha1(reinterpret_cast<const uint8_t*>(key.data()), key.size(),
           reinterpret_cast<const uint8_t*>(data.data()), data.size(), out, &length);
  return ToHex(out, length);
}

TEST(Md5Hex, Rfc1321TestSuite) {
  const struct {
    std::string text;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {Repeat("1234567890", 8), "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) {
    // 32 hex digits and the terminating zero.
    char out[33];
    Md5Hex(c.text.c_str(), out);
    EXPECT_STREQ(c.digest, out) << "text: " << c.text;
    EXPECT_EQ(c.digest, Md5HexString(c.text)) << "text: " << c.text;
  }
}

// Padding adds one marker byte and an 8-byte length: 55 + 1 + 8 = 64 fills one block exactly,
// while 56 bytes need a second one.
TEST(Md5Hex, PaddingBoundariesMatchKnownDigests) {
  // 55, 56 and 64 bytes: the length field fits, just misses, and a full block.
  EXPECT_EQ("ef1772b6dff9a122358552954ad0df65", Md5HexString(std::string(55, 'a')));
  EXPECT_EQ("3b0c8ac703f828b04c6c197006d17218", Md5HexString(std::string(56, 'a')));
  EXPECT_EQ("014842d480b571495a4a0363793f7367", Md5HexString(std::string(64, 'a')));
}

TEST(Md5Hex, TextStopsAtFirstZeroByte) {
  // The explicit length 7 keeps the zero byte and "def" in the string; without it the literal
  // would already end at "abc" and the test would prove nothing.
  EXPECT_EQ(Md5HexString("abc"), Md5HexString(std::string("abc\0def", 7)));
}

TEST(Sha1, Fips180Vectors) {
  const struct {
    std::string data;
    const char* digest;
  } cases[] = {
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
  };
  for (const auto& c : cases) {
    // Whole, byte by byte and in chunks that straddle block boundaries.
    for (size_t chunk : {c.data.size() + 1, size_t(1), size_t(63), size_t(65), size_t(1000)}) {
      // Chunks of 63 and 65 shift by one byte per update against the 64-byte block, so the
      // buffered remainder takes many different sizes.
      EXPECT_EQ(c.digest, Sha1Hex(c.data, chunk)) << "length " << c.data.size() << " chunk " << chunk;
    }
  }
}

TEST(Sha1, FinalClearsTheContext) {
  TSha1Context context;
  Sha1Init(&context);
  Sha1Update(&context, reinterpret_cast<const uint8_t*>("abc"), 3);
  uint8_t digest[20];
  Sha1Final(digest, &context);
  const TSha1Context zero{};
  // Comparing raw bytes covers the whole context without naming its members.
  EXPECT_EQ(0, std::memcmp(&zero, &context, sizeof context));
}

TEST(HmacSha1, Rfc2202Vectors) {
  const struct {
    std::string key;
    std::string data;
    const char* digest;
  } cases[] = {
      {std::string(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
      {"Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {std::string(20, '\xaa'), std::string(50, '\xdd'), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
      {"\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19",
       std::string(50, '\xcd'), "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
      {std::string(20, '\x0c'), "Test With Truncation", "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
      {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
      {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
       "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.digest, HmacHex(c.key, c.data)) << "data: " << c.data;
}

TEST(HmacSha1, LongKeyEqualsItsDigestAsKey) {
  std::string key;
  // 100 bytes exceed the 64-byte block, which makes HMAC hash the key first. Values wrap at a
  // byte: i = 37 gives 262, stored as 6.
  for (int i = 0; i < 100; ++i) key += char(i * 7 + 3);
  uint8_t keyDigest[20];
  TSha1Context context;
  Sha1Init(&context);
  Sha1Update(&context, reinterpret_cast<const uint8_t*>(key.data()), key.size());
  Sha1Final(keyDigest, &context);
  // The digest is binary, so its length is passed instead of relying on a terminator.
  EXPECT_EQ(HmacHex(key, "payload"), HmacHex(std::string(reinterpret_cast<char*>(keyDigest), 20), "payload"));
}

TEST(HmacSha1, OutputLengthIsClampedAndReported) {
  const std::string full = "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04";
  const std::string key(20, '\x0c'), data = "Test With Truncation";
  const struct {
    size_t requested;
    size_t written;
  } cases[] = {{8, 8}, {0, 0}, {20, 20}, {64, 20}};
  for (const auto& c : cases) {
    // Larger than a digest, so the byte after a full 20-byte result still exists and can be
    // inspected.
    uint8_t out[64];
    std::memset(out, 0xee, sizeof out);
    size_t length = c.requested;
    HmacSha1(reinterpret_cast<const uint8_t*>(key.data()), key.size(),
             reinterpret_cast<const uint8_t*>(data.data()), data.size(), out, &length);
    EXPECT_EQ(c.written, length);
    EXPECT_EQ(full.substr(0, 2 * c.written), ToHex(out, length));
    // The digest's own byte here would be 4c for a request of 0 and e7 for 8, so an overrun cannot
    // pass as the 0xee filler.
    EXPECT_EQ(0xee, out[c.written]) << "wrote past the requested length " << c.requested;
  }
}

TEST(MakeTransID, GivenSeedIsKeptBehindTwoCheckCharacters) {
  // md5("abc" + salt) = e0d78df0..., md5("1234...12" + salt) = 0e77944d...
  const struct {
    const char* seed;
    const char* id;
  } cases[] = {
      {"abc", "e0abc"},
      {"12345678901234567890123456789012", "0e12345678901234567890123456789012"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.id, MakeTransID(c.seed));
    EXPECT_EQ(MakeTransID(c.seed), MakeTransID(c.seed));
  }
}

// Accepts two check characters followed by 1 to 32 digits, then recomputes the id from those
// digits. The lower size limit matters: an empty seed would make MakeTransID draw a new random one
// instead of repeating the id.
bool IsValidRandomId(const std::string& id) {
  if (id.size() < 3 || id.size() > 34) return false;
  std::string seed = id.substr(2);
  for (char ch : seed) {
    if (ch < '0' || ch > '9') return false;
  }
  return MakeTransID(seed) == id;
}

TEST(MakeTransID, EmptySeedGivesDistinctCheckableIds) {
  std::set<std::string> ids;
  size_t full = 0;
  for (int i = 0; i < 2000; ++i) {
    std::string id = MakeTransID("");
    ASSERT_TRUE(IsValidRandomId(id)) << id;
    full += id.size() == 34;
    ids.insert(id);
  }
  EXPECT_EQ(2000u, ids.size()) << "ids made within the same second repeat";
  // Seeds may be shorter than 32 digits, but fewer than 100 of the 2000 ids may be.
  EXPECT_GT(full, 1900u);
}

TEST(MakeTransID, ThreadsDrawIndependentSeeds) {
  constexpr int kThreads = 4, kEach = 500;
  // Sized before the threads start, so each one appends to its own list without a lock and the
  // outer vector never reallocates.
  std::vector<std::vector<std::string>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&made, t] {
      for (int i = 0; i < kEach; ++i) made[t].push_back(MakeTransID(""));
    });
  }
  for (auto& thread : threads) thread.join();
  std::set<std::string> ids;
  for (const auto& list : made) {
    for (const auto& id : list) {
      EXPECT_TRUE(IsValidRandomId(id)) << id;
      ids.insert(id);
    }
  }
  // An id drawn by two threads would collapse in the set and leave fewer than 4 * 500 = 2000.
  EXPECT_EQ(size_t(kThreads * kEach), ids.size());
}

}  // namespace
