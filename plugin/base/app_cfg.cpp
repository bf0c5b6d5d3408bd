#include "base/app_cfg.h"

#include "base/codec.h"
#include "base/deployment.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <cstdio>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr size_t kDigestHexLength = 64;

struct TPkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct TPkeyContextFree {
  void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};
using TPkey = std::unique_ptr<EVP_PKEY, TPkeyFree>;
using TPkeyContext = std::unique_ptr<EVP_PKEY_CTX, TPkeyContextFree>;

int HexValue(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

// Reads the 64 hexadecimal digits at the start of `text` as 32 bytes; false
// when the text is shorter or a digit is not hexadecimal.
bool ReadDigestHex(const std::string& text, unsigned char digest[32]) {
  if (text.size() < kDigestHexLength) return false;
  for (size_t i = 0; i < kDigestHexLength / 2; ++i) {
    int high = HexValue(text[2 * i]), low = HexValue(text[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    digest[i] = static_cast<unsigned char>(high * 16 + low);
  }
  return true;
}

// Parses an RSA private key in PKCS#1 DER. When the whole DER is not one,
// tries each later offset where a DER sequence with a two-byte length
// (0x30 0x82) begins, which finds the key inside a PKCS#8 wrapper.
TPkey ReadRsaKey(const std::vector<unsigned char>& der) {
  for (size_t at = 0; at < der.size(); ++at) {
    if (at > 0 && !(der[at] == 0x30 && at + 1 < der.size() && der[at + 1] == 0x82)) continue;
    const unsigned char* p = der.data() + at;
    RSA* rsa = d2i_RSAPrivateKey(nullptr, &p, long(der.size() - at));
    if (!rsa) continue;
    TPkey key(EVP_PKEY_new());
    if (!key || EVP_PKEY_assign_RSA(key.get(), rsa) != 1) {
      RSA_free(rsa);
      return nullptr;
    }
    return key;
  }
  return nullptr;
}

// A context for PKCS#1 v1.5 decryption that reports a bad block as an error
// (newer OpenSSL would otherwise answer it with random bytes).
TPkeyContext MakeDecryptContext(EVP_PKEY* key) {
  TPkeyContext context(EVP_PKEY_CTX_new(key, nullptr));
  if (!context || EVP_PKEY_decrypt_init(context.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) != 1) {
    return nullptr;
  }
#ifdef OSSL_ASYM_CIPHER_PARAM_IMPLICIT_REJECTION
  unsigned int implicitRejection = 0;
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_uint(OSSL_ASYM_CIPHER_PARAM_IMPLICIT_REJECTION, &implicitRejection),
      OSSL_PARAM_construct_end()};
  if (EVP_PKEY_CTX_set_params(context.get(), params) != 1) return nullptr;
#endif
  return context;
}

int DecryptBlocks(const std::string& keyBase64, const std::string& value, std::string& plain) {
  unsigned char expected[32];
  if (!ReadDigestHex(value, expected)) return kAppCfgMalformed;
  const std::string cipherText = value.substr(kDigestHexLength);
  unsigned char actual[EVP_MAX_MD_SIZE];
  unsigned int actualLength = 0;
  if (EVP_Digest(cipherText.data(), cipherText.size(), actual, &actualLength, EVP_sha256(), nullptr) != 1) {
    return kAppCfgMalformed;
  }
  if (actualLength != sizeof expected || CRYPTO_memcmp(expected, actual, sizeof expected) != 0) {
    return kAppCfgDigestMismatch;
  }

  std::vector<unsigned char> keyDer, cipher;
  if (!DecodeBase64Block(keyBase64, keyDer)) return kAppCfgBadKeyOrLength;
  TPkey key = ReadRsaKey(keyDer);
  if (!key) return kAppCfgBadKeyOrLength;
  const size_t blockSize = size_t(EVP_PKEY_get_size(key.get()));
  if (!DecodeBase64Block(cipherText, cipher) || blockSize == 0 || cipher.size() % blockSize != 0) {
    return kAppCfgBadKeyOrLength;
  }

  TPkeyContext context = MakeDecryptContext(key.get());
  if (!context) return kAppCfgBlockFailed;
  std::vector<unsigned char> block(blockSize);
  for (size_t at = 0; at < cipher.size(); at += blockSize) {
    size_t length = block.size();
    if (EVP_PKEY_decrypt(context.get(), block.data(), &length, cipher.data() + at, blockSize) != 1) {
      return kAppCfgBlockFailed;
    }
    plain.append(reinterpret_cast<const char*>(block.data()), length);
  }
  return kAppCfgOk;
}

}  // namespace

int RsaDecryptBlocks(const std::string& keyBase64, const std::string& value, std::string& plain) {
  plain.clear();
  int result;
  try {
    result = DecryptBlocks(keyBase64, value, plain);
  } catch (const std::bad_alloc&) {
    result = kAppCfgMalformed;
  }
  if (result != kAppCfgOk) plain.clear();
  // Failed parse attempts leave entries that would mislead later TLS calls
  // on this thread.
  ERR_clear_error();
  return result;
}

std::string DecryptAppCfgValue(const char* value) {
  if (!value) return "";
  std::string plain;
  int result = RsaDecryptBlocks(kAppCfgKeyBase64, value, plain);
  if (result != kAppCfgOk) {
    std::printf("decrypt error: %d\n", result);
    return "";
  }
  return plain;
}
