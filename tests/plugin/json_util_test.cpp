/*
 * Checks JSON handling from both ends. Reader tests parse text through a Plugin and look members
 * up by name, expecting empty defaults instead of errors when a member is missing or unusable.
 * TJsonArgs is checked as a flat list of strings sorted by name. Builder tests join separately
 * made pieces, wrap them in braces and parse the result back, so builders and readers have to
 * agree.
 */
#include "base/json_util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(JsonReaders, ParseAllowsCommentsAndRejectsBadText) {
  const Plugin plugin;
  // The newline inside the literal ends the // comment; without it the comment would swallow msg
  // and the closing brace.
  const Json::Value v = plugin.ParseJson("/* reply */ {\"code\": 1, // ok\n \"msg\": \"OK\"}");
  EXPECT_EQ(plugin.GetJsonInt(v, "code"), 1);
  EXPECT_EQ(plugin.GetJsonString(v, "msg"), "OK");
  EXPECT_TRUE(plugin.ParseJson("{\"a\": ").isNull());
  EXPECT_TRUE(plugin.ParseJson("").isNull());
}

TEST(JsonReaders, MembersByTypeTable) {
  const Plugin plugin;
  const Json::Value v = plugin.ParseJson(R"({
    "s": "text", "n": null, "i": -42, "big": 2147483647, "over": 3000000000, "ms": 1700000000000,
    "t": true, "f": false, "r": 1.5, "a": [1], "o": {"x": 1}, "s42": "42", "s4x": "4x", "sx": "x"})");
  // Each row holds both readers to the same member. "4x" gives 4 from its leading digits and "x"
  // gives 0, while 1.5 loses its fraction as a number but gets six decimals as text. 3000000000
  // exceeds the 32-bit maximum 2147483647, so it reads as empty and 0.
  const struct {
    const char* name;
    const char* text;
    int number;
  } cases[] = {{"s", "text", 0},   {"n", "", 0},          {"i", "-42", -42},   {"big", "2147483647", 2147483647},
               {"over", "", 0},    {"ms", "", 0},         {"t", "1", 1},       {"f", "0", 0},
               {"r", "1.500000", 1}, {"a", "", 0},        {"o", "", 0},        {"s42", "42", 42},
               {"s4x", "4x", 4},   {"sx", "x", 0},        {"missing", "", 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(plugin.GetJsonString(v, c.name), c.text) << c.name;
    EXPECT_EQ(plugin.GetJsonInt(v, c.name), c.number) << c.name;
  }
  EXPECT_EQ(plugin.GetJsonString(Json::Value(Json::UInt64{2147483646}), "x"), "");
  // The limit is one lower for unsigned values: 2147483647 reads as text in the table, where
  // jsoncpp's parser stores it as signed, but is expected empty here.
  Json::Value u(Json::objectValue);
  u["below"] = Json::UInt64{2147483646};
  u["at"] = Json::UInt64{2147483647};
  EXPECT_EQ(plugin.GetJsonString(u, "below"), "2147483646");
  EXPECT_EQ(plugin.GetJsonString(u, "at"), "");
}

TEST(JsonReaders, MembersOfNonObjectsAreEmpty) {
  const Plugin plugin;
  // jsoncpp's own member lookup rejects arrays, numbers and strings, so the readers need a type
  // check first.
  const Json::Value values[] = {plugin.ParseJson("[1,2]"), Json::Value(5), Json::Value("s"), Json::Value()};
  for (const Json::Value& v : values) {
    EXPECT_EQ(plugin.HasJsonMember(v, "a"), 0);
    EXPECT_TRUE(plugin.GetJsonValue(v, "a").isNull());
    EXPECT_EQ(plugin.GetJsonString(v, "a"), "");
    EXPECT_EQ(plugin.GetJsonInt(v, "a"), 0);
  }
  const Json::Value obj = plugin.ParseJson(R"({"a": {"b": 2}, "e": ""})");
  EXPECT_EQ(plugin.HasJsonMember(obj, "a"), 1);
  EXPECT_EQ(plugin.HasJsonMember(obj, "e"), 1);
  EXPECT_EQ(plugin.HasJsonMember(obj, "b"), 0);
  EXPECT_EQ(plugin.GetJsonInt(plugin.GetJsonValue(obj, "a"), "b"), 2);
}

TEST(JsonArgs, BracedBareAndTrailingCommaGiveTheSameSortedList) {
  // Index i in both lists describes one member, by sorted name and not by place in body; the
  // nested object keeps its name with an empty value.
  const std::vector<std::string> keys{"atAll", "from", "nested", "ratio", "to", "zflag"};
  const std::vector<std::string> values{"1", "u1@a", "", "1.500000", "u2@a", "0"};
  const std::string body = R"("to": "u2@a", "from": "u1@a", "zflag": false, "atAll": true, "ratio": 1.5, "nested": {"k": 1})";
  for (const std::string& text : {"{" + body + "}", body, body + ","}) {
    TJsonArgs args;
    args.Parse(text);
    ASSERT_EQ(args.Count(), static_cast<int>(keys.size())) << text;
    for (int i = 0; i < args.Count(); ++i) {
      EXPECT_EQ(args.KeyAt(i), keys[i]);
      EXPECT_EQ(args.ValueAt(i), values[i]);
    }
  }
}

TEST(JsonArgs, LookupsBoundsAndBadText) {
  TJsonArgs args;
  args.Parse(R"({"b": "7x", "a": 1, "a": 2, "\u00e9": "e"})");
  ASSERT_EQ(args.Count(), 3);
  EXPECT_EQ(args.GetString("a"), "2") << "a repeated name keeps its last value";
  EXPECT_EQ(args.GetInt("b"), 7);
  EXPECT_EQ(args.KeyAt(2), "\xC3\xA9") << "byte order puts UTF-8 names last";
  EXPECT_TRUE(args.HasKey("b"));
  EXPECT_FALSE(args.HasKey("B"));
  EXPECT_EQ(args.GetString("missing"), "");
  EXPECT_EQ(args.GetInt("missing"), 0);
  EXPECT_EQ(args.KeyAt(-1), "");
  EXPECT_EQ(args.KeyAt(3), "");
  EXPECT_EQ(args.ValueAt(3), "");

  // args still holds three entries when the first bad text arrives, so a zero count also shows
  // that Parse drops the old list.
  for (const char* bad : {"", "not json", "[1,2]", "{\"a\":"}) {
    args.Parse(bad);
    EXPECT_EQ(args.Count(), 0) << bad;
  }
}

TEST(JsonBuilders, ItemsWrapIntoParsableObjects) {
  const std::string items = MakeJsonStringField("msgtype", "text") + MakeJsonIntField("count", -3) +
                            MakeJsonStringItem("msg", "a\"b\\c\n\t\x01 \xE4\xB8\xAD/") + MakeJsonIntItem("n", 7);
  EXPECT_EQ(MakeJsonIntField("count", -3), "\"count\": -3,");
  EXPECT_EQ(QuoteJsonString("a\"b\\c\b\f\n\r\t\x01\x1F \xE4\xB8\xAD/"),
            "\"a\\\"b\\\\c\\b\\f\\n\\r\\t\\u0001\\u001F \xE4\xB8\xAD/\"");
  const std::string object = WrapJsonObject(items);
  EXPECT_EQ(object.front(), '{');
  EXPECT_EQ(object.substr(object.size() - 3), " 7}");

  const Plugin plugin;
  const Json::Value v = plugin.ParseJson(object);
  ASSERT_TRUE(v.isObject()) << object;
  EXPECT_EQ(plugin.GetJsonString(v, "msg"), "a\"b\\c\n\t\x01 \xE4\xB8\xAD/");
  EXPECT_EQ(plugin.GetJsonInt(v, "count"), -3);

  EXPECT_EQ(MakeJsonKey("a\"b"), "\"a\"b\": ") << "keys are not escaped";
  EXPECT_TRUE(plugin.ParseJson(WrapJsonObject(MakeJsonIntField("a\"b", 1))).isNull());
}

TEST(JsonBuilders, WrapAndBody) {
  EXPECT_EQ(WrapJsonObject(""), "");
  // Text already starting with a brace comes back untouched, trailing comma included; otherwise
  // the closing brace replaces that comma.
  EXPECT_EQ(WrapJsonObject("{\"a\": 1,"), "{\"a\": 1,");
  EXPECT_EQ(WrapJsonObject("\"a\": 1,"), "{\"a\": 1}");
  EXPECT_EQ(WrapJsonObject("\"a\": 1"), "{\"a\": 1}");

  EXPECT_EQ(JsonObjectBody("  {\"a\": 1, \"b\": 2}\n"), "\"a\": 1, \"b\": 2");
  EXPECT_EQ(JsonObjectBody(" \"a\": 1 "), "\"a\": 1");
  EXPECT_EQ(JsonObjectBody("   "), "   ");
  EXPECT_EQ(JsonObjectBody("{}"), "");
  // Stripping the braces, adding a comma and wrapping again appends a field to a finished object.
  EXPECT_EQ(WrapJsonObject(JsonObjectBody("{\"x\": 2}") + "," + MakeJsonIntField("y", 3)), "{\"x\": 2,\"y\": 3}");
}

}  // namespace
