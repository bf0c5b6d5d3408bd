/*
 * Opens an account database on a fresh scratch file and empties it by deleting rows, so one open
 * database can serve many inputs. Clearing and counting take their table names from the schema
 * itself, while the duplicate check queries three fixed tables.
 */
#include "support/account_db.h"

#include <cstdio>
#include <vector>

#include "support/fuzz_support.h"

TFuzzAccountDb::TFuzzAccountDb(const std::string& name) : db_(std::make_shared<TDBManager>()) {
  const std::string path = FuzzScratchPath(name);
  std::remove(path.c_str());
  FUZZ_CHECK(db_->Open(path) == 1);
}

std::vector<std::string> TFuzzAccountDb::Tables() {
  // sqlite_sequence is left out, so Clear keeps SQLite's AUTOINCREMENT counters and such ids are
  // not reused by later inputs.
  TQueryResult rows;
  FUZZ_CHECK(db_->Exec(TSqlStatement{"select name from sqlite_master where type='table' and name<>'sqlite_sequence' "
                                     "order by name",
                                     {}},
                       &rows));
  std::vector<std::string> tables;
  for (int i = 0; i < rows.RowCount(); ++i) tables.push_back(rows.GetString(i, 0));
  return tables;
}

void TFuzzAccountDb::Clear() {
  for (const std::string& table : Tables()) FUZZ_CHECK(db_->Exec("delete from " + table) == 1);
}

// The condition must not be empty, as it follows "where" directly; a failed query gives -1.
int TFuzzAccountDb::Count(const std::string& table, const std::string& where, const TSqlArgs& args) {
  return db_->QueryInt("select count(*) from " + table + " where " + where, -1, args);
}

std::string TFuzzAccountDb::RowCounts() {
  std::string text;
  for (const std::string& table : Tables()) text += table + "=" + std::to_string(Count(table)) + " ";
  return text;
}

void CheckNothingStoredTwice(BaseDBManager& db) {
  // The recipient counts only for totype 1: msgid 7 sent to two users passes there, but repeats
  // under another totype. The -1 default makes a failed query fail the check too.
  FUZZ_CHECK(db.QueryInt("select count(*) from (select 1 from vd_message where msgid>0 "
                         "group by totype, case when totype=1 then touser else '' end, msgid having count(*)>1)",
                         -1) == 0);
  FUZZ_CHECK(db.QueryInt("select count(*) from (select 1 from vd_groupuser group by groupid, account "
                         "having count(*)>1)",
                         -1) == 0);
  FUZZ_CHECK(db.QueryInt("select count(*) from (select 1 from vd_groupnotifymessage group by msgid "
                         "having count(*)>1)",
                         -1) == 0);
}
