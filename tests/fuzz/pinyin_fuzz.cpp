// Pinyin of arbitrary bytes: the GBK and UTF-8 conversions and the matchers
// the program sorts and searches names with. The input is a name, and after a
// line break a search text. Properties: pinyin is ASCII; the full spelling is
// the syllables without their separators; the initials are the first letters
// of the syllables; the matchers agree with those texts (PinyinLacksText in
// its inverted sense) and are false for an empty name or search.
#include <algorithm>
#include <string>

#include "base/pinyin.h"
#include "support/fuzz_support.h"

namespace {

bool IsAscii(const std::string& text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

std::string Without(std::string text, char c) {
  text.erase(std::remove(text.begin(), text.end(), c), text.end());
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t newline = input.find('\n');
  const std::string name = input.substr(0, newline);
  const std::string search = newline == std::string::npos ? "a" : input.substr(newline + 1);

  std::string out;
  FUZZ_CHECK(GbkToPinyin(input, out, ",") == 1);
  FUZZ_CHECK(IsAscii(out));
  FUZZ_CHECK(Utf8ToPinyin(input, out, "'") == 1);
  FUZZ_CHECK(IsAscii(out));

  std::string full, syllables, initials;
  FUZZ_CHECK(PinyinFull(name, full) == 1 && IsAscii(full));
  FUZZ_CHECK(PinyinSyllables(name, syllables) == 1 && IsAscii(syllables));
  FUZZ_CHECK(PinyinInitials(name, initials) == 1 && IsAscii(initials));
  if (name.find(',') == std::string::npos) FUZZ_CHECK(Without(syllables, ',') == full);
  FUZZ_CHECK(initials.size() <= syllables.size());

  const std::string lowered = LowerAsciiText(search);
  const bool empty = name.empty() || search.empty();
  FUZZ_CHECK(MatchPinyinInitials(name, search) == (!empty && initials.find(lowered) != std::string::npos));
  FUZZ_CHECK(PinyinLacksText(name, search) == (!empty && full.find(lowered) == std::string::npos));
  FUZZ_CHECK(PinyinStartsWith(name, search) == (!empty && full.compare(0, lowered.size(), lowered) == 0));
  if (PinyinSyllableContains(name, search)) FUZZ_CHECK(syllables.find(lowered) != std::string::npos);
  return 0;
}
