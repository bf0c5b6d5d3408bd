/*
 * Reads the save file's lines into a map and hands out copies under the same lock, so callers can
 * walk the entries without holding it.
 */
#include "db/save_info_file.h"

#include <fstream>
#include <vector>

#include "base/utils.h"

int TSaveInfoFile::Load(const std::string& path) {
  TMutexLock lock(lock_);
  path_ = path;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMaxLineBytes) break;
    std::vector<std::string> pieces;
    SplitString(line, ',', pieces);
    // The map is not cleared first: a second Load merges into it.
    if (pieces.size() >= 2) entries_[pieces[0]] = pieces[1];
  }
  return 1;
}

std::map<std::string, std::string> TSaveInfoFile::Entries() const {
  TMutexLock lock(lock_);
  return entries_;
}

std::string TSaveInfoFile::Path() const {
  TMutexLock lock(lock_);
  return path_;
}
