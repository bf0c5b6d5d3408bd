/*
 * Turns the text of a friend list reply into a TFriendListReply by one of two routes with the same
 * result. The one-pass reader fills the reply while it walks the text and gives up with false on a
 * text it does not take; the document reader then starts from a fresh reply. Because of that, what
 * the first reader leaves behind after a failure is not to be used.
 */
#include "logic/friend_list_reply.h"

#include <json/value.h>

#include <string_view>

#include "base/json_util.h"
#include "base/plain_json.h"
#include "base/utils.h"

namespace {

// A reply read in one pass; a repeated member that is kept is left to the
// JSON library.
class TFriendListPlainReader {
 public:
  explicit TFriendListPlainReader(const std::string& text) : json_(text) {}

  bool Read(TFriendListReply& reply) {
    int code = 0;
    bool result = false;
    const bool read = json_.ReadServiceReply(code, result, [&](std::string_view key, unsigned& seen) {
      return ResultMember(key, seen, reply);
    });
    if (!read) return false;
    // The members of "result" may come before "code", so they are stored before the code is known.
    // With "version" 7 and then "code" 5, version is put back to 0 here, as the document reader
    // would give it.
    if (code != 1) reply = TFriendListReply();
    reply.ok = code == 1;
    return true;
  }

 private:
  // Members kept in "result", by bit.
  enum : unsigned { kVersion = 1, kBlack = 2, kTop = 4, kRemarks = 8, kFriends = 16 };

  bool ResultMember(std::string_view key, unsigned& seen, TFriendListReply& reply) {
    if (key == "version") return TPlainJsonReader::First(seen, kVersion) && json_.ReadNumber(2, reply.version);
    if (key == "black") return TPlainJsonReader::First(seen, kBlack) && json_.ReadValue(2, reply.black);
    if (key == "top") return TPlainJsonReader::First(seen, kTop) && json_.ReadValue(2, reply.top);
    const bool remarks = key == "remarks";
    if (!remarks && key != "friends") return json_.SkipValue(2);
    // Both lists share the path below. The bit is taken before the type is looked at, so a
    // repeated "friends" fails the read even when one of the two is no array.
    if (!TPlainJsonReader::First(seen, remarks ? kRemarks : kFriends)) return false;
    if (json_.Peek() != '[') return json_.SkipValue(2);
    return json_.ReadArray(2, [&]() {
      // The two members of an element: "acc" and "name" or "deleted".
      std::string acc;
      std::string other;
      if (json_.Peek() == '{') {
        const char* second = remarks ? "name" : "deleted";
        const bool read = json_.ReadObject(3, [&](std::string_view name, unsigned& kept) {
          if (name == "acc") return TPlainJsonReader::First(kept, 1) && json_.ReadValue(3, acc);
          if (name == second) return TPlainJsonReader::First(kept, 2) && json_.ReadValue(3, other);
          return json_.SkipValue(3);
        });
        if (!read) return false;
      } else if (!json_.SkipValue(3)) {
        return false;
      }
      // An element that is no object still adds an entry, with both texts empty, so the list keeps
      // one entry for each element.
      if (remarks) {
        reply.remarks.emplace_back(std::move(acc), std::move(other));
      } else {
        reply.friends.emplace_back(std::move(acc), AtoiText(other) != 0);
      }
      return true;
    });
  }

  TPlainJsonReader json_;
};

}  // namespace

bool ReadPlainFriendListReply(const std::string& text, TFriendListReply& reply) {
  return TFriendListPlainReader(text).Read(reply);
}

TFriendListReply ReadFriendListReply(const std::string& text) {
  return ReadPlainOrDocument(text, ReadPlainFriendListReply, ReadFriendListDocument);
}

TFriendListReply ReadFriendListDocument(const std::string& text) {
  TFriendListReply reply;
  const Plugin json;
  const Json::Value root = json.ParseJson(text);
  // Returns the default reply, with ok false, before anything of "result" is read.
  if (!root.isObject() || json.GetJsonInt(root, "code") != 1) return reply;
  reply.ok = true;
  const Json::Value& result = JsonMember(root, "result");
  reply.version = json.GetJsonInt(result, "version");
  reply.black = json.GetJsonString(result, "black");
  reply.top = json.GetJsonString(result, "top");
  const Json::Value& remarks = JsonMember(result, "remarks");
  if (remarks.isArray()) {
    for (const Json::Value& remark : remarks)
      reply.remarks.emplace_back(json.GetJsonString(remark, "acc"), json.GetJsonString(remark, "name"));
  }
  const Json::Value& friends = JsonMember(result, "friends");
  if (friends.isArray()) {
    for (const Json::Value& item : friends)
      reply.friends.emplace_back(json.GetJsonString(item, "acc"), json.GetJsonInt(item, "deleted") != 0);
  }
  return reply;
}
