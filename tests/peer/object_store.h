// The peer's object store: one bucket served on the peer's HTTPS listener.
// Every request must carry "Authorization: OSS <key id>:<signature>", the
// Base64 HMAC-SHA1 under the access key secret of the service's string to
// sign, and a Date within 15 minutes of now. Answers: 200 (GET of a stored
// object, PUT), 403 (plain HTTP, unknown key id, bad date, bad signature),
// 404 (no such object).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "test_peer.h"

// The test deployment's bucket and access key, as the library's test build
// has them.
inline constexpr char kPeerOssBucketHost[] = "vorda-files.oss.example.com";
inline constexpr char kPeerOssAccessKeyId[] = "TPCQl0Us3Ry6Ja3Y";
inline constexpr char kPeerOssAccessKeySecret[] = "Rk2Ty7Pq9Lm4Xw6Vb3Nc8Hd5Js1Gf0";

class TPeerObjectStore {
 public:
  explicit TPeerObjectStore(std::string bucketHost = kPeerOssBucketHost, std::string keyId = kPeerOssAccessKeyId,
                            std::string secret = kPeerOssAccessKeySecret);

  // Answers every path of peer that has no script of its own.
  void Attach(TestPeer& peer);
  TPeerReply Handle(const TPeerRequest& request);

  void PutObject(const std::string& key, std::string data);
  // Where objects last: keep gets the key and bytes of each object a client
  // PUTs, under the store's lock, and load gives an object back when it is
  // not one put by PutObject; such objects are not held in memory (null
  // keep: every object is). PutObject does not call keep.
  using Keep = std::function<void(const std::string& key, const std::string& data)>;
  using Load = std::function<std::optional<std::string>(const std::string& key)>;
  void SetKeeper(Keep keep, Load load);
  std::optional<std::string> GetObject(const std::string& key) const;
  // The keys of the objects held in memory.
  std::vector<std::string> Keys() const;
  // Why the last request was refused ("" when it was accepted or none came).
  std::string LastRefusal() const;

  // Base64 of HMAC-SHA1(secret, text).
  static std::string Sign(const std::string& secret, const std::string& text);
  // Seconds since 1970 of a "Www, DD Mon YYYY hh:mm:ss GMT" date, English
  // names only; nullopt when the text is not one.
  static std::optional<long long> ParseDate(const std::string& text);

 private:
  // An error reply; Refuse also records the code as the last refusal.
  TPeerReply Refuse(int status, const std::string& code);
  static TPeerReply ErrorReply(int status, const std::string& code);

  std::string bucketName_;
  std::string keyId_;
  std::string secret_;
  mutable std::mutex mutex_;
  std::map<std::string, std::string> objects_;
  std::string lastRefusal_;
  Keep keep_;
  Load load_;
};
