// A getfriend.do reply read once into what storing it uses, each member as
// the JSON helpers read it (texts by GetJsonString, numbers by GetJsonInt).
// A reply in plain JSON is read in one pass without building a document;
// any other text (a comment, a "\u" escape, a real number, a repeated
// member, ...) is read through the JSON library, with the same result.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct TFriendListReply {
  bool ok = false;  // the text is a JSON object with "code" 1; nothing below is read otherwise
  int version = 0;
  std::string black;
  std::string top;
  // "remarks" when it is an array: each element's "acc" and "name" ("" for
  // an element that is no object).
  std::vector<std::pair<std::string, std::string>> remarks;
  // "friends" when it is an array: each element's "acc" and whether its
  // "deleted" is not 0.
  std::vector<std::pair<std::string, bool>> friends;
};

TFriendListReply ReadFriendListReply(const std::string& text);
// Its two readers: the one-pass reader of plain JSON, false (with reply
// left partly filled) for a text it does not take; and the reader of the
// document the JSON library makes of any text.
bool ReadPlainFriendListReply(const std::string& text, TFriendListReply& reply);
TFriendListReply ReadFriendListDocument(const std::string& text);
