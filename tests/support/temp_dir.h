// A fresh folder under the system temporary folder, removed with its contents
// when the object goes.
#pragma once

#include <string>

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string File(const std::string& name) const;

 private:
  std::string path_;
};

// Reads a whole file; "" when it cannot be read.
std::string ReadWholeFile(const std::string& path);
// Writes (replaces) a whole file; false on failure.
bool WriteWholeFile(const std::string& path, const std::string& data);
