// The parsed form of one reply text of the HTTP service: its "code", its
// "msg" and every member of its "result" object as text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TServiceReply {
 public:
  // Never fails: text that is empty or not JSON leaves ok 0, code 0 and
  // no members; a JSON text sets ok 1 (with no members when it has no
  // "result" object); a missing "code" reads 0.
  explicit TServiceReply(std::string text);

  // The first "result" member named exactly `name` as text (as
  // Plugin::GetJsonString gives it); "" when there is none.
  std::string GetString(const std::string& name) const;
  // GetString read with atoi rules; 0 when absent or not a number.
  int GetInt(const std::string& name) const;
  // GetString read with strtoll rules, for 64-bit ids; 0 when absent.
  int64_t GetInt64(const std::string& name) const;

  int ok = 0;
  int code = 0;
  std::string msg;
  std::vector<std::string> names;   // "result" members in ascending byte order
  std::vector<std::string> values;  // their texts, parallel to names
};
