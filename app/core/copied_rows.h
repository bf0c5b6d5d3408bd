// Rows of a host query whose texts are copied while the library holds the
// account database and read after it has let go: the library's
// synchronisation threads write to that database meanwhile, and would
// otherwise wait while the host turns each row into objects of its own.
#pragma once

#include <string>
#include <vector>

class TCopiedRows {
 public:
  // Runs the query and keeps the first `columns` texts of every row that has
  // as many (NULL as the empty text); false when the query fails or there
  // is no account database (nothing is kept then).
  bool select(const char* sql, int columns);
  int size() const { return columns_ ? static_cast<int>(starts_.size()) / columns_ : 0; }
  // The texts of row index (0 to size() - 1), valid until the next call.
  const char* const* row(int index);

 private:
  int columns_ = 0;
  std::string texts_;  // every text followed by a '\0'
  std::vector<size_t> starts_;
  std::vector<const char*> at_;
};
