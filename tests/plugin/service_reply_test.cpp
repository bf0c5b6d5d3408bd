// The flat reader of a service reply: "code", "msg" and the "result" members
// as texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logic/service_reply.h"

namespace {

using Names = std::vector<std::string>;

TEST(ServiceReply, TheEnvelopeIsReadOnlyFromJsonText) {
  const struct {
    const char* what;
    const char* text;
    // The rows show ok at 1 even when code, msg or result is missing. A missing code reads 0 and a
    // missing msg reads empty, the same values a failed parse leaves, so only ok tells the two
    // apart.
    int ok;
    int code;
    const char* msg;
    // Names are expected in byte order, not in the order sent: time, msgid, Msgid come back as
    // Msgid, msgid, time, since capitals sort first. Names differing only in case stay separate.
    Names names;
  } cases[] = {
      {"empty text", "", 0, 0, "", {}},
      {"not JSON", "<html>502</html>", 0, 0, "", {}},
      {"cut JSON", "{\"code\":1,\"msg\":\"OK\"", 0, 0, "", {}},
      {"no result", "{\"code\":1,\"msg\":\"OK\"}", 1, 1, "OK", {}},
      {"null result", "{\"code\":-3,\"msg\":\"no\",\"result\":null}", 1, -3, "no", {}},
      {"array result", "{\"code\":1,\"result\":[1,2]}", 1, 1, "", {}},
      {"no code", "{\"msg\":\"OK\",\"result\":{\"a\":1}}", 1, 0, "OK", {"a"}},
      {"result members", "{\"code\":1,\"result\":{\"time\":\"t\",\"msgid\":5,\"Msgid\":6}}", 1, 1, "",
       {"Msgid", "msgid", "time"}},
  };
  for (const auto& c : cases) {
    const TServiceReply reply(c.text);
    EXPECT_EQ(reply.ok, c.ok) << c.what;
    EXPECT_EQ(reply.code, c.code) << c.what;
    EXPECT_EQ(reply.msg, c.msg) << c.what;
    EXPECT_EQ(reply.names, c.names) << c.what;
    EXPECT_EQ(reply.values.size(), reply.names.size()) << c.what;
  }
}

TEST(ServiceReply, MembersReadAsTextAndNumbersByTheirExactName) {
  // The id in serial is 2 to the power 53 plus 1, which a double cannot hold, so reading it
  // through a double would change its last digit.
  const TServiceReply reply(
      "{\"code\":1,\"msg\":\"OK\",\"result\":{\"msgid\":1234567,\"time\":\"2026-01-02 03:04:05\","
      "\"serial\":\"9007199254740993\",\"big\":4294967296,\"neg\":-12,\"flag\":true,\"rate\":1.5,"
      "\"obj\":{\"a\":1},\"list\":[1],\"none\":null,\"lead\":\"42abc\",\"name\":\"中 'q'\"}}");
  // The expected numbers are the leading digits of the text: "42abc" gives 42, the time gives
  // 2026, and 1.5 has the text "1.500000" and gives 1. An absent member and an object both give
  // empty text and 0.
  const struct {
    const char* name;
    const char* text;
    int number;
  } cases[] = {
      {"msgid", "1234567", 1234567},
      {"time", "2026-01-02 03:04:05", 2026},
      {"neg", "-12", -12},
      {"flag", "1", 1},
      {"rate", "1.500000", 1},
      {"obj", "", 0},
      {"list", "", 0},
      {"none", "", 0},
      {"lead", "42abc", 42},
      {"name", "中 'q'", 0},
      {"MSGID", "", 0},
      {"msgid ", "", 0},
      {"absent", "", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(reply.GetString(c.name), c.text) << c.name;
    EXPECT_EQ(reply.GetInt(c.name), c.number) << c.name;
  }
  // Ids past 32 bits: a text reads in full; a number has no 32-bit text.
  EXPECT_EQ(reply.GetInt64("serial"), 9007199254740993LL);
  EXPECT_EQ(reply.GetString("big"), "");
}

}  // namespace
