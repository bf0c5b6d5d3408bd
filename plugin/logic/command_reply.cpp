/*
 * Flattens a service reply into two parallel lists once, in the constructor, so that later lookups
 * need no JSON.
 */
#include "logic/command_reply.h"

#include "base/json_util.h"
#include "base/utils.h"

TCommandReply::TCommandReply(std::string text) {
  if (text.empty()) return;
  Plugin json;
  Json::Value root = json.ParseJson(text);
  if (root.isNull()) return;
  // Set before the object check, so a JSON array also counts as parsed, with code 0.
  parsed = 1;
  if (!root.isObject()) return;
  code = json.GetJsonInt(root, "code");
  msg = json.GetJsonString(root, "msg");
  Json::Value result = json.GetJsonValue(root, "result");
  if (!result.isObject()) return;
  for (const std::string& name : result.getMemberNames()) {
    // Both lists grow together; GetString relies on equal positions.
    names.push_back(name);
    values.push_back(json.GetJsonString(result, name));
  }
}

std::string TCommandReply::GetString(const std::string& name) const {
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return values[i];
  }
  return "";
}

int TCommandReply::GetInt(const std::string& name) const { return AtoiText(GetString(name)); }
