// The reference side of the program's database benchmarks: the rows of a
// prepared raw sqlite3 select as QVariantMaps keyed by column name, integers
// as int and everything else as text. The statement is reset afterwards.
#pragma once

#include <sqlite3.h>

#include <QList>
#include <QString>
#include <QVariantMap>

inline QList<QVariantMap> RawRowsAsMaps(sqlite3_stmt* select) {
  QList<QVariantMap> maps;
  while (sqlite3_step(select) == SQLITE_ROW) {
    QVariantMap map;
    for (int column = 0; column < sqlite3_column_count(select); ++column) {
      const char* name = sqlite3_column_name(select, column);
      if (sqlite3_column_type(select, column) == SQLITE_INTEGER)
        map.insert(name, sqlite3_column_int(select, column));
      else
        map.insert(name, QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(select, column))));
    }
    maps.append(map);
  }
  sqlite3_reset(select);
  return maps;
}
