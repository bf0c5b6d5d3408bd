/*
 * Turns the text of a history reply into a THistoryReply by two routes that fill the same fields.
 * ReadHistoryReply offers both to ReadPlainOrDocument: the plain route descends through nested
 * callbacks, from the reply to "result", to "array" and to each message, while the document route
 * walks the tree the JSON library builds. A member added to one route has to be added to the other
 * with the same conversion, or a reply would read differently depending on how it is written.
 */
#include "logic/history_reply.h"

#include <json/value.h>

#include <string_view>
#include <utility>

#include "base/json_util.h"
#include "base/plain_json.h"
#include "base/utils.h"
#include "logic/msg_sync_manager.h"

namespace {

// A history reply read in one pass by the plain reader, keeping only the
// members storing uses; a repeated kept member is left to the JSON library.
class THistoryPlainReader {
 public:
  explicit THistoryPlainReader(const std::string& text) : json_(text) {}

  bool Read(THistoryReply& reply) {
    // Set before the text is looked at, so the mark counts only together with a true return.
    reply.object = true;
    return json_.ReadServiceReply(reply.code, reply.result, [&](std::string_view key, unsigned& seen) {
      return ResultMember(key, seen, reply);
    });
  }

 private:
  // Members kept in "result", by bit, to refuse a repeated one.
  enum : unsigned {
    kMaxid = 1,
    kCount = 2,
    kFinish = 4,
    kReadid = 8,
    kArray = 16,
  };

  bool ResultMember(std::string_view key, unsigned& seen, THistoryReply& reply) {
    std::string text;
    const std::pair<const char*, unsigned> numbers[] = {{"maxid", kMaxid}, {"count", kCount}, {"finish", kFinish}};
    for (const auto& [name, bit] : numbers) {
      if (key != name) continue;
      // One read gives both forms of the value: maxid needs the 64-bit id, while count and finish
      // are ints made from the text by AtoiText.
      int64_t id = 0;
      if (!TPlainJsonReader::First(seen, bit) || !json_.ReadValue(2, text, &id)) return false;
      if (bit == kMaxid) reply.maxid = id;
      if (bit == kCount) reply.count = AtoiText(text);
      if (bit == kFinish) reply.finish = AtoiText(text);
      return true;
    }
    if (key == "readid") return TPlainJsonReader::First(seen, kReadid) && json_.ReadValue(2, reply.readid);
    if (key == "array") {
      if (!TPlainJsonReader::First(seen, kArray)) return false;
      // A member "array" of another kind is passed over and the mark stays false, just as the
      // document route leaves it.
      if (!json_.Next('[')) return json_.SkipValue(2);
      reply.array = true;
      return json_.ReadArray(2, [&]() {
        // Added before the element's kind is known, so items keeps one entry per element: in
        // [5,{"id":7}] the id 7 lands in the second item on both routes.
        reply.items.emplace_back();
        if (!json_.Next('{')) return json_.SkipValue(3);
        return json_.ReadObject(3, [&](std::string_view name, unsigned& fields) {
          return ItemMember(name, fields, reply.items.back());
        });
      });
    }
    return json_.SkipValue(2);
  }

  bool ItemMember(std::string_view key, unsigned& seen, THistoryItem& item) {
    std::string* const texts[] = {&item.fromuser, &item.fromgroup, &item.touser, &item.msgtype,
                                  &item.content,  &item.remark,    &item.curtime};
    const char* const textNames[] = {"fromuser", "fromgroup", "touser", "msgtype", "content", "remark", "curtime"};
    // The index ties three things together: the field, its name and its bit in seen. Both arrays
    // must keep the same order.
    for (size_t i = 0; i < sizeof texts / sizeof texts[0]; ++i) {
      if (key == textNames[i]) return TPlainJsonReader::First(seen, 1u << i) && json_.ReadValue(4, *texts[i]);
    }
    const char* const numberNames[] = {"id", "fromversion", "fromdev", "serialid"};
    for (size_t i = 0; i < sizeof numberNames / sizeof numberNames[0]; ++i) {
      if (key != numberNames[i]) continue;
      std::string text;
      int64_t id = 0;
      // Numbers take the bits from 8 up, clear of the texts' bits 0 to 6 in the same mask;
      // "serialid", with i at 3, is bit 11.
      if (!TPlainJsonReader::First(seen, 1u << (8 + i)) || !json_.ReadValue(4, text, &id)) return false;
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
          // Tells a serialid sent as 0 from one that is missing.
          item.hasSerialid = true;
          item.serialid = id;
      }
      return true;
    }
    return json_.SkipValue(4);
  }

  TPlainJsonReader json_;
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

bool ReadPlainHistoryReply(const std::string& text, THistoryReply& reply) {
  return THistoryPlainReader(text).Read(reply);
}

THistoryReply ReadHistoryReply(const std::string& text) {
  return ReadPlainOrDocument(text, ReadPlainHistoryReply, ReadHistoryDocument);
}

THistoryReply ReadHistoryDocument(const std::string& text) {
  THistoryReply reply;
  const Plugin json;
  const Json::Value root = json.ParseJson(text);
  // Each early return keeps the marks set so far, so the caller can see how deep the reply was
  // well formed: {"code":1} gives object true, code 1 and result false.
  if (!root.isObject()) return reply;
  reply.object = true;
  reply.code = json.GetJsonInt(root, "code");
  // find takes the name as a begin and an end pointer, so the 6 has to stay the length of
  // "result".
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
