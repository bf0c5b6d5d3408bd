// A history reply read once into what storing it uses: the reply's code and
// marks, and each message's members as the JSON helpers read them (texts by
// GetJsonString, numbers by GetJsonInt, ids by JsonId). A reply in plain
// JSON is read in one pass without building a document; any other text (a
// comment, a "\u" escape, a real number, a repeated member, ...) is read
// through the JSON library, with the same result.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Json {
class Value;
}

// One element of a reply's "array"; an element that is no object reads as
// the defaults.
struct THistoryItem {
  int64_t id = 0;
  std::string fromuser;
  std::string fromgroup;
  std::string touser;
  std::string msgtype;
  std::string content;
  std::string remark;
  std::string curtime;
  int fromversion = 0;
  int fromdev = 0;
  bool hasSerialid = false;
  int64_t serialid = 0;
};

// The reply's members; the defaults for what it lacks.
struct THistoryReply {
  bool object = false;  // the text is a JSON object
  int code = 0;
  bool result = false;  // its "result" is an object
  int64_t maxid = 0;
  int count = 0;
  int finish = 0;
  std::string readid;
  bool array = false;  // the result's "array" is an array
  std::vector<THistoryItem> items;
};

THistoryReply ReadHistoryReply(const std::string& text);
// Its two readers: the one-pass reader of plain JSON, false (with reply
// left partly filled) for a text it does not take; and the reader of the
// document the JSON library makes of any text.
bool ReadPlainHistoryReply(const std::string& text, THistoryReply& reply);
THistoryReply ReadHistoryDocument(const std::string& text);
// One element as the document reader reads it.
THistoryItem ReadHistoryItem(const Json::Value& message);
