#!/usr/bin/env python3
"""Generates plugin/base/pinyin_table.{h,cpp}: the pinyin of every GB2312
Chinese character, keyed by its zone/position number
((lead - 160) * 100 + (trail - 160)).

Run by hand from the repository root; the build never runs it:

    apt-get install unicode-data      # Unihan_Readings.txt.bz2
    python3 tools/gen_pinyin_table.py

Sources: the Unihan readings of the Debian package unicode-data
(/usr/share/unicode/Unihan_Readings.txt.bz2) and glibc iconv ("GB2312" to
"UTF-8"), which gives the character behind each zone/position pair.

The table has two layers:
  1. level-1 characters (zones 16-55) are ordered by pinyin, so they are a
     chain of ascending number ranges, one per syllable. The boundaries are
     the monotone split of the level-1 sequence that agrees with the most
     Unihan readings (any reading of a character counts, which places
     polyphones such as 4337 where GB2312 put them).
  2. level-2 characters (zones 56-87) are ordered by radical, so each one is
     listed under the syllable of its most common reading (kMandarin). The
     syllable "si" of this list is written in lower case and also holds the
     level-1 number 4337; every other syllable is upper case.

Syllables are toneless upper-case Latin letters; u-umlaut is written "V" in
"LV" and "NV", and "U" in "LUE" and "NUE" (the usual input-method spellings).
"""

import bz2
import ctypes
import ctypes.util
import os
import sys
import unicodedata

READINGS = "/usr/share/unicode/Unihan_Readings.txt.bz2"
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT_H = os.path.join(ROOT, "plugin", "base", "pinyin_table.h")
OUT_CPP = os.path.join(ROOT, "plugin", "base", "pinyin_table.cpp")

LEVEL1_FIRST_ZONE, LEVEL1_LAST_ZONE = 16, 55
LEVEL2_FIRST_ZONE, LEVEL2_LAST_ZONE = 56, 87
LOWER_CASE_SYLLABLE = "SI"
LOWER_CASE_EXTRA_NUMBER = 4337

# Rows the generated table must reproduce exactly.
EXPECTED_RANGES = [
    (1601, 1602, "A"), (1603, 1615, "AI"), (1616, 1624, "AN"),
    (1625, 1627, "ANG"), (1628, 1636, "AO"), (1637, 1654, "BA"),
    (1655, 1662, "BAI"), (1663, 1677, "BAN"), (5582, 5589, "ZUO"),
]


class Iconv:
    """glibc iconv through ctypes: one GB2312 byte pair to a text."""

    def __init__(self, to_code, from_code):
        self.libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
        self.libc.iconv_open.restype = ctypes.c_void_p
        self.libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
        self.libc.iconv.restype = ctypes.c_size_t
        self.libc.iconv.argtypes = [
            ctypes.c_void_p,
            ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t),
            ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t)]
        self.cd = self.libc.iconv_open(to_code.encode(), from_code.encode())
        if self.cd in (None, ctypes.c_void_p(-1).value):
            sys.exit("iconv_open(%s, %s) failed" % (to_code, from_code))

    def convert(self, data):
        self.libc.iconv(self.cd, None, None, None, None)  # reset state
        inbuf = ctypes.create_string_buffer(data, len(data))
        outbuf = ctypes.create_string_buffer(16)
        inptr = ctypes.c_char_p(ctypes.addressof(inbuf))
        outptr = ctypes.c_char_p(ctypes.addressof(outbuf))
        inleft = ctypes.c_size_t(len(data))
        outleft = ctypes.c_size_t(16)
        rc = self.libc.iconv(self.cd, ctypes.byref(inptr), ctypes.byref(inleft),
                             ctypes.byref(outptr), ctypes.byref(outleft))
        if rc == ctypes.c_size_t(-1).value or inleft.value != 0:
            return None
        return outbuf.raw[:16 - outleft.value].decode("utf-8")


def gb_characters(iconv, first_zone, last_zone):
    """[(number, character)] of the assigned positions of the zones."""
    chars = []
    for zone in range(first_zone, last_zone + 1):
        for pos in range(1, 95):
            text = iconv.convert(bytes([zone + 160, pos + 160]))
            if text and len(text) == 1:
                chars.append((zone * 100 + pos, text))
    return chars


def syllable(reading):
    """A Unihan reading ("lüè", "zhōng") as a toneless upper-case syllable."""
    decomposed = unicodedata.normalize("NFD", reading)
    umlaut = "\u0308" in decomposed
    base = "".join(c for c in decomposed if not unicodedata.combining(c)).upper()
    if umlaut and base in ("LU", "NU"):
        return base[0] + "V"
    return base


def sort_key(syl):
    """GB2312's pinyin order: by letters with u-umlaut read as u, the umlaut
    after the plain u ("LU" < "LV" < "LUAN" < "LUE")."""
    return (syl.replace("V", "U"), syl)


def load_readings():
    """code point -> (most common syllable or None, set of all syllables)."""
    common, every = {}, {}
    with bz2.open(READINGS, "rt", encoding="utf-8") as f:
        for line in f:
            if not line.startswith("U+"):
                continue
            code, field, value = line.rstrip("\n").split("\t", 2)
            cp = int(code[2:], 16)
            if field == "kMandarin":
                common[cp] = syllable(value.split()[0])
                every.setdefault(cp, set()).update(syllable(v) for v in value.split())
            elif field == "kHanyuPinlu":
                every.setdefault(cp, set()).update(
                    syllable(v.split("(")[0]) for v in value.split())
            elif field in ("kHanyuPinyin", "kXHC1983", "kTGHZ2013"):
                for entry in value.split():
                    every.setdefault(cp, set()).update(
                        syllable(v) for v in entry.split(":", 1)[1].split(","))
    return common, every


def level1_ranges(chars, every):
    """Monotone split of the level-1 sequence into syllable ranges that agrees
    with the most readings; [(first, last, syllable)]."""
    syllables = sorted({s for _, ch in chars for s in every.get(ord(ch), ())},
                       key=sort_key)
    m = len(syllables)
    index = {s: i for i, s in enumerate(syllables)}
    n = len(chars)
    # best[s]: best agreement of the prefix with its last character on s;
    # back[i][s]: syllable of character i - 1 on that best path.
    best = [0] * m
    back = []
    for i, (_, ch) in enumerate(chars):
        hits = {index[s] for s in every.get(ord(ch), ())}
        new = [0] * m
        choice = [0] * m
        run_val, run_arg = -1, 0
        for s in range(m):
            if i > 0 and best[s] > run_val:
                run_val, run_arg = best[s], s
            prev = run_val if i > 0 else 0
            new[s] = prev + (1 if s in hits else 0)
            choice[s] = run_arg
        best = new
        back.append(choice)
    s = max(range(m), key=lambda k: best[k])
    assigned = [0] * n
    for i in range(n - 1, -1, -1):
        assigned[i] = s
        s = back[i][s]
    misses = sum(1 for i, (_, ch) in enumerate(chars)
                 if syllables[assigned[i]] not in every.get(ord(ch), ()))
    ranges = []
    for i, (number, _) in enumerate(chars):
        syl = syllables[assigned[i]]
        if ranges and ranges[-1][2] == syl:
            ranges[-1][1] = number
        else:
            if ranges:
                ranges[-1][1] = number - 1  # the chain has no gaps
            ranges.append([number, number, syl])
    return [tuple(r) for r in ranges], misses


def level2_groups(chars, common, every):
    """{syllable: [numbers]} of the level-2 characters by their most common
    reading, plus the lower-case group's extra level-1 number."""
    groups, missing = {}, []
    for number, ch in chars:
        syl = common.get(ord(ch))
        if syl is None and every.get(ord(ch)):
            syl = sorted(every[ord(ch)])[0]
        if syl is None:
            missing.append(number)
            continue
        groups.setdefault(syl, []).append(number)
    groups.setdefault(LOWER_CASE_SYLLABLE, []).append(LOWER_CASE_EXTRA_NUMBER)
    return groups, missing


def check(ranges):
    by_first = {r[0]: r for r in ranges}
    for row in EXPECTED_RANGES:
        if by_first.get(row[0]) != row:
            sys.exit("generated range %r differs from the fixed row %r"
                     % (by_first.get(row[0]), row))
    if ranges[-1] != EXPECTED_RANGES[-1]:
        sys.exit("the chain must end with %r" % (EXPECTED_RANGES[-1],))
    si = [r for r in ranges if r[2] == "SI"]
    if not any(r[0] <= LOWER_CASE_EXTRA_NUMBER <= r[1] for r in si):
        sys.exit("%d must lie in the SI range" % LOWER_CASE_EXTRA_NUMBER)


def spelled(syl):
    return syl.lower() if syl == LOWER_CASE_SYLLABLE else syl


HEADER = """\
// Generated by tools/gen_pinyin_table.py from the Unihan readings and glibc
// iconv; do not edit by hand, re-run the generator instead.
//
// The pinyin of the GB2312 Chinese characters by zone/position number
// ((lead - 160) * 100 + (trail - 160)), in two layers:
//   kPinyinLevel2Groups: level-2 characters (zones 56-87), one group of
//     ascending numbers per syllable; consulted first for numbers from
//     kPinyinListFirst to kPinyinListLast. Its "si" group is lower case and
//     also holds the level-1 number 4337.
//   kPinyinLevel1Ranges: level-1 characters (zones 16-55), ascending ranges
//     without gaps, one per syllable.
#pragma once

struct TPinyinRange {
  int first;
  int last;
  const char* syllable;
};

struct TPinyinGroup {
  const char* syllable;
  const short* numbers;
  int count;
};

constexpr int kPinyinListFirst = 4337;
constexpr int kPinyinListLast = 8794;

extern const TPinyinRange kPinyinLevel1Ranges[];
extern const int kPinyinLevel1RangeCount;
extern const TPinyinGroup kPinyinLevel2Groups[];
extern const int kPinyinLevel2GroupCount;
"""


def write(ranges, groups):
    with open(OUT_H, "w", encoding="ascii") as f:
        f.write(HEADER)
    out = []
    out.append("// Generated by tools/gen_pinyin_table.py; do not edit by hand.")
    out.append('#include "base/pinyin_table.h"')
    out.append("")
    out.append("const TPinyinRange kPinyinLevel1Ranges[] = {")
    for first, last, syl in ranges:
        out.append('    {%d, %d, "%s"},' % (first, last, syl))
    out.append("};")
    out.append("const int kPinyinLevel1RangeCount =")
    out.append("    sizeof(kPinyinLevel1Ranges) / sizeof(kPinyinLevel1Ranges[0]);")
    out.append("")
    out.append("namespace {")
    names = sorted(groups, key=sort_key)
    for syl in names:
        numbers = sorted(groups[syl])
        out.append("const short k%s[] = {" % syl)
        for i in range(0, len(numbers), 10):
            out.append("    " + ", ".join(str(n) for n in numbers[i:i + 10]) + ",")
        out.append("};")
    out.append("}  // namespace")
    out.append("")
    out.append("#define PINYIN_GROUP(name, syllable) {syllable, name, sizeof(name) / sizeof(name[0])}")
    out.append("const TPinyinGroup kPinyinLevel2Groups[] = {")
    for syl in names:
        out.append('    PINYIN_GROUP(k%s, "%s"),' % (syl, spelled(syl)))
    out.append("};")
    out.append("#undef PINYIN_GROUP")
    out.append("const int kPinyinLevel2GroupCount =")
    out.append("    sizeof(kPinyinLevel2Groups) / sizeof(kPinyinLevel2Groups[0]);")
    with open(OUT_CPP, "w", encoding="ascii") as f:
        f.write("\n".join(out) + "\n")


def main():
    if not os.path.exists(READINGS):
        sys.exit("%s is missing: apt-get install unicode-data" % READINGS)
    iconv = Iconv("UTF-8", "GB2312")
    common, every = load_readings()
    level1 = gb_characters(iconv, LEVEL1_FIRST_ZONE, LEVEL1_LAST_ZONE)
    level2 = gb_characters(iconv, LEVEL2_FIRST_ZONE, LEVEL2_LAST_ZONE)
    ranges, misses = level1_ranges(level1, every)
    check(ranges)
    groups, missing = level2_groups(level2, common, every)
    write(ranges, groups)
    listed = sum(len(v) for v in groups.values())
    print("level 1: %d characters, %d ranges, %d outside every reading of theirs"
          % (len(level1), len(ranges), misses))
    print("level 2: %d characters, %d numbers listed in %d groups, %d without reading%s"
          % (len(level2), listed, len(groups), len(missing),
             (": " + " ".join(map(str, missing))) if missing else ""))


if __name__ == "__main__":
    main()
