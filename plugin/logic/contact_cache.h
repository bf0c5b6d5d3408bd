// The users of vd_contact held in memory, one record per account key, so that
// getters and message handlers read display data without a query.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "base/os_base.h"

class BaseDBManager;

struct TContactInfo {
  std::string account;  // as stored, with its "@" part when it has one
  std::string name;
  std::string summary;
  std::string logo;
  std::string biglogo;
  int isfriend = 0;
  int version = 0;
  int champflag = 0;
  std::string legalizetag;
  int crowntype = 0;
  int authtype = 0;
};

// Thread-safe: every map access is under the cache's lock, and lookups hand
// out copies taken under it, so a reload or an insert on another thread never
// changes what a caller holds.
class TContactCache {
 public:
  TContactCache() = default;

  // The text before the first "@", or the whole account without one.
  static std::string MakeKey(const std::string& account);

  // Empties the cache and refills it from vd_contact of the account database.
  // Without a database, or when the select fails, the cache stays empty.
  void Load(BaseDBManager* accountDb);
  // Stores a copy of the record under its account's key, replacing any entry.
  void Insert(TContactInfo info);
  // Clears the friend mark of the account's entry, when there is one.
  void ClearFriend(const std::string& account);
  // A copy of the account's record, or none.
  std::optional<TContactInfo> GetContact(const std::string& account) const;
  // A copy of the account's record when it is marked a friend, or none.
  std::optional<TContactInfo> FindFriend(const std::string& account) const;

 private:
  mutable TBaseMutex lock_;
  std::map<std::string, TContactInfo> contacts_;
};
