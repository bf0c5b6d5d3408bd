// The signed-in account's groups (rows of vd_group) held in memory, one
// record per group id. Every write of a group goes through UpsertGroup, which
// updates the table, merges the record into the cache and announces a new
// group with event 100009.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/os_base.h"
#include "db/sqlite_db.h"

class TSessionStore;

// One group. A field that is unset (see each comment) is neither written by
// TGroupCache::UpsertGroup nor copied by TGroupCache::MergeRecord.
struct TGroupInfo {
  std::string groupid;
  std::string parentid;    // unset while writeParentId is 0
  std::string parentname;  // unset when empty, as every text below unless noted
  std::string parentlogo;
  std::string path;  // "/parent/group" or "/group"; merged with parentid
  std::string craccount;
  std::string admins;  // admin accounts joined by ","; unset while writeAdmins is 0
  std::string groupname;
  std::string fullspell;
  std::string initspell;
  std::string grouplogo;
  std::string groupinfo;  // unset while writeGroupInfo is 0
  std::string gboard;     // JSON "groupboard"; unset while writeGboard is 0
  std::string gmsg;       // JSON "topmsg"; unset while writeGmsg is 0
  std::string nick;       // own nick; only the list synchronisation reads it
  int status = -1;        // from the list synchronisation; 1: the group is gone
  int usercount = 0;      // ints below: unset when 0 or less
  int maxmember = 0;
  std::string entrytime;
  int version = 0;
  int userversion = 0;
  int groupstate = -1;  // ints below: unset when negative. 0 active, 1 left, 2 gone
  int type = -1;
  int role = -1;
  int banall = -1;
  int banurl = -1;
  int banpic = -1;
  int banchat = -1;
  int banmsg = -1;
  int banchild = -1;
  int banscreenshot = -1;
  int banuser = -1;
  std::string surl;
  int title = -1;
  // Write marks: 1 writes the field even when empty.
  int writeGroupInfo = 0;
  int writeGboard = 0;
  int writeGmsg = 0;
  int writeParentId = 0;  // parentid, and path in the merge
  int writeAdmins = 0;
  int changed = 0;  // 1: the next lookup with fetching asks the server; unset when negative
};

// Thread-safe. Records are handed out as copies taken under the cache lock,
// never as pointers into the cache, so a merge or a reload on another thread
// never changes or frees what a caller reads. SQL and HTTP run without the
// cache lock, so a thread holding a database lock can always use the cache.
// Writes take the database manager's mutex first, then the cache lock (and
// a caller holding the message insert lock takes that before both).
class TGroupCache {
 public:
  explicit TGroupCache(TSessionStore& engine);
  TGroupCache(const TGroupCache&) = delete;
  TGroupCache& operator=(const TGroupCache&) = delete;

  // Loads the 5120 most recently modified active groups (without their
  // "groupinfo") over the cached ones, each with its changed mark set. The
  // cache is not emptied first. A failed select changes nothing. Holds the
  // database manager's mutex, so no write comes between the select and the
  // cache.
  void Load();
  void Clear();
  // The cached record, else the table's row (cached from then on, with its
  // changed mark set), else none.
  std::optional<TGroupInfo> LookupGroup(const std::string& groupId);

  // The group as JSON text (keys as the facade documents them), "" when not
  // found. A group that is missing, marked changed, unset (-1) or left (1) is
  // fetched first unless noFetch is non-zero; then only its changed mark is set.
  std::string GetGroupInfo(const std::string& groupId, int noFetch);
  // The short JSON text of a cached or stored group, "" when not found. Never fetches.
  std::string GetGroupBasic(const std::string& groupId);
  // Runs read on the cached or stored group as GetGroupBasic finds it: in
  // place under the cache lock when cached (read must not use the cache), on
  // the loaded record otherwise. False, and read not run, when not found.
  bool ReadGroup(const std::string& groupId, const std::function<void(const TGroupInfo&)>& read);
  // One field by type 0..24; "" for a group not found or another type. Never fetches.
  std::string GetGroupInfobytype(const std::string& groupId, int type);
  // A copy of the record after the fetch rule of GetGroupInfo (with noFetch
  // non-zero nothing is marked); none when not found.
  std::optional<TGroupInfo> FindGroup(const std::string& groupId, int noFetch);

  // Asks the group server for the group ("getinfo") on the calling thread.
  // Code 1 upserts the reply's group; -18 upserts it as gone (state 2, role 0);
  // anything else, or a reply that is not JSON, changes nothing.
  void RequestGroupInfo(const std::string& groupId, int knownState);
  // Writes the set fields of the record to vd_group (update, or insert of
  // every field), merges it into the cache and, after an insert, raises event
  // 100009 {"notify":"groupchange"}. The existence check and the write are
  // one transaction, and the merge follows before another writer can begin,
  // so concurrent writers of one new group insert it once and announce it
  // once. Returns 1; 0 for an empty group id, without a database, or when
  // the check or a write fails (the cache is left alone and nothing is
  // announced then).
  int UpsertGroup(const TGroupInfo& info);
  // UpsertGroup of the record with the group's owner and admins changed as a
  // pushed role change says: role 1 makes the first account the owner and
  // takes it off the admins, 2 adds each account to the admins, 3 takes each
  // off them. Empty accounts are skipped. A group neither cached nor stored
  // gets the record alone. The read and the write hold the database
  // manager's mutex, so no other writer of the group comes between them.
  int UpsertRoles(TGroupInfo info, const std::vector<std::string>& accounts, int role);
  // Copies the set fields of the record into the cached one (loaded from the
  // table when not cached), or caches a full copy when the group is unknown.
  void MergeRecord(const TGroupInfo& info);

  // The group list synchronisation after login, on the calling thread: the
  // id and version of every active group go to the group server in
  // "getupdate" pages until one answers "endid" 0. Groups the server no longer
  // lists are marked left, those it lists with "status" 1 gone, those it
  // lists with role 0 left; new and changed groups and the own member rows
  // are written in one batch. Then the cache is reloaded, or takes the
  // records as inserted when the batch only added rows to a table without
  // other active groups (the groups left or gone get their new state and
  // role too) and event 100009 lists the groups
  // written: {"notify": "status","group":[{"groupid": ...}, ...]}. A failed
  // page (the request fails; the reply is empty, not JSON, has a code other
  // than 1, no "result" object or no "group" array; or a page position comes
  // again) ends the pass with nothing written and no event. Nothing happens
  // without an account database.
  void SyncGroupList();

  // Appends "column=?" (after a "," when the list is not empty) and binds the value.
  static void AppendSetItem(std::string& list, TSqlArgs& args, const std::string& column, TSqlValue value);
  // The owner (the first one listed) and every admin of a group reply's
  // "owner" and "admin" arrays inside "result", each element naming its
  // account by "account" or "id", into craccount and admins. The admins'
  // write mark is set: a reply without admins empties them.
  static void ReadOwnerAndAdmins(TGroupInfo& g, const std::string& reply);

 private:
  // The cached record, or the table row loaded into the cache; none when
  // neither exists. Takes the lock itself; queries without it.
  std::optional<TGroupInfo> LookupOrLoad(const std::string& groupId);
  // Fetch rule shared by GetGroupInfo and FindGroup.
  std::optional<TGroupInfo> LookupWithFetch(const std::string& groupId, int noFetch, bool markWhenNoFetch);

  // The most active groups a reload caches.
  static constexpr int kLoadLimit = 5120;

  TSessionStore& engine_;
  TBaseMutex lock_;
  std::map<std::string, TGroupInfo> groups_;  // guarded by lock_
};
