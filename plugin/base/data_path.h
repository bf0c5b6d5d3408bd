// The folders of the current account's files, set by the program after login
// and read by the library's workers.
#pragma once

#include <memory>
#include <string>

class LocalDataPathMgr {
 public:
  LocalDataPathMgr() = default;
  virtual ~LocalDataPathMgr() = default;
  LocalDataPathMgr(const LocalDataPathMgr&) = delete;
  LocalDataPathMgr& operator=(const LocalDataPathMgr&) = delete;

  // The process-wide instance, never destroyed.
  static LocalDataPathMgr& instance();

  // Each setter stores a copy; a null path changes nothing. The user data
  // folder also sets the moments folder to path + "/Moments".
  void setUserDataPath(const char* path);
  void setPicDataPath(const char* path);
  void setAudioPath(const char* path);
  void setDocumentPath(const char* path);
  void setVideoPath(const char* path);

  // The stored folder, or nullptr when it was never set. The pointer stays
  // valid until the next setter call for the same folder. No lock: the
  // program sets the folders before login, workers only read afterwards.
  const char* getUserDataPath() const;
  const char* getPicDataPath() const;
  const char* getAudioPath() const;
  const char* getDocumentPath() const;
  const char* getVideoPath() const;
  const char* getMomentsPath() const;

 private:
  std::unique_ptr<std::string> userData_;
  std::unique_ptr<std::string> pic_;
  std::unique_ptr<std::string> audio_;
  std::unique_ptr<std::string> document_;
  std::unique_ptr<std::string> video_;
  std::unique_ptr<std::string> moments_;
};
