/*
 * Reads JSON through jsoncpp and writes it by joining pieces of text. Reading starts with
 * ParseJson, which builds a tree; FindMember then locates a member by name and TextOf turns it
 * into text, on which GetJsonInt and TJsonArgs build. Exceptions raised inside the Plugin readers
 * end there as null, "" or 0. On the writing side the field builders leave a trailing comma, so
 * items can be joined in sequence, and WrapJsonObject or BuildResultJson drops the last comma when
 * it adds the braces.
 */
#include "base/json_util.h"

#include <json/reader.h>
#include <json/writer.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/utils.h"

// Both limits are included: 2147483647 gives its text, 2147483648 gives "". A value out of range
// is refused, not cut to 32 bits.
std::string JsonIntText(int64_t value) {
  if (value < INT32_MIN || value > INT32_MAX) return std::string();
  return std::to_string(static_cast<int32_t>(value));
}

const Json::Value& JsonMember(const Json::Value& value, const char* name) {
  const Json::Value* member = value.isObject() ? value.find(name, name + std::strlen(name)) : nullptr;
  // The shared null has static lifetime, so the reference is valid for a missing member too. For a
  // member that was found it lasts only while value stays alive and unchanged.
  return member ? *member : Json::Value::nullSingleton();
}

Json::Value Plugin::ParseJson(const std::string& text) const {
  try {
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) return Json::Value();
    return root;
  } catch (...) {
    return Json::Value();
  }
}

// A member holding null counts as present here, while GetJsonValue returns null both for it and
// for a missing member.
int Plugin::HasJsonMember(const Json::Value& value, const std::string& name) const {
  try {
    return value.isObject() && value.isMember(name) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

namespace {

// The member of an object, read in place; null when value is no object or
// has no such member.
const Json::Value* FindMember(const Json::Value& value, const std::string& name) {
  // jsoncpp's find accepts only objects and null, so the type is tested first. The pointer points
  // into value and must not outlive it.
  return value.isObject() ? value.find(name.data(), name.data() + name.size()) : nullptr;
}

// A member's value as GetJsonString gives it.
std::string TextOf(const Json::Value& member) {
  switch (member.type()) {
    case Json::stringValue:
      return member.asString();
    case Json::intValue:
      return JsonIntText(member.asInt64());
    case Json::uintValue:
      // An unsigned value from INT32_MAX up has no 32-bit form.
      return member.asUInt64() < static_cast<uint64_t>(INT32_MAX)
                 ? JsonIntText(static_cast<int64_t>(member.asUInt64()))
                 : std::string();
    case Json::booleanValue:
      return member.asBool() ? "1" : "0";
    case Json::realValue: {
      // "%f" writes large numbers in full: the largest double has 309 digits before the point, so
      // with sign, point and six decimals it takes 317 characters and fits.
      char buf[512];
      std::snprintf(buf, sizeof buf, "%f", member.asDouble());
      return buf;
    }
    case Json::nullValue:
    case Json::arrayValue:
    case Json::objectValue:
      return std::string();
  }
  return std::string();
}

}  // namespace

Json::Value Plugin::GetJsonValue(const Json::Value& value, const std::string& name) const {
  try {
    const Json::Value* member = FindMember(value, name);
    return member ? *member : Json::Value();
  } catch (...) {
    return Json::Value();
  }
}

std::string Plugin::GetJsonString(const Json::Value& value, const std::string& name) const {
  try {
    const Json::Value* member = FindMember(value, name);
    return member ? TextOf(*member) : std::string();
  } catch (...) {
  }
  return std::string();
}

int Plugin::GetJsonInt(const Json::Value& value, const std::string& name) const {
  try {
    const Json::Value* member = FindMember(value, name);
    if (!member) return 0;
    if (member->isBool()) return member->asBool() ? 1 : 0;
    // The number is read from its text, so 2.9 becomes "2.900000" and then 2, and an integer
    // beyond 32 bits arrives as "".
    return AtoiText(TextOf(*member));
  } catch (...) {
  }
  return 0;
}

void TJsonArgs::Parse(const std::string& text) {
  // Clearing comes before the early returns, so text that cannot be parsed leaves no entries from
  // an earlier call. Both lists then grow in step, which keeps a key and its value at the same
  // index.
  keys_.clear();
  values_.clear();
  if (text.empty()) return;
  const Plugin plugin;
  const Json::Value root = plugin.ParseJson(WrapJsonObject(text));
  if (!root.isObject()) return;
  // Member names come out in ascending byte order.
  for (const std::string& name : root.getMemberNames()) {
    keys_.push_back(name);
    values_.push_back(plugin.GetJsonString(root, name));
  }
}

int TJsonArgs::Count() const { return static_cast<int>(keys_.size()); }

std::string TJsonArgs::KeyAt(int index) const {
  return index >= 0 && index < Count() ? keys_[static_cast<size_t>(index)] : std::string();
}

std::string TJsonArgs::ValueAt(int index) const {
  return index >= 0 && index < Count() ? values_[static_cast<size_t>(index)] : std::string();
}

bool TJsonArgs::HasKey(const std::string& key) const {
  for (const std::string& k : keys_) {
    if (k == key) return true;
  }
  return false;
}

// The result is "" for a missing key and also for one whose value is empty, null, an array or an
// object; HasKey tells these cases apart.
std::string TJsonArgs::GetString(const std::string& key) const {
  for (size_t i = 0; i < keys_.size(); ++i) {
    if (keys_[i] == key) return values_[i];
  }
  return std::string();
}

int TJsonArgs::GetInt(const std::string& key) const { return AtoiText(GetString(key)); }

std::string MakeJsonKey(const std::string& key) { return "\"" + key + "\": "; }

void AppendQuotedJson(std::string& out, std::string_view text, bool upperHex) {
  static const char kUpper[] = "0123456789ABCDEF";
  static const char kLower[] = "0123456789abcdef";
  const char* hex = upperHex ? kUpper : kLower;
  out += '"';
  const char* plain = text.data();  // the start of the run not yet written
  const char* const end = text.data() + text.size();
  for (const char* c = text.data(); c != end; ++c) {
    // The cast keeps bytes from 128 up positive; as signed characters they would compare below
    // 0x20 and be escaped instead of copied.
    const unsigned char byte = static_cast<unsigned char>(*c);
    if (byte >= 0x20 && byte != '"' && byte != '\\') continue;
    out.append(plain, c);
    plain = c + 1;
    switch (byte) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: {
        // Each half of the byte selects one digit: 0x1f splits into 1 and 15 and ends as 001F or
        // 001f.
        const char escape[] = {'\\', 'u', '0', '0', hex[byte >> 4], hex[byte & 15]};
        out.append(escape, sizeof escape);
      }
    }
  }
  // Writes what follows the last escape; a text that needed no escape is copied whole here.
  out.append(plain, end);
  out += '"';
}

std::string QuoteJsonString(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 2);
  AppendQuotedJson(out, text, true);
  return out;
}

std::string MakeJsonStringField(const std::string& key, const std::string& value) {
  return MakeJsonKey(key) + QuoteJsonString(value) + ",";
}

std::string MakeJsonIntField(const std::string& key, int32_t value) {
  return MakeJsonKey(key) + IntToText(value) + ",";
}

std::string MakeJsonInt64Field(const std::string& key, int64_t value) {
  return MakeJsonKey(key) + std::to_string(value) + ",";
}

std::string WrapJsonObject(const std::string& items) {
  if (items.empty() || items.front() == '{') return items;
  std::string body = items;
  if (body.back() == ',') body.pop_back();
  return "{" + body + "}";
}

std::string JsonObjectBody(const std::string& text) {
  const std::string trimmed = TrimString(text);
  if (trimmed.empty()) return text;
  if (trimmed.size() >= 2 && trimmed.front() == '{' && trimmed.back() == '}') {
    return trimmed.substr(1, trimmed.size() - 2);
  }
  return trimmed;
}

// The items "a": 1, become {"code": 1,"msg": "OK","result": {"a": 1}}, and empty items give an
// empty result object.
std::string BuildResultJson(const std::string& items) {
  // The items' last comma is dropped so the text stays valid JSON for strict readers.
  std::string body = items;
  if (!body.empty() && body.back() == ',') body.pop_back();
  return "{" + MakeJsonIntItem("code", 1) + MakeJsonStringItem("msg", "OK") + MakeJsonKey("result") + "{" + body +
         "}}";
}

std::string WriteCompactJson(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  builder["commentStyle"] = "None";
  return Json::writeString(builder, value) + "\n";
}

std::string GetJsonIdText(const Json::Value& object, const std::string& name) {
  const Plugin json;
  const Json::Value member = json.GetJsonValue(object, name);
  // An id such as 5000000000 would come back as "" from GetJsonString, so whole numbers are tried
  // at 64 bits first. The unsigned test below takes those above the signed maximum.
  if (member.isInt64()) return std::to_string(member.asInt64());
  if (member.isUInt64()) return std::to_string(member.asUInt64());
  return json.GetJsonString(object, name);
}
