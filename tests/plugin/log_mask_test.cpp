/*
 * Checks that secrets are masked in text while the rest of the text stays byte for byte. The first
 * test fixes what MaskSecret makes of a single value; the second runs MaskSecrets over whole texts
 * such as HTTP headers, JSON, query strings and name = value lines. The second leans on the first,
 * because the expected mask of a long value is built with MaskSecret itself.
 */
#include "base/log_mask.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LogMask, ShortSecretsShowNothingLongOnesAFingerprint) {
  EXPECT_EQ(MaskSecret(""), "");
  EXPECT_EQ(MaskSecret("123456"), "***");
  // At 15 bytes this value still gets the bare mask, so neither its length nor a fingerprint of it
  // can be read from the output.
  EXPECT_EQ(MaskSecret("fifteen-bytes!!"), "***");
  const std::string token = "0123456789abcdef0123456789abcdef";
  const std::string masked = MaskSecret(token);
  // Eight characters are the four of "***#" plus a four-character fingerprint, which lets two log
  // lines be matched without showing the token.
  ASSERT_EQ(masked.size(), 8u);
  EXPECT_EQ(masked.compare(0, 4, "***#"), 0);
  EXPECT_EQ(MaskSecret(token), masked) << "the same token, the same fingerprint";
  // This token differs from the first one in its leading character alone, so a fingerprint taken
  // from the tail would not tell them apart.
  EXPECT_NE(MaskSecret("1123456789abcdef0123456789abcdef"), masked);
}

TEST(LogMask, SecretsOfEveryFormAreMaskedAndTheRestKept) {
  const std::string longToken = "d41d8cd98f00b204e9800998ecf8427e";
  // Taking the fingerprint from MaskSecret keeps the table free of a literal that would change
  // with the fingerprint's algorithm.
  const std::string fp = MaskSecret(longToken);
  struct Case {
    const char* what;
    std::string text;
    std::string masked;
  } cases[] = {
      {"token header line", "POST /a HTTP/1.1\r\nVD-IM-TOKEN: " + longToken + "\r\nHost: h\r\n\r\n",
       "POST /a HTTP/1.1\r\nVD-IM-TOKEN: " + fp + "\r\nHost: h\r\n\r\n"},
      {"signed storage request", "GET /o HTTP/1.1\r\nAuthorization: OSS keyid:c2lnbmF0dXJl\r\n\r\n",
       "GET /o HTTP/1.1\r\nAuthorization: " + MaskSecret("OSS keyid:c2lnbmF0dXJl") + "\r\n\r\n"},
      {"JSON members", "{\"code\":1,\"result\":{\"token\":\"tok-1\",\"token2\": \"reg\",\"name\":\"Ann\"}}",
       "{\"code\":1,\"result\":{\"token\":\"***\",\"token2\": \"***\",\"name\":\"Ann\"}}"},
      {"signed code and message signature", "{\"verifycode\":\"A1B2\",\"finger\":\"F00D\",\"n\":\"138\"}",
       "{\"verifycode\":\"***\",\"finger\":\"***\",\"n\":\"138\"}"},
      {"phone numbers, as codes are",
       "{\"mobile\":\"13800138000\",\"Phone\":\"+8613800138001\",\"phoneNumber\":13800138002}\nmobile = 13800138003",
       "{\"mobile\":\"***\",\"Phone\":\"***\",\"phoneNumber\":***}\nmobile = ***"},
      {"a phone number in a query", "http://h/navigation/user/register.do?mobile=13800138000&nationcode=86",
       "http://h/navigation/user/register.do?mobile=***&nationcode=86"},
      {"names in any case", "{\"AccessToken\":\"x\",\"PassWord\":\"y\",\"Sign\":\"z\",\"KEY\":\"k\"}",
       "{\"AccessToken\":\"***\",\"PassWord\":\"***\",\"Sign\":\"***\",\"KEY\":\"***\"}"},
      {"a bare value", "{\"ticket\": 12345, \"n\": 1}", "{\"ticket\": ***, \"n\": 1}"},
      {"escaped quotes in a value", "{\"token\":\"a\\\"b\",\"x\":1}", "{\"token\":\"***\",\"x\":1}"},
      {"JSON held as a string", "{\"msg\":\"{\\\"token\\\":\\\"inner\\\",\\\"n\\\":2}\"}",
       "{\"msg\":\"{\\\"token\\\":\\\"***\\\",\\\"n\\\":2}\"}"},
      {"a text code travels as a group password", "{\"cmd\":\"setcode\",\"code\":\"1234\"}",
       "{\"cmd\":\"setcode\",\"code\":\"***\"}"},
      {"a number code is a result", "{\"code\":-5,\"msg\":\"no\"}", "{\"code\":-5,\"msg\":\"no\"}"},
      {"query parameters", "http://h/p?token=abc&x=1&sign=s1#f", "http://h/p?token=***&x=1&sign=***#f"},
      {"a line of name and value", "ticket = t-1\nname = Ann", "ticket = ***\nname = Ann"},
      {"names that only hold a secret word", "{\"keyword\":\"k\",\"signal\":\"s\",\"mobilekey\":\"m\"}",
       "{\"keyword\":\"k\",\"signal\":\"s\",\"mobilekey\":\"m\"}"},
      {"a secret word outside a name", "the token is here: none", "the token is here: none"},
      {"empty value", "{\"token\":\"\"}", "{\"token\":\"\"}"},
      {"text ending inside a value", "{\"token\":\"abc", "{\"token\":\"***"},
  };
  // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the label names
  // the one that failed.
  for (const Case& c : cases) EXPECT_EQ(MaskSecrets(c.text), c.masked) << c.what;
}

}  // namespace
