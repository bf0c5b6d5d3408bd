// A message's stored send time ("yyyy-MM-dd hh:mm:ss", local time) as an
// instant, for comparing the rows of one read. QDateTime::fromString asks
// the C library's time zone for every text, which reads the zone's file
// each time; here each day's offset from UTC is asked once and the texts
// of that day are plain arithmetic. Not thread-safe: one reader per read.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

class TSendTimeReader {
 public:
  // The instant the text names, exactly as QDateTime::fromString(text,
  // "yyyy-MM-dd hh:mm:ss").toMSecsSinceEpoch() gives it; false (and *msecs
  // untouched) when that QDateTime is invalid. Texts of another shape and
  // days on which the offset changes go through QDateTime itself.
  bool read(const QString& text, qint64* msecs);

 private:
  // The day's offset in seconds, or kChanging when it differs between the
  // day's start and the next day's.
  int dayOffset(const QDate& day);

  static constexpr int kChanging = 1 << 30;
  QHash<qint64, int> offsets_;
};
