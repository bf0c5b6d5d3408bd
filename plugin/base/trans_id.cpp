#include "base/trans_id.h"

#include "base/deployment.h"
#include "base/hashes.h"
#include "base/random.h"

namespace {

constexpr size_t kSeedLength = 32;
constexpr int kMaxSeedDraws = 10;

// Up to ten random numbers in decimal, stopping once the text is longer than
// 31 characters, cut to 32. Draws come from the calling thread's generator,
// which is seeded once, so seeds made within the same second differ.
std::string MakeRandomSeed() {
  std::string seed;
  for (int i = 0; i < kMaxSeedDraws && seed.size() < kSeedLength; ++i) {
    seed += std::to_string(RandomDraw());
  }
  if (seed.size() > kSeedLength) seed.resize(kSeedLength);
  return seed;
}

}  // namespace

std::string MakeTransID(const std::string& seed) {
  std::string body = seed.empty() ? MakeRandomSeed() : seed;
  return Md5HexString(body + kTransactionSalt).substr(0, 2) + body;
}
