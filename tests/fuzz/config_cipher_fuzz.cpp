// Configuration decryption ("app.cfg" values) and the string cipher. The
// input is taken as a received configuration value, as the Base64 part of a
// value whose digest is right, as ciphertext bytes, as plain text to encrypt
// under the configuration key's public half, and as a received encrypted
// string. Properties: a value with a right digest never fails its digest; a
// ciphertext that is not whole blocks is refused as such; what was encrypted
// comes back byte for byte (configuration values) or trimmed at its first
// NUL (the string cipher); a check prefix that passes is the one the rest
// gives.
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <string>
#include <vector>

#include "base/app_cfg.h"
#include "base/codec.h"
#include "base/deployment.h"
#include "base/string_cipher.h"
#include "base/utils.h"
#include "support/fuzz_support.h"
#include "support/hex.h"

namespace {

constexpr size_t kBlock = 128;
constexpr size_t kPlainChunk = 117;  // the most PKCS#1 v1.5 carries in a block
constexpr size_t kRoundTripLimit = 2 * kPlainChunk;

std::string Sha256Hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  FUZZ_CHECK(EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) == 1);
  return ToHex(digest, length);
}

std::string ValueOf(const std::string& base64) { return Sha256Hex(base64) + base64; }

// The configuration key, whose public half encrypts what the service sends.
EVP_PKEY* ConfigKey() {
  static EVP_PKEY* key = [] {
    std::vector<unsigned char> der;
    FUZZ_CHECK(DecodeBase64Block(kAppCfgKeyBase64, der));
    const unsigned char* p = der.data();
    EVP_PKEY* k = d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(der.size()));
    FUZZ_CHECK(k);
    return k;
  }();
  return key;
}

std::string EncryptChunks(const std::string& plain) {
  std::string cipher;
  for (size_t at = 0; at < plain.size(); at += kPlainChunk) {
    const std::string chunk = plain.substr(at, kPlainChunk);
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(ConfigKey(), nullptr);
    FUZZ_CHECK(context && EVP_PKEY_encrypt_init(context) == 1 &&
               EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PADDING) == 1);
    unsigned char block[kBlock];
    size_t length = sizeof block;
    FUZZ_CHECK(EVP_PKEY_encrypt(context, block, &length, reinterpret_cast<const unsigned char*>(chunk.data()),
                                chunk.size()) == 1);
    EVP_PKEY_CTX_free(context);
    cipher.append(reinterpret_cast<const char*>(block), length);
  }
  return cipher;
}

void CheckConfigValue(const std::string& input) {
  DecryptAppCfgValue(input.c_str());
  std::string plain;
  const int asBase64 = RsaDecryptBlocks(kAppCfgKeyBase64, ValueOf(input), plain);
  FUZZ_CHECK(asBase64 == kAppCfgOk || asBase64 == kAppCfgBlockFailed || asBase64 == kAppCfgBadKeyOrLength);
  if (asBase64 != kAppCfgOk) FUZZ_CHECK(plain.empty());

  const int asCipher = RsaDecryptBlocks(kAppCfgKeyBase64, ValueOf(Base64Encode(input)), plain);
  if (input.size() % kBlock != 0) FUZZ_CHECK(asCipher == kAppCfgBadKeyOrLength);
  if (input.empty()) FUZZ_CHECK(asCipher == kAppCfgOk && plain.empty());

  const std::string sent = input.substr(0, kRoundTripLimit);
  FUZZ_CHECK(DecryptAppCfgValue(ValueOf(Base64Encode(EncryptChunks(sent))).c_str()) == sent);
}

void CheckStringCipher(const std::string& input) {
  DecryptText(input);
  AesDecryptBase64(input);
  const std::string rest = StripCheckPrefix(input);
  if (!rest.empty()) FUZZ_CHECK(AddCheckPrefix(rest) == input);

  const std::string encrypted = EncryptText(input);
  if (input.empty()) {
    FUZZ_CHECK(encrypted.empty());
    return;
  }
  const size_t cipherBytes = (input.size() / 16 + 1) * 16;
  FUZZ_CHECK(encrypted.size() == 2 + (cipherBytes + 2) / 3 * 4);
  FUZZ_CHECK(DecryptText(encrypted) == TrimString(std::string(input.c_str())));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  CheckConfigValue(input);
  CheckStringCipher(input);
  return 0;
}
