/*
 * Moves one cursor, at_, forward to end_ and builds no document. ReadText chooses a reader by the
 * first byte after blanks; nested containers go through SkipValue back into ReadText one depth
 * further, until the limit in ReadObject or ReadArray refuses them. A false return leaves the
 * cursor and the outputs wherever the read stopped, so a caller must drop the whole result.
 */
#include "base/plain_json.h"

#include <cstring>

#include "base/json_util.h"
#include "base/utils.h"

namespace {

// Bytes that would carry a word or number on; finding one right after a value makes the read fail,
// so "truex" or "12.5" is refused, not cut short.
bool IsWordByte(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '-' ||
         c == '+';
}

}  // namespace

bool TPlainJsonReader::Take(char c) {
  if (at_ == end_ || *at_ != c) return false;
  ++at_;
  return true;
}

bool TPlainJsonReader::Next(char c) {
  SkipSpaces();
  return at_ != end_ && *at_ == c;
}

char TPlainJsonReader::Peek() {
  SkipSpaces();
  return at_ == end_ ? '\0' : *at_;
}

void TPlainJsonReader::SkipSpaces() {
  while (at_ != end_ && (*at_ == ' ' || *at_ == '\t' || *at_ == '\r' || *at_ == '\n')) ++at_;
}

// A string after its opening quote, decoded.
bool TPlainJsonReader::ReadString(std::string& out) {
  out.clear();
  for (;;) {
    const char* plain = at_;
    while (at_ != end_ && *at_ != '"' && *at_ != '\\') ++at_;
    out.append(plain, static_cast<size_t>(at_ - plain));
    if (at_ == end_) return false;
    // The step takes the byte in either case: a quote ends the string, otherwise it was a
    // backslash and at_ is now on the escape letter.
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

bool TPlainJsonReader::ReadValue(int depth, std::string& text, int64_t* id) {
  int64_t number = 0;
  bool integer = false;
  if (!ReadText(depth, text, number, integer)) return false;
  // An integer hands over its full 64-bit value, since text may hold fewer bits; other kinds are
  // parsed from text, so true gives 1 and null gives 0.
  if (id) *id = integer ? number : Atoi64Text(text);
  return true;
}

bool TPlainJsonReader::ReadText(int depth, std::string& text, int64_t& number, bool& integer) {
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

bool TPlainJsonReader::ReadNumber(int depth, int& number) {
  std::string text;
  if (!ReadValue(depth, text)) return false;
  // Going through the text lets the string "12" count as 12, and AtoiText clamps what does not fit
  // an int.
  number = AtoiText(text);
  return true;
}

bool TPlainJsonReader::SkipValue(int depth) {
  std::string ignored;
  return ReadValue(depth, ignored);
}

bool TPlainJsonReader::Word(const char* word) {
  const size_t n = std::strlen(word);
  // The length is compared first so that memcmp never reads past end_.
  if (static_cast<size_t>(end_ - at_) < n || std::memcmp(at_, word, n) != 0) return false;
  at_ += n;
  return at_ == end_ || !IsWordByte(*at_);
}

// -?(0|[1-9][0-9]*) of at most 18 digits, which every reader takes as the
// same 64-bit integer.
bool TPlainJsonReader::ReadInteger(int64_t& number) {
  const bool negative = Take('-');
  const char* digits = at_;
  number = 0;
  for (; at_ != end_ && *at_ >= '0' && *at_ <= '9'; ++at_) {
    if (at_ - digits == 18) return false;
    number = number * 10 + (*at_ - '0');
  }
  const size_t n = static_cast<size_t>(at_ - digits);
  // Refuses a lone "-", a leading zero as in "01", and a number that goes on, as in "1e3".
  if (n == 0 || (n > 1 && *digits == '0') || (at_ != end_ && IsWordByte(*at_))) return false;
  if (negative) number = -number;
  return true;
}
