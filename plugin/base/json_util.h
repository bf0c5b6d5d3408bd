// JSON reading through jsoncpp without exceptions reaching the caller, a flat
// list of an object's members as texts, and the builders that write JSON
// objects by concatenating "key": value, items.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/export.h"

// The JSON readers. A missing or mistyped member yields the empty result
// (null value, "", 0), never an error.
class PLUGIN_EXPORT Plugin {
 public:
  // The parsed value (comments allowed); null when text is not valid JSON.
  Json::Value ParseJson(const std::string& text) const;
  // 1 when value is an object with the member, else 0.
  int HasJsonMember(const Json::Value& value, const std::string& name) const;
  // A copy of the member, or null.
  Json::Value GetJsonValue(const Json::Value& value, const std::string& name) const;
  // The member as text: a string unchanged; integers and booleans as their
  // 32-bit "%d" text (true "1", false "0"; "" when out of range); a real with
  // "%f"; null, arrays and objects "".
  std::string GetJsonString(const Json::Value& value, const std::string& name) const;
  // A boolean as 1 or 0, anything else GetJsonString read with atoi rules.
  int GetJsonInt(const Json::Value& value, const std::string& name) const;
};

// A member of an object read in place (a large list is not copied); null
// when value is no object or lacks it.
const Json::Value& JsonMember(const Json::Value& value, const char* name);

// An integer member's text as GetJsonString gives it: its 32-bit "%d"
// text, "" out of range.
std::string JsonIntText(int64_t value);

// An object's members as two parallel lists of texts, in ascending byte order
// of the names.
class TJsonArgs {
 public:
  TJsonArgs() = default;

  // Replaces the list with the members of a JSON object text, which may lack
  // its braces and end with a comma. Values are as Plugin::GetJsonString
  // gives them. Text that is not an object leaves the list empty.
  void Parse(const std::string& text);
  int Count() const;
  // The key or value at index; "" outside 0..Count()-1.
  std::string KeyAt(int index) const;
  std::string ValueAt(int index) const;
  bool HasKey(const std::string& key) const;
  // The value of the first key equal to key, or "".
  std::string GetString(const std::string& key) const;
  // GetString read with atoi rules; 0 when missing.
  int GetInt(const std::string& key) const;

 private:
  std::vector<std::string> keys_;
  std::vector<std::string> values_;
};

// "\"key\": " with the key not escaped.
std::string MakeJsonKey(const std::string& key);
// The text as a JSON string: quotes and backslashes escaped, \b \f \n \r \t,
// other bytes below 32 as \u00XX; bytes from 128 up copied.
std::string QuoteJsonString(const std::string& text);
// Appends the text quoted the same way, the \u escapes' hex digits in upper
// or (as jsoncpp writes them) lower case.
void AppendQuotedJson(std::string& out, std::string_view text, bool upperHex);
// "\"key\": \"value\"," with the value quoted.
std::string MakeJsonStringField(const std::string& key, const std::string& value);
inline std::string MakeJsonStringItem(const std::string& key, const std::string& value) {
  return MakeJsonStringField(key, value);
}
// "\"key\": value," with the "%d" text of value.
std::string MakeJsonIntField(const std::string& key, int32_t value);
inline std::string MakeJsonIntItem(const std::string& key, int32_t value) {
  return MakeJsonIntField(key, value);
}
// "\"key\": value," with the decimal text of a 64-bit value, for ids that
// outgrow 32 bits.
std::string MakeJsonInt64Field(const std::string& key, int64_t value);
// Items into an object: "" stays "", a text starting with "{" is returned
// unchanged, otherwise one trailing "," is dropped and braces are added.
std::string WrapJsonObject(const std::string& items);
// {"code": 1, "msg": "OK", "result": {<items>}}, items being JSON items
// each followed by a comma.
std::string BuildResultJson(const std::string& items);
// The trimmed text without its outer braces; the trimmed text when it is not
// braced; the text as given when it trims to "".
std::string JsonObjectBody(const std::string& text);

// The value as the old compact writer wrote it: members in ascending byte
// order of their names, no spaces, UTF-8 bytes as they are, and one trailing
// "\n".
std::string WriteCompactJson(const Json::Value& value);

// An id member as decimal text: a string as sent, an integer in full (ids
// outgrow the 32 bits of Plugin::GetJsonString), anything else as
// Plugin::GetJsonString gives it.
std::string GetJsonIdText(const Json::Value& object, const std::string& name);
