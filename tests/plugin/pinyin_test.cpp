/*
 * Checks the pinyin conversion from the bottom up: the table from GB2312 numbers to syllables, the
 * walk over GBK bytes that uses it, the UTF-8 functions for names built on that, and the matchers
 * that search in the results. A number is zone times 100 plus position, each being a GBK byte less
 * 0xA0, so D5 C5 is 5337 and gives ZHANG. The table is upper case except for one "si" group, and
 * the name functions lower everything, which hides that difference. The Chinese literals are
 * expected to reach the functions as UTF-8.
 */
#include "base/pinyin.h"
#include "base/pinyin_table.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

namespace {

// --- The table -------------------------------------------------------------

struct CodeCase {
  int number;
  const char* syllable;
};

// The numbers sit on both sides of the range borders, such as 1602 and 1603 for A and AI, where a
// bound that is off by one would show. Whatever neither layer holds must give "?", including 0 and
// negative numbers.
TEST(PinyinTable, FixedRowsBoundsAndDefault) {
  const CodeCase cases[] = {
      {1601, "A"},    {1602, "A"},    {1603, "AI"},   {1615, "AI"},  {1616, "AN"},
      {1624, "AN"},   {1625, "ANG"},  {1627, "ANG"},  {1628, "AO"},  {1636, "AO"},
      {1637, "BA"},   {1654, "BA"},   {1655, "BAI"},  {1662, "BAI"}, {1663, "BAN"},
      {1677, "BAN"},  {5582, "ZUO"},  {5589, "ZUO"},
      {4336, "SI"},   // level-1 si from the ranges: upper case
      {4337, "si"},   // the level-1 number the lower-case list holds
      {5643, "si"},   // level-2 si
      {5601, "CHU"},  // first level-2 character
      {8794, "ZHA"},  // last level-2 character
      {3431, "LV"},   {3714, "NV"},   {3451, "LUE"},
      {101, "?"},     // zone 1 symbols
      {312, "?"},     // full-width comma, zone 3
      {1600, "?"},    {5590, "?"},    // empty positions at the end of zone 55
      {8795, "?"},    {9501, "?"},    {0, "?"},       {-5, "?"},
  };
  for (const CodeCase& c : cases) {
    // Compares the text; the pointers may differ.
    EXPECT_STREQ(c.syllable, PinyinOfGbCode(c.number)) << c.number;
  }
}

TEST(PinyinTable, LayersAreWellFormed) {
  // Level-1 ranges: ascending, no gaps, 1601 to 5589, upper case.
  ASSERT_GT(kPinyinLevel1RangeCount, 0);
  EXPECT_EQ(1601, kPinyinLevel1Ranges[0].first);
  EXPECT_EQ(5589, kPinyinLevel1Ranges[kPinyinLevel1RangeCount - 1].last);
  for (int r = 0; r < kPinyinLevel1RangeCount; ++r) {
    const TPinyinRange& range = kPinyinLevel1Ranges[r];
    EXPECT_LE(range.first, range.last) << range.syllable;
    if (r > 0) {
      // The ranges join as plain integers, so they also cover numbers that are no position, such
      // as 1695 to 1700 between two zones. A new range must start right after the one before it.
      EXPECT_EQ(kPinyinLevel1Ranges[r - 1].last + 1, range.first) << range.syllable;
    }
    for (const char* p = range.syllable; *p; ++p) EXPECT_TRUE(std::isupper(*p)) << range.syllable;
  }
  // Level-2 list: every number once, in zones 56 to 87 at positions 1 to 94,
  // except 4337 which only the lower-case "si" group holds.
  std::set<int> seen;
  // Each syllable may have one group only, so a new number belongs in the group that exists.
  std::set<std::string> syllables;
  for (int g = 0; g < kPinyinLevel2GroupCount; ++g) {
    const TPinyinGroup& group = kPinyinLevel2Groups[g];
    const std::string syllable = group.syllable;
    EXPECT_TRUE(syllables.insert(syllable).second) << syllable;
    for (char c : syllable) {
      EXPECT_TRUE(syllable == "si" ? std::islower(c) : std::isupper(c)) << syllable;
    }
    for (int k = 0; k < group.count; ++k) {
      const int n = group.numbers[k];
      EXPECT_TRUE(seen.insert(n).second) << n;
      // 4337 lies in zone 43 and would fail the zone check below. It is let through here, but only
      // in the "si" group.
      if (n == 4337) {
        EXPECT_EQ("si", syllable);
        continue;
      }
      // For 5643 the division gives zone 56 and the remainder position 43.
      EXPECT_GE(n / 100, 56) << n;
      EXPECT_LE(n / 100, 87) << n;
      EXPECT_GE(n % 100, 1) << n;
      EXPECT_LE(n % 100, 94) << n;
    }
  }
  // All the listed characters read si are in the lower-case group; an upper-case "SI" comes from
  // the ranges alone, as for 4336.
  EXPECT_EQ(1u, syllables.count("si"));
  EXPECT_EQ(0u, syllables.count("SI"));
  EXPECT_EQ(1u, seen.count(4337));
}

// --- GBK conversion --------------------------------------------------------

struct GbkCase {
  const char* name;
  std::string gbk;
  // Goes after a converted character when more output follows, never after ASCII: "ab" before a
  // character is joined to it, "ab" after one is set apart.
  std::string separator;
  std::string expected;
};

TEST(GbkToPinyin, WalksBytesAsGb2312Pairs) {
  // Some literals are split because a hex escape takes in all hex digits that follow: "\xC5ab"
  // would be read as a single escape. A lead byte with an ASCII trail loses only the lead, so 81
  // 40 leaves "@", while 8F AA is dropped as a pair so that AA cannot join the next byte.
  const GbkCase cases[] = {
      {"two characters", "\xD5\xC5\xC8\xFD", ",", "ZHANG,SAN"},
      {"no separator", "\xD5\xC5\xC8\xFD", "", "ZHANGSAN"},
      {"long separator", "\xD5\xC5\xC8\xFD", " - ", "ZHANG - SAN"},
      {"trailing character gets none", "ab\xD5\xC5", ",", "abZHANG"},
      {"ASCII after follows separator", "\xD5\xC5" "ab", ",", "ZHANG,ab"},
      {"first character", "\xB0\xA1", ",", "A"},
      {"4337 is lower case", "\xCB\xC5", ",", "si"},
      {"4336 from ranges", "\xCB\xC4", ",", "SI"},
      {"full-width comma", "\xA3\xAC", ",", "?"},
      {"zone 1 symbol between", "\xD5\xC5\xA1\xA2\xC8\xFD", ",", "ZHANG,?,SAN"},
      {"lone lead at end", "a\xB0", ",", "a"},
      {"lead with ASCII trail: trail copied", "\x81\x40" "b", ",", "@b"},
      {"lead 0xA0 skipped alone", "\xA0\x41", ",", "A"},
      // A GBK character outside GB2312 (0x8FAA) before a GB2312 one: its
      // trail must not pair with the next lead.
      {"GBK extension dropped whole", "\xCD\xF5\x8F\xAA\xC3\xF7", ",", "WANG,MING"},
      {"empty", "", ",", ""},
  };
  for (const GbkCase& c : cases) {
    // Old content shows whether the output is replaced and not appended to, most of all for the
    // empty input.
    std::string out = "stale";
    EXPECT_EQ(1, GbkToPinyin(c.gbk, out, c.separator)) << c.name;
    EXPECT_EQ(c.expected, out) << c.name;
  }
}

// --- UTF-8 names -----------------------------------------------------------

struct NameCase {
  const char* name;
  const char* full;
  const char* syllables;
  const char* initials;
};

TEST(PinyinOfNames, FullSyllablesAndInitials) {
  // The initials are the first letters of the comma-separated pieces. "Tom李" is the single piece
  // "tomli" and gives "t", while "李Tom" is "li,tom" and gives "lt". A comma in the name splits
  // too, so "a,b" gives "ab".
  const NameCase cases[] = {
      {"张三", "zhangsan", "zhang,san", "zs"},
      {"李四", "lisi", "li,si", "ls"},
      {"王琪", "wangqi", "wang,qi", "wq"},          // level-2 character
      {"晗婷", "hanting", "han,ting", "ht"},        // both level 2
      {"钰昊", "yuhao", "yu,hao", "yh"},
      {"伺", "si", "si", "s"},                      // the lower-case group, lowered anyway
      {"驴女略", "lvnvlue", "lv,nv,lue", "lnl"},
      {"张a", "zhanga", "zhang,a", "za"},           // ASCII after a character: separated
      {"ab张", "abzhang", "abzhang", "a"},          // ASCII run before: not separated
      {"Tom李", "tomli", "tomli", "t"},
      {"李Tom", "litom", "li,tom", "lt"},
      {"张，三", "zhang?san", "zhang,?,san", "z?s"}, // full-width comma gives "?"
      {"（张）", "?zhang?", "?,zhang,?", "?z?"},
      {"a,b", "a,b", "a,b", "ab"},
      {"王彧明", "wangming", "wang,ming", "wm"},    // GBK-only character dropped
      {"\xF0\x9F\x98\x80李", "?li", "?li", "?"},    // not in GBK: "?"
      {"", "", "", ""},
  };
  for (const NameCase& c : cases) {
    // Shared by the three calls, so each of them must overwrite the result of the one before.
    std::string out;
    EXPECT_EQ(1, PinyinFull(c.name, out)) << c.name;
    EXPECT_EQ(c.full, out) << c.name;
    EXPECT_EQ(1, PinyinSyllables(c.name, out)) << c.name;
    EXPECT_EQ(c.syllables, out) << c.name;
    EXPECT_EQ(1, PinyinInitials(c.name, out)) << c.name;
    EXPECT_EQ(c.initials, out) << c.name;
  }
}

TEST(PinyinOfNames, Utf8ToPinyinKeepsUpperCaseAndSeparator) {
  std::string out;
  EXPECT_EQ(1, Utf8ToPinyin("张三丰", out, "|"));
  EXPECT_EQ("ZHANG|SAN|FENG", out);
  // Without lowering, the two layers show: 伺 comes from the lower-case group and 四 from the
  // ranges.
  EXPECT_EQ(1, Utf8ToPinyin("伺四", out, ""));
  EXPECT_EQ("siSI", out);
}

TEST(PinyinOfNames, NameLongerThanOldBufferConvertsWhole) {
  std::string name;
  std::string expected;
  for (int i = 0; i < 3000; ++i) {  // 6000 GBK bytes
    name += "张";
    expected += "zhang";
  }
  // A last letter after the long run proves that the end of the name was reached and not cut off.
  name += "Z";
  expected += "z";
  std::string out;
  ASSERT_EQ(1, PinyinFull(name, out));
  EXPECT_EQ(expected, out);
}

TEST(LowerAsciiText, ChangesOnlyAsciiCapitals) {
  // The signs @ [ ` { are the direct neighbours of A to Z and a to z, where a wrong bound would
  // change them.
  EXPECT_EQ("abz@[`{09", LowerAsciiText("ABZ@[`{09"));
  EXPECT_EQ("\xC3\x84x", LowerAsciiText("\xC3\x84X"));  // non-ASCII bytes untouched
}

// --- Matchers --------------------------------------------------------------

struct MatchCase {
  const char* name;
  const char* search;
  bool initials;  // MatchPinyinInitials
  // True means the text was not found, but an empty name or search gives false, so false alone
  // does not prove a match.
  bool lacks;     // PinyinLacksText (inverted sense)
  bool syllable;  // PinyinSyllableContains
  bool starts;    // PinyinStartsWith
};

TEST(PinyinMatchers, TableOfNamesAndSearches) {
  // For 张三 the matchers see "zhangsan", "zhang,san" and "zs". "gs" is inside the first, so the
  // text is not lacking, but it is in neither syllable; "san" is in a syllable but not at the
  // start. Capitals in the search make no difference.
  const MatchCase cases[] = {
      {"张三", "zs", true, true, false, false},
      {"张三", "ZS", true, true, false, false},
      {"张三", "zhang", false, false, true, true},
      {"张三", "ZHANG", false, false, true, true},
      {"张三", "san", false, false, true, false},
      {"张三", "gs", false, false, false, false},        // crosses two syllables
      {"张三", "zhangsan", false, false, false, true},
      {"张三", "x", false, true, false, false},
      {"张三", "张", false, true, false, false},          // Chinese search is not converted
      {"王琪", "wq", true, true, false, false},
      {"王琪", "qi", false, false, true, false},
      {"Tom李", "tomli", false, false, true, true},
      {"Tom李", "tl", false, true, false, false},
      {"", "a", false, false, false, false},
      {"张三", "", false, false, false, false},
      {"", "", false, false, false, false},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " / " + c.search);
    EXPECT_EQ(c.initials, MatchPinyinInitials(c.name, c.search));
    EXPECT_EQ(c.lacks, PinyinLacksText(c.name, c.search));
    EXPECT_EQ(c.syllable, PinyinSyllableContains(c.name, c.search));
    EXPECT_EQ(c.starts, PinyinStartsWith(c.name, c.search));
  }
}

}  // namespace
