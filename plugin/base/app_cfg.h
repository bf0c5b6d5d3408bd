// Decryption of the values of the remote configuration file "app.cfg": each
// value is the SHA-256 of its Base64 part in 64 hexadecimal digits, followed
// by the Base64 of 128-byte RSA blocks (PKCS#1 v1.5 padding).
#pragma once

#include <string>

// Results of RsaDecryptBlocks.
enum TAppCfgResult {
  kAppCfgOk = 0,
  kAppCfgBlockFailed = 252,     // a block does not decrypt under the key
  kAppCfgDigestMismatch = 253,  // the digest does not match the Base64 part
  kAppCfgBadKeyOrLength = 254,  // unreadable key, or ciphertext not whole blocks
  kAppCfgMalformed = 255,       // digest not 64 hexadecimal digits, or out of memory
};

// Checks and decrypts `value` with the RSA private key `keyBase64` (PKCS#1, or
// PKCS#8 wrapping it, as DER in Base64). On kAppCfgOk `plain` holds the
// decrypted bytes of all blocks; on any other result it is empty.
int RsaDecryptBlocks(const std::string& keyBase64, const std::string& value, std::string& plain);

// The plain text of an "app.cfg" value under the library's configuration key;
// "" for a null value or on any failure, whose code is written to standard
// output as "decrypt error: %d". The plain text itself is never printed.
std::string DecryptAppCfgValue(const char* value);
