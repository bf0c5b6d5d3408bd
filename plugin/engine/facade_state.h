// What the facade holds beyond its callback: the account's database managers.
// Shared ownership lets a reopened account database replace the managers while
// other threads finish with the old ones.
#pragma once

#include <functional>
#include <memory>

#include "base/os_base.h"

class TDBManager;
class InfoDBManager;
class TSaveInfoFile;

struct TFacadeState {
  TBaseMutex mutex;  // guards the pointers below
  std::shared_ptr<TDBManager> dbManager;
  std::shared_ptr<InfoDBManager> infoDBManager;
  std::shared_ptr<TSaveInfoFile> saveInfoFile;  // the older save file, for its one-time migration
  // Opens the account a sign-in is under way for, once the service accepts
  // it (set by TAPIInterface::SetDatabaseOnSignIn for a new account, run
  // once by TSessionStore::OpenAccountOnSignIn); empty otherwise.
  std::function<void()> openOnSignIn;
};
