// What the program's benchmarks over one conversation share: the account
// database opened in the core (initialised, not run: nothing connects) with
// the program's settings signed in.
#pragma once

#include <QString>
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
