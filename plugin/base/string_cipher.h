// The string cipher: AES-128 in ECB mode under a built-in key, Base64 text,
// and a two-character MD5 check prefix. Texts the server sends encrypted are
// read with it, and the program encrypts and decrypts its own texts with it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// The 16-byte key, drawn from the stored seed; the same on every call.
std::array<uint8_t, 16> BuildStringKey();

// "" for ""; otherwise the text padded PKCS#7-style to whole blocks,
// encrypted block by block, Base64-encoded and given its check prefix.
std::string EncryptText(const std::string& text);

// The plain text of an EncryptText result; "" for an empty input, a check
// prefix that does not match, or a ciphertext that is not whole blocks.
std::string DecryptText(const std::string& text);

// Decrypts Base64 text (no check prefix): the plain bytes up to the first zero
// byte, with leading and trailing bytes 1..32 trimmed (which also removes the
// padding). "" when the decoded length is not a multiple of 16.
std::string AesDecryptBase64(const std::string& base64);

// The first two characters of Md5Hex(text + check salt), then the text.
std::string AddCheckPrefix(const std::string& text);

// The text after its first two characters when they are the check prefix of
// the rest; "" when they are not, or when the text has 2 characters or fewer.
std::string StripCheckPrefix(const std::string& text);
