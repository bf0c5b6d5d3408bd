#include "base/pinyin.h"

#include <exception>
#include <utility>
#include <vector>

#include "base/codec.h"
#include "base/pinyin_table.h"
#include "base/utils.h"

namespace {

constexpr int kFirstNumber = 1601;
constexpr int kLastNumber = kPinyinListLast;
const char kUnknownSyllable[] = "?";

// Syllable of every number from 0 to kLastNumber, built once from the two
// layers: the level-1 ranges first, then the level-2 list over them, since
// the list is consulted first for the numbers it holds.
const std::vector<const char*>& SyllableByNumber() {
  static const std::vector<const char*> table = [] {
    std::vector<const char*> t(kLastNumber + 1, kUnknownSyllable);
    for (int r = 0; r < kPinyinLevel1RangeCount; ++r) {
      const TPinyinRange& range = kPinyinLevel1Ranges[r];
      for (int n = range.first; n <= range.last; ++n) t[n] = range.syllable;
    }
    for (int g = 0; g < kPinyinLevel2GroupCount; ++g) {
      const TPinyinGroup& group = kPinyinLevel2Groups[g];
      for (int k = 0; k < group.count; ++k) {
        const int n = group.numbers[k];
        if (n >= kPinyinListFirst && n <= kPinyinListLast) t[n] = group.syllable;
      }
    }
    return t;
  }();
  return table;
}

// Converts name with convert and hands the result and the lowered search
// text to test; false when either text is empty or the conversion fails.
template <typename Test>
bool MatchConverted(const std::string& name, const std::string& search,
                    int (*convert)(const std::string&, std::string&), Test test) {
  if (name.empty() || search.empty()) return false;
  try {
    std::string converted;
    if (convert(name, converted) != 1) return false;
    return test(converted, LowerAsciiText(search));
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

const char* PinyinOfGbCode(int number) {
  if (number < kFirstNumber || number > kLastNumber) return kUnknownSyllable;
  return SyllableByNumber()[number];
}

std::string LowerAsciiText(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

int GbkToPinyin(const std::string& text, std::string& out, const std::string& separator) {
  try {
    out.clear();
    const size_t size = text.size();
    size_t i = 0;
    while (i < size) {
      const unsigned char lead = static_cast<unsigned char>(text[i]);
      if (lead < 0x80) {
        out += static_cast<char>(lead);
        ++i;
        continue;
      }
      const unsigned char trail = i + 1 < size ? static_cast<unsigned char>(text[i + 1]) : 0;
      if (lead <= 0xA0 || trail < 0xA1) {
        // Not a GB2312 pair. A GBK character outside GB2312 whose trail byte
        // is 0x80 or above is dropped whole, so its trail cannot pair with the
        // next character's lead; otherwise only the lead byte is dropped.
        i += (lead >= 0x81 && lead <= 0xFE && trail >= 0x80 && trail <= 0xFE) ? 2 : 1;
        continue;
      }
      out += PinyinOfGbCode((lead - 160) * 100 + (trail - 160));
      i += 2;
      if (i < size) out += separator;
    }
    return 1;
  } catch (const std::exception&) {
    out.clear();
    return 0;
  }
}

int Utf8ToPinyin(const std::string& text, std::string& out, const std::string& separator) {
  try {
    return GbkToPinyin(Utf8ToAnsi(text), out, separator);
  } catch (const std::exception&) {
    out.clear();
    return 0;
  }
}

int PinyinFull(const std::string& text, std::string& out) {
  if (Utf8ToPinyin(text, out, "") != 1) return 0;
  out = LowerAsciiText(std::move(out));
  return 1;
}

int PinyinSyllables(const std::string& text, std::string& out) {
  if (Utf8ToPinyin(text, out, ",") != 1) return 0;
  out = LowerAsciiText(std::move(out));
  return 1;
}

int PinyinInitials(const std::string& text, std::string& out) {
  try {
    out.clear();
    std::string syllables;
    if (PinyinSyllables(text, syllables) != 1) return 0;
    std::vector<std::string> pieces;
    SplitString(syllables, ',', pieces);
    for (const std::string& piece : pieces) {
      if (!piece.empty()) out += piece[0];
    }
    return 1;
  } catch (const std::exception&) {
    out.clear();
    return 0;
  }
}

bool MatchPinyinInitials(const std::string& name, const std::string& search) {
  return MatchConverted(name, search, PinyinInitials, [](const std::string& initials, const std::string& s) {
    return initials.find(s) != std::string::npos;
  });
}

bool PinyinLacksText(const std::string& name, const std::string& search) {
  return MatchConverted(name, search, PinyinFull, [](const std::string& full, const std::string& s) {
    return full.find(s) == std::string::npos;
  });
}

bool PinyinSyllableContains(const std::string& name, const std::string& search) {
  return MatchConverted(name, search, PinyinSyllables, [](const std::string& syllables, const std::string& s) {
    std::vector<std::string> pieces;
    SplitString(syllables, ',', pieces);
    for (const std::string& piece : pieces) {
      if (piece.find(s) != std::string::npos) return true;
    }
    return false;
  });
}

bool PinyinStartsWith(const std::string& name, const std::string& search) {
  return MatchConverted(name, search, PinyinFull, [](const std::string& full, const std::string& s) {
    return full.compare(0, s.size(), s) == 0;
  });
}
