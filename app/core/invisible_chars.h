// Characters that draw nothing yet change what a text seems to say: a name
// or an address from someone else may hide its real end or host behind
// them. The one list of them: file names, the links a text shows and the
// addresses handed to the desktop or a web view all use it. Pure functions,
// any thread.
#pragma once

#include <QString>

// Whether the character (a code point) is invisible: a control character, a
// format character (zero widths and joiners, direction marks, embeddings,
// overrides and isolates, the soft hyphen, the byte order mark, tags) or a
// Hangul filler, which draws as a blank without being one.
bool IsInvisibleChar(uint code);

// The text without its invisible characters; a surrogate pair counts as the
// one character it encodes.
QString WithoutInvisibleChars(const QString& text);

// The code point at index of text (a whole surrogate pair where one starts
// there) and its length in UTF-16 units, 1 or 2.
uint CodePointAt(const QString& text, int index, int* length);
