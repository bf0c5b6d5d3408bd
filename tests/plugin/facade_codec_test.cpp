/*
 * Checks the signature, JSON, cipher and address helpers as a caller of the plugin sees them, with
 * the MD5 results compared against OpenSSL. The fixture initialises the host so that an engine
 * exists; the last test leaves that out to show what the calls answer without one. Addresses
 * depend on the engine's session and server map, which their test changes step by step, so its
 * statements can't be reordered. Some results are pointers into a buffer that a later call
 * overwrites, so they must be checked or copied first.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>

#include "engine/engine.h"
#include "core/plugin_state.h"
#include "net/http_task_manager.h"
#include "support/hex.h"
#include "support/test_host.h"

namespace {

// MD5 by OpenSSL, independent of the library's own.
std::string OpenSslMd5Hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
  return ToHex(digest, length);
}

// Takes every second of the 32 hex digits, starting with the first, which leaves 16, and replaces
// 0 by A and 9 by B. A digest starting "90015098" gives 9, 0, 5, 9 and so "BA5B". The capitals
// stay distinct from the hex digits a and b because the digest is in lower case.
std::string ExpectedSign(const std::string& a, const std::string& b, const std::string& salt) {
  std::string digest = OpenSslMd5Hex(a + b + salt), sign;
  for (size_t i = 0; i < 32; i += 2) sign += digest[i] == '0' ? 'A' : digest[i] == '9' ? 'B' : digest[i];
  return sign;
}

class FacadeCodec : public ::testing::Test {
 protected:
  void SetUp() override { host.Init(); }
  // Dereferences the pointer unchecked, so it relies on host.Init having run in SetUp.
  TAPIEngine& engine() { return *GetAPIEngine(); }
  TestHost host;
};

TEST_F(FacadeCodec, SignaturesMatchAnIndependentMd5ForEveryKind) {
  // Indexed by kind: each of the kinds 0 to 3 signs with its own salt, so the order matters.
  const char* salts[] = {"73051948206617395028461730592846", "28460193757102846593017462850193",
                         "61937508249130576402813957462018", "95026184730619284750361928475036"};
  // Covers empty input, text beyond ASCII, and 632 hashed bytes (300 + 300 + 32 of salt), which
  // take MD5 through many 64-byte blocks.
  struct Case {
    std::string a, b;
  } cases[] = {{"13800138000", "123456"}, {"", ""}, {"user@vorda", "密码"}, {std::string(300, 'x'), std::string(300, 'y')}};
  for (const Case& c : cases) {
    for (int kind = 0; kind < 4; ++kind) {
      std::string sign = host.EncodePassword(c.a.c_str(), c.b.c_str(), kind);
      EXPECT_EQ(sign, ExpectedSign(c.a, c.b, salts[kind])) << kind;
      EXPECT_EQ(sign.size(), 16u);
      EXPECT_EQ(sign.find_first_not_of("12345678abcdefAB"), std::string::npos) << sign;
    }
  }
  // Kinds outside 0 to 3 give an empty string and don't fall back to another salt.
  EXPECT_STREQ(host.EncodePassword("a", "b", 4), "");
  EXPECT_STREQ(host.EncodePassword("a", "b", -1), "");
}

TEST_F(FacadeCodec, Md5AndFingerprintShareOneBuffer) {
  const char* md5 = host.Md5Encode("abc");
  // Has to come before the next call, which overwrites the text that md5 points to.
  EXPECT_STREQ(md5, "900150983cd24fb0d6963f7d28e17f72");
  const char* finger = host.CreateLocationFinger("1", "2", "3");
  // The hashed text is the three arguments joined, "123", followed by a fixed tail.
  EXPECT_EQ(std::string(finger), OpenSslMd5Hex("12358304kqwmzprtvbn7304192660751"));
  // Compares the addresses, not the text, as both sides are plain character pointers.
  EXPECT_EQ(md5, finger);
  EXPECT_EQ(std::string(md5), std::string(finger)) << "the second call overwrote the first";
}

TEST_F(FacadeCodec, TransIdsCarryTheirCheckCharacters) {
  std::string id = host.NewTransID("");
  ASSERT_GT(id.size(), 2u);
  // An id begins with the first two hex digits of the MD5 of its remainder plus the salt of kind
  // 0. With an empty seed the remainder is generated, so the test recomputes the check from the id
  // itself.
  EXPECT_EQ(id.substr(0, 2), OpenSslMd5Hex(id.substr(2) + "73051948206617395028461730592846").substr(0, 2));
  EXPECT_STREQ(host.NewTransID("seed"), (OpenSslMd5Hex("seed73051948206617395028461730592846").substr(0, 2) + "seed").c_str());
}

TEST_F(FacadeCodec, JsonArgumentsComposeIntoOneObject) {
  // Encoded items are text that can be strung together; ArgumentToJson adds the braces. Input that
  // is already a whole object comes back unchanged.
  std::string items = std::string(host.EncodeArgument("name", "A \"B\"")) + host.EncodeIntArgument("n", -5);
  std::string json = host.ArgumentToJson(items.c_str());
  EXPECT_EQ(json, "{\"name\": \"A \\\"B\\\"\",\"n\": -5}");
  EXPECT_STREQ(host.DecodeArgument(json.c_str(), "name"), "A \"B\"");
  EXPECT_EQ(host.DecodeIntArgument(json.c_str(), "n"), -5);
  EXPECT_STREQ(host.ArgumentToJson("{\"whole\": 1}"), "{\"whole\": 1}");
  EXPECT_STREQ(host.DecodeArgument("not json", "name"), "");
}

TEST_F(FacadeCodec, StringCipherRoundTripsThroughTheFacade) {
  for (const char* text : {"hello", "0123456789abcdef", "中文 text"}) {
    std::string encrypted = host.EncryptString(text);
    EXPECT_STREQ(host.DecryptString(encrypted.c_str(), 2), text);
  }
  std::string encrypted = host.EncryptString("hello");
  // Picks a letter that surely differs from the present one: 'z', or 'y' if it already was 'z'.
  encrypted[0] = encrypted[0] == 'z' ? 'y' : 'z';
  EXPECT_STREQ(host.DecryptString(encrypted.c_str(), 2), "") << "a wrong check prefix fails";
  EXPECT_STREQ(host.EncryptString(""), "");
}

TEST_F(FacadeCodec, UrlBuildersFollowTheSessionAndServerMap) {
  // Replaces the varying session fields in one update, while the login address stays
  // login.host:8080 throughout. The server map is not touched, so entries set below outlast later
  // calls.
  auto session = [&](bool https, std::string httpHost, int httpPort, std::string down) {
    engine().UpdateSession([&](TEngineSession& s) {
      s.useHttps = https;
      s.imHost = "login.host";
      s.imPort = 8080;
      s.httpHost = httpHost;
      s.httpPort = httpPort;
      s.downServer = down;
    });
  };
  session(false, "", 0, "");
  EXPECT_EQ(THttpTaskManager::BuildServiceURL("/a.do", "LOGIN"), "http://login.host:8080/a.do");
  EXPECT_EQ(THttpTaskManager::BuildServiceURL("/a.do", "USERSERVER"), "http://login.host:8080/a.do")
      << "no map entry, no HTTP server: the login address";
  // Port 443 is left out of the finished address, and a path in the download server, here
  // "/files", is kept in front of the requested one.
  session(true, "http.host", 443, "down.host/files");
  EXPECT_EQ(THttpTaskManager::BuildServiceURL("/a.do", "USERSERVER"), "https://http.host/a.do");
  engine().SetServerAddress("USERSERVER", "user.host:9001");
  engine().SetServerAddress("GROUPSERVER", "group.host:80");
  engine().SetServerAddress("other.domain", "other.host");
  struct Case {
    std::string got, want;
  } cases[] = {
      {THttpTaskManager::BuildServiceURL("/u.do", "USERSERVER"), "https://user.host:9001/u.do"},
      {THttpTaskManager::BuildServiceURL("/g.do", "GROUPSERVER"), "https://group.host/g.do"},
      {THttpTaskManager::BuildAccountURL("/u.do", "alice", "USERSERVER"), "https://user.host:9001/u.do"},
      {THttpTaskManager::BuildAccountURL("/u.do", "alice@unknown", "USERSERVER"), "https://user.host:9001/u.do"},
      {THttpTaskManager::BuildAccountURL("/u.do", "bob@other.domain", "USERSERVER"), "https://other.host:9001/u.do"},
      {THttpTaskManager::BuildAccountURL("/u.do", "bob@other.domain", "PUBSERVER"), "https://other.host/u.do"},
      {THttpTaskManager::BuildHostURL("/f/1.png"), "https://down.host/files/f/1.png"},
      {host.CreateRequestURL("/x.do", "USERSERVER"), "https://user.host:9001/x.do"},
      {host.CreateAccountRequestURL("/x.do", "bob@other.domain", "USERSERVER"), "https://other.host:9001/x.do"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
  session(false, "http.host", 443, "http://down.host");
  EXPECT_EQ(THttpTaskManager::BuildHostURL("/f"), "http://down.host/f") << "a download server with a scheme keeps it";
}

TEST(FacadeCodecNoEngine, EngineMethodsAnswerEmpty) {
  TestHost host;
  // Kind 1 is valid, so the empty answer comes from the missing engine and not from the kind.
  EXPECT_STREQ(host.EncodePassword("a", "b", 1), "");
  EXPECT_STREQ(host.CreateRequestURL("/a", "LOGIN"), "");
  EXPECT_STREQ(host.GetAppCfgString("x"), "");
  EXPECT_STREQ(host.getMomentsPath(), "") << "an unset folder reads as empty, never null";
  std::string out;
  // The conversion to pinyin doesn't depend on the engine and works without host.Init.
  EXPECT_EQ(host.getFullFight("张三", out), 1);
  EXPECT_EQ(out, "zhangsan");
}

}  // namespace
