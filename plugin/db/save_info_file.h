// The older key/value save file: lines "key,value", whose entries the save-file
// migration copies into the companion database once.
#pragma once

#include <map>
#include <string>

#include "base/os_base.h"

class TSaveInfoFile {
 public:
  // Lines longer than this (without their line break) end the reading.
  static constexpr size_t kMaxLineBytes = 8190;

  TSaveInfoFile() = default;

  // Stores the path and reads the file: each line (LF or CRLF) is split at
  // ","; the first piece becomes a key, the second its value, further pieces
  // are ignored and lines with fewer than two pieces skipped. A later line
  // replaces an earlier value of the same key. A file that cannot be opened
  // gives no entries; reading stops at the first overlong line. Returns 1.
  int Load(const std::string& path);
  // A copy of the entries.
  std::map<std::string, std::string> Entries() const;
  std::string Path() const;

 private:
  std::string path_;
  mutable TBaseMutex lock_;
  std::map<std::string, std::string> entries_;
};
