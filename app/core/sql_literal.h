// The program's SQL runs through the library's host-statement calls, which
// take whole statement texts: every text a statement carries is written as
// a literal by this one helper.
#pragma once

#include <QString>

// The text as an SQL string literal: in single quotes, each quote inside
// doubled, so no text can end the literal early.
inline QString sqlLiteral(const QString& text) {
  QString quoted = text;
  quoted.replace(QLatin1Char('\''), QLatin1String("''"));
  return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}
