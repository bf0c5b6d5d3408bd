/*
 * Converts stored local times to milliseconds since the epoch, with plain arithmetic where the
 * day's offset is constant. read tries splitCanonical, then dayOffset, and leaves whatever either
 * cannot settle to QDateTime.
 */
#include "conversations/send_time.h"

namespace {

const QString kFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// The number of digits count from text[at], or -1 when one is not a digit.
int digits(const QString& text, int at, int count) {
  // No bounds check here: splitCanonical tests the length of 19 before calling.
  int value = 0;
  for (int i = at; i < at + count; ++i) {
    const ushort c = text.at(i).unicode();
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Reads the canonical shape "dddd-dd-dd dd:dd:dd" only.
bool splitCanonical(const QString& text, QDate* date, QTime* time) {
  if (text.size() != 19 || text.at(4) != '-' || text.at(7) != '-' || text.at(10) != ' ' || text.at(13) != ':' ||
      text.at(16) != ':')
    return false;
  const int year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
  const int hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
  if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0) return false;
  *date = QDate(year, month, day);
  *time = QTime(hour, minute, second);
  // An impossible date such as February 30 fails here and goes on to QDateTime, which decides.
  return date->isValid() && time->isValid();
}

}  // namespace

int TSendTimeReader::dayOffset(const QDate& day) {
  auto found = offsets_.constFind(day.toJulianDay());
  if (found != offsets_.constEnd()) return *found;
  const int start = QDateTime(day, QTime(0, 0), Qt::LocalTime).offsetFromUtc();
  const int next = QDateTime(day.addDays(1), QTime(0, 0), Qt::LocalTime).offsetFromUtc();
  // kChanging lies far beyond any real offset in seconds, and it is cached like one, so a day of
  // change is also examined only once.
  const int offset = start == next ? start : kChanging;
  offsets_.insert(day.toJulianDay(), offset);
  return offset;
}

bool TSendTimeReader::read(const QString& text, qint64* msecs) {
  QDate date;
  QTime time;
  if (splitCanonical(text, &date, &time)) {
    const int offset = dayOffset(date);
    if (offset != kChanging) {
      // With an offset of 3600, "1970-01-02 01:00:00" gives (1 * 86400 + 3600 - 3600) * 1000 =
      // 86400000.
      const qint64 epochDay = date.toJulianDay() - QDate(1970, 1, 1).toJulianDay();
      *msecs = (epochDay * 86400 + QTime(0, 0).secsTo(time) - offset) * 1000;
      return true;
    }
  }
  const QDateTime parsed = QDateTime::fromString(text, kFormat);
  if (!parsed.isValid()) return false;
  *msecs = parsed.toMSecsSinceEpoch();
  return true;
}
