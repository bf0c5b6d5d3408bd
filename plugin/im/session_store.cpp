#include "im/session_store.h"

#include "base/deployment.h"
#include "base/hashes.h"

std::string TSessionStore::MakeSign(const std::string& a, const std::string& b, int kind) {
  static const char* const kSalts[] = {kTransactionSalt, "28460193757102846593017462850193",
                                       "61937508249130576402813957462018", "95026184730619284750361928475036"};
  if (kind < 0 || kind > 3) return "";
  std::string digest = Md5HexString(a + b + kSalts[kind]);
  std::string sign;
  for (size_t i = 0; i < digest.size(); i += 2) {
    char c = digest[i];
    sign += c == '0' ? 'A' : c == '9' ? 'B' : c;
  }
  return sign;
}
