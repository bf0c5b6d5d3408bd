// The account database of the messaging-core targets: a real one, opened in
// the scratch folder with its whole layout, emptied between inputs, and the
// property every reader that stores messages must keep: nothing is stored
// twice.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "db/db_manager.h"

class TFuzzAccountDb {
 public:
  // Opens (creating) the database file `name` in the scratch folder.
  explicit TFuzzAccountDb(const std::string& name);

  const std::shared_ptr<TDBManager>& Db() const { return db_; }
  // Deletes every row of every table. Row ids keep rising (the sequences
  // stay), so a row id is never given out twice in one process.
  void Clear();
  int Count(const std::string& table, const std::string& where = "1", const TSqlArgs& args = {});
  // The row count of every table, as one text, for comparing two moments.
  std::string RowCounts();

 private:
  std::vector<std::string> Tables();

  std::shared_ptr<TDBManager> db_;
};

// Aborts when a message with a server id is stored twice (in one group
// conversation, or among the one-to-one messages), when a group has two
// member rows for one account, or when an approval notice is stored twice.
void CheckNothingStoredTwice(BaseDBManager& db);
