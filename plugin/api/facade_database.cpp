// Facade methods that open an account's databases and load what they hold:
// saved values into the engine, the contact and group caches, and the
// one-time migrations.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "api/api_interface.h"
#include "engine/engine.h"
#include "api/facade_database.h"
#include "engine/facade_state.h"
#include "core/plugin_state.h"
#include "api/string_pool.h"
#include "base/private_file.h"
#include "base/utils.h"
#include "db/db_manager.h"
#include "db/migrations.h"
#include "db/save_info_file.h"
#include "logic/contact_cache.h"
#include "logic/group_cache.h"

namespace {

// The companion path: ".db" at the end becomes "_info.db", any other path
// gets "_info" appended.
std::string CompanionPath(const std::string& path) {
  if (EndsWith(path, ".db")) return path.substr(0, path.size() - 3) + "_info.db";
  return path + "_info";
}

// The opening both openers share (see facade_database.h).
template <class Manager>
std::shared_ptr<Manager> OpenManager(const std::string& path, int busyTimeoutMs) {
  if (path.empty()) return nullptr;
  auto db = std::make_shared<Manager>();
  db->SetBusyTimeout(busyTimeoutMs);
  std::string aside;
  const int opened = OpenDatabaseKeepingData(*db, path, &aside);
  if (!aside.empty()) {
    std::printf("Damaged database moved aside to %s, a new one started in its place\n", aside.c_str());
    std::fflush(stdout);
  }
  if (!opened) {
    std::printf("Create Database error\n");
    return nullptr;
  }
  return db;
}

// A damaged manager of the file about to be replaced lets go of it first, so
// that nothing it still runs lands in the file moved aside or beside the new
// one; its holders' statements fail from now on.
void CloseIfDamaged(BaseDBManager* db, const std::string& path) {
  if (db && db->Path() == path && db->IsDamaged()) db->Close();
}

}  // namespace

std::shared_ptr<TDBManager> OpenAccountDatabase(const std::string& path, int busyTimeoutMs) {
  std::shared_ptr<TDBManager> db = OpenManager<TDBManager>(path, busyTimeoutMs);
  // A message still being sent when the last run ended counts as failed, in
  // its conversation row as well.
  if (db)
    db->ExecListBatch(std::vector<std::string>{"update vd_message set sendstate=0 where sendstate=2",
                                               "update vd_messagenew set sendstate=0 where sendstate=2"});
  return db;
}

std::shared_ptr<InfoDBManager> OpenInfoDatabase(const std::string& path, int busyTimeoutMs) {
  return OpenManager<InfoDBManager>(path, busyTimeoutMs);
}

std::shared_ptr<TSaveInfoFile> OpenSaveInfoFile(const std::string& path) {
  if (path.empty()) return nullptr;
  auto file = std::make_shared<TSaveInfoFile>();
  file->Load(path);
  return file;
}

namespace {

// The opening of SetDatabase (see its contract). The opener's mutex is held
// to the end, so two calls never interleave their loads. Managers that are
// replaced are freed when their last user (a worker still running a
// statement on them) lets go of them. A database found damaged since it was
// opened is opened again, as a new one (2).
int OpenAccount(TFacadeState& state, const std::string& accountPath) {
  static TBaseMutex opener;
  TMutexLock openerLock(opener);

  const std::string infoPath = CompanionPath(accountPath);
  std::shared_ptr<InfoDBManager> info;
  std::shared_ptr<TDBManager> db;
  std::shared_ptr<TSaveInfoFile> saveFile;
  {
    TMutexLock lock(state.mutex);
    // An explicit opening replaces one left for a sign-in.
    state.openOnSignIn = nullptr;
    info = state.infoDBManager;
    db = state.dbManager;
    saveFile = state.saveInfoFile;
  }
  if (!info || info->Path() != infoPath || info->IsDamaged()) {
    CloseIfDamaged(info.get(), infoPath);
    info = OpenInfoDatabase(infoPath);
    if (!info) return -2;
    TMutexLock lock(state.mutex);
    state.infoDBManager = info;
  }
  if (db && db->Path() == accountPath && !db->IsDamaged()) return 1;
  CloseIfDamaged(db.get(), accountPath);
  db = OpenAccountDatabase(accountPath);
  if (!db) return -2;
  {
    TMutexLock lock(state.mutex);
    state.dbManager = db;
  }

  db->Exec("update vd_contact set mobile=''");
  MigrateSaveInfo(*db, *info);
  MigrateSaveInfoFromFile(*info, saveFile.get());
  TEngineUse engine;
  if (engine) {
    engine->LoadSavedInfo();
    engine->ContactCache().Load(db.get());
    engine->GroupCache().Clear();
    engine->GroupCache().Load();
  }
  MigrateConversationInfo(*db, *info);
  if (engine) engine->MigrateConversationIds();
  return 2;
}

}  // namespace

int TAPIInterface::SetDatabase(const char* path) {
  const std::string accountPath = ArgText(path);
  if (accountPath.empty()) return -1;
  return OpenAccount(State(), accountPath);
}

// Until the service accepts the sign-in no account is open: the previous
// account's databases would otherwise take this one's saved values, and a QR
// sign-in would read that account's registration token.
int TAPIInterface::SetDatabaseOnSignIn(const char* path) {
  const std::string accountPath = ArgText(path);
  if (accountPath.empty()) return -1;
  std::error_code error;
  if (std::filesystem::exists(accountPath, error) || error) return SetDatabase(path);
  // Before Init and after Release no sign-in can run the opener: open at once.
  if (!TEngineUse()) return SetDatabase(path);
  TFacadeState& state = State();
  TMutexLock lock(state.mutex);
  state.dbManager = nullptr;
  state.infoDBManager = nullptr;
  state.openOnSignIn = [&state, accountPath] {
    // A folder that cannot be made fails the opening, which reports it.
    MakePrivateFolders(std::filesystem::path(accountPath).parent_path());
    OpenAccount(state, accountPath);
  };
  return 3;
}

int TAPIInterface::CreateDatabase(const char* path) {
  const std::string file = ArgText(path);
  if (file.empty()) return 0;
  TSQLiteDB db;
  const int opened = db.Open(file);
  db.Close();
  return opened;
}

int TAPIInterface::SetSaveInfoFile(const char* path) {
  const std::string file = ArgText(path);
  TFacadeState& state = State();
  {
    TMutexLock lock(state.mutex);
    if (state.saveInfoFile && state.saveInfoFile->Path() == file) return 0;
  }
  // Read outside the lock: the file may be large and the lock guards the managers too.
  std::shared_ptr<TSaveInfoFile> loaded = OpenSaveInfoFile(file);
  TMutexLock lock(state.mutex);
  state.saveInfoFile = std::move(loaded);
  return 1;
}
