/*
 * Filters hidden characters out of a text by walking it code point by code point and testing each
 * one against a short list and its Unicode category.
 */
#include "core/invisible_chars.h"

bool IsInvisibleChar(uint code) {
  switch (code) {
    // Unicode files these four fillers as letters, so the category test below would miss them.
    case 0x115f:
    case 0x1160:
    case 0x3164:
    case 0xffa0:
      return true;
    default:
      break;
  }
  const QChar::Category category = QChar::category(code);
  return category == QChar::Other_Control || category == QChar::Other_Format;
}

uint CodePointAt(const QString& text, int index, int* length) {
  const QChar c = text.at(index);
  if (c.isHighSurrogate() && index + 1 < text.size() && text.at(index + 1).isLowSurrogate()) {
    *length = 2;
    return QChar::surrogateToUcs4(c, text.at(index + 1));
  }
  *length = 1;
  return c.unicode();
}

QString WithoutInvisibleChars(const QString& text) {
  QString kept;
  kept.reserve(text.size());
  for (int i = 0, length = 1; i < text.size(); i += length) {
    if (!IsInvisibleChar(CodePointAt(text, i, &length))) kept.append(text.midRef(i, length));
  }
  return kept;
}
