// The parsed form of one reply text of the HTTP service: its "code", its
// "msg" and every member of its "result" object as text.
#pragma once

#include <string>
#include <vector>

class TCommandReply {
 public:
  // Never fails: text that is empty or not JSON leaves parsed 0, code 0 and
  // no members; a JSON text sets parsed 1 (with no members when it has no
  // "result" object); a missing "code" reads 0.
  explicit TCommandReply(std::string text);

  // The first "result" member named exactly `name` as text (as
  // Plugin::GetJsonString gives it); "" when there is none.
  std::string GetString(const std::string& name) const;
  // GetString read with atoi rules; 0 when absent or not a number.
  int GetInt(const std::string& name) const;

  int parsed = 0;
  int code = 0;
  std::string msg;
  std::vector<std::string> names;   // "result" members in ascending byte order
  std::vector<std::string> values;  // their texts, parallel to names
};
