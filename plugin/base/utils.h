// Small free functions shared by the whole library: time texts, random
// digits, splitting, joining and trimming text, file sizes and opening files
// by UTF-8 path. Texts are byte strings, UTF-8 unless said otherwise.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

// Local time now as "YYYY-MM-DD hh:mm:ss".
std::string NowText();
// Local time of now plus offsetSeconds, same format.
std::string LocalTimeText(int32_t offsetSeconds);
// Milliseconds since 1970-01-01 UTC.
int64_t NowMilliseconds();

// Up to n decimal digits made of at most ten draws of RandomDraw() (each
// 0..32767 printed without leading zeros); shorter than n when ten draws do
// not reach it. n <= 0 gives "".
std::string RandomDigits(int n);

// Splits "host:port" at the first ":". Returns 1 with port read by atoi rules
// (0 when not a number); without ":" host is the whole text, port 0, result 0.
int SplitHostPort(const std::string& text, std::string& host, int& port);

// Appends the pieces of text between separators to out. Empty pieces between
// separators or before a leading one are kept; a trailing separator adds no
// empty last piece and an empty text adds nothing.
void SplitString(const std::string& text, char sep, std::vector<std::string>& out);
// Splits as SplitString and adds each piece to out as a key mapped to itself.
void SplitToKeySet(const std::string& text, char sep, std::map<std::string, std::string>& out);
// The non-empty values in ascending key order, joined with ",".
std::string JoinKeys(const std::map<std::string, std::string>& keys);
// The value of key, or "" when it is missing.
std::string MapLookup(const std::map<std::string, std::string>& map, const std::string& key);

// Removes leading and trailing bytes 1..32. Bytes from 128 up are text.
std::string TrimString(const std::string& text);
// The same trim in place; a null or empty string is left alone.
void TrimInPlace(char* text);
// True when text ends with suffix; an empty suffix always matches.
bool EndsWith(const std::string& text, const std::string& suffix);
// Counting bytes equal to c from the end, returns the text after the n-th
// one; "" when there are fewer than n or the n-th one is the first byte.
std::string CutAtNthFromEnd(const std::string& text, char c, int n);

// The leading decimal number of text as atoi reads it (blanks, sign,
// digits), clamped to the 32-bit range; 0 when there is none.
int AtoiText(const std::string& text);
// The same reading in 64 bits (strtoll rules, clamped to the 64-bit range).
int64_t Atoi64Text(const std::string& text);
// A whole text that is an optional "-" and decimal digits fitting in 64 bits;
// anything else (blanks, a sign alone, other bytes, overflow) is false.
bool ParseInt64Text(const std::string& text, int64_t& value);

// The "%d" text of value.
std::string IntToText(int32_t value);
inline std::string IntToString(int32_t value) { return IntToText(value); }

// Size in bytes of the file at the UTF-8 path; 0 when it cannot be read.
// File names on this platform are UTF-8 already, so the path is used as given.
int64_t FileSize(const std::string& path);
// fopen of the UTF-8 path with the C mode; nullptr on failure.
std::FILE* OpenFileAnsi(const std::string& path, const char* mode);

// Suspends the calling thread for the given number of seconds.
void SleepSeconds(int seconds);
