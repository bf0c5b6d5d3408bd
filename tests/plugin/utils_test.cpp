/*
 * Pins down what the text, time, number and file helpers return, mostly at their edges: empty
 * input, missing separators, numbers out of range, missing files. Several tests run a table of
 * inputs and expected results through one loop. Times and random digits have no fixed result, so
 * those tests check shape, range and uniqueness instead. The tests share no state and can run in
 * any order.
 */
#include "base/utils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace {

TEST(TimeText, FormatsAndOffsets) {
  const std::regex shape(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})");
  EXPECT_TRUE(std::regex_match(NowText(), shape)) << NowText();
  EXPECT_TRUE(std::regex_match(LocalTimeText(-86400), shape));

  // A day back gives yesterday's date (retried once across a second boundary).
  for (int attempt = 0; attempt < 2; ++attempt) {
    const std::time_t yesterday = std::time(nullptr) - 86400;
    std::tm tm{};
    localtime_r(&yesterday, &tm);
    char expected[32];
    std::strftime(expected, sizeof expected, "%Y-%m-%d %H:%M:%S", &tm);
    // One match is enough. The failure below is reached only if both rounds differ.
    if (LocalTimeText(-86400) == expected) return;
  }
  ADD_FAILURE() << "LocalTimeText(-86400) is not the local time a day ago";
}

TEST(TimeText, MillisecondsSinceEpoch) {
  // time() drops the fraction of the second, so the true time may already be up to 999 ms past
  // this value. The limit of 2000 leaves about another second for the call itself.
  const int64_t before = static_cast<int64_t>(std::time(nullptr)) * 1000;
  const int64_t ms = NowMilliseconds();
  EXPECT_GE(ms, before);
  EXPECT_LT(ms, before + 2000);
}

TEST(RandomDigits, ShapeAndNoRepeatsWithinASecond) {
  EXPECT_EQ(RandomDigits(0), "");
  EXPECT_EQ(RandomDigits(-3), "");
  for (int n : {1, 6, 16, 30}) {
    const std::string d = RandomDigits(n);
    EXPECT_EQ(d.size(), static_cast<size_t>(n));
    EXPECT_EQ(d.find_first_not_of("0123456789"), std::string::npos) << d;
  }
  // A request for 100 digits gives at most 50, so a caller can't count on getting the length it
  // asked for at that size.
  EXPECT_LE(RandomDigits(100).size(), 50u) << "at most ten draws of up to five digits";

  // Reseeding from the clock made calls in the same second repeat; ids drawn
  // in a burst, also from several threads at once, must all differ.
  std::set<std::string> seen;
  // A set keeps equal texts once, so a size of 1000 means that no id came up twice.
  for (int i = 0; i < 1000; ++i) seen.insert(RandomDigits(16));
  EXPECT_EQ(seen.size(), 1000u);
  std::vector<std::string> drawn[4];
  std::vector<std::thread> threads;
  for (auto& out : drawn) {
    // Each thread fills its own vector, four times 250 ids, and the vectors are merged only after
    // the join. A duplicate across threads then shows as a set smaller than 1000.
    threads.emplace_back([&out] {
      for (int i = 0; i < 250; ++i) out.push_back(RandomDigits(16));
    });
  }
  for (auto& t : threads) t.join();
  std::set<std::string> fromThreads;
  for (const auto& out : drawn) fromThreads.insert(out.begin(), out.end());
  EXPECT_EQ(fromThreads.size(), 1000u);
}

TEST(SplitHostPort, Cases) {
  // The result says whether there was a colon, not whether the port is usable: "host:" and
  // "host:abc" both give 1 with port 0. The port's digits end at a second colon, so "80:81" is
  // read as 80.
  const struct {
    const char* text;
    const char* host;
    int port;
    int result;
  } cases[] = {{"im.example:3294", "im.example", 3294, 1},
               {"127.0.0.1:80:81", "127.0.0.1", 80, 1},
               {"host:", "host", 0, 1},
               {"host:abc", "host", 0, 1},
               {"host", "host", 0, 0},
               {"", "", 0, 0}};
  for (const auto& c : cases) {
    // Stale values show that both outputs are written even when the result is 0.
    std::string host = "stale";
    int port = -1;
    EXPECT_EQ(SplitHostPort(c.text, host, port), c.result) << c.text;
    EXPECT_EQ(host, c.host) << c.text;
    EXPECT_EQ(port, c.port) << c.text;
  }
}

// A separator ends a piece, so a trailing one adds no empty piece: "a,b," gives two pieces and ","
// a single empty one. Leading and doubled separators do give empty pieces.
TEST(SplitString, Pieces) {
  const struct {
    const char* text;
    std::vector<std::string> pieces;
  } cases[] = {{"a,b,c", {"a", "b", "c"}}, {"a,,b", {"a", "", "b"}}, {",a", {"", "a"}},
               {"a,b,", {"a", "b"}},      {"", {}},                 {",", {""}},
               {"abc", {"abc"}}};
  for (const auto& c : cases) {
    // New pieces are appended, and what the vector already held stays in front.
    std::vector<std::string> out{"kept"};
    SplitString(c.text, ',', out);
    std::vector<std::string> expected{"kept"};
    expected.insert(expected.end(), c.pieces.begin(), c.pieces.end());
    EXPECT_EQ(out, expected) << c.text;
  }
}

TEST(KeySet, SplitCollapsesAndJoinSorts) {
  std::map<std::string, std::string> keys;
  // The repeated u3@a and the empty piece between the two commas both vanish, and the map puts the
  // rest in order.
  SplitToKeySet("u3@a,u1@a,u3@a,,u2@b", ',', keys);
  EXPECT_EQ(JoinKeys(keys), "u1@a,u2@b,u3@a");
  EXPECT_EQ(MapLookup(keys, "u2@b"), "u2@b");
  EXPECT_EQ(MapLookup(keys, "u9"), "");
  EXPECT_EQ(JoinKeys({}), "");
  // The values are joined, not the map's keys, and empty values are skipped without leaving a
  // comma.
  EXPECT_EQ(JoinKeys({{"a", ""}, {"b", "x"}, {"c", ""}, {"d", "y"}}), "x,y");
}

// Control characters such as \x01 and \x1F are trimmed like blanks, while \xA0 stays, although it
// is negative where char is signed. Blanks inside the text are kept.
TEST(Trim, BlanksAreBytesOneToThirtyTwo) {
  const struct {
    std::string text;
    std::string trimmed;
  } cases[] = {{" \t\r\nword \r\n", "word"},
               {"\xA0word\xA0", "\xA0word\xA0"},
               {"  a b  ", "a b"},
               {" \t ", ""},
               {"", ""},
               {"\x01x\x1F", "x"}};
  for (const auto& c : cases) {
    EXPECT_EQ(TrimString(c.text), c.trimmed);
    // TrimInPlace changes its buffer, so it gets a writable copy with its own terminating zero.
    std::vector<char> buf(c.text.begin(), c.text.end());
    buf.push_back('\0');
    TrimInPlace(buf.data());
    EXPECT_STREQ(buf.data(), c.trimmed.c_str());
  }
  // A null pointer must simply be accepted; there is nothing to compare.
  TrimInPlace(nullptr);
}

TEST(EndsWith, Cases) {
  EXPECT_TRUE(EndsWith("/data/u1/vorda.db", ".db"));
  // The suffix is longer than the text here, so the lengths have to be compared before any
  // position is worked out.
  EXPECT_FALSE(EndsWith("db", ".db"));
  EXPECT_TRUE(EndsWith("", ""));
  EXPECT_TRUE(EndsWith("abc", ""));
  EXPECT_FALSE(EndsWith("a.db.bak", ".db"));
}

TEST(CutAtNthFromEnd, Cases) {
  EXPECT_EQ(CutAtNthFromEnd("home/user/file.txt", '/', 1), "file.txt");
  EXPECT_EQ(CutAtNthFromEnd("home/user/file.txt", '/', 2), "user/file.txt");
  EXPECT_EQ(CutAtNthFromEnd("home/user/file.txt", '/', 3), "");
  // A separator at the very start gives an empty text, the same result as too few separators, and
  // not "file.txt".
  EXPECT_EQ(CutAtNthFromEnd("/file.txt", '/', 1), "");
  EXPECT_EQ(CutAtNthFromEnd("dir/", '/', 1), "");
}

TEST(IntText, Cases) {
  EXPECT_EQ(IntToText(0), "0");
  // Written as a subtraction because 2147483648 does not fit an int, and the minus sign would be
  // applied only afterwards.
  EXPECT_EQ(IntToText(-2147483647 - 1), "-2147483648");
  EXPECT_EQ(IntToString(200201), "200201");
  EXPECT_EQ(AtoiText("  42abc"), 42);
  EXPECT_EQ(AtoiText("-7"), -7);
  EXPECT_EQ(AtoiText("x1"), 0);
  // A number too large for an int stops at the largest one instead of wrapping round.
  EXPECT_EQ(AtoiText("99999999999"), 2147483647);
  EXPECT_EQ(Atoi64Text(" 1099511627776x"), int64_t{1} << 40);
}

// Stricter than the Atoi helpers above: blanks, a plus sign or trailing letters make the whole
// text invalid. The largest int64_t is accepted and the number after it is refused, not clamped.
TEST(ParseInt64Text, WholeTextOnly) {
  struct Case {
    const char* text;
    bool ok;
    int64_t value;
  };
  const Case cases[] = {
      {"0", true, 0},
      {"1099511627776", true, int64_t{1} << 40},
      {"-5", true, -5},
      {"9223372036854775807", true, INT64_MAX},
      {"9223372036854775808", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {" 5", false, 0},
      {"5 ", false, 0},
      {"abc", false, 0},
      {"12a", false, 0},
      {"+5", false, 0},
  };
  for (const Case& c : cases) {
    int64_t value = 0;
    EXPECT_EQ(ParseInt64Text(c.text, value), c.ok) << c.text;
    // The value is compared only on success; what it holds after a failure is left open.
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

TEST(FileSize, SizesBeyondFourGigabytes) {
  TempDir dir;
  const std::string sparse = dir.File("big \xE4\xB8\xAD.bin");  // UTF-8 name used as given
  std::FILE* f = OpenFileAnsi(sparse, "wb");
  ASSERT_NE(f, nullptr);
  // 5 GiB plus 3 bytes is 5368709123. A size kept in 32 bits would come out as 1073741827.
  const int64_t size = (int64_t{5} << 30) + 3;
  // Seeking to the last byte and writing just that one gives the file its full length without
  // writing gigabytes of data.
  ASSERT_EQ(fseeko(f, static_cast<off_t>(size - 1), SEEK_SET), 0);
  ASSERT_EQ(std::fputc('x', f), 'x');
  // Closing writes out the buffered byte, so it has to happen before the size is read.
  std::fclose(f);
  EXPECT_EQ(FileSize(sparse), size);

  ASSERT_TRUE(WriteWholeFile(dir.File("empty"), ""));
  EXPECT_EQ(FileSize(dir.File("empty")), 0);
  // A missing file gives 0 just like an empty one, so the size alone can't tell a caller whether
  // the file exists.
  EXPECT_EQ(FileSize(dir.File("missing")), 0);
  EXPECT_EQ(OpenFileAnsi(dir.File("missing"), "rb"), nullptr);
}

}  // namespace
