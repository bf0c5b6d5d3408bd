/*
 * Small helpers for time, text, numbers and files, which keep no state of their own. Failures
 * mostly come back as plain values such as 0 or an empty string, so a caller that must tell a
 * failure from a real value needs a function with a separate result, such as ParseInt64Text.
 */
#include "base/utils.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include "base/random.h"

namespace {

// localtime_r fills the local tm, so threads do not share a result buffer.
std::string FormatLocalTime(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

bool IsBlank(unsigned char c) { return c >= 1 && c <= 32; }

}  // namespace

std::string NowText() { return FormatLocalTime(std::time(nullptr)); }

std::string LocalTimeText(int32_t offsetSeconds) {
  return FormatLocalTime(std::time(nullptr) + static_cast<std::time_t>(offsetSeconds));
}

int64_t NowMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string RandomDigits(int n) {
  std::string digits;
  if (n <= 0) return digits;
  // A draw adds one to five digits, so ten draws give 10 to 50: any n up to 10 is met, while a
  // larger n may get a shorter text.
  for (int draw = 0; draw < 10; ++draw) {
    digits += std::to_string(RandomDraw());
    if (digits.size() >= static_cast<size_t>(n)) {
      digits.resize(static_cast<size_t>(n));
      break;
    }
  }
  return digits;
}

// Splits at the first colon: "host:8080" gives "host", 8080 and returns 1; without a colon the
// port is 0 and the result 0. host must not be the same string as text, which is read again after
// host is assigned.
int SplitHostPort(const std::string& text, std::string& host, int& port) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos) {
    host = text;
    port = 0;
    return 0;
  }
  host = text.substr(0, colon);
  port = AtoiText(text.substr(colon + 1));
  return 1;
}

// Appends to out without clearing it. "a,,b," gives "a", "" and "b": inner empty pieces are kept,
// but nothing follows a final separator, and an empty text adds nothing.
void SplitString(const std::string& text, char sep, std::vector<std::string>& out) {
  size_t start = 0;
  while (start < text.size()) {
    const size_t at = text.find(sep, start);
    if (at == std::string::npos) {
      out.push_back(text.substr(start));
      break;
    }
    out.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

// Using each piece as its own key removes duplicates and sorts them; entries already in out stay.
void SplitToKeySet(const std::string& text, char sep, std::map<std::string, std::string>& out) {
  std::vector<std::string> pieces;
  SplitString(text, sep, pieces);
  for (const std::string& piece : pieces) out[piece] = piece;
}

// Joins the values in key order: "b,a,,b" split by SplitToKeySet comes back as "a,b", because the
// empty piece is skipped.
std::string JoinKeys(const std::map<std::string, std::string>& keys) {
  std::string joined;
  for (const auto& entry : keys) {
    if (entry.second.empty()) continue;
    if (!joined.empty()) joined += ',';
    joined += entry.second;
  }
  return joined;
}

// A missing key and a key with an empty value give the same result.
std::string MapLookup(const std::map<std::string, std::string>& map, const std::string& key) {
  const auto it = map.find(key);
  return it == map.end() ? std::string() : it->second;
}

std::string TrimString(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsBlank(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && IsBlank(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

void TrimInPlace(char* text) {
  if (!text || !*text) return;
  const size_t len = std::strlen(text);
  size_t begin = 0;
  size_t end = len;
  while (begin < end && IsBlank(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && IsBlank(static_cast<unsigned char>(text[end - 1]))) --end;
  // Source and target overlap, which memmove allows; the text never grows, so the terminator stays
  // within the buffer.
  std::memmove(text, text + begin, end - begin);
  text[end - begin] = '\0';
}

bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Returns what follows the n-th c counted from the end: "a/b/c" with '/' and 2 gives "b/c". Fewer
// than n matches, or an n-th match at index 0, give an empty string.
std::string CutAtNthFromEnd(const std::string& text, char c, int n) {
  int seen = 0;
  for (size_t i = text.size(); i-- > 0;) {
    if (text[i] != c) continue;
    if (++seen == n) return i == 0 ? std::string() : text.substr(i + 1);
  }
  return std::string();
}

// Reads leading digits and ignores the rest; no digits give 0, and values out of range saturate.
int64_t Atoi64Text(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

bool ParseInt64Text(const std::string& text, int64_t& value) {
  // A sign is skipped only when something follows it, so a lone "-" fails the digit check below.
  size_t i = text.size() > 1 && text[0] == '-' ? 1 : 0;
  if (i == text.size()) return false;
  for (size_t k = i; k < text.size(); ++k) {
    if (text[k] < '0' || text[k] > '9') return false;
  }
  // strtoll leaves errno alone on success, so an old ERANGE has to be cleared first. value is
  // written only when the whole text is a number that fits.
  errno = 0;
  const long long v = std::strtoll(text.c_str(), nullptr, 10);
  if (errno == ERANGE) return false;
  value = v;
  return true;
}

int AtoiText(const std::string& text) {
  // Parsing in 64 bits first allows clamping: "3000000000" becomes INT32_MAX instead of wrapping.
  const long long v = std::strtoll(text.c_str(), nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int>(v);
}

std::string IntToText(int32_t value) { return std::to_string(value); }

int64_t FileSize(const std::string& path) {
  struct stat st {};
  // A file that cannot be examined reports 0, the same as an empty one.
  if (::stat(path.c_str(), &st) != 0) return 0;
  return static_cast<int64_t>(st.st_size);
}

std::FILE* OpenFileAnsi(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

// Widening before the multiplication keeps large second counts from overflowing int.
void SleepSeconds(int seconds) { std::this_thread::sleep_for(std::chrono::milliseconds(int64_t{seconds} * 1000)); }
