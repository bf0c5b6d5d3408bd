#!/usr/bin/env python3
"""Generates qml/i18n/VordaChat_zh_tw.ts (Traditional Chinese, Taiwan) from
the Simplified Chinese catalogue qml/i18n/VordaChat_zh_cn.ts.

Run by hand from the repository root after the Simplified catalogue has
changed; the build never runs it:

    apt-get install opencc
    python3 tools/gen_zh_tw_catalogue.py

Every translation of the Simplified catalogue goes through OpenCC with
Taiwan phrasing (s2twp); contexts, sources, comments (the disambiguation
texts the code passes, so they stay as written) and translation states are
copied unchanged, so the output keeps lupdate's layout. The terms in
TERM_FIXES then replace the converter's choices that read wrong in a chat
program.
"""

import re
import subprocess
import sys

SOURCE = "qml/i18n/VordaChat_zh_cn.ts"
TARGET = "qml/i18n/VordaChat_zh_tw.ts"

# Taiwan phrasing as OpenCC writes it -> the term the program uses.
TERM_FIXES = [
    # Programming terms of the phrase profile where the text means something
    # else: a permission, publishing a notice, a message's kind, the targets
    # of a sync, groups bound together, what a sent file claimed to be.
    ("許可權", "權限"),
    ("釋出", "發布"),
    ("型別", "類型"),
    ("物件", "對象"),
    ("繫結", "綁定"),
    ("宣告", "聲明"),
    # A friend request's text is a message, not information.
    ("驗證資訊", "驗證訊息"),
    # The login button's blanks split the word, so the converter misses it.
    ("登  錄", "登  入"),
    # Mainland words the profile leaves as they are.
    ("獲取", "取得"),
    ("數字生活", "數位生活"),
    ("二維碼", "QR Code"),
    # One spelling for a transfer, as the other texts write it.
    ("轉賬", "轉帳"),
    # The standard form of the emoji's name, not the variant character.
    ("捱打", "挨打"),
]

# One translation per block, blocks apart by this line (OpenCC keeps ASCII).
SEPARATOR = "\n@@vorda-translation@@\n"

TRANSLATION = re.compile(r"(<translation[^>]*>)(.*?)(</translation>)", re.S)


def convert(texts):
    """Converts the texts in one OpenCC run; fails when it changes the count."""
    joined = SEPARATOR.join(texts)
    result = subprocess.run(["opencc", "-c", "s2twp.json"], input=joined,
                            capture_output=True, text=True, check=True)
    out = result.stdout
    if out.endswith("\n") and not joined.endswith("\n"):
        out = out[:-1]
    converted = out.split(SEPARATOR)
    if len(converted) != len(texts):
        sys.exit("opencc changed the number of translations")
    return converted


def fix_terms(text):
    for wrong, right in TERM_FIXES:
        text = text.replace(wrong, right)
    return text


def main():
    with open(SOURCE, encoding="utf-8") as f:
        catalogue = f.read()
    if catalogue.count('language="zh_CN"') != 1:
        sys.exit(SOURCE + ": no zh_CN language attribute")
    texts = [m.group(2) for m in TRANSLATION.finditer(catalogue)]
    converted = iter(fix_terms(t) for t in convert(texts))
    catalogue = TRANSLATION.sub(lambda m: m.group(1) + next(converted) + m.group(3), catalogue)
    catalogue = catalogue.replace('language="zh_CN"', 'language="zh_TW"')
    with open(TARGET, "w", encoding="utf-8") as f:
        f.write(catalogue)


if __name__ == "__main__":
    main()
