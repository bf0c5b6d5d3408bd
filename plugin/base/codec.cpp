/*
 * Converts whole strings, buffers and files between Base64, percent escapes, GBK text and gzip.
 * The buffer functions build their result locally and hand it over at the end, so a failed call
 * leaves the caller's output empty. GzipBuffer and GunzipBuffer are a matched pair around one
 * fixed header, with zlib doing only the raw deflate part. The file functions instead stream
 * blocks through zlib's gz layer, and the path form of GunzipFile wraps its file in a sink and
 * delegates to the sink form. The one thing kept between calls is a converter per thread, which
 * Utf8ToAnsi resets before use.
 */
#include "base/codec.h"

#include <iconv.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/utils.h"

namespace {

const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of a Base64 character; "=" and anything outside the
// alphabet count as 0.
unsigned Base64Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return 0;
}

int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The digits must stay lowercase, because UnescapeFourByteChars looks for "%f0" to "%f4"
// literally.
void AppendPercentByte(std::string& out, unsigned char byte) {
  static const char kHex[] = "0123456789abcdef";
  out += '%';
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0F];
}

// Length of the UTF-8 sequence at text[pos] when it is well formed, else 1.
size_t Utf8SequenceLength(const std::string& text, size_t pos) {
  // Only the lead and the 10xxxxxx pattern of the following bytes are checked. The result is at
  // least 1, so Utf8ToAnsi moves forward even on a stray byte.
  const unsigned char lead = static_cast<unsigned char>(text[pos]);
  size_t n = 1;
  if (lead >= 0xC2 && lead <= 0xDF) n = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) n = 3;
  else if (lead >= 0xF0 && lead <= 0xF4) n = 4;
  if (pos + n > text.size()) return 1;
  for (size_t i = 1; i < n; ++i) {
    if ((static_cast<unsigned char>(text[pos + i]) & 0xC0) != 0x80) return 1;
  }
  return n;
}

// The gzip member header GzipBuffer writes and GunzipBuffer requires:
// magic, deflate, no flags, modification time 0, no extra flags, Unix.
const unsigned char kGzipHeader[10] = {0x1F, 0x8B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03};
constexpr size_t kGzipTrailerSize = 8;
constexpr size_t kGunzipStep = 102400;
// Deflate never expands its input more than about 1032 times.
constexpr size_t kDeflateMaxRatio = 1032;
constexpr size_t kFileBlock = 8192;

// Shifting fixes the byte order whatever the host uses: 0x01020304 is appended as 04 03 02 01.
void AppendLittleEndian32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // Three bytes form one 24-bit number that is cut into four 6-bit indexes: "Man" is 0x4D616E,
    // giving 19, 22, 5, 46 and so "TWFu".
    const uint32_t v = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += kBase64Alphabet[(v >> 18) & 0x3F];
    out += kBase64Alphabet[(v >> 12) & 0x3F];
    out += kBase64Alphabet[(v >> 6) & 0x3F];
    out += kBase64Alphabet[v & 0x3F];
  }
  const size_t rest = bytes.size() - i;
  if (rest > 0) {
    // One or two bytes are left. They take the top of the 24 bits and the missing ones stay zero:
    // "M" gives indexes 19 and 16, then two pads, "TQ==".
    uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kBase64Alphabet[(v >> 18) & 0x3F];
    out += kBase64Alphabet[(v >> 12) & 0x3F];
    out += rest == 2 ? kBase64Alphabet[(v >> 6) & 0x3F] : '=';
    out += '=';
  }
  return out;
}

std::string Base64Decode(std::string_view text) {
  // Indexed by the characters in a last short group, at 6 bits each: one holds no whole byte, two
  // hold one, three hold two. Entry 0 is for text that ends on a full group.
  static const size_t kBytesOfShortGroup[4] = {0, 0, 1, 2};
  const size_t len = text.size();
  std::string out;
  out.reserve((len + 3) / 4 * 3);
  for (size_t i = 0; i < len; i += 4) {
    const size_t n = len - i < 4 ? len - i : 4;
    uint32_t v = 0;
    for (size_t k = 0; k < 4; ++k) {
      // Missing characters shift in as zeros, so even a short group fills 24 bits and its bytes
      // land in the right places. The surplus bytes are cut off by the resize at the end.
      v = (v << 6) | (k < n ? Base64Value(static_cast<unsigned char>(text[i + k])) : 0);
    }
    out += static_cast<char>((v >> 16) & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
    out += static_cast<char>(v & 0xFF);
  }
  // "TQ==" has one full group, so 3 bytes less two pads leaves 1. Unpadded "TQ" gets 1 from the
  // table.
  size_t count = len / 4 * 3 + kBytesOfShortGroup[len % 4];
  if (len > 3) {
    if (text[len - 1] == '=' && count > 0) --count;
    if (text[len - 2] == '=' && count > 0) --count;
  }
  out.resize(count);
  return out;
}

bool DecodeBase64Block(const std::string& text, std::vector<unsigned char>& out) {
  out.clear();
  const std::string trimmed = TrimString(text);
  if (trimmed.empty()) return true;
  // The decoder writes three bytes for each four characters. The extra three keep the buffer from
  // being empty when the text is shorter than one group.
  std::vector<unsigned char> buffer(trimmed.size() / 4 * 3 + 3);
  const int decoded = EVP_DecodeBlock(buffer.data(), reinterpret_cast<const unsigned char*>(trimmed.data()),
                                      static_cast<int>(trimmed.size()));
  if (decoded < 0) return false;
  // EVP_DecodeBlock counts padding as zero bytes: "TQ==" reports 3, and taking off two pads leaves
  // the real length 1.
  size_t padding = 0;
  if (trimmed.back() == '=') ++padding;
  if (trimmed.size() >= 2 && trimmed[trimmed.size() - 2] == '=') ++padding;
  if (static_cast<size_t>(decoded) < padding) return false;
  buffer.resize(static_cast<size_t>(decoded) - padding);
  out.swap(buffer);
  return true;
}

std::string EscapeFourByteChars(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  const size_t len = text.size();
  size_t i = 0;
  while (i < len) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0xF0) {
      // All four bytes must be present. Otherwise only the lead is dropped, and the bytes after it
      // are examined on their own in the next rounds.
      if (i + 3 < len) {
        for (size_t k = 0; k < 4; ++k) AppendPercentByte(out, static_cast<unsigned char>(text[i + k]));
        i += 4;
      } else {
        ++i;
      }
    } else if (c >= 0xE0) {
      if (i + 2 < len) {
        out.append(text, i, 3);
        i += 3;
      } else {
        ++i;
      }
    } else if (c >= 0xC0 && c <= 0xCF) {
      if (i + 1 < len) {
        out.append(text, i, 2);
        i += 2;
      } else {
        ++i;
      }
    } else if (c == '%') {
      // Without this, a literal "%f0" in the text would be turned into a byte on the way back. As
      // "%25f0" it decodes to "%f0" again.
      out += "%25";
      ++i;
    } else {
      out += static_cast<char>(c);
      ++i;
    }
  }
  return out;
}

std::string UnescapeFourByteChars(const std::string& text) {
  // One mark anywhere switches decoding on for the whole text: "%41" alone comes back as it is,
  // while "%25%41" becomes "%A".
  bool escaped = text.find("%25") != std::string::npos;
  for (char lead = '0'; !escaped && lead <= '4'; ++lead) {
    escaped = text.find(std::string("%f") + lead) != std::string::npos;
  }
  if (!escaped) return text;
  std::string out;
  out.reserve(text.size());
  const size_t len = text.size();
  for (size_t i = 0; i < len; ++i) {
    if (text[i] == '%' && i + 2 < len) {
      const int hi = HexValue(static_cast<unsigned char>(text[i + 1]));
      const int lo = HexValue(static_cast<unsigned char>(text[i + 2]));
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        // Skips the two digits, and the loop steps over the "%". Decoded output is not scanned
        // again, so a "%" that came from "%25" cannot start another escape.
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

namespace {

// One UTF-8 to GBK converter per thread, opened on first use.
class TGbkConverter {
 public:
  // A descriptor carries conversion state, so threads must not use one at the same time. Copying
  // is disabled because a second owner would close it twice.
  TGbkConverter() : cd_(iconv_open("GBK", "UTF-8")) {}
  ~TGbkConverter() {
    if (ok()) iconv_close(cd_);
  }
  TGbkConverter(const TGbkConverter&) = delete;
  TGbkConverter& operator=(const TGbkConverter&) = delete;
  // iconv_open reports failure as -1, not as a null descriptor.
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

}  // namespace

std::string Utf8ToAnsi(const std::string& text) {
  thread_local TGbkConverter converter;
  // A failed open lasts as long as the thread, and each call on it then yields one "?" per input
  // byte.
  if (!converter.ok()) return std::string(text.size(), '?');
  iconv_t cd = converter.get();
  // Clears any state that an earlier call on this thread left behind.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::string out;
  std::vector<char> chunk(text.size() * 2 + 16);
  size_t pos = 0;
  while (pos < text.size()) {
    char* in = const_cast<char*>(text.data()) + pos;
    size_t inLeft = text.size() - pos;
    char* dst = chunk.data();
    size_t dstLeft = chunk.size();
    const size_t rc = iconv(cd, &in, &inLeft, &dst, &dstLeft);
    // Saved at once, because the append below may allocate and change errno.
    const int err = errno;
    out.append(chunk.data(), dst - chunk.data());
    // iconv advances its pointers even when it fails, so the part converted before the error is
    // kept and pos stands at the byte that stopped it.
    pos = text.size() - inLeft;
    if (rc != static_cast<size_t>(-1)) break;
    if (err == E2BIG) continue;
    if (err == EINVAL) {  // the text ends inside a sequence
      out += '?';
      break;
    }
    // An unmappable character, or bytes that are not UTF-8: one "?" each.
    out += '?';
    pos += Utf8SequenceLength(text, pos);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  return out;
}

int GzipFile(const std::string& source, const std::string& destination) {
  std::FILE* in = OpenFileAnsi(source, "rb");
  // The source is opened first, so a missing one leaves an existing destination untouched.
  if (!in) return 0;
  gzFile out = gzopen(destination.c_str(), "wb");
  if (!out) {
    std::fclose(in);
    return 0;
  }
  int result = 1;
  std::vector<char> block(kFileBlock);
  for (;;) {
    const size_t n = std::fread(block.data(), 1, block.size(), in);
    // fread returns 0 both at the end and on an error; only ferror tells them apart.
    if (n == 0) {
      if (std::ferror(in)) result = 0;
      break;
    }
    if (gzwrite(out, block.data(), static_cast<unsigned>(n)) != static_cast<int>(n)) {
      result = 0;
      break;
    }
  }
  std::fclose(in);
  // The last compressed data is written during the close, so a full disk may show up only here.
  // The removal has to come after it.
  if (gzclose(out) != Z_OK) result = 0;
  if (!result) std::remove(destination.c_str());
  return result;
}

int GunzipFile(const std::string& source, TBoundedSink& out) {
  gzFile in = gzopen(source.c_str(), "rb");
  if (!in) return 0;
  int result = 1;
  std::vector<char> block(kFileBlock);
  for (;;) {
    const int n = gzread(in, block.data(), static_cast<unsigned>(block.size()));
    if (n < 0) {
      result = 0;
      break;
    }
    if (n == 0) break;
    // A refused write ends the decoding at once, so a small file that expands enormously is not
    // decoded to its end.
    if (!out.Write(block.data(), static_cast<size_t>(n))) {
      result = 0;
      break;
    }
  }
  // gzclose reports a stream that ended early (a truncated file).
  if (gzclose(in) != Z_OK) result = 0;
  return result;
}

int GunzipFile(const std::string& source, const std::string& destination) {
  std::FILE* out = OpenFileAnsi(destination, "wb");
  if (!out) return 0;
  TBoundedSink sink(out, TBoundedSink::kUnbounded);
  int result = GunzipFile(source, sink);
  // Buffered bytes may reach the disk only now, so a failed close counts as a failed write.
  if (std::fclose(out) != 0) result = 0;
  if (!result) std::remove(destination.c_str());
  return result;
}

bool GzipBuffer(std::string_view input, std::string& out) {
  out.clear();
  // Both zlib's input count and the length in the trailer are 32 bits wide.
  if (input.empty() || input.size() > UINT32_MAX) return false;
  z_stream zs{};
  // Negative window bits select raw deflate without a wrapper, since the header and trailer are
  // added by hand here.
  if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    return false;
  }
  // With room for the worst case, a single deflate call must finish the stream, and any other
  // result is an error.
  const uLong bound = deflateBound(&zs, static_cast<uLong>(input.size()));
  std::string member(reinterpret_cast<const char*>(kGzipHeader), sizeof kGzipHeader);
  member.resize(sizeof kGzipHeader + bound);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  zs.avail_in = static_cast<uInt>(input.size());
  zs.next_out = reinterpret_cast<Bytef*>(&member[sizeof kGzipHeader]);
  zs.avail_out = static_cast<uInt>(bound);
  const int rc = deflate(&zs, Z_FINISH);
  const size_t compressed = bound - zs.avail_out;
  deflateEnd(&zs);
  if (rc != Z_STREAM_END) return false;
  member.resize(sizeof kGzipHeader + compressed);
  // The checksum covers the uncompressed input, as the gzip format requires.
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(input.data()),
                          static_cast<uInt>(input.size()));
  AppendLittleEndian32(member, static_cast<uint32_t>(crc));
  AppendLittleEndian32(member, static_cast<uint32_t>(input.size()));
  out.swap(member);
  return true;
}

bool GunzipBuffer(std::string_view member, std::string& out) {
  out.clear();
  // The size test runs first, so the header comparison stays within the member and at least one
  // byte of deflate data remains.
  if (member.size() <= sizeof kGzipHeader + kGzipTrailerSize ||
      std::memcmp(member.data(), kGzipHeader, sizeof kGzipHeader) != 0) {
    return false;
  }
  z_stream zs{};
  if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return false;
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(member.data()) + sizeof kGzipHeader);
  zs.avail_in = static_cast<uInt>(member.size() - sizeof kGzipHeader - kGzipTrailerSize);
  // The trailer's length (modulo 2^32) sizes the output once, so a large
  // reply is not copied from buffer to buffer as it grows. It is only a
  // hint: a length that deflate could not reach from this input is ignored,
  // and a wrong one only costs growing as without it.
  uint32_t stated = 0;
  for (size_t i = 0; i < 4; ++i)
    stated |= static_cast<uint32_t>(static_cast<unsigned char>(member[member.size() - 4 + i])) << (8 * i);
  std::string result;
  // A 100-byte member is believed up to 103200 bytes. A larger claim reserves nothing, and the
  // loop grows the string as needed.
  if (stated <= std::min(kGunzipLimit, member.size() * kDeflateMaxRatio)) result.reserve(stated + 1);
  int rc = Z_OK;
  while (rc == Z_OK) {
    if (result.size() >= kGunzipLimit) break;
    const size_t used = result.size();
    // Capacity already allocated is filled first; only when it is used up does the string grow by
    // kGunzipStep.
    const size_t room = result.capacity() > used ? result.capacity() - used : kGunzipStep;
    const size_t step = std::min(room, kGunzipLimit - used);
    result.resize(used + step);
    zs.next_out = reinterpret_cast<Bytef*>(&result[used]);
    zs.avail_out = static_cast<uInt>(step);
    // When the input runs out early, inflate can make no progress and returns Z_BUF_ERROR, which
    // ends the loop.
    rc = inflate(&zs, Z_NO_FLUSH);
    // Trims to the bytes really written, because the next round takes size() as its write offset.
    result.resize(used + step - zs.avail_out);
  }
  inflateEnd(&zs);
  // Anything but a finished stream (data or memory error, input that ends
  // early, output past the limit) is "no data".
  if (rc != Z_STREAM_END) return false;
  out.swap(result);
  return true;
}
