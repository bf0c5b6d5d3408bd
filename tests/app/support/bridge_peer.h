// The service side of the program's tests, on 127.0.0.1: the test peer
// (HTTP and HTTPS, the object store holding the product configuration, the
// dump-report path answering {"code":1}) and its file storage. Start also
// points the bridge at it through VORDA_SERVER and VORDA_OSS, which
// initInterface reads.
#pragma once

#include <string>
#include <tuple>
#include <vector>

#include "file_storage.h"
#include "object_store.h"
#include "test_peer.h"

class TBridgePeer {
 public:
  static constexpr const char* kProductConfigObject = "/login_config/product_config";
  static constexpr const char* kDumpReportPath = "/public/info/uploaddump.do";

  // serverOverTls: VORDA_SERVER names the HTTPS port (else the HTTP port).
  bool Start(bool serverOverTls);
  void Stop();

  TestPeer& http() { return http_; }
  TPeerObjectStore& objects() { return objects_; }
  TPeerFileStorage& storage() { return storage_; }
  // The product configuration the object store serves.
  std::string ProductConfig() const;
  // "127.0.0.1:<port>" of the server VORDA_SERVER names.
  std::string ServerAddress() const;
  // Requests of one path, oldest first.
  std::vector<TPeerRequest> RequestsOf(const std::string& path) const;

 private:
  TestPeer http_;
  TPeerObjectStore objects_;
  TPeerFileStorage storage_;
  bool serverOverTls_ = true;
};

// One saved value of an account: vd_saveinfo (Type, Key, Content).
using TSavedValue = std::tuple<int, std::string, std::string>;

// Writes saved values into an account's companion database before the
// account is first opened (the core loads them when it opens the account).
// False when the database cannot be written.
bool SeedSavedValues(const std::string& companionPath, const std::vector<TSavedValue>& values);
