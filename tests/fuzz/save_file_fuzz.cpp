// The save file and the one-time migrations into a real companion database.
// The input is the save file. Its entries also seed the account database
// (saved values, conversation rows without their last message, messages
// without conversation ids), as a C string API would store them. After the
// four migrations in the engine's order, the companion database must hold
// exactly what a model of the migrations says (account values overwrite,
// file values only fill in, each (type, key) once, the flags set); the
// conversation ids are the numbers before "@"; and running every migration
// again changes nothing.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "db/db_manager.h"
#include "db/migrations.h"
#include "db/save_info_file.h"
#include "support/fuzz_support.h"

namespace {

constexpr char kOwnAccount[] = "1000@vorda.com";
using TSavedKey = std::pair<int64_t, std::string>;
using TSavedRows = std::vector<std::tuple<std::string, std::string, std::string>>;

struct TDatabases {
  TDBManager account;
  InfoDBManager info;
  TDatabases() {
    FUZZ_CHECK(account.Open(FuzzScratchPath("VordaChat.db")) == 1);
    FUZZ_CHECK(info.Open(FuzzScratchPath("VordaChat_info.db")) == 1);
    // Journals in memory: the same statements, far more inputs a second.
    for (BaseDBManager* d : {static_cast<BaseDBManager*>(&account), static_cast<BaseDBManager*>(&info)})
      FUZZ_CHECK(d->Exec("PRAGMA journal_mode = MEMORY") == 1);
  }
  void Clear() {
    for (const char* table : {"vd_saveinfo", "vd_message", "vd_messagenew"})
      FUZZ_CHECK(account.Exec(std::string("delete from ") + table) == 1);
    FUZZ_CHECK(info.Exec("delete from vd_saveinfo") == 1);
  }
};

std::string WithoutNul(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
  return text;
}

// A text as the database layer reads it back: up to its first NUL.
std::string AsRead(const std::string& text) { return std::string(text.c_str()); }

bool WholeInteger(const std::string& text, int64_t& value) {
  if (text.empty()) return false;
  size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (i == text.size() || text.find_first_not_of("0123456789", i) != std::string::npos) return false;
  errno = 0;
  value = std::strtoll(text.c_str(), nullptr, 10);
  return errno != ERANGE;
}

std::string Dump(BaseDBManager& db, const std::string& table) {
  TQueryResult rows;
  FUZZ_CHECK(db.Exec("select * from " + table + " order by rowid", &rows) == 1);
  std::string out;
  for (int r = 0; r < rows.RowCount(); ++r) {
    for (int c = 0; c < rows.ColumnCount(); ++c) out += rows.GetString(r, c) + "|";
    out += "\n";
  }
  return out;
}

void RunMigrations(TDatabases& db, const TSaveInfoFile& file) {
  MigrateSaveInfo(db.account, db.info);
  MigrateSaveInfoFromFile(db.info, &file);
  MigrateConversationInfo(db.account, db.info);
  MigrateConversationIds(db.account, db.info, kOwnAccount);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TDatabases db;
  db.Clear();
  const std::string path = FuzzScratchPath("saveinfo.txt");
  FUZZ_CHECK(WriteFileBytes(path, std::string(reinterpret_cast<const char*>(data), size)));
  TSaveInfoFile file;
  FUZZ_CHECK(file.Load(path) == 1);
  const std::map<std::string, std::string> entries = file.Entries();
  for (const auto& [key, value] : entries) {
    FUZZ_CHECK(key.find(',') == std::string::npos && key.find('\n') == std::string::npos);
    FUZZ_CHECK(value.find(',') == std::string::npos && value.find('\n') == std::string::npos);
  }

  // The account database, seeded from the entries; the model of the
  // companion database follows each migration.
  std::map<TSavedKey, std::string> model;
  int index = 0;
  FUZZ_CHECK(db.account.Begin() == 1);
  for (const auto& [rawKey, rawValue] : entries) {
    const std::string key = WithoutNul(rawKey), value = WithoutNul(rawValue);
    const int64_t id = ++index;
    if (index % 2 == 0) {
      FUZZ_CHECK(db.account.SetSaveInfo(index % 5, key, value) == 1);
      model[{index % 5, key}] = value;
    }
    FUZZ_CHECK(db.account.Exec({"insert or ignore into vd_messagenew(account,msgid,accountid) values(?,?,0)", {key, id}}));
    FUZZ_CHECK(db.account.Exec({"insert into vd_message(id,msgid,fromuser,touser,fromgroup,accountid) "
                                "values(?,?,?,?,?,0)",
                                {id, id * 7, key, value, index % 3 == 0 ? value : std::string()}}));
  }
  FUZZ_CHECK(db.account.Commit() == 1);
  auto hasRun = [&](const char* flag) {
    auto it = model.find({1, flag});
    return it != model.end() && AsRead(it->second) == "1";
  };
  if (!hasRun(kFlagSaveInfo)) model[{1, kFlagSaveInfo}] = "1";
  if (!hasRun(kFlagSaveInfoFromFile)) {
    for (const auto& [key, value] : entries) {
      const size_t cut = key.rfind('_');
      int64_t type = 0;
      if (cut != std::string::npos && WholeInteger(key.substr(cut + 1), type))
        model.emplace(TSavedKey{type, key.substr(0, cut)}, value);
    }
    model[{1, kFlagSaveInfoFromFile}] = "1";
  }
  const bool idsMigrate = !hasRun(kFlagConversationIds);
  for (const char* flag : {kFlagConversationInfo, kFlagConversationIds})
    if (!hasRun(flag)) model[{1, flag}] = "1";

  RunMigrations(db, file);

  TSavedRows expected;
  for (const auto& [key, content] : model)
    expected.emplace_back(std::to_string(key.first), AsRead(key.second), AsRead(content));
  TQueryResult rows;
  FUZZ_CHECK(db.info.Exec("select type,key,content from vd_saveinfo", &rows) == 1);
  TSavedRows stored;
  for (int r = 0; r < rows.RowCount(); ++r)
    stored.emplace_back(rows.GetString(r, 0), rows.GetString(r, 1), rows.GetString(r, 2));
  std::sort(expected.begin(), expected.end());
  std::sort(stored.begin(), stored.end());
  FUZZ_CHECK(stored == expected);

  // Conversation ids: the number before "@", when it is one.
  if (idsMigrate) {
    TQueryResult ids;
    FUZZ_CHECK(db.account.Exec("select account,accountid from vd_messagenew", &ids) == 1);
    for (int r = 0; r < ids.RowCount(); ++r) {
      const std::string account = ids.GetString(r, 0);
      int64_t number = 0;
      if (!WholeInteger(account.substr(0, account.find('@')), number)) number = 0;
      FUZZ_CHECK(ids.GetInt64(r, 1) == number);
    }
  }

  // Once is enough: a second run changes nothing.
  const std::string before = Dump(db.info, "vd_saveinfo") + Dump(db.account, "vd_saveinfo") +
                             Dump(db.account, "vd_messagenew") + Dump(db.account, "vd_message");
  RunMigrations(db, file);
  const std::string after = Dump(db.info, "vd_saveinfo") + Dump(db.account, "vd_saveinfo") +
                            Dump(db.account, "vd_messagenew") + Dump(db.account, "vd_message");
  FUZZ_CHECK(before == after);
  return 0;
}
