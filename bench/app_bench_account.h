// What the program's benchmarks over one conversation share: the account
// database opened in the core (initialised, not run: nothing connects) with
// the program's settings signed in, and a raw select's rows as maps, the
// bare baseline the models are measured against.
#pragma once

#include <sqlite3.h>

#include <QList>
#include <QString>
#include <QVariantMap>
#include <string>

#include "core/h_config.h"
#include "core/h_translator.h"
#include "core/im_ui_interface.h"
#include "support/temp_dir.h"

// The scratch folder of a benchmark's account database.
struct TBenchAccountFolder {
  std::string path() const { return dir.File("VordaChat.db"); }

  TempDir dir;
  bool ok = false;
};

// Opens the database at path in the core and signs the settings in as me,
// with English texts; false when the core cannot open it.
inline bool OpenBenchAccount(const std::string& path, const QString& me) {
  ImUiInterface* core = ImUiInterface::instance();
  core->Init();
  const bool ok = core->SetDatabase(path.c_str()) == 2;
  HConfig::instance()->setValue("LastloginAccount", me);
  HConfig::instance()->setValue("MY_ACCOUNT", me);
  HTranslator::instance()->setCurrentLanguage(HTranslator::EN_US);
  return ok;
}

// Steps a prepared select to its end, appending each row as a map of its
// columns (integers as int, the rest as text); returns the rows read.
inline int AppendRowMaps(sqlite3_stmt* select, QList<QVariantMap>* maps) {
  int read = 0;
  while (sqlite3_step(select) == SQLITE_ROW) {
    ++read;
    QVariantMap map;
    for (int column = 0; column < sqlite3_column_count(select); ++column) {
      const char* name = sqlite3_column_name(select, column);
      if (sqlite3_column_type(select, column) == SQLITE_INTEGER)
        map.insert(name, sqlite3_column_int(select, column));
      else
        map.insert(name, QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(select, column))));
    }
    maps->append(map);
  }
  return read;
}
