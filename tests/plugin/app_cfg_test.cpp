/*
 * Checks how encrypted configuration values are opened. A value is 64 hex digits of SHA-256
 * followed by the Base64 text they cover, which holds RSA blocks of 128 bytes. Good values are
 * made both with the openssl command line and in process, so the decoder is compared with an
 * independent encoder. Damaged ones are derived from them to reach each failure code, and the
 * tests also check that no plain text is returned or printed on failure.
 */
#include "base/app_cfg.h"
#include "base/codec.h"
#include "base/deployment.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const std::string kPublicKey = std::string(VORDA_TEST_DATA_DIR) + "/app_cfg_test_key.pub.pem";
const std::string kPrivateKey = std::string(VORDA_TEST_DATA_DIR) + "/app_cfg_test_key.pem";
constexpr size_t kChunk = 117;  // the most PKCS#1 v1.5 carries in a 128-byte block

// For a pipeline the shell reports the status of the last command only, so an earlier stage that
// fails shows up in the file contents instead.
void RunShell(const std::string& command) {
  EXPECT_EQ(0, std::system(command.c_str())) << command;
}

std::string Sha256Hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
  char hex[2 * EVP_MAX_MD_SIZE + 1];
  // Each call writes two digits and a zero, which the next call overwrites.
  for (unsigned int i = 0; i < length; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
  return std::string(hex, 2 * length);
}

// A configuration value around raw ciphertext bytes, with a correct digest.
std::string ValueOf(const std::string& cipher) {
  // The digest covers the Base64 text, not the raw cipher bytes.
  const std::string base64 = Base64Encode(cipher);
  return Sha256Hex(base64) + base64;
}

std::string WithChangedDigest(std::string value) {
  // The new character differs from the old one and is still a hex digit, so the value fails on the
  // comparison (253) and not on its form (255).
  value[0] = value[0] == '0' ? '1' : '0';
  return value;
}

// Encrypts `plain` the way the "app.cfg" values are made: the openssl command
// line, 117-byte chunks under the public key, then Base64 and SHA-256 of it.
std::string MakeValueWithOpenSslCli(const TempDir& dir, const std::string& plain) {
  const std::string cipherPath = dir.File("cipher.bin");
  // Emptied first because the loop appends to it.
  WriteWholeFile(cipherPath, "");
  // Padding takes at least 11 of the 128 bytes, which leaves 117. A text of 290 bytes is cut into
  // 117, 117 and 56.
  for (size_t at = 0; at < plain.size(); at += kChunk) {
    WriteWholeFile(dir.File("chunk"), plain.substr(at, kChunk));
    RunShell("openssl pkeyutl -encrypt -pubin -inkey '" + kPublicKey + "' -pkeyopt rsa_padding_mode:pkcs1 -in '" +
        dir.File("chunk") + "' >> '" + cipherPath + "'");
  }
  // -A keeps the Base64 on one line; line breaks would become part of the hashed text.
  RunShell("openssl base64 -A -in '" + cipherPath + "' > '" + dir.File("cipher.b64") + "'");
  RunShell("openssl dgst -sha256 -r '" + dir.File("cipher.b64") + "' | cut -c1-64 | tr -d '\\n' > '" +
      dir.File("digest") + "'");
  return ReadWholeFile(dir.File("digest")) + ReadWholeFile(dir.File("cipher.b64"));
}

// One PKCS#1 v1.5 block of `plain` under the public test key, in process.
std::string EncryptBlock(EVP_PKEY* key, const std::string& plain) {
  EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(key, nullptr);
  EVP_PKEY_encrypt_init(context);
  EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PADDING);
  // One block of a 1024-bit key.
  std::string out(128, '\0');
  size_t length = out.size();
  EXPECT_EQ(1, EVP_PKEY_encrypt(context, reinterpret_cast<unsigned char*>(&out[0]), &length,
                                reinterpret_cast<const unsigned char*>(plain.data()), plain.size()));
  EVP_PKEY_CTX_free(context);
  out.resize(length);
  return out;
}

// Returns null when the file cannot be read; otherwise the caller frees the key.
EVP_PKEY* LoadPublicKey() {
  FILE* file = std::fopen(kPublicKey.c_str(), "r");
  EVP_PKEY* key = file ? PEM_read_PUBKEY(file, nullptr, nullptr, nullptr) : nullptr;
  if (file) std::fclose(file);
  return key;
}

// The other tests encrypt with the public key file and decrypt with the built-in key, so they
// depend on the two being a pair.
TEST(AppCfg, LibraryKeyIsThePrivateHalfOfTheTestPair) {
  TempDir dir;
  RunShell("openssl pkcs8 -topk8 -nocrypt -outform DER -in '" + kPrivateKey + "' | openssl base64 -A > '" +
      dir.File("key.b64") + "'");
  EXPECT_EQ(std::string(kAppCfgKeyBase64), ReadWholeFile(dir.File("key.b64")));
  EXPECT_EQ(848u, std::string(kAppCfgKeyBase64).size());
}

TEST(AppCfg, ValuesMadeWithOpenSslCommandLineDecrypt) {
  TempDir dir;
  const std::string texts[] = {
      "https://cfg.example.test/api",
      // Three blocks, with UTF-8 and JSON punctuation.
      "{\"hosts\":[\"127.0.0.1:8080\",\"127.0.0.1:8443\"],\"name\":\"\xe9\x85\x8d\xe7\xbd\xae\",\"pad\":\"" +
          std::string(220, 'p') + "\"}",
  };
  for (const auto& text : texts) {
    const std::string value = MakeValueWithOpenSslCli(dir, text);
    testing::internal::CaptureStdout();
    const std::string plain = DecryptAppCfgValue(value.c_str());
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(text, plain);
    EXPECT_EQ("", printed) << "the configuration must not be printed";
  }
}

// A zero last byte is ordinary cipher data and must not be trimmed or taken for the end of a
// string.
TEST(AppCfg, CiphertextEndingInZeroByteDecrypts) {
  EVP_PKEY* key = LoadPublicKey();
  ASSERT_NE(nullptr, key);
  std::string cipher;
  // The padding is random, so each attempt gives another ciphertext; about one in 256 ends in
  // zero, and the bound keeps the loop finite.
  for (int attempt = 0; attempt < 20000 && (cipher.empty() || cipher.back() != '\0'); ++attempt) {
    cipher = EncryptBlock(key, "zero tail");
  }
  EVP_PKEY_free(key);
  ASSERT_EQ('\0', cipher.back());
  EXPECT_EQ("zero tail", DecryptAppCfgValue(ValueOf(cipher).c_str()));
}

TEST(AppCfg, FailuresReturnTheirCodeAndNoPlainText) {
  EVP_PKEY* key = LoadPublicKey();
  ASSERT_NE(nullptr, key);
  const std::string good = EncryptBlock(key, "first block");
  EVP_PKEY_free(key);
  const std::string goodValue = ValueOf(good);

  // Rows for 252 and 254 that alter the ciphertext go through ValueOf, which gives them a matching
  // digest, so the digest check cannot hide the later failure. 100 bytes are no multiple of 128
  // and give 254; a whole block that does not decrypt gives 252.
  const struct {
    const char* what;
    std::string key;
    std::string value;
    int code;
  } cases[] = {
      {"digest does not match", kAppCfgKeyBase64, WithChangedDigest(goodValue), 253},
      {"base64 changed after digest", kAppCfgKeyBase64, goodValue.substr(0, 64) + "AAAA" + goodValue.substr(64), 253},
      {"ciphertext not whole blocks", kAppCfgKeyBase64, ValueOf(good.substr(0, 100)), 254},
      {"key unreadable", Base64Encode("not a key at all"), goodValue, 254},
      {"key not Base64", "!!!!", goodValue, 254},
      {"block does not decrypt", kAppCfgKeyBase64, ValueOf(std::string(128, '\x42')), 252},
      {"later block fails after a good one", kAppCfgKeyBase64, ValueOf(good + std::string(128, '\x42')), 252},
      {"digest not hexadecimal", kAppCfgKeyBase64, "g" + goodValue.substr(1), 255},
      {"shorter than a digest", kAppCfgKeyBase64, goodValue.substr(0, 40), 255},
  };
  for (const auto& c : cases) {
    // Starts non-empty to show that a failure clears the output, including the case where the
    // first block had already decrypted.
    std::string plain = "stale";
    EXPECT_EQ(c.code, RsaDecryptBlocks(c.key, c.value, plain)) << c.what;
    EXPECT_EQ("", plain) << c.what;
  }
  // The unchanged value must pass, which shows that the rows above fail because of their
  // alterations.
  std::string plain;
  EXPECT_EQ(0, RsaDecryptBlocks(kAppCfgKeyBase64, goodValue, plain));
  EXPECT_EQ("first block", plain);
}

TEST(AppCfg, DecryptValueLogsOnlyTheCodeOnFailure) {
  EVP_PKEY* key = LoadPublicKey();
  ASSERT_NE(nullptr, key);
  const std::string good = EncryptBlock(key, "visible secret");
  EVP_PKEY_free(key);
  const struct {
    std::string value;
    const char* printed;
  } cases[] = {
      {WithChangedDigest(ValueOf(good)), "decrypt error: 253\n"},
      {ValueOf(good + std::string(128, '\x42')), "decrypt error: 252\n"},
      {ValueOf(good.substr(0, 64)), "decrypt error: 254\n"},
  };
  // The whole output is compared, so any text besides the code line would fail the test.
  for (const auto& c : cases) {
    testing::internal::CaptureStdout();
    const std::string plain = DecryptAppCfgValue(c.value.c_str());
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ("", plain);
    EXPECT_EQ(c.printed, printed);
  }
  EXPECT_EQ("", DecryptAppCfgValue(nullptr));
}

}  // namespace
