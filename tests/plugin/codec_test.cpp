/*
 * Checks the text and compression codecs: Base64, the percent escape for four-byte UTF-8
 * characters, conversion to GBK, and gzip in memory and on files. Round trips alone would miss an
 * error made the same way in both directions, so fixed vectors, zlib and the system's gzip act as
 * independent judges. Malformed, truncated and oversized inputs check what is refused and what is
 * left in the output afterwards.
 */
#include "base/codec.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "base/utils.h"
#include "support/temp_dir.h"

namespace {

// A gzip stream as zlib itself writes it (window bits 15 + 16, default level).
std::string ZlibGzip(const std::string& data) {
  z_stream zs{};
  EXPECT_EQ(deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // The extra room lets a single deflate call with Z_FINISH reach Z_STREAM_END; the string is then
  // cut to the bytes really written.
  std::string out(deflateBound(&zs, data.size()) + 32, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
  zs.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

// A fixed seed gives the same bytes on each run, and random bytes hardly compress, so they
// exercise large compressed output.
std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen() & 0xFF);
  return s;
}

// The system's gzip -d output for a file, or "<failed>".
std::string SystemGunzip(const std::string& path) {
  const std::string out = path + ".plain";
  // The path stands in single quotes for the shell, so it must not contain one itself.
  const std::string cmd = "gzip -d -c '" + path + "' > '" + out + "' 2>/dev/null";
  if (std::system(cmd.c_str()) != 0) return "<failed>";
  return ReadWholeFile(out);
}

TEST(Base64, Rfc4648VectorsBothWays) {
  const struct {
    const char* plain;
    const char* encoded;
  } cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
               {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
  for (const auto& c : cases) {
    EXPECT_EQ(Base64Encode(c.plain), c.encoded) << c.plain;
    EXPECT_EQ(Base64Decode(c.encoded), c.plain) << c.encoded;
    std::vector<unsigned char> block;
    ASSERT_TRUE(DecodeBase64Block(c.encoded, block)) << c.encoded;
    EXPECT_EQ(std::string(block.begin(), block.end()), c.plain) << c.encoded;
  }
}

TEST(Base64, AllByteValuesRoundTrip) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  for (size_t len : {size_t{1}, size_t{2}, size_t{255}, size_t{256}}) {
    // Takes the last len bytes, so length 1 encodes 0xFF alone. The lengths cover each padding:
    // 255 is 85 full triples and needs none, 2 needs one sign, and 1 and 256 leave one byte over
    // and need two.
    const std::string part = bytes.substr(256 - len);
    const std::string text = Base64Encode(part);
    EXPECT_EQ(text.size() % 4, 0u);
    EXPECT_EQ(Base64Decode(text), part) << len;
  }
}

// The text lives in a buffer of exactly its length, so the sanitizer build
// catches any read past it.
TEST(Base64, DecodeOfUnpaddedTextStaysInsideIt) {
  // A lone character left after the full groups carries only six bits, too few for a byte, so
  // "Zm9vY" gives "foo" and "Z" gives nothing.
  const struct {
    const char* text;
    const char* plain;
  } cases[] = {{"Zm9vYg", "foob"}, {"Zm9vYmE", "fooba"}, {"Zm9vY", "foo"}, {"Zg", "f"}, {"Z", ""}};
  for (const auto& c : cases) {
    const std::string s = c.text;
    std::vector<char> exact(s.begin(), s.end());
    EXPECT_EQ(Base64Decode(std::string_view(exact.data(), exact.size())), c.plain) << c.text;
  }
}

TEST(Base64, DecodeBlockKeepsTrailingZeroBytesAndRejectsBadText) {
  // The explicit length keeps the embedded zero bytes. Prefixes of 1 to 6 bytes meet each padding
  // twice; at length 3 the data ends in real zeros without any padding, which a decoder must not
  // mistake for filler.
  const std::string zeros("\x01\x00\x00\x02\x00\x00", 6);
  for (size_t len = 1; len <= zeros.size(); ++len) {
    const std::string plain = zeros.substr(0, len);
    std::vector<unsigned char> out;
    ASSERT_TRUE(DecodeBase64Block(Base64Encode(plain) + "\n", out)) << len;
    EXPECT_EQ(std::string(out.begin(), out.end()), plain) << len;
  }
  std::vector<unsigned char> out;
  // The strict decoder refuses a length that is not a multiple of four and a character outside the
  // alphabet, while Base64Decode above accepts unpadded text.
  EXPECT_FALSE(DecodeBase64Block("Zm9", out));
  EXPECT_FALSE(DecodeBase64Block("Zm9*", out));
}

TEST(FourByteEscape, EscapesFourByteSequencesWithTheirRealLeadByte) {
  // A percent sign becomes %25, otherwise unescaping could not tell it from an escape. Two- and
  // three-byte characters pass unchanged. From a truncated sequence only the lead byte is dropped;
  // the continuation bytes after it stay.
  const struct {
    std::string text;
    std::string escaped;
  } cases[] = {
      {"hi \xF0\x9F\x98\x80!", "hi %f0%9f%98%80!"},                 // U+1F600
      {"\xF1\x80\x80\x80", "%f1%80%80%80"},                         // U+40000
      {"\xF4\x8F\xBF\xBF", "%f4%8f%bf%bf"},                         // U+10FFFF
      {"50% \xE4\xB8\xAD\xE6\x96\x87 \xC3\xA9", "50%25 \xE4\xB8\xAD\xE6\x96\x87 \xC3\xA9"},
      {"ab\xF0\x9F\x98", "ab\x9F\x98"},  // lead without three bytes after it is dropped
      {"ab\xE4\xB8", "ab\xB8"},
      {"ab\xC3", "ab"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EscapeFourByteChars(c.text), c.escaped) << c.text;
  }
}

TEST(FourByteEscape, UnescapeRestoresEscapedTextsOnly) {
  // The last text holds a literal %41: it escapes to %2541 and must come back as %41, not as "A",
  // so the result of one replacement must not be decoded again.
  const std::string texts[] = {"plain", "100% sure", "\xF0\x9F\x98\x80 and \xF3\xA0\x80\x81 and %",
                               "\xF2\x80\x80\x80", "\xE4\xB8\xAD%41"};
  for (const std::string& t : texts) {
    EXPECT_EQ(UnescapeFourByteChars(EscapeFourByteChars(t)), t) << t;
  }
  // The same %20 stays here but becomes a space in the next text, which also carries %25 and %F0.
  // Hex digits count in either case, and malformed or cut escapes are kept as they are.
  EXPECT_EQ(UnescapeFourByteChars("a%20b"), "a%20b");
  EXPECT_EQ(UnescapeFourByteChars("%25%20%F0%9f"), "% \xF0\x9F");
  EXPECT_EQ(UnescapeFourByteChars("%25%zz%2"), "%%zz%2");
}

TEST(Utf8ToAnsi, ConvertsToGbkWithQuestionMarks) {
  const struct {
    std::string utf8;
    std::string gbk;
  } cases[] = {
      {"abc/1.txt", "abc/1.txt"},
      {"\xE4\xB8\xAD\xE6\x96\x87", "\xD6\xD0\xCE\xC4"},       // 中文
      {"a\xF0\x9F\x98\x80z", "a?z"},                         // emoji: not in GBK
      {"x\xFFy\xE4\xB8", "x?y?"},                            // not UTF-8
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToAnsi(c.utf8), c.gbk) << c.utf8;

  // Each character takes three bytes in UTF-8 and two in GBK, so 9000 bytes become 6000; a shorter
  // result would mean the conversion cut a long text.
  std::string longName;
  for (int i = 0; i < 3000; ++i) longName += "\xE4\xB8\xAD";
  EXPECT_EQ(Utf8ToAnsi(longName).size(), 6000u);
}

TEST(GzipBuffer, RoundTripsAndWritesTheFixedHeader) {
  // The inputs run from one byte through highly repetitive text to a megabyte of random bytes,
  // whose compressed form is about as large as the input.
  std::string repeated;
  for (int i = 0; i < 20000; ++i) repeated += "line " + std::to_string(i % 7) + "\n";
  const std::string inputs[] = {"x", "hello, world", repeated, RandomBytes(1 << 20, 7)};
  for (const std::string& in : inputs) {
    std::string member;
    ASSERT_TRUE(GzipBuffer(in, member)) << in.size();
    EXPECT_EQ(member.substr(0, 10), std::string("\x1F\x8B\x08\0\0\0\0\0\0\x03", 10));
    std::string back;
    ASSERT_TRUE(GunzipBuffer(member, back)) << in.size();
    EXPECT_EQ(back, in);
  }
  std::string member;
  // An empty buffer is refused, whereas GzipFile below accepts an empty file.
  EXPECT_FALSE(GzipBuffer("", member));
}

TEST(GzipBuffer, OutputIsReadBySystemGzip) {
  TempDir dir;
  const std::string text = "VordaChat gzip check \xE4\xB8\xAD\n" + RandomBytes(5000, 3);
  std::string member;
  ASSERT_TRUE(GzipBuffer(text, member));
  ASSERT_TRUE(WriteWholeFile(dir.File("b.gz"), member));
  EXPECT_EQ(SystemGunzip(dir.File("b.gz")), text);
}

TEST(GunzipBuffer, ReadsZlibOutputWithTheExactHeaderOnly) {
  const std::string text = "reply body {\"code\":1}";
  const std::string zlibMember = ZlibGzip(text);
  // Establishes that the unaltered member has the accepted header, so each refusal below is due to
  // the change made to it.
  ASSERT_EQ(zlibMember.substr(0, 10), std::string("\x1F\x8B\x08\0\0\0\0\0\0\x03", 10));
  std::string out;
  ASSERT_TRUE(GunzipBuffer(zlibMember, out));
  EXPECT_EQ(out, text);

  std::string withTime = zlibMember;
  withTime[4] = 0x12;  // another writer's modification time
  std::string otherOs = zlibMember;
  otherOs[9] = 0x0B;
  std::string corrupt = zlibMember;
  corrupt[10] = static_cast<char>(0xFF);  // final block of the reserved type
  // Cutting 12 bytes removes the 8-byte trailer and the last 4 bytes of compressed data; 18 bytes
  // are just a header and a trailer's length.
  const std::string refused[] = {withTime, otherOs, zlibMember.substr(0, zlibMember.size() - 12),
                                 zlibMember.substr(0, 18), corrupt, ""};
  for (const std::string& m : refused) {
    // The old content shows that a refused member clears the output instead of leaving it
    // untouched.
    out = "stale";
    EXPECT_FALSE(GunzipBuffer(m, out)) << m.size();
    EXPECT_EQ(out, "");
  }
}

// The trailer's length only sizes the output: a member whose length is
// wrong, or beyond what its data could hold, reads as the data says.
TEST(GunzipBuffer, ReadsTheDataWhateverLengthTheTrailerStates) {
  std::string text;
  for (int i = 0; i < 40000; ++i) text += "row " + std::to_string(i) + ",";
  std::string member;
  ASSERT_TRUE(GzipBuffer(text, member));
  const uint32_t length = static_cast<uint32_t>(text.size());
  const uint32_t stated[] = {length, 0, 1, length / 2, length - 1, length + 1, length * 2, 0xFFFFFFFFu};
  for (const uint32_t value : stated) {
    std::string m = member;
    // Overwrites the last four bytes, lowest byte first: a stated length of 1 is written as 01 00
    // 00 00.
    for (size_t i = 0; i < 4; ++i) m[m.size() - 4 + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    std::string out = "stale";
    ASSERT_TRUE(GunzipBuffer(m, out)) << value;
    EXPECT_EQ(out, text) << value;
  }
}

TEST(GunzipBuffer, StopsABombAtTheLimit) {
  const std::string below(kGunzipLimit - 1, 'a');
  std::string member;
  ASSERT_TRUE(GzipBuffer(below, member));
  std::string out;
  ASSERT_TRUE(GunzipBuffer(member, out));
  EXPECT_EQ(out.size(), below.size());

  // One mebibyte over the limit, yet under 200 KiB compressed: the size of the input says little
  // about the output, so the limit must act on what is unpacked. Nothing partial may be handed
  // back.
  const std::string bomb(kGunzipLimit + 1024 * 1024, '\0');
  ASSERT_TRUE(GzipBuffer(bomb, member));
  EXPECT_LT(member.size(), 200u * 1024);
  EXPECT_FALSE(GunzipBuffer(member, out));
  EXPECT_TRUE(out.empty());
}

TEST(GzipFile, RoundTripReadableBySystemGzip) {
  TempDir dir;
  // Joins a part that hardly compresses to a long run that compresses well, so one stream holds
  // both kinds.
  const std::string data = RandomBytes(100000, 5) + std::string(50000, 'z');
  ASSERT_TRUE(WriteWholeFile(dir.File("src.bin"), data));
  ASSERT_EQ(GzipFile(dir.File("src.bin"), dir.File("src.bin.gz")), 1);
  EXPECT_EQ(SystemGunzip(dir.File("src.bin.gz")), data);
  ASSERT_EQ(GunzipFile(dir.File("src.bin.gz"), dir.File("back.bin")), 1);
  EXPECT_EQ(ReadWholeFile(dir.File("back.bin")), data);

  ASSERT_TRUE(WriteWholeFile(dir.File("empty"), ""));
  ASSERT_EQ(GzipFile(dir.File("empty"), dir.File("empty.gz")), 1);
  ASSERT_EQ(GunzipFile(dir.File("empty.gz"), dir.File("empty.out")), 1);
  EXPECT_EQ(FileSize(dir.File("empty.out")), 0);
}

TEST(GzipFile, FailuresLeaveNoDestination) {
  TempDir dir;
  ASSERT_TRUE(WriteWholeFile(dir.File("src"), "some data"));
  EXPECT_EQ(GzipFile(dir.File("src"), dir.File("missing/dir/out.gz")), 0);
  // Opening for reading creates nothing, so a null result shows that no file was left at the
  // destination.
  EXPECT_EQ(OpenFileAnsi(dir.File("missing/dir/out.gz"), "rb"), nullptr);
  EXPECT_EQ(GzipFile(dir.File("nosuch"), dir.File("out.gz")), 0);
  EXPECT_EQ(OpenFileAnsi(dir.File("out.gz"), "rb"), nullptr);

  std::string member;
  ASSERT_TRUE(GzipBuffer(RandomBytes(20000, 9), member));
  // Half a member has a valid header and breaks off inside its data, so the failure shows only
  // once unpacking has begun; the destination must still not remain.
  ASSERT_TRUE(WriteWholeFile(dir.File("cut.gz"), member.substr(0, member.size() / 2)));
  EXPECT_EQ(GunzipFile(dir.File("cut.gz"), dir.File("cut.out")), 0);
  EXPECT_EQ(OpenFileAnsi(dir.File("cut.out"), "rb"), nullptr);
  EXPECT_EQ(GunzipFile(dir.File("nosuch.gz"), dir.File("x.out")), 0);
}

}  // namespace
