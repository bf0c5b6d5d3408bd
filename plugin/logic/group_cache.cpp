/*
 * Keeps group records in memory in front of the vd_group table and refreshes them from the group
 * service. A lookup goes to the cache, then to the table, and, where the caller allows it, to the
 * service, whose answer is written to the table and merged into the cache before the lookup is
 * repeated. Writes go through UpsertGroup, which changes the table first and the cache only when
 * that succeeded. A record passed to it may be partial: empty texts, negative numbers and the
 * write flags tell which fields are set. The database mutex is taken before the cache lock.
 */
#include "logic/group_cache.h"

#include <algorithm>
#include <vector>

#include "core/api_codes.h"
#include "base/json_util.h"
#include "base/trans_id.h"
#include "base/utils.h"
#include "db/db_manager.h"
#include "im/session_store.h"
#include "logic/group_cmd_handler.h"
#include "logic/service_reply.h"
#include "net/http_task_manager.h"

namespace {

// RecordFromRow reads these columns by position, so a column put in the middle shifts the later
// ones. The text ends at the table name because each caller appends its own "where".
constexpr char kSelectGroups[] =
    "select groupid,role,type,path,groupname,grouplogo,groupinfo,usercount,version,userversion,groupstate,"
    "banall,banurl,banpic,banchat,banmsg,banscreenshot,banuser,detail,title,craccount,parentid,maxmember,"
    "banchild,gboard,gmsg,parentname,parentlogo,admins,fullspell,initspell,surl from vd_group";

// On this reply code RequestGroupInfo stores the group with groupstate 2 and role 0 instead of
// reading a record from the reply.
constexpr int kGoneCode = -18;

// A record from a row of the 32-column select. Column 18 (detail) is not
// read; the bulk load leaves out column 6 (groupinfo) as well.
TGroupInfo RecordFromRow(const TRowView& row, bool withGroupInfo) {
  TGroupInfo g;
  g.groupid = row.GetString(0);
  g.role = row.GetInt(1);
  g.type = row.GetInt(2);
  g.path = row.GetString(3);
  g.groupname = row.GetString(4);
  g.grouplogo = row.GetString(5);
  // Without it groupinfo stays empty in the bulk-loaded records, until a merge with writeGroupInfo
  // set brings the text.
  if (withGroupInfo) g.groupinfo = row.GetString(6);
  g.usercount = row.GetInt(7);
  g.version = row.GetInt(8);
  g.userversion = row.GetInt(9);
  g.groupstate = row.GetInt(10);
  g.banall = row.GetInt(11);
  g.banurl = row.GetInt(12);
  g.banpic = row.GetInt(13);
  g.banchat = row.GetInt(14);
  g.banmsg = row.GetInt(15);
  g.banscreenshot = row.GetInt(16);
  g.banuser = row.GetInt(17);
  g.title = row.GetInt(19);
  g.craccount = row.GetString(20);
  g.parentid = row.GetString(21);
  g.maxmember = row.GetInt(22);
  g.banchild = row.GetInt(23);
  g.gboard = row.GetString(24);
  g.gmsg = row.GetString(25);
  g.parentname = row.GetString(26);
  g.parentlogo = row.GetString(27);
  g.admins = row.GetString(28);
  g.fullspell = row.GetString(29);
  g.initspell = row.GetString(30);
  g.surl = row.GetString(31);
  // A row may be older than what the service has. With changed at 1 NeedsFetch holds, so the first
  // lookup that may fetch asks the service.
  g.changed = 1;
  return g;
}

// True for an unknown group, one marked as changed, and one in state -1 or 1. A record with state
// 0 or 2 and changed 0 is served as it is.
bool NeedsFetch(const std::optional<TGroupInfo>& g) {
  return !g || g->changed == 1 || g->groupstate == -1 || g->groupstate == 1;
}

// An empty text means "not set", so these fields cannot be cleared by a merge. Texts that may
// become empty have a write flag instead.
void CopyText(std::string& to, const std::string& from) {
  if (!from.empty()) to = from;
}
// For counts and versions, where 0 means "not set" just as a negative number does.
void CopyPositive(int& to, int from) {
  if (from > 0) to = from;
}
// For roles, states and switches, where 0 is a real value and only a negative number means "not
// set". A banall of 0 thus turns a cached 1 off, while -1 leaves it.
void CopyNonNegative(int& to, int from) {
  if (from >= 0) to = from;
}

// The set fields of the record into the cached one.
void MergeInto(TGroupInfo& to, const TGroupInfo& from) {
  // The three loops go over member pointers, so a field is merged by being listed under the rule
  // that fits its "not set" value. The conditions go with those in BuildSetList; a field added to
  // one needs its place in the other, or cache and table drift apart.
  for (auto field : {&TGroupInfo::groupname, &TGroupInfo::fullspell, &TGroupInfo::initspell, &TGroupInfo::grouplogo,
                     &TGroupInfo::parentname, &TGroupInfo::parentlogo, &TGroupInfo::craccount,
                     &TGroupInfo::entrytime, &TGroupInfo::surl}) {
    CopyText(to.*field, from.*field);
  }
  if (from.writeGroupInfo == 1) to.groupinfo = from.groupinfo;
  if (from.writeGboard == 1) to.gboard = from.gboard;
  if (from.writeGmsg == 1) to.gmsg = from.gmsg;
  if (from.writeAdmins == 1) to.admins = from.admins;
  // The path depends on the parent, so both are taken together, even when empty: a group that lost
  // its parent must not keep the old one.
  if (from.writeParentId == 1) {
    to.parentid = from.parentid;
    to.path = from.path;
  }
  for (auto field : {&TGroupInfo::usercount, &TGroupInfo::maxmember, &TGroupInfo::version, &TGroupInfo::userversion}) {
    CopyPositive(to.*field, from.*field);
  }
  for (auto field : {&TGroupInfo::role, &TGroupInfo::type, &TGroupInfo::groupstate, &TGroupInfo::banall,
                     &TGroupInfo::banurl, &TGroupInfo::banpic, &TGroupInfo::banchat, &TGroupInfo::banchild,
                     &TGroupInfo::banmsg, &TGroupInfo::banscreenshot, &TGroupInfo::banuser, &TGroupInfo::title,
                     &TGroupInfo::changed}) {
    CopyNonNegative(to.*field, from.*field);
  }
}

// The SET list of an update: the record's set fields in the table's order.
void BuildSetList(const TGroupInfo& g, std::string& list, TSqlArgs& args) {
  // Only values go into args, in the order their "?" are added to list; the column names are fixed
  // texts. The field "changed" is not among them: it has no column and lives in the cache alone.
  auto text = [&](const char* column, const std::string& value, bool set) {
    if (set) TGroupCache::AppendSetItem(list, args, column, value);
  };
  auto number = [&](const char* column, int value, bool set) {
    if (set) TGroupCache::AppendSetItem(list, args, column, int64_t{value});
  };
  text("groupname", g.groupname, !g.groupname.empty());
  text("fullspell", g.fullspell, !g.fullspell.empty());
  text("initspell", g.initspell, !g.initspell.empty());
  text("grouplogo", g.grouplogo, !g.grouplogo.empty());
  text("groupinfo", g.groupinfo, g.writeGroupInfo == 1);
  text("gboard", g.gboard, g.writeGboard == 1);
  text("gmsg", g.gmsg, g.writeGmsg == 1);
  text("parentid", g.parentid, g.writeParentId == 1);
  text("admins", g.admins, g.writeAdmins == 1);
  text("parentname", g.parentname, !g.parentname.empty());
  text("parentlogo", g.parentlogo, !g.parentlogo.empty());
  text("path", g.path, !g.path.empty());
  text("craccount", g.craccount, !g.craccount.empty());
  number("usercount", g.usercount, g.usercount > 0);
  text("entrytime", g.entrytime, !g.entrytime.empty());
  number("maxmember", g.maxmember, g.maxmember > 0);
  number("version", g.version, g.version > 0);
  number("userversion", g.userversion, g.userversion > 0);
  number("type", g.type, g.type >= 0);
  number("groupstate", g.groupstate, g.groupstate >= 0);
  number("role", g.role, g.role >= 0);
  number("banall", g.banall, g.banall >= 0);
  number("banurl", g.banurl, g.banurl >= 0);
  number("banpic", g.banpic, g.banpic >= 0);
  number("banchat", g.banchat, g.banchat >= 0);
  number("banchild", g.banchild, g.banchild >= 0);
  number("banmsg", g.banmsg, g.banmsg >= 0);
  number("banscreenshot", g.banscreenshot, g.banscreenshot >= 0);
  number("banuser", g.banuser, g.banuser >= 0);
  text("surl", g.surl, !g.surl.empty());
  number("title", g.title, g.title >= 0);
}

// Unlike the update this writes each listed column, unset fields with whatever the record holds.
// The values stand in the order of the column list, so a new column needs its name, its "?" and
// its value at the same position. modifytime is the current time and detail is left empty.
TSqlStatement InsertStatement(const TGroupInfo& g) {
  return {"insert into vd_group(groupid,type,parentid,path,craccount,groupname,grouplogo,groupinfo,usercount,"
          "entrytime,version,userversion,groupstate,banall,banurl,banpic,banchat,banmsg,banscreenshot,banuser,"
          "surl,title,role,modifytime,detail,maxmember,banchild,gboard,gmsg,parentname,parentlogo,admins,"
          "fullspell,initspell) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
          {g.groupid,
           int64_t{g.type},
           g.parentid,
           g.path,
           g.craccount,
           g.groupname,
           g.grouplogo,
           g.groupinfo,
           int64_t{g.usercount},
           g.entrytime,
           int64_t{g.version},
           int64_t{g.userversion},
           int64_t{g.groupstate},
           int64_t{g.banall},
           int64_t{g.banurl},
           int64_t{g.banpic},
           int64_t{g.banchat},
           int64_t{g.banmsg},
           int64_t{g.banscreenshot},
           int64_t{g.banuser},
           g.surl,
           int64_t{g.title},
           int64_t{g.role},
           NowText(),
           std::string(),
           int64_t{g.maxmember},
           int64_t{g.banchild},
           g.gboard,
           g.gmsg,
           g.parentname,
           g.parentlogo,
           g.admins,
           g.fullspell,
           g.initspell}};
}

// The update of an existing group's set fields (modifytime with them), and
// the paths of its child groups when it lost its parent. False when a
// statement fails.
bool WriteChanges(TDBManager& db, const TGroupInfo& g) {
  std::string list;
  TSqlArgs args;
  BuildSetList(g, list, args);
  bool ok = true;
  // With no field set there is nothing to update, and modifytime stays as it was. Otherwise the
  // group id is added last, since its "?" follows the list. For groupname "A" and role 2 the list
  // is "groupname=?,role=?,modifytime=?" and the arguments are "A", 2, the time and the id.
  if (!list.empty()) {
    TGroupCache::AppendSetItem(list, args, "modifytime", NowText());
    args.push_back(g.groupid);
    ok = db.Exec({"update vd_group set " + list + " where groupid=?", args}) == 1;
  }
  // With its parent gone the group is at the top, so the path of a child is just parent and child:
  // child "C" of group "P" gets "/P/C". The statement stands left of "&&" so that it runs whatever
  // the first update gave, while an earlier failure is still reported.
  if (g.writeParentId == 1 && g.parentid.empty()) {
    ok = db.Exec({"update vd_group set path=(select '/'||parentid||'/'||groupid) where parentid=?", {g.groupid}}) == 1 &&
         ok;
  }
  return ok;
}

// The names in the JSON are not always those of the fields: gboard goes out as "groupboard", gmsg
// as "topmsg" and changed as "groupchanged".
std::string GroupJson(const std::string& groupId, const TGroupInfo& g) {
  std::string items = MakeJsonStringField("groupid", groupId) + MakeJsonIntField("groupchanged", g.changed);
  // Pointers, so that building the table copies none of the texts.
  const std::pair<const char*, const std::string*> texts[] = {
      {"parentid", &g.parentid},   {"parentname", &g.parentname}, {"parentlogo", &g.parentlogo},
      {"path", &g.path},           {"craccount", &g.craccount},   {"groupname", &g.groupname},
      {"fullspell", &g.fullspell}, {"initspell", &g.initspell},   {"grouplogo", &g.grouplogo},
      {"groupinfo", &g.groupinfo}, {"groupboard", &g.gboard},     {"topmsg", &g.gmsg},
      {"entrytime", &g.entrytime}, {"surl", &g.surl},             {"admins", &g.admins}};
  for (const auto& t : texts) items += MakeJsonStringField(t.first, *t.second);
  const std::pair<const char*, int> ints[] = {
      {"title", g.title},         {"usercount", g.usercount},   {"maxmember", g.maxmember},
      {"version", g.version},     {"userversion", g.userversion}, {"groupstate", g.groupstate},
      {"type", g.type},           {"role", g.role},             {"banall", g.banall},
      {"banurl", g.banurl},       {"banpic", g.banpic},         {"banchat", g.banchat},
      {"banchild", g.banchild},   {"banscreenshot", g.banscreenshot}, {"banuser", g.banuser}};
  for (const auto& i : ints) items += MakeJsonIntField(i.first, i.second);
  return WrapJsonObject(items);
}

// The group of a "getinfo" reply with code 1.
TGroupInfo RecordFromReply(const std::string& groupId, const TServiceReply& reply, const std::string& text) {
  TGroupInfo g;
  g.groupid = groupId;
  g.version = reply.GetInt("version");
  g.groupname = reply.GetString("groupname");
  g.fullspell = reply.GetString("fullspell");
  g.initspell = reply.GetString("initspell");
  g.grouplogo = reply.GetString("logo");
  g.parentname = reply.GetString("parentname");
  g.parentlogo = reply.GetString("parentlogo");
  g.entrytime = reply.GetString("entrytime");
  g.role = reply.GetInt("role");
  // The state is derived from the role: a role of -1 gives state 1, a role of 0 or more gives
  // state 0. State 1 keeps NeedsFetch true, so such a group is asked for again at the next lookup
  // that may fetch.
  g.groupstate = g.role < 0 ? 1 : 0;
  g.groupinfo = reply.GetString("info");
  g.gboard = reply.GetString("groupboard");
  g.gmsg = reply.GetString("topmsg");
  g.userversion = reply.GetInt("userversion");
  g.usercount = reply.GetInt("membercount");
  g.parentid = reply.GetString("parentid");
  g.path = reply.GetString("path");
  g.type = reply.GetInt("type");
  g.banall = reply.GetInt("banall");
  g.banpic = reply.GetInt("banpic");
  g.banurl = reply.GetInt("banurl");
  g.banchat = reply.GetInt("banchat");
  g.banchild = reply.GetInt("banchild");
  g.banmsg = reply.GetInt("banmsg");
  g.banscreenshot = reply.GetInt("banscreenshot");
  g.banuser = reply.GetInt("banuser");
  g.surl = reply.GetString("surl");
  g.title = reply.GetInt("title");
  g.maxmember = reply.GetInt("maxmember");

  // Owner and admins are taken from the reply's text rather than from the parsed members. g.admins
  // must still be empty here, as the names are appended to it.
  TGroupCache::ReadOwnerAndAdmins(g, text);
  // The reply is the whole record, so its empty texts count too: the flags make an emptied notice
  // or parent clear the stored one.
  g.writeGroupInfo = g.writeGboard = g.writeGmsg = g.writeParentId = g.writeAdmins = 1;
  // Merged into the cache as a set value, since 0 is not negative, this ends the need to fetch
  // that a row loaded from the table starts with.
  g.changed = 0;
  return g;
}

}  // namespace

TGroupCache::TGroupCache(TSessionStore& engine) : engine_(engine) {}

// Fills the cache with the groups in state 0, at most kLoadLimit of them. Without a database, or
// when a query fails, the cache stays as it is.
void TGroupCache::Load() {
  std::shared_ptr<TDBManager> db = engine_.GetDBManager();
  if (!db) return;
  // Read and cached under the database manager's mutex, so a group written
  // meanwhile by another thread is never overlaid with its older row. The
  // group id is the table's key, so the order of the rows matters only when
  // there are more than the limit: only then are they sorted, to keep the
  // most recently modified. Rows are read as they are stepped.
  // Records go into nodes of the cache's own kind, which join the cache
  // without being copied.
  db->Lock();
  std::map<std::string, TGroupInfo> loaded;
  auto read = [&loaded](const TRowView& row) {
    // The id is copied out first because the record that holds it is moved in the same call.
    TGroupInfo g = RecordFromRow(row, false);
    std::string id = g.groupid;
    loaded.insert_or_assign(std::move(id), std::move(g));
  };
  const std::string active = std::string(kSelectGroups) + " where groupstate=0";
  // One row more than the limit is asked for, only to learn whether there are too many. With a
  // limit of 100, 100 rows mean that all were read, while 101 lead to the second, sorted query.
  bool ok = db->ExecRows({active + " limit " + std::to_string(kLoadLimit + 1), {}}, read) == 1;
  if (ok && loaded.size() > static_cast<size_t>(kLoadLimit)) {
    // The unsorted rows are an arbitrary choice, so they are dropped before the sorted ones are
    // read; otherwise the map could end up above the limit.
    loaded.clear();
    ok = db->ExecRows({active + " order by modifytime desc limit " + std::to_string(kLoadLimit), {}}, read) == 1;
  }
  if (ok) {
    TMutexLock lock(lock_);
    while (!loaded.empty()) {
      auto placed = groups_.insert(loaded.extract(loaded.begin()));
      // When the id is cached already, insert leaves the map alone and hands the node back. The
      // row's record then replaces the cached one.
      if (!placed.inserted) placed.position->second = std::move(placed.node.mapped());
    }
  }
  db->Unlock();
}

void TGroupCache::Clear() {
  TMutexLock lock(lock_);
  groups_.clear();
}

// Gives a copy of the record, from the cache or else from the table, and never asks the service.
// The cache lock is let go before the table is read and taken again to store the result, so the
// database is not waited for while other threads need the cache.
std::optional<TGroupInfo> TGroupCache::LookupOrLoad(const std::string& groupId) {
  {
    TMutexLock lock(lock_);
    auto it = groups_.find(groupId);
    if (it != groups_.end()) return it->second;
  }
  std::shared_ptr<TDBManager> db = engine_.GetDBManager();
  std::optional<TGroupInfo> row;
  if (!db ||
      !db->ExecRows({std::string(kSelectGroups) + " where groupid=?", {groupId}},
                    [&row](const TRowView& view) {
                      // The row is valid only while it is stepped, so it is turned into a record
                      // here. This path reads groupinfo as well, unlike Load.
                      if (!row) row = RecordFromRow(view, true);
                    }) ||
      !row) {
    // An unknown group is not remembered, so the next lookup of the same id asks the table again.
    return std::nullopt;
  }
  TGroupInfo loaded = std::move(*row);
  TMutexLock lock(lock_);
  // A record another thread cached meanwhile is newer than the row: keep it.
  return groups_.emplace(groupId, std::move(loaded)).first->second;
}

std::optional<TGroupInfo> TGroupCache::LookupGroup(const std::string& groupId) { return LookupOrLoad(groupId); }

// noFetch 0 allows a blocking request to the service when the record needs one. With any other
// value the caller gets what is known locally and, if markWhenNoFetch is set, the cached record is
// marked as changed.
std::optional<TGroupInfo> TGroupCache::LookupWithFetch(const std::string& groupId, int noFetch,
                                                       bool markWhenNoFetch) {
  std::optional<TGroupInfo> g = LookupOrLoad(groupId);
  if (!NeedsFetch(g)) return g;
  if (noFetch == 0) {
    // The state known so far is sent along, -1 for a group that is not known at all.
    RequestGroupInfo(groupId, g ? g->groupstate : -1);
    // The request returns nothing; its result is what UpsertGroup left in the cache. If it failed,
    // this gives the old record again, or none.
    return LookupOrLoad(groupId);
  }
  if (markWhenNoFetch && g) {
    TMutexLock lock(lock_);
    // Searched anew because the lock was not held since the first lookup: the record may have been
    // merged or cleared meanwhile. Taking the copy under this lock also gives the caller the mark,
    // which GroupJson shows as "groupchanged".
    auto it = groups_.find(groupId);
    if (it != groups_.end()) {
      it->second.changed = 1;
      g = it->second;
    }
  }
  return g;
}

// Gives an empty text for a group that is still unknown after the lookup. A record that needs a
// fetch but may not have one is marked as changed, which FindGroup does not do.
std::string TGroupCache::GetGroupInfo(const std::string& groupId, int noFetch) {
  std::optional<TGroupInfo> g = LookupWithFetch(groupId, noFetch, true);
  return g ? GroupJson(groupId, *g) : std::string();
}

std::optional<TGroupInfo> TGroupCache::FindGroup(const std::string& groupId, int noFetch) {
  return LookupWithFetch(groupId, noFetch, false);
}

// Works from cache and table only, so it does not wait for the service even when the record is due
// for a fetch.
std::string TGroupCache::GetGroupBasic(const std::string& groupId) {
  std::optional<TGroupInfo> g = LookupOrLoad(groupId);
  if (!g) return "";
  return WrapJsonObject(MakeJsonStringField("groupid", g->groupid) + MakeJsonStringField("parentid", g->parentid) +
                        MakeJsonStringField("parentname", g->parentname) +
                        MakeJsonStringField("parentlogo", g->parentlogo) +
                        MakeJsonStringField("groupname", g->groupname) +
                        MakeJsonStringField("grouplogo", g->grouplogo) +
                        MakeJsonIntField("groupstate", g->groupstate) + MakeJsonIntField("role", g->role) +
                        MakeJsonIntField("title", g->title));
}

// Lets the caller look at a record without copying it. For a cached group the callback runs under
// the cache lock, so it must be short and must not take the database mutex, which comes first in
// the lock order. For a group loaded here it gets a local copy, without the lock. In neither case
// may it keep the reference.
bool TGroupCache::ReadGroup(const std::string& groupId, const std::function<void(const TGroupInfo&)>& read) {
  {
    TMutexLock lock(lock_);
    auto it = groups_.find(groupId);
    if (it != groups_.end()) {
      read(it->second);
      return true;
    }
  }
  std::optional<TGroupInfo> loaded = LookupOrLoad(groupId);
  if (loaded) read(*loaded);
  return loaded.has_value();
}

// Gives one field as text, chosen by number; an unknown group or a number outside 0 to 24 gives an
// empty text.
std::string TGroupCache::GetGroupInfobytype(const std::string& groupId, int type) {
  if (type < 0 || type > 24) return "";
  std::optional<TGroupInfo> found = LookupOrLoad(groupId);
  if (!found) return "";
  const TGroupInfo& g = *found;
  const std::string* const texts[] = {&g.groupname, &g.grouplogo, &g.groupinfo, &g.gmsg, &g.surl, &g.admins};
  // Types 0 to 5 are positions in the array, so its order is part of the interface: type 3 gives
  // gmsg.
  if (type <= 5) return *texts[type];
  switch (type) {
    case 12: return g.gboard;
    case 13: return g.craccount;
    case 14: return g.parentid;
    case 15: return g.parentname;
    case 16: return g.parentlogo;
    default: break;
  }
  // The integer fields fill the numbers the texts leave free, 6 to 11 and 17 to 24. Type 9 with a
  // usercount of 12 gives "12".
  const std::pair<int, int> ints[] = {
      {6, g.groupstate}, {7, g.type},    {8, g.role},     {9, g.usercount},  {10, g.maxmember},
      {11, g.title},     {17, g.banall}, {18, g.banurl},  {19, g.banpic},    {20, g.banchat},
      {21, g.banchild},  {22, g.banscreenshot}, {23, g.banuser}, {24, g.changed}};
  for (const auto& i : ints) {
    if (i.first == type) return std::to_string(i.second);
  }
  return "";
}

// Blocks until the service has answered, so it must not be called with the cache lock held. It
// reports nothing back: a failed request or a code other than 1 and kGoneCode leaves table and
// cache as they were.
void TGroupCache::RequestGroupInfo(const std::string& groupId, int knownState) {
  THttpTaskManager& http = engine_.HttpTaskManager();
  const std::string body = WrapJsonObject(
      http.AppendClientInfo() + MakeJsonStringField("transid", MakeTransID("")) +
      MakeJsonStringField("account", engine_.GetAccount()) + MakeJsonIntField("groupstate", knownState) +
      MakeJsonStringField("cmd", "getinfo") + MakeJsonStringField("groupid", groupId));
  const std::string url = THttpTaskManager::BuildAccountURL("/group/info/process.do", groupId, "GROUPSERVER");
  int error = 0;
  const std::string text = http.SyncPost(url, body, error);
  TServiceReply reply(text);
  if (!reply.ok) return;
  if (reply.code == kGoneCode) {
    // A partial record: for a group already stored, the texts left empty here do not overwrite the
    // stored ones. Role 0 counts as set, so it replaces the former role.
    TGroupInfo gone;
    gone.groupid = groupId;
    gone.groupstate = 2;
    gone.role = 0;
    UpsertGroup(gone);
  } else if (reply.code == 1) {
    UpsertGroup(RecordFromReply(groupId, reply, text));
  }
}

// Adds one "column=?" and its argument together, which keeps the two in step. The column name
// becomes part of the SQL text, the value does not.
void TGroupCache::AppendSetItem(std::string& list, TSqlArgs& args, const std::string& column, TSqlValue value) {
  if (!list.empty()) list += ",";
  list += column + "=?";
  args.push_back(std::move(value));
}

// Inserts a new group or updates the set fields of a known one, then merges the record into the
// cache. Gives 1 when the table took it, and 0 for an empty id, without a database or when a
// statement or the commit fails.
int TGroupCache::UpsertGroup(const TGroupInfo& info) {
  if (info.groupid.empty()) return 0;
  std::shared_ptr<TDBManager> db = engine_.GetDBManager();
  if (!db) return 0;
  // Check, write and merge under the database manager's mutex, the check and
  // the write in one transaction: a second writer of a new group finds the
  // first one's row, and the cache takes the records in the order the table
  // did. Lock order: the database mutex, then the cache lock.
  db->Lock();
  db->Begin();
  TQueryResult rows;
  const bool checked = db->Exec({"select 1 from vd_group where groupid=?", {info.groupid}}, &rows) == 1;
  // Decided only when the check itself succeeded: a failed query also yields no rows, and must not
  // be taken for a new group.
  const bool inserted = checked && rows.RowCount() == 0;
  bool written = checked;
  if (inserted) {
    written = db->Exec(InsertStatement(info)) == 1;
  } else if (checked) {
    written = WriteChanges(*db, info);
  }
  // Commit stands first so that the transaction is ended even when a statement failed; the result
  // is true only when both went well.
  written = db->Commit() == 1 && written;
  if (written) MergeRecord(info);
  db->Unlock();
  if (!written) return 0;
  // Raised after the mutex is released, so that whoever handles the event does not run under it.
  // Only a new group is announced, not an update.
  if (inserted) engine_.HttpTaskManager().RaiseEvent(_EVENT_COME_GROUPNOTIFY, 0, 0, "{\"notify\":\"groupchange\"}");
  return 1;
}

// Applies a role to accounts of a group: 2 adds them to the admins, any other role removes them,
// and 1 also makes the account the owner. With admins "a,b", role 2 for "c" gives "a,b,c", and
// role 1 for "b" gives "a" with "b" as owner.
int TGroupCache::UpsertRoles(TGroupInfo info, const std::vector<std::string>& accounts, int role) {
  std::shared_ptr<TDBManager> db = engine_.GetDBManager();
  if (!db) return 0;
  // Held from reading the admins to writing them back, so that two threads changing the same list
  // do not lose each other's change. UpsertGroup locks the mutex again on this thread, which
  // relies on it being recursive.
  db->Lock();
  const std::optional<TGroupInfo> known = LookupOrLoad(info.groupid);
  int written = 0;
  if (known) {
    std::vector<std::string> admins;
    SplitString(known->admins, ',', admins);
    for (const std::string& account : accounts) {
      if (account.empty()) continue;
      if (role == 2) {
        if (std::find(admins.begin(), admins.end(), account) == admins.end()) admins.push_back(account);
        continue;
      }
      admins.erase(std::remove(admins.begin(), admins.end(), account), admins.end());
      if (role == 1) {
        info.craccount = account;
        // A group has one owner, so the first account that is not empty is taken and the rest are
        // ignored.
        break;
      }
    }
    // The list is rebuilt from the known admins, whatever info carried. Empty pieces from the
    // split are left out, so no stray commas are stored.
    info.admins.clear();
    for (const std::string& admin : admins) {
      if (admin.empty()) continue;
      info.admins += (info.admins.empty() ? "" : ",") + admin;
    }
    // Needed for the case that the last admin was removed: without the flag an empty list would
    // count as "not set" and the old one would stay.
    info.writeAdmins = 1;
    written = UpsertGroup(info);
  }
  db->Unlock();
  // A new group is written, and announced, without the mutex held.
  return known ? written : UpsertGroup(info);
}

// Called by UpsertGroup after the commit, with the database mutex still held, so merges happen in
// the order of the writes.
void TGroupCache::MergeRecord(const TGroupInfo& info) {
  // Loads the group from the table just written when it is not cached yet.
  LookupOrLoad(info.groupid);
  TMutexLock lock(lock_);
  auto it = groups_.find(info.groupid);
  if (it == groups_.end()) {
    groups_.emplace(info.groupid, info);
  } else {
    // Needed even when the record was just loaded from the new row, as the row has no "changed":
    // loading sets it to 1, and only this merge brings the 0 of a service reply.
    MergeInto(it->second, info);
  }
}

void TGroupCache::ReadOwnerAndAdmins(TGroupInfo& g, const std::string& reply) {
  const std::vector<std::string> owners = TGroupCmdHandler::MemberValues(reply, "owner", true);
  // Without an owner in the reply craccount keeps its value; an empty one would not be merged
  // anyway.
  if (!owners.empty()) g.craccount = owners.front();
  for (const std::string& admin : TGroupCmdHandler::MemberValues(reply, "admin", true)) {
    if (!g.admins.empty()) g.admins += ",";
    g.admins += admin;
  }
  // Set even when no admin was found, so that an empty list replaces the stored one. Admins "a"
  // and "b" are stored as "a,b", the form UpsertRoles splits again.
  g.writeAdmins = 1;
}
