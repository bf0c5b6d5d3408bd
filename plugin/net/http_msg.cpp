/*
 * Turns the text of an HTTP reply into a status, a header list and a body, and splits, cleans and
 * escapes URLs. Parse walks one pointer forward: the status line goes to ParseStatusLine, each
 * joined header line is trimmed, hashed and appended, and what follows the empty line becomes the
 * body. GetHeader later searches that list. A Parse that fails among the headers leaves the new
 * status and the headers read so far in the object, so its result must be checked first.
 */
#include "net/http_msg.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kStatusScanLimit = 4096;
constexpr size_t kStatusLineLimit = 1024;
constexpr size_t kHeaderLineLimit = 4095;

std::string Trim(const char* begin, const char* end) {
  while (begin < end && static_cast<unsigned char>(*begin) >= 1 && static_cast<unsigned char>(*begin) <= 32) ++begin;
  while (end > begin && static_cast<unsigned char>(end[-1]) >= 1 && static_cast<unsigned char>(end[-1]) <= 32) --end;
  return std::string(begin, end);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Reads "HTTP/1.x <status>" from the status line: the version word, blanks,
// a positive decimal status. Nothing is read past `end`.
bool ParseStatusLine(const char* p, const char* end, int& minor, int& status) {
  while (p < end && IsBlank(*p)) ++p;
  const char* word = p;
  while (p < end && !IsBlank(*p)) ++p;
  std::string version(word, p);
  static const char kPrefix[] = "HTTP/1.";
  // The size test demands at least one character after the prefix, so "HTTP/1." alone fails here;
  // "HTTP/1.10" fails below, where the whole rest must be "0" or "1".
  if (version.size() <= sizeof kPrefix - 1 || version.compare(0, sizeof kPrefix - 1, kPrefix) != 0) return false;
  std::string minorText = version.substr(sizeof kPrefix - 1);
  if (minorText != "0" && minorText != "1") return false;
  while (p < end && IsBlank(*p)) ++p;
  if (p < end && *p == '+') ++p;
  long value = 0;
  int digits = 0;
  for (; p < end && *p >= '0' && *p <= '9'; ++p) {
    // Nine digits make at most 999,999,999, which fits a 32-bit long and int, so neither the sum
    // nor the later cast can overflow.
    if (++digits > 9) return false;
    value = value * 10 + (*p - '0');
  }
  if (digits == 0 || value <= 0) return false;
  minor = minorText[0] - '0';
  status = static_cast<int>(value);
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return c - '0';
}

}  // namespace

// A sum ignores the order of the bytes: "ab" and "ba" both give 195. Equal hashes therefore only
// suggest a match, and GetHeader still compares the names.
int HttpHeaderHash(const std::string& name) {
  int hash = 0;
  for (unsigned char c : name) hash += (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
  return hash;
}

const char* THttpMsg::GetHeader(const std::string& name) const {
  int hash = HttpHeaderHash(name);
  for (const THttpHeaderEntry& entry : headers_) {
    // The pointer returned belongs to the entry and dies with the next Parse, which clears the
    // list.
    if (entry.hash == hash && strcasecmp(entry.name.c_str(), name.c_str()) == 0) return entry.value.c_str();
  }
  return nullptr;
}

int THttpResponse::Parse(const char* text, unsigned length) {
  if (!text) return -1;
  size_t len = length ? length : strlen(text);
  const char* p = text;
  const char* end = text + len;

  const char* scanEnd = text + (len < kStatusScanLimit ? len : kStatusScanLimit);
  const char* cr = static_cast<const char*>(memchr(p, '\r', static_cast<size_t>(scanEnd - p)));
  if (!cr || cr + 1 >= end || cr[1] != '\n') return -1;
  if (static_cast<size_t>(cr - p) >= kStatusLineLimit) return -1;
  if (!ParseStatusLine(p, cr, minorVersion_, statusCode_)) return -1;
  p = cr + 2;

  headers_.clear();
  body_.clear();
  bodyLength_ = -1;
  for (;;) {
    // A text that ends right after the empty line keeps bodyLength_ at -1, so GetBody gives null,
    // not "". The body is all that remains; Content-Length is not consulted.
    if (end - p >= 2 && p[0] == '\r' && p[1] == '\n') {
      p += 2;
      if (p < end) {
        body_.assign(p, end);
        bodyLength_ = static_cast<int>(end - p);
      }
      return 0;
    }
    // One header line, with folded continuation lines joined.
    std::string line;
    for (;;) {
      const char* lineEnd = p;
      while (lineEnd + 1 < end && !(lineEnd[0] == '\r' && lineEnd[1] == '\n')) ++lineEnd;
      if (lineEnd + 1 >= end) return -1;
      // Only the CR LF is dropped at a fold, the continuation's leading blank stays: "A: b", CR
      // LF, " c" becomes "A: b c". The limit below applies to the joined line.
      line.append(p, lineEnd);
      if (line.size() > kHeaderLineLimit) return -1;
      p = lineEnd + 2;
      if (p < end && IsBlank(*p)) continue;
      break;
    }
    size_t colon = line.find(':');
    if (colon == std::string::npos) return -1;
    THttpHeaderEntry entry;
    entry.name = Trim(line.data(), line.data() + colon);
    entry.value = Trim(line.data() + colon + 1, line.data() + line.size());
    entry.hash = HttpHeaderHash(entry.name);
    headers_.push_back(std::move(entry));
  }
}

std::string SplitUrl(const std::string& url, std::string& host, int& port) {
  if (!IsHttpUrl(url)) return "";
  size_t start = url.find("//") + 2;
  size_t pathStart = url.find('/', start);
  std::string authority = url.substr(start, pathStart == std::string::npos ? std::string::npos : pathStart - start);
  std::string path = pathStart == std::string::npos ? "/" : url.substr(pathStart);
  size_t colon = authority.find(':');
  if (colon != std::string::npos) {
    host = authority.substr(0, colon);
    port = atoi(authority.c_str() + colon + 1);
  } else {
    host = authority;
    port = IsHttpsUrl(url) ? 443 : 80;
  }
  return path;
}

std::string RequestTarget(const std::string& path) {
  std::string target;
  target.reserve(path.size());
  // The unsigned type matters: as negative chars, bytes from 0x80 up would fall below 0x20 and be
  // refused.
  for (unsigned char c : path) {
    if (c == ' ') {
      target += "%20";
    } else if (c < 0x20 || c == 0x7F) {
      return "";
    } else {
      target.push_back(static_cast<char>(c));
    }
  }
  return target;
}

bool IsHttpsUrl(const std::string& url) { return strncasecmp(url.c_str(), "https://", 8) == 0; }

bool IsHttpUrl(const std::string& url) { return strncasecmp(url.c_str(), "http://", 7) == 0 || IsHttpsUrl(url); }

std::string UrlDecode(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // With "%41" at the end of the text, i + 2 is the last index and the test passes; "%4" is
    // copied as it stands.
    if (text[i] == '%' && i + 2 < text.size()) {
      out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::string UrlEncode(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  // Unsigned again, so that c >> 4 stays within 0 to 15 as an index: 0xC3 gives "%C3".
  for (unsigned char c : text) {
    const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '_' || c == '.' || c == '~';
    if (kept) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}
