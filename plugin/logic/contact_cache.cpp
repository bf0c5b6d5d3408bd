/*
 * Mirrors the contact table in a map keyed by the part of the account before "@". Load replaces
 * the content in bulk, while Insert and ClearFriend change single entries between loads. Lookups
 * build the same key, so an account is found with or without its "@" part.
 */
#include "logic/contact_cache.h"

#include <vector>

#include "db/db_manager.h"

std::string TContactCache::MakeKey(const std::string& account) {
  // Without an "@", find gives npos and substr then takes the whole text. "12@a" and "12" both
  // give "12" and so share one entry.
  return account.substr(0, account.find('@'));
}

void TContactCache::Load(BaseDBManager* accountDb) {
  {
    TMutexLock lock(lock_);
    // Emptied before the query, so lookups made while it runs find nothing of the old content.
    contacts_.clear();
  }
  // The query runs without the cache lock, so a thread that holds the
  // database's lock and then asks the cache cannot deadlock with a reload.
  TQueryResult rows;
  if (!accountDb ||
      !accountDb->Exec("select userid,account,name,summary,logo,biglogo,isfriend,version,"
                       "champflag,legalizetag,crowntype,authtype from vd_contact",
                       &rows)) {
    return;
  }
  std::vector<TContactInfo> loaded;
  loaded.reserve(static_cast<size_t>(rows.RowCount()));
  for (int r = 0; r < rows.RowCount(); ++r) {
    TContactInfo info;
    // Column 0, userid, is selected but not kept, so the indexes start at 1 and must follow the
    // order of the select.
    info.account = rows.GetString(r, 1);
    info.name = rows.GetString(r, 2);
    info.summary = rows.GetString(r, 3);
    info.logo = rows.GetString(r, 4);
    info.biglogo = rows.GetString(r, 5);
    info.isfriend = rows.GetInt(r, 6);
    info.version = rows.GetInt(r, 7);
    info.champflag = rows.GetInt(r, 8);
    info.legalizetag = rows.GetString(r, 9);
    info.crowntype = rows.GetInt(r, 10);
    info.authtype = rows.GetInt(r, 11);
    loaded.push_back(std::move(info));
  }
  TMutexLock lock(lock_);
  // When two rows give the same key, the later one stays. An entry inserted during the query is
  // replaced only if a row has its key.
  for (TContactInfo& info : loaded) {
    std::string key = MakeKey(info.account);
    contacts_[std::move(key)] = std::move(info);
  }
}

void TContactCache::Insert(TContactInfo info) {
  std::string key = MakeKey(info.account);
  TMutexLock lock(lock_);
  contacts_[std::move(key)] = std::move(info);
}

void TContactCache::ClearFriend(const std::string& account) {
  TMutexLock lock(lock_);
  auto it = contacts_.find(MakeKey(account));
  if (it != contacts_.end()) it->second.isfriend = 0;
}

std::optional<TContactInfo> TContactCache::GetContact(const std::string& account) const {
  TMutexLock lock(lock_);
  auto it = contacts_.find(MakeKey(account));
  if (it == contacts_.end()) return std::nullopt;
  return it->second;
}

std::optional<TContactInfo> TContactCache::FindFriend(const std::string& account) const {
  TMutexLock lock(lock_);
  auto it = contacts_.find(MakeKey(account));
  if (it == contacts_.end() || it->second.isfriend == 0) return std::nullopt;
  return it->second;
}
