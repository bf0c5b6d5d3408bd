// The reference side of the program's database benchmarks: the rows of a
// prepared raw sqlite3 select as QVariantMaps keyed by column name, integers
// as int and everything else as text. The statement is reset afterwards.
#pragma once

#include <sqlite3.h>

#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>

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

// The same for one statement prepared, run and finalized here.
inline QList<QVariantMap> RawSelectIntoMaps(sqlite3* db, const char* sql) {
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &select, nullptr);
  QList<QVariantMap> maps = RawRowsAsMaps(select);
  sqlite3_finalize(select);
  return maps;
}

// Every page of a prepared select whose last two parameters are the page's
// offset and size, read until a page comes back empty. bindKeys binds the
// parameters before them again for each page.
inline QList<QVariantMap> RawPagesIntoMaps(sqlite3_stmt* select, int pageSize, const std::function<void()>& bindKeys) {
  const int offsetParameter = sqlite3_bind_parameter_count(select) - 1;
  QList<QVariantMap> maps;
  for (int offset = 0;; offset += pageSize) {
    bindKeys();
    sqlite3_bind_int(select, offsetParameter, offset);
    sqlite3_bind_int(select, offsetParameter + 1, pageSize);
    const QList<QVariantMap> page = RawRowsAsMaps(select);
    if (page.isEmpty()) return maps;
    maps.append(page);
  }
}
