// The JSON readers and the flat argument list. The input is a received JSON
// text. Properties: every reader answers without an error escaping; the
// argument list's keys are unique and in ascending byte order, each with its
// value; an object, its bare member list and that list with a trailing comma
// give the same argument list; a quoted text parses back to itself; what the
// compact writer writes parses back to the value it was given.
#include <json/value.h>

#include <string>
#include <vector>

#include "base/json_util.h"
#include "base/utils.h"
#include "support/fuzz_support.h"

namespace {

const char* const kMembers[] = {"code", "msg", "result", "id", "transid", "params", "", "userid", "token"};

struct TArgsList {
  std::vector<std::string> keys;
  std::vector<std::string> values;
  bool operator==(const TArgsList& other) const { return keys == other.keys && values == other.values; }
};

TArgsList ArgsOf(const std::string& text) {
  TJsonArgs args;
  args.Parse(text);
  TArgsList list;
  for (int i = 0; i < args.Count(); ++i) {
    list.keys.push_back(args.KeyAt(i));
    list.values.push_back(args.ValueAt(i));
    FUZZ_CHECK(args.HasKey(list.keys.back()));
    FUZZ_CHECK(args.GetString(list.keys.back()) == list.values.back());
    FUZZ_CHECK(args.GetInt(list.keys.back()) == AtoiText(list.values.back()));
    if (i > 0) FUZZ_CHECK(list.keys[i - 1] < list.keys[i]);
  }
  FUZZ_CHECK(args.KeyAt(args.Count()).empty() && args.ValueAt(-1).empty());
  return list;
}

void ReadMembers(const Plugin& json, const Json::Value& value) {
  for (const char* name : kMembers) {
    const int has = json.HasJsonMember(value, name);
    const Json::Value member = json.GetJsonValue(value, name);
    FUZZ_CHECK(has == (value.isObject() && value.isMember(name) ? 1 : 0));
    if (!has) FUZZ_CHECK(member.isNull());
    const std::string text = json.GetJsonString(value, name);
    const int number = json.GetJsonInt(value, name);
    if (member.isString()) FUZZ_CHECK(text == member.asString());
    if (member.isBool()) FUZZ_CHECK(number == (member.asBool() ? 1 : 0));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const Plugin json;
  const Json::Value root = json.ParseJson(text);
  ReadMembers(json, root);
  if (root.isObject()) {
    for (const std::string& name : root.getMemberNames()) ReadMembers(json, root[name]);
  }
  ArgsOf(text);

  const std::string quoted = QuoteJsonString(text);
  const Json::Value back = json.ParseJson(quoted);
  FUZZ_CHECK(back.isString() && back.asString() == text);
  FUZZ_CHECK(JsonObjectBody(WrapJsonObject(quoted)) == quoted);

  if (!root.isNull()) {
    const std::string written = WriteCompactJson(root);
    FUZZ_CHECK(!written.empty() && written.back() == '\n');
    FUZZ_CHECK(json.ParseJson(written) == root);
  }
  if (root.isObject()) {
    const std::string written = WriteCompactJson(root);
    const TArgsList whole = ArgsOf(written);
    const std::string body = JsonObjectBody(written);
    FUZZ_CHECK(ArgsOf(body) == whole);
    FUZZ_CHECK(ArgsOf(body + ",") == whole);
  }
  return 0;
}
