// What the benchmarks of the friends list share: an account database of
// 10,000 friends (the shared generated names, their pinyin from the core)
// opened in the core, the raw sqlite3 select of its friends that they are
// measured against, and a main that runs the benchmark again through the
// program tests' isolation script (so the settings it writes go to a folder
// of its own), with the program's debug lines off as in a production build.
// The core is initialised but not run: nothing connects.
#pragma once

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <QStringList>
#include <string>
#include <vector>

#include "contact_names.h"
#include "contacts/im_contacts_manager.h"
#include "contacts/im_user_entity.h"
#include "core/h_config.h"
#include "core/im_ui_interface.h"
#include "isolated_app_bench.h"
#include "support/account_db.h"
#include "support/temp_dir.h"

constexpr int kFriends = 10000;

// The database, opened in the core on first use, and a connection of the
// benchmark's own.
struct TFriendsDatabase {
  TFriendsDatabase() {
    ImUiInterface* core = ImUiInterface::instance();
    core->Init();
    std::vector<TContactRow> rows;
    const std::vector<std::string>& names = ContactNames();
    for (int i = 0; i < kFriends; ++i) {
      TContactRow row;
      row.userid = 100000 + i;
      row.account = std::to_string(row.userid) + "@vorda.test";
      row.name = names[i];
      core->getFullFight(names[i], row.fullspell);
      core->getAbbreviation(names[i], row.initspell);
      rows.push_back(row);
      nameList << QString::fromStdString(names[i]);
    }
    ok = WriteAccountDatabase(path(), rows) && core->SetDatabase(path().c_str()) == 2 &&
         sqlite3_open(path().c_str(), &db) == SQLITE_OK;
    HConfig::instance()->setValue("MY_ACCOUNT", "100000@vorda.test");
  }
  ~TFriendsDatabase() { sqlite3_close(db); }
  std::string path() const { return dir.File("VordaChat.db"); }
  bool Exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

  TempDir dir;
  QStringList nameList;
  sqlite3* db = nullptr;
  bool ok = false;
};

inline TFriendsDatabase*& FriendsSlot() {
  static TFriendsDatabase* friends = nullptr;
  return friends;
}

inline TFriendsDatabase& Friends() {
  if (!FriendsSlot()) FriendsSlot() = new TFriendsDatabase;
  return *FriendsSlot();
}

// The friends' query prepared on the benchmark's connection.
inline sqlite3_stmt* PrepareTheFriends(sqlite3* db) {
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT userid, account, mobile, email, name, summary, logo, biglogo, isfriend, version, "
                     "modifytime, champflag, fullspell, initspell, crowntype, authtype FROM vd_contact where "
                     "isfriend = 1;",
                     -1, &select, nullptr);
  return select;
}

// The contacts model's query, every column of every friend read once.
inline void SelectTheFriends(sqlite3* db) {
  sqlite3_stmt* select = PrepareTheFriends(db);
  while (sqlite3_step(select) == SQLITE_ROW) {
    for (int column = 0; column < 16; ++column) benchmark::DoNotOptimize(sqlite3_column_text(select, column));
  }
  sqlite3_finalize(select);
}

// The same query prepared once by the caller, every friend read into a
// plain row (texts as QStrings, numbers as ints), as the model's rows hold
// them. The statement is reset afterwards.
inline std::vector<TUserRow> SelectTheFriendsIntoRows(sqlite3_stmt* select) {
  const auto text = [select](int column) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(select, column)));
  };
  std::vector<TUserRow> rows;
  rows.reserve(kFriends + 1);
  while (sqlite3_step(select) == SQLITE_ROW) {
    TUserRow row;
    row.userid = sqlite3_column_int(select, 0);
    row.account = text(1);
    row.mobile = text(2);
    row.email = text(3);
    row.name = text(4);
    row.summary = text(5);
    row.logo = text(6);
    row.bigLogo = text(7);
    row.isfriend = sqlite3_column_int(select, 8) != 0;
    row.version = sqlite3_column_int(select, 9);
    row.modifytime = text(10);
    row.champflag = sqlite3_column_int(select, 11);
    row.fullspell = text(12);
    row.initspell = text(13);
    row.crownType = sqlite3_column_int(select, 14);
    row.authType = sqlite3_column_int(select, 15);
    rows.push_back(row);
  }
  sqlite3_reset(select);
  return rows;
}

// The main of a friends-list benchmark; ratios as RunIsolatedAppBenchmarks.
inline int RunFriendsBenchmarks(int argc, char** argv, const std::vector<TRatioPair>& ratios = {}) {
  return RunIsolatedAppBenchmarks(
      argc, argv,
      [] {
        ImContactsManager::instance()->wipeData();
        delete FriendsSlot();
      },
      ratios);
}
