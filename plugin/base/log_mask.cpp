#include "base/log_mask.h"

#include <cstdint>

namespace {

constexpr size_t kFingerprintFrom = 16;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.';
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsSecretName(const std::string& name) {
  std::string lower;
  for (char c : name) lower.push_back(Lower(c));
  for (const char* part : {"token", "password", "passwd", "secret"}) {
    if (lower.find(part) != std::string::npos) return true;
  }
  for (const char* exact : {"verifycode", "checkcode", "ticket", "sign", "signature", "finger", "key", "pwd",
                            "authorization", "phone", "mobile", "mobilephone", "phonenumber", "telephone"}) {
    if (lower == exact) return true;
  }
  return false;
}

bool IsCodeName(const std::string& name) {
  return name.size() == 4 && Lower(name[0]) == 'c' && Lower(name[1]) == 'o' && Lower(name[2]) == 'd' &&
         Lower(name[3]) == 'e';
}

size_t NameEnd(const std::string& text, size_t from) {
  while (from < text.size() && IsNameChar(text[from])) ++from;
  return from;
}

size_t SkipBlanks(const std::string& text, size_t from) {
  while (from < text.size() && IsBlank(text[from])) ++from;
  return from;
}

// Backslashes in a row from `from`.
size_t Backslashes(const std::string& text, size_t from) {
  size_t n = 0;
  while (from + n < text.size() && text[from + n] == '\\') ++n;
  return n;
}

// Where a quoted value that opened with `depth` backslashes and a quote ends:
// at the next quote after exactly `depth` backslashes (a JSON text held as a
// string inside another escapes its quotes once more). The text's end when
// there is none.
size_t QuotedEnd(const std::string& text, size_t from, size_t depth) {
  for (size_t i = from; i < text.size(); ++i) {
    if (text[i] != '"') continue;
    size_t run = 0;
    while (run < i - from && text[i - 1 - run] == '\\') ++run;
    if (run == depth) return i - depth;
  }
  return text.size();
}

// A JSON member at `at` (a name in quotes, perhaps escaped, then ':'): when
// its name marks a secret, appends the member with its value masked to out
// and returns the index after it; otherwise returns `at` and appends nothing.
size_t MaskMember(const std::string& text, size_t at, std::string& out) {
  const size_t nameStart = at + 1;
  const size_t nameEnd = NameEnd(text, nameStart);
  if (nameEnd == nameStart) return at;
  size_t i = nameEnd + Backslashes(text, nameEnd);
  if (i >= text.size() || text[i] != '"') return at;
  i = SkipBlanks(text, i + 1);
  if (i >= text.size() || text[i] != ':') return at;
  i = SkipBlanks(text, i + 1);
  const std::string name = text.substr(nameStart, nameEnd - nameStart);
  const size_t depth = Backslashes(text, i);
  const bool quoted = i + depth < text.size() && text[i + depth] == '"';
  if (!IsSecretName(name) && !(quoted && IsCodeName(name))) return at;
  out.append(text, at, i - at);
  if (quoted) {
    const size_t valueStart = i + depth + 1;
    const size_t valueEnd = QuotedEnd(text, valueStart, depth);
    out.append(text, i, depth + 1);
    out += MaskSecret(text.substr(valueStart, valueEnd - valueStart));
    return valueEnd;
  }
  size_t end = i;
  while (end < text.size() && text[end] != ',' && text[end] != '}' && text[end] != ']' && !IsBlank(text[end]) &&
         text[end] != '\r' && text[end] != '\n') {
    ++end;
  }
  out += MaskSecret(text.substr(i, end - i));
  return end;
}

// A URL query parameter after '?' or '&' at `at`: like MaskMember.
size_t MaskQueryParameter(const std::string& text, size_t at, std::string& out) {
  const size_t nameEnd = NameEnd(text, at + 1);
  if (nameEnd == at + 1 || nameEnd >= text.size() || text[nameEnd] != '=') return at;
  if (!IsSecretName(text.substr(at + 1, nameEnd - at - 1))) return at;
  size_t end = nameEnd + 1;
  while (end < text.size() && text[end] != '&' && text[end] != '#' && text[end] != '"' && text[end] != '\\' &&
         static_cast<unsigned char>(text[end]) > ' ') {
    ++end;
  }
  out.append(text, at, nameEnd + 1 - at);
  out += MaskSecret(text.substr(nameEnd + 1, end - nameEnd - 1));
  return end;
}

// A line that opens with "name: value" or "name = value" (a header line) at
// `at`: like MaskMember, the value running to the line's end.
size_t MaskLine(const std::string& text, size_t at, std::string& out) {
  const size_t nameEnd = NameEnd(text, at);
  if (nameEnd == at) return at;
  size_t i = SkipBlanks(text, nameEnd);
  if (i >= text.size() || (text[i] != ':' && text[i] != '=')) return at;
  if (!IsSecretName(text.substr(at, nameEnd - at))) return at;
  i = SkipBlanks(text, i + 1);
  size_t end = i;
  while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
  out.append(text, at, i - at);
  out += MaskSecret(text.substr(i, end - i));
  return end;
}

}  // namespace

std::string MaskSecret(const std::string& value) {
  if (value.empty()) return "";
  if (value.size() < kFingerprintFrom) return "***";
  uint32_t hash = 2166136261u;  // FNV-1a
  for (unsigned char c : value) hash = (hash ^ c) * 16777619u;
  static const char kHex[] = "0123456789abcdef";
  std::string masked = "***#";
  for (int shift = 12; shift >= 0; shift -= 4) masked.push_back(kHex[(hash >> shift) & 15]);
  return masked;
}

std::string MaskSecrets(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    size_t next = i;
    if (i == 0 || text[i - 1] == '\n') next = MaskLine(text, i, out);
    if (next == i && text[i] == '"') next = MaskMember(text, i, out);
    if (next == i && (text[i] == '?' || text[i] == '&')) next = MaskQueryParameter(text, i, out);
    if (next == i) {
      out.push_back(text[i]);
      ++i;
    } else {
      i = next;
    }
  }
  return out;
}
