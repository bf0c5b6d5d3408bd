// A one-pass reader of plain JSON, for replies whose few members are read
// straight into records without building a document. Every read gives up
// (false) on what it does not take as plain: a comment, a byte order mark,
// an escape other than the two-character ones, a number that is not a short
// integer written plainly, a trailing comma, nesting deeper than kMaxDepth.
// A caller that gets false reads the text through the JSON library instead,
// which keeps its results the same for every text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class TPlainJsonReader {
 public:
  static constexpr int kMaxDepth = 64;

  explicit TPlainJsonReader(const std::string& text) : at_(text.data()), end_(text.data() + text.size()) {}

  // The whole text as one object, member(key, seen) reading each member's
  // value, and nothing after it but blanks.
  template <typename Member>
  bool ReadRoot(Member member) {
    SkipSpaces();
    if (!ReadObject(0, member)) return false;
    SkipSpaces();
    return at_ == end_;
  }

  // A service reply as the whole text: the root's "code" (as GetJsonInt
  // reads it) and, when its "result" is an object, each member of that
  // through member(key, seen); result tells whether it was one. Other
  // members are skipped; a repeated "code" or "result" is not taken.
  template <typename Member>
  bool ReadServiceReply(int& code, bool& result, Member member) {
    return ReadRoot([&](std::string_view key, unsigned& seen) {
      if (key == "code") return First(seen, 1) && ReadNumber(1, code);
      if (key != "result") return SkipValue(1);
      if (!First(seen, 2)) return false;
      if (!Next('{')) return SkipValue(1);
      result = true;
      return ReadObject(1, member);
    });
  }

  // An object at depth: member(key, seen) reads each member's value; seen
  // starts at 0 for each object, for First.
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
  // An array at depth: element() reads each element.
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

  // Any value, with the text Plugin::GetJsonString gives it (a string's own,
  // an integer's 32-bit digits, "1" or "0" for true or false, "" for null, an
  // object or an array) and, when asked, the number TMsgSyncManager::JsonId
  // gives it.
  bool ReadValue(int depth, std::string& text, int64_t* id = nullptr);
  bool SkipValue(int depth);
  // Any value, with the number GetJsonInt gives it.
  bool ReadNumber(int depth, int& number);
  // True when, after blanks, c comes next (it is not taken).
  bool Next(char c);
  // The byte that comes next after blanks ('\0' at the end), which tells a
  // value's kind before it is read.
  char Peek();

  // True the first time bit is seen: a member read twice is left to the JSON
  // library, which keeps the last one.
  static bool First(unsigned& seen, unsigned bit) {
    if (seen & bit) return false;
    seen |= bit;
    return true;
  }

 private:
  bool Take(char c);
  void SkipSpaces();
  bool ReadString(std::string& out);
  bool ReadText(int depth, std::string& text, int64_t& number, bool& integer);
  bool Word(const char* word);
  bool ReadInteger(int64_t& number);

  const char* at_;
  const char* end_;
};

// The reply read by plain in one pass when it takes the text, else by
// document through the JSON library.
template <typename Reply>
Reply ReadPlainOrDocument(const std::string& text, bool (*plain)(const std::string&, Reply&),
                          Reply (*document)(const std::string&)) {
  {
    Reply reply;
    if (plain(text, reply)) return reply;
  }
  return document(text);
}
