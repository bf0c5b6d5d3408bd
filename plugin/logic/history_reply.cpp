#include "logic/history_reply.h"

#include <json/value.h>

#include <cstring>
#include <string_view>
#include <utility>

#include "base/json_util.h"
#include "base/utils.h"
#include "logic/msg_sync_manager.h"

namespace {

// Plain JSON read in one pass, keeping only the members storing uses. Read
// gives up (false) on whatever it does not take as plain: a comment, a byte
// order mark, an escape other than the two-character ones, a number that is
// not a short integer written plainly, a repeated member that is kept, a
// trailing comma, nesting deeper than kMaxDepth, anything after the object.
class TPlainReader {
 public:
  explicit TPlainReader(const std::string& text) : at_(text.data()), end_(text.data() + text.size()) {}

  bool Read(THistoryReply& reply) {
    SkipSpaces();
    reply.object = true;
    if (!ReadObject(0, [&](std::string_view key, unsigned& seen) { return RootMember(key, seen, reply); }))
      return false;
    SkipSpaces();
    return at_ == end_;
  }

 private:
  static constexpr int kMaxDepth = 64;

  // Members kept at each level, by bit, to refuse a repeated one.
  enum : unsigned {
    kCode = 1,
    kResult = 2,
    kMaxid = 1,
    kCount = 2,
    kFinish = 4,
    kReadid = 8,
    kArray = 16,
  };

  bool Take(char c) {
    if (at_ == end_ || *at_ != c) return false;
    ++at_;
    return true;
  }
  bool Next(char c) {
    SkipSpaces();
    return at_ != end_ && *at_ == c;
  }
  void SkipSpaces() {
    while (at_ != end_ && (*at_ == ' ' || *at_ == '\t' || *at_ == '\r' || *at_ == '\n')) ++at_;
  }

  // A string after its opening quote, decoded.
  bool ReadString(std::string& out) {
    out.clear();
    for (;;) {
      const char* plain = at_;
      while (at_ != end_ && *at_ != '"' && *at_ != '\\') ++at_;
      out.append(plain, static_cast<size_t>(at_ - plain));
      if (at_ == end_) return false;
      if (*at_++ == '"') return true;
      if (at_ == end_) return false;
      static constexpr char escapes[] = "\"\\/bfnrt";
      static constexpr char decoded[] = "\"\\/\b\f\n\r\t";
      const char* found = std::strchr(escapes, *at_);
      if (!found || *at_ == '\0') return false;
      out += decoded[found - escapes];
      ++at_;
    }
  }

  // Any value, with the text GetJsonString gives it (a string's own, an
  // integer's 32-bit digits, "1" or "0" for true or false, "" for null, an
  // object or an array) and, when asked, the number JsonId gives it.
  bool ReadValue(int depth, std::string& text, int64_t* id = nullptr) {
    int64_t number = 0;
    bool integer = false;
    if (!ReadText(depth, text, number, integer)) return false;
    if (id) *id = integer ? number : Atoi64Text(text);
    return true;
  }
  bool ReadText(int depth, std::string& text, int64_t& number, bool& integer) {
    SkipSpaces();
    if (at_ == end_) return false;
    switch (*at_) {
      case '"':
        ++at_;
        return ReadString(text);
      case '{':
        text.clear();
        return ReadObject(depth + 1, [this, depth](std::string_view, unsigned&) { return SkipValue(depth + 1); });
      case '[':
        text.clear();
        return ReadArray(depth + 1, [this, depth]() { return SkipValue(depth + 1); });
      case 't':
        text = "1";
        return Word("true");
      case 'f':
        text = "0";
        return Word("false");
      case 'n':
        text.clear();
        return Word("null");
      default:
        integer = true;
        if (!ReadInteger(number)) return false;
        text = JsonIntText(number);
        return true;
    }
  }
  bool SkipValue(int depth) {
    std::string ignored;
    return ReadValue(depth, ignored);
  }
  bool Word(const char* word) {
    const size_t n = std::strlen(word);
    if (static_cast<size_t>(end_ - at_) < n || std::memcmp(at_, word, n) != 0) return false;
    at_ += n;
    return at_ == end_ || !IsWordByte(*at_);
  }
  static bool IsWordByte(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '-' ||
           c == '+';
  }
  // -?(0|[1-9][0-9]*) of at most 18 digits, which every reader takes as the
  // same 64-bit integer.
  bool ReadInteger(int64_t& number) {
    const bool negative = Take('-');
    const char* digits = at_;
    number = 0;
    for (; at_ != end_ && *at_ >= '0' && *at_ <= '9'; ++at_) {
      if (at_ - digits == 18) return false;
      number = number * 10 + (*at_ - '0');
    }
    const size_t n = static_cast<size_t>(at_ - digits);
    if (n == 0 || (n > 1 && *digits == '0') || (at_ != end_ && IsWordByte(*at_))) return false;
    if (negative) number = -number;
    return true;
  }

  // An object; member(key, seen) reads each member's value.
  template <typename Member>
  bool ReadObject(int depth, Member member) {
    if (depth > kMaxDepth || !Take('{')) return false;
    unsigned seen = 0;
    if (Next('}')) return Take('}');
    std::string key;
    for (;;) {
      if (!Next('"')) return false;
      ++at_;
      if (!ReadString(key) || !Next(':')) return false;
      ++at_;
      if (!member(std::string_view(key), seen)) return false;
      if (Next(',')) {
        ++at_;
        continue;
      }
      return Next('}') && Take('}');
    }
  }
  template <typename Element>
  bool ReadArray(int depth, Element element) {
    if (depth > kMaxDepth || !Take('[')) return false;
    if (Next(']')) return Take(']');
    for (;;) {
      if (!element()) return false;
      if (Next(',')) {
        ++at_;
        continue;
      }
      return Next(']') && Take(']');
    }
  }

  // True the first time a kept member is seen.
  static bool First(unsigned& seen, unsigned bit) {
    if (seen & bit) return false;
    seen |= bit;
    return true;
  }

  bool RootMember(std::string_view key, unsigned& seen, THistoryReply& reply) {
    std::string text;
    if (key == "code") {
      if (!First(seen, kCode) || !ReadValue(1, text)) return false;
      reply.code = AtoiText(text);
      return true;
    }
    if (key == "result") {
      if (!First(seen, kResult)) return false;
      if (!Next('{')) return SkipValue(1);
      reply.result = true;
      return ReadObject(1, [&](std::string_view name, unsigned& fields) { return ResultMember(name, fields, reply); });
    }
    return SkipValue(1);
  }

  bool ResultMember(std::string_view key, unsigned& seen, THistoryReply& reply) {
    std::string text;
    const std::pair<const char*, unsigned> numbers[] = {{"maxid", kMaxid}, {"count", kCount}, {"finish", kFinish}};
    for (const auto& [name, bit] : numbers) {
      if (key != name) continue;
      int64_t id = 0;
      if (!First(seen, bit) || !ReadValue(2, text, &id)) return false;
      if (bit == kMaxid) reply.maxid = id;
      if (bit == kCount) reply.count = AtoiText(text);
      if (bit == kFinish) reply.finish = AtoiText(text);
      return true;
    }
    if (key == "readid") return First(seen, kReadid) && ReadValue(2, reply.readid);
    if (key == "array") {
      if (!First(seen, kArray)) return false;
      if (!Next('[')) return SkipValue(2);
      reply.array = true;
      return ReadArray(2, [&]() {
        reply.items.emplace_back();
        if (!Next('{')) return SkipValue(3);
        return ReadObject(3, [&](std::string_view name, unsigned& fields) {
          return ItemMember(name, fields, reply.items.back());
        });
      });
    }
    return SkipValue(2);
  }

  bool ItemMember(std::string_view key, unsigned& seen, THistoryItem& item) {
    std::string* const texts[] = {&item.fromuser, &item.fromgroup, &item.touser, &item.msgtype,
                                  &item.content,  &item.remark,    &item.curtime};
    const char* const textNames[] = {"fromuser", "fromgroup", "touser", "msgtype", "content", "remark", "curtime"};
    for (size_t i = 0; i < sizeof texts / sizeof texts[0]; ++i) {
      if (key == textNames[i]) return First(seen, 1u << i) && ReadValue(4, *texts[i]);
    }
    const char* const numberNames[] = {"id", "fromversion", "fromdev", "serialid"};
    for (size_t i = 0; i < sizeof numberNames / sizeof numberNames[0]; ++i) {
      if (key != numberNames[i]) continue;
      std::string text;
      int64_t id = 0;
      if (!First(seen, 1u << (8 + i)) || !ReadValue(4, text, &id)) return false;
      switch (i) {
        case 0:
          item.id = id;
          break;
        case 1:
          item.fromversion = AtoiText(text);
          break;
        case 2:
          item.fromdev = AtoiText(text);
          break;
        default:
          item.hasSerialid = true;
          item.serialid = id;
      }
      return true;
    }
    return SkipValue(4);
  }

  const char* at_;
  const char* end_;
};

}  // namespace

THistoryItem ReadHistoryItem(const Json::Value& message) {
  const Plugin json;
  THistoryItem item;
  item.id = TMsgSyncManager::JsonId(message, "id");
  item.fromuser = json.GetJsonString(message, "fromuser");
  item.fromgroup = json.GetJsonString(message, "fromgroup");
  item.touser = json.GetJsonString(message, "touser");
  item.msgtype = json.GetJsonString(message, "msgtype");
  item.content = json.GetJsonString(message, "content");
  item.remark = json.GetJsonString(message, "remark");
  item.curtime = json.GetJsonString(message, "curtime");
  item.fromversion = json.GetJsonInt(message, "fromversion");
  item.fromdev = json.GetJsonInt(message, "fromdev");
  item.hasSerialid = json.HasJsonMember(message, "serialid") != 0;
  if (item.hasSerialid) item.serialid = TMsgSyncManager::JsonId(message, "serialid");
  return item;
}

bool ReadPlainHistoryReply(const std::string& text, THistoryReply& reply) { return TPlainReader(text).Read(reply); }

THistoryReply ReadHistoryReply(const std::string& text) {
  {
    THistoryReply reply;
    if (ReadPlainHistoryReply(text, reply)) return reply;
  }
  return ReadHistoryDocument(text);
}

THistoryReply ReadHistoryDocument(const std::string& text) {
  THistoryReply reply;
  const Plugin json;
  const Json::Value root = json.ParseJson(text);
  if (!root.isObject()) return reply;
  reply.object = true;
  reply.code = json.GetJsonInt(root, "code");
  const Json::Value* result = root.find("result", "result" + 6);
  if (!result || !result->isObject()) return reply;
  reply.result = true;
  reply.maxid = TMsgSyncManager::JsonId(*result, "maxid");
  reply.count = json.GetJsonInt(*result, "count");
  reply.finish = json.GetJsonInt(*result, "finish");
  reply.readid = json.GetJsonString(*result, "readid");
  const Json::Value* array = result->find("array", "array" + 5);
  if (!array || !array->isArray()) return reply;
  reply.array = true;
  reply.items.reserve(array->size());
  for (const Json::Value& message : *array) reply.items.push_back(ReadHistoryItem(message));
  return reply;
}
