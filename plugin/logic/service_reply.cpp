/*
 * Flattens one reply in the constructor into two parallel lists, which the getters search
 * linearly; an absent name gives an empty string, which converts to 0.
 */
#include "logic/service_reply.h"

#include "base/json_util.h"
#include "base/utils.h"

TServiceReply::TServiceReply(std::string text) {
  if (text.empty()) return;
  Plugin json;
  Json::Value root = json.ParseJson(text);
  if (root.isNull()) return;
  ok = 1;
  // An array or a bare number still counts as parsed: ok stays 1 while the other members keep
  // their defaults.
  if (!root.isObject()) return;
  code = json.GetJsonInt(root, "code");
  msg = json.GetJsonString(root, "msg");
  Json::Value result = json.GetJsonValue(root, "result");
  if (!result.isObject()) return;
  for (const std::string& name : result.getMemberNames()) {
    names.push_back(name);
    values.push_back(json.GetJsonString(result, name));
  }
}

std::string TServiceReply::GetString(const std::string& name) const {
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return values[i];
  }
  return "";
}

int TServiceReply::GetInt(const std::string& name) const { return AtoiText(GetString(name)); }

int64_t TServiceReply::GetInt64(const std::string& name) const { return Atoi64Text(GetString(name)); }
