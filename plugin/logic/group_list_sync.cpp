// The group list synchronisation after login: the local active groups against
// the group server's "getupdate" pages, written in one batch.
#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/json_util.h"
#include "base/trans_id.h"
#include "base/utils.h"
#include "core/api_codes.h"
#include "core/api_packet.h"
#include "db/db_manager.h"
#include "im/session_store.h"
#include "logic/group_cache.h"
#include "logic/group_update_page.h"
#include "logic/sync_manager.h"
#include "net/http_task_manager.h"

namespace {

using TReplyGroups = std::map<std::string, TGroupInfo>;

// Reads every page into groups (an id met again keeps its first record).
// False for a failed page.
bool FetchPages(THttpTaskManager& http, const std::string& groupList, TReplyGroups& groups, bool& details) {
  const std::string url = THttpTaskManager::BuildServiceURL("/group/info/process.do", "GROUPSERVER");
  std::set<std::pair<int, int>> asked;
  std::pair<int, int> at{0, 0};
  for (;;) {
    asked.insert(at);
    const std::string body = WrapJsonObject(
        THttpTaskManager::AppendClientInfo() + MakeJsonStringField("transid", MakeTransID("")) +
        MakeJsonStringField("cmd", "getupdate") + MakeJsonIntField("fromtable", at.first) +
        MakeJsonIntField("fromid", at.second) + MakeJsonIntField("getver", 2) + groupList);
    TAPIPacket packet;
    packet.code = _EVENT_COME_GROUPNOTIFY;
    packet.tag = TSyncManager::kSyncTag;
    if (http.RunPostTask(packet, url, body) != 0 || packet.result.empty()) return false;
    TGroupUpdatePage page = ReadGroupUpdatePage(packet.result);
    // A reply without the list would read as "no groups" and mark every
    // local group left.
    if (!page.object || page.code != 1 || !page.result || !page.list) return false;
    for (TGroupInfo& g : page.groups) {
      if (!g.groupid.empty()) groups.emplace(g.groupid, std::move(g));
    }
    details = details || page.details;
    if (page.endid == 0) return true;
    at = {page.endtable, page.endid};
    // A position asked before would repeat the pages for ever.
    if (asked.count(at) > 0) return false;
  }
}

// The write of a new or changed group: its insert, or on an existing row the
// update of the columns the reply decides (details only with entrytime).
// The statement's text depends only on which columns the update sets: texts
// holds the ones made so far, by that choice. The record's texts move into
// the arguments.
TSqlStatement GroupUpsert(TGroupInfo g, int state, bool details, const std::string& time,
                          std::map<unsigned, std::string>& texts) {
  // The columns an existing row takes from the reply, and when.
  const std::pair<const char*, bool> columns[] = {
      {",version=excluded.version", g.version > 0},
      {",usercount=excluded.usercount", g.usercount > 0},
      {",parentid=excluded.parentid,parentname=excluded.parentname,parentlogo=excluded.parentlogo",
       g.writeParentId == 1},
      {",surl=excluded.surl", !g.surl.empty()},
      {",groupname=excluded.groupname,fullspell=excluded.fullspell,initspell=excluded.initspell",
       !g.groupname.empty()},
      {",grouplogo=excluded.grouplogo", !g.grouplogo.empty()},
      {",title=excluded.title", true},
      {",craccount=excluded.craccount,admins=excluded.admins", !g.craccount.empty()},
      {",maxmember=excluded.maxmember,modifytime=excluded.modifytime,gboard=excluded.gboard,gmsg=excluded.gmsg,"
       "groupinfo=excluded.groupinfo",
       details}};
  unsigned choice = 0;
  for (size_t i = 0; i < std::size(columns); ++i) choice |= columns[i].second ? 1u << i : 0u;
  auto text = texts.find(choice);
  if (text == texts.end()) {
    std::string sql =
        "insert into vd_group(groupid,type,parentid,path,craccount,groupname,grouplogo,groupinfo,usercount,"
        "entrytime,version,userversion,groupstate,banall,banurl,banpic,banchat,banmsg,banscreenshot,banuser,"
        "detail,surl,title,role,modifytime,maxmember,banchild,gboard,gmsg,parentname,parentlogo,admins,"
        "fullspell,initspell) values(?,?,?,'',?,?,?,?,?,?,?,0,?,?,?,?,?,?,?,?,'',?,?,?,?,?,?,?,?,?,?,?,?,?) "
        "on conflict(groupid) do update set "
        "banall=excluded.banall,type=excluded.type,role=excluded.role,banurl=excluded.banurl,"
        "banchat=excluded.banchat,banchild=excluded.banchild,banmsg=excluded.banmsg,banpic=excluded.banpic,"
        "banscreenshot=excluded.banscreenshot,banuser=excluded.banuser,groupstate=excluded.groupstate";
    for (const auto& [set, when] : columns)
      if (when) sql += set;
    text = texts.emplace(choice, std::move(sql)).first;
  }
  return {text->second,
          {std::move(g.groupid), int64_t{g.type}, std::move(g.parentid), std::move(g.craccount),
           std::move(g.groupname), std::move(g.grouplogo), std::move(g.groupinfo), int64_t{g.usercount},
           std::move(g.entrytime), int64_t{g.version}, int64_t{state}, int64_t{g.banall}, int64_t{g.banurl},
           int64_t{g.banpic}, int64_t{g.banchat}, int64_t{g.banmsg}, int64_t{g.banscreenshot}, int64_t{g.banuser},
           std::move(g.surl), int64_t{g.title}, int64_t{g.role}, time, int64_t{g.maxmember}, int64_t{g.banchild},
           std::move(g.gboard), std::move(g.gmsg), std::move(g.parentname), std::move(g.parentlogo),
           std::move(g.admins), std::move(g.fullspell), std::move(g.initspell)}};
}

// The ids among ids that a select of one column finds, asked a chunk of ids
// at a time as "<select> in (?,...)" after the select's own values. False
// when a query failed: nothing is then known.
bool FindListedIds(BaseDBManager& db, const std::string& select, const TSqlArgs& args,
                   const std::vector<std::string>& ids, std::set<std::string>& found) {
  constexpr size_t kChunk = 500;
  for (size_t first = 0; first < ids.size(); first += kChunk) {
    const size_t end = std::min(ids.size(), first + kChunk);
    TSqlStatement probe{select + " in (", args};
    for (size_t i = first; i < end; ++i) {
      probe.sql += i == first ? "?" : ",?";
      probe.args.emplace_back(ids[i]);
    }
    probe.sql += ")";
    if (!db.ExecRows(probe, [&found](const TRowView& row) { found.insert(row.GetString(0)); })) return false;
  }
  return true;
}

// The record a reload of the cache reads back from the row GroupUpsert
// inserts for g in the given state: g without the fields the reload does not
// read, with the stored defaults of path and userversion.
TGroupInfo InsertedRecord(TGroupInfo g, int state) {
  g.groupinfo.clear();
  g.nick.clear();
  g.entrytime.clear();
  g.path.clear();
  g.status = -1;
  g.userversion = 0;
  g.groupstate = state;
  g.writeGroupInfo = g.writeGboard = g.writeGmsg = g.writeParentId = g.writeAdmins = 0;
  g.changed = 1;
  return g;
}

}  // namespace

void TGroupCache::SyncGroupList() {
  std::shared_ptr<TDBManager> db = engine_.GetDBManager();
  if (!db) return;
  TQueryResult local;
  if (!db->Exec("select groupid,version from vd_group where groupstate=0", &local)) return;

  std::string groupList = "\"group\":[";
  for (int r = 0; r < local.RowCount(); ++r) {
    if (r > 0) groupList += ",";
    groupList += WrapJsonObject(MakeJsonStringField("id", local.GetString(r, 0)) +
                                MakeJsonIntField("ver", local.GetInt(r, 1)));
  }
  groupList += "]";

  TReplyGroups groups;
  bool details = false;
  if (!FetchPages(engine_.HttpTaskManager(), groupList, groups, details)) return;

  // The statements by kind, run kind after kind so that each runs as one
  // prepared statement many times: the marks, then the group rows (after the
  // marks, which they may overwrite), then the own member rows.
  std::vector<TSqlStatement> marks;
  std::vector<TSqlStatement> groupRows;
  std::vector<TSqlStatement> roleUpdates;
  std::vector<TSqlStatement> memberInserts;
  // The state and role each group no longer active is left with, for the
  // cache (the reload brings back active groups only).
  std::map<std::string, std::pair<int, int>> inactive;
  auto mark = [&](const std::string& id, int state) {
    marks.push_back({"update vd_group set role=0,groupstate=? where groupid=?", {int64_t{state}, id}});
    inactive[id] = {state, 0};
  };
  for (int r = 0; r < local.RowCount(); ++r) {
    const std::string id = local.GetString(r, 0);
    auto it = groups.find(id);
    if (it == groups.end()) {
      mark(id, 1);
      continue;
    }
    if (it->second.status == 1) {
      mark(id, 2);
    } else if (it->second.role == 0) {
      mark(id, 1);
    }
    if (local.GetInt(r, 1) == it->second.version) groups.erase(it);
  }

  const std::string own = engine_.GetAccount();
  const std::string time = groups.empty() ? std::string() : NowText();
  // The batch, the reload and the merges under the database manager's mutex,
  // from the look-up of the own member rows on: no other writer of a group
  // comes between them.
  db->Lock();
  // With the groups that hold an own member row known, a role update goes
  // only where that row is and an insert only where it is not; otherwise
  // every group gets the update and an insert guarded by its own probe.
  std::vector<std::string> written;
  for (const auto& [id, g] : groups) {
    if (g.changed != 0 && g.role >= 0) written.push_back(id);
  }
  std::set<std::string> members;
  const bool membersKnown =
      FindListedIds(*db, "select groupid from vd_groupuser where account=? and groupid", {own}, written, members);
  // When no written group has a row yet and no other group is active, the
  // groups a reload would bring are exactly the new active ones: the cache
  // takes their records as inserted instead of reading them back.
  std::set<std::string> existing;
  const bool onlyInserts =
      written.size() <= static_cast<size_t>(kLoadLimit) &&
      db->QueryInt("select exists(select 1 from vd_group where groupstate=0)", 1) == 0 &&
      FindListedIds(*db, "select groupid from vd_group where groupid", {}, written, existing) && existing.empty();
  std::vector<TGroupInfo> inserted;
  std::string changedList;
  std::map<unsigned, std::string> upsertTexts;
  for (auto& [id, g] : groups) {
    if (g.changed == 0 || g.role < 0) continue;
    const int state = g.status == 1 ? 2 : g.role == 0 ? 1 : 0;
    const bool member = members.count(id) > 0;
    if (g.role > 0 && (member || !membersKnown)) {
      roleUpdates.push_back({"update vd_groupuser set role=? where groupid=? and account=?", {int64_t{g.role}, id, own}});
    }
    if (!membersKnown) {
      memberInserts.push_back({"insert into vd_groupuser(groupid,account,nick,role,entrytime) select ?,?,'',?,? "
                               "where not exists (select 1 from vd_groupuser where groupid=? and account=?)",
                               {id, own, int64_t{g.role}, g.entrytime, id, own}});
    } else if (!member) {
      memberInserts.push_back({"insert into vd_groupuser(groupid,account,nick,role,entrytime) values(?,?,'',?,?)",
                               {id, own, int64_t{g.role}, g.entrytime}});
    }
    if (state != 0) inactive[id] = {state, g.role};
    if (onlyInserts && state == 0) inserted.push_back(InsertedRecord(g, state));
    // The record is not read again: its texts move into the write.
    groupRows.push_back(GroupUpsert(std::move(g), state, details, time, upsertTexts));
    if (!changedList.empty()) changedList += ",";
    std::string item = MakeJsonStringField("groupid", id);
    item.pop_back();
    changedList += "\n{\n" + item + "\n}";
  }

  std::vector<TSqlStatement> statements = std::move(marks);
  for (std::vector<TSqlStatement>* kind : {&groupRows, &roleUpdates, &memberInserts}) {
    std::move(kind->begin(), kind->end(), std::back_inserter(statements));
  }
  const bool stored = db->ExecListBatch(statements) == 1;
  if (stored && onlyInserts) {
    TMutexLock lock(lock_);
    for (TGroupInfo& g : inserted) {
      std::string id = g.groupid;
      groups_.insert_or_assign(std::move(id), std::move(g));
    }
  } else {
    Load();
  }
  if (stored) {
    for (const auto& [id, stateAndRole] : inactive) {
      TGroupInfo g;
      g.groupid = id;
      g.groupstate = stateAndRole.first;
      g.role = stateAndRole.second;
      MergeRecord(g);
    }
  }
  db->Unlock();
  if (!stored) return;
  engine_.HttpTaskManager().RaiseEvent(
      _EVENT_COME_GROUPNOTIFY, 0, 0,
      "{\n" + MakeJsonStringField("notify", "status") + "\"group\":[" + changedList + "\n]}");
}
