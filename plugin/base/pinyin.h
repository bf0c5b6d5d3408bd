// Pinyin of names: conversion of GBK and UTF-8 text to pinyin syllables over
// the GB2312 table, and the matchers the program sorts and searches contacts
// and groups with. Every function is pure and safe to call from any thread.
#pragma once

#include <string>

// The syllable of a GB2312 zone/position number, (lead - 160) * 100 +
// (trail - 160): upper-case letters ("si" for the lower-case group of the
// level-2 list), "?" for a number that no layer of the table covers.
const char* PinyinOfGbCode(int number);

// The text with ASCII A-Z turned into a-z; every other byte unchanged.
std::string LowerAsciiText(std::string text);

// Converts GBK text: ASCII bytes are copied, every GB2312 pair becomes its
// syllable (upper case) followed by separator when bytes remain, and a lead
// byte without a GB2312 trail is skipped (with its trail when that is 0x80 or
// above, as in a GBK character outside GB2312). Replaces out. Returns 1, or 0
// when the conversion fails (out is then empty).
int GbkToPinyin(const std::string& text, std::string& out, const std::string& separator);
// GbkToPinyin of the UTF-8 text converted to GBK (unmappable characters
// become "?"). Returns 1, or 0 on failure.
int Utf8ToPinyin(const std::string& text, std::string& out, const std::string& separator);

// The full pinyin of a UTF-8 name, lower case, no separator ("zhangsan").
int PinyinFull(const std::string& text, std::string& out);
// The syllables of a UTF-8 name, lower case, joined by "," ("zhang,san").
int PinyinSyllables(const std::string& text, std::string& out);
// The first character of every non-empty piece of PinyinSyllables ("zs").
// Returns 1, or 0 when the conversion fails.
int PinyinInitials(const std::string& text, std::string& out);

// The matchers are false when name or search is empty or the conversion
// fails; search is lowered (ASCII only) before it is looked for.
// PinyinInitials of name contains search.
bool MatchPinyinInitials(const std::string& name, const std::string& search);
// The full pinyin of name does NOT contain search (inverted sense).
bool PinyinLacksText(const std::string& name, const std::string& search);
// One syllable piece of name contains search.
bool PinyinSyllableContains(const std::string& name, const std::string& search);
// The full pinyin of name begins with search.
bool PinyinStartsWith(const std::string& name, const std::string& search);
