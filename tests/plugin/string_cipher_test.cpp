/*
 * Checks the string cipher against results computed separately with OpenSSL. An encrypted text is
 * two check characters followed by the Base64 of the AES output, and the check characters are the
 * first two hex digits of the MD5 of that Base64 body plus a salt. The two helpers rebuild these
 * halves, so the tests can compare each one alone and tell a failed check from a failed
 * decryption. Decryption reports bad input as an empty string, which is also what an empty plain
 * text gives.
 */
#include "base/codec.h"
#include "base/deployment.h"
#include "base/string_cipher.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>
#include "support/hex.h"

namespace {

// AES-128-ECB with PKCS#7 padding by OpenSSL, as an independent reference.
std::string OpenSslEcbEncrypt(const std::string& plain) {
  const auto key = BuildStringKey();
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  // PKCS#7 adds 1 to 16 bytes, so 16 spare bytes are enough: 17 bytes of text become 32, within
  // the 33 reserved.
  std::string out(plain.size() + 16, '\0');
  int length = 0, tail = 0;
  EVP_EncryptInit_ex(context, EVP_aes_128_ecb(), nullptr, key.data(), nullptr);
  EVP_EncryptUpdate(context, reinterpret_cast<unsigned char*>(&out[0]), &length,
                    reinterpret_cast<const unsigned char*>(plain.data()), int(plain.size()));
  // The padded last block goes right behind the whole blocks already written, so the final size is
  // length + tail.
  EVP_EncryptFinal_ex(context, reinterpret_cast<unsigned char*>(&out[length]), &tail);
  EVP_CIPHER_CTX_free(context);
  out.resize(size_t(length + tail));
  return out;
}

std::string OpenSslMd5ToHex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
  return ToHex(digest, length);
}

TEST(StringCipher, KeyIsTheDeploymentKeyOnEveryCall) {
  // Drawn from the stored seed; the server encrypts with the same bytes.
  const auto key = BuildStringKey();
  EXPECT_EQ("4425000f00510b724e2fae1316bd9fa2", ToHex(key.data(), key.size()));
  EXPECT_EQ(key, BuildStringKey());
}

TEST(StringCipher, MatchesOpenSslEcbUnderTheCheckPrefix) {
  // The lengths of 1, 16, 17 and 12 bytes need 15, 16, 15 and 4 bytes of padding, which covers
  // both sides of a block boundary and multi-byte UTF-8.
  for (const std::string text : {"a", "exactly sixteen!", "seventeen bytes!!", "\xe4\xbd\xa0\xe5\xa5\xbd world"}) {
    const std::string encrypted = EncryptText(text);
    const std::string body = Base64Encode(OpenSslEcbEncrypt(text));
    EXPECT_EQ(body, encrypted.substr(2)) << text;
    EXPECT_EQ(OpenSslMd5ToHex(body + kCheckPrefixSalt).substr(0, 2), encrypted.substr(0, 2)) << text;
  }
}

TEST(StringCipher, SixteenByteTextGainsAWholePaddingBlock) {
  const std::string encrypted = EncryptText("0123456789abcdef");
  // 16 bytes plus 16 of padding make 32, and Base64 turns those into 11 groups of 4, or 44
  // characters, after the 2 of the prefix.
  EXPECT_EQ(2u + 44u, encrypted.size());
  EXPECT_EQ(32u, Base64Decode(encrypted.substr(2)).size());
}

TEST(StringCipher, RoundTrips) {
  const struct {
    std::string plain;
    std::string decrypted;
  } cases[] = {
      {"hello", "hello"},
      {"exactly sixteen!", "exactly sixteen!"},
      {std::string(1000, 'x') + "end", std::string(1000, 'x') + "end"},
      {"\xe4\xbd\xa0\xe5\xa5\xbd \xf0\x9f\x98\x80 {\"k\":1}", "\xe4\xbd\xa0\xe5\xa5\xbd \xf0\x9f\x98\x80 {\"k\":1}"},
      {"inner  spaces\tkept", "inner  spaces\tkept"},
      // Bytes 1..32 at either end are trimmed with the padding.
      {"line\n", "line"},
      {" \t padded \r\n", "padded"},
      {"\xa0leading", "\xa0leading"},
      // The plain text ends at its first zero byte.
      {std::string("ab\0cd", 5), "ab"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.decrypted, DecryptText(EncryptText(c.plain))) << c.plain;
}

TEST(StringCipher, ChangedCharacterFailsTheCheck) {
  const std::string encrypted = EncryptText("a secret worth checking");
  const std::string prefix = encrypted.substr(0, 2);
  int rejected = 0;
  // Starts behind the prefix, so only the body changes while the old check characters stay.
  for (size_t at = 2; at < encrypted.size(); ++at) {
    std::string changed = encrypted;
    changed[at] = changed[at] == 'A' ? 'B' : 'A';
    // Two hex digits have just 256 values, so a changed body can still match by chance; such
    // positions are skipped.
    const bool checkStillMatches = OpenSslMd5ToHex(changed.substr(2) + kCheckPrefixSalt).substr(0, 2) == prefix;
    if (!checkStillMatches) {
      EXPECT_EQ("", DecryptText(changed)) << "changed at " << at;
      ++rejected;
    }
  }
  // Keeps the test from passing with every position skipped.
  EXPECT_GT(rejected, 0);
}

TEST(StringCipher, MalformedInputsGiveEmptyText) {
  const std::string valid = EncryptText("payload");
  // The 15 and 17 byte bodies carry a matching prefix, so it is their length that must get them
  // refused.
  const std::string cases[] = {
      "",                                      // empty
      valid.substr(0, 2),                      // prefix only
      "z",                                     // shorter than a prefix
      (valid[0] == '0' ? "1" : "0") + valid.substr(1),  // wrong prefix
      AddCheckPrefix(Base64Encode(std::string(15, 'q'))),  // not whole blocks
      AddCheckPrefix(Base64Encode(std::string(17, 'q'))),
  };
  for (const auto& text : cases) EXPECT_EQ("", DecryptText(text)) << text;
  // This call takes the body without a prefix; 20 bytes are not a multiple of 16.
  EXPECT_EQ("", AesDecryptBase64(Base64Encode(std::string(20, 'q'))));
  EXPECT_EQ("payload", AesDecryptBase64(valid.substr(2)));
}

TEST(StringCipher, CheckPrefix) {
  const std::string withPrefix = AddCheckPrefix("body");
  EXPECT_EQ(OpenSslMd5ToHex(std::string("body") + kCheckPrefixSalt).substr(0, 2) + "body", withPrefix);
  EXPECT_EQ("body", StripCheckPrefix(withPrefix));
  EXPECT_EQ("", StripCheckPrefix(withPrefix.substr(0, 2)));
  EXPECT_EQ("", StripCheckPrefix("ab"));
  EXPECT_EQ("", StripCheckPrefix(withPrefix.substr(0, 2) + "bodY"));
}

}  // namespace
