/*
 * Turns a group notification pushed by the server into writes of the group's cached and stored
 * record and of member rows. OnGroupNotify parses the packet's "content", picks a branch by its
 * "notify" text and fills sparse records in which unset fields keep their stored values. Group
 * records go to the group cache, member rows through UpsertMember into vd_groupuser; "set" and
 * "create" have handlers of their own. Steps that read and then write share one database
 * transaction, and the create notice is checked and inserted under the message insert lock. The
 * remaining methods count readers, change an approval's status and take member lists out of
 * replies.
 */
#include "logic/group_cmd_handler.h"

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

#include "base/json_util.h"
#include "base/utils.h"
#include "core/api_codes.h"
#include "db/db_manager.h"
#include "im/im_packet.h"
#include "im/session_store.h"
#include "logic/group_cache.h"
#include "logic/msg_store.h"
#include "logic/msg_sync_manager.h"
#include "net/http_msg.h"
#include "net/http_task_manager.h"

namespace {

// CountGroupReaders answers -2 for a group larger than this; one of exactly 1000 is still counted.
constexpr int kMaxCountedMembers = 1000;

bool IsOneOf(const std::string& text, std::initializer_list<const char*> names) {
  return std::any_of(names.begin(), names.end(), [&](const char* name) { return text == name; });
}

// The role a role-change notice ("grant..." or "change...") gives: 1 owner,
// 2 admin, 3 member.
int RoleOfNotice(const std::string& notify) {
  // "owner" is tested before "admin", and a text with neither gives 3: "grantadmin" is 2,
  // "changemember" is 3.
  if (notify.find("owner") != std::string::npos) return 1;
  return notify.find("admin") != std::string::npos ? 2 : 3;
}

// The text without the "\n" that the compact writer ends it with.
std::string CompactJsonLine(const Json::Value& value) {
  std::string text = WriteCompactJson(value);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// The start of every create notice's content, as AddCreateNotice writes it.
std::string CreateNoticePrefix() { return "{" + MakeJsonStringField("notify", "create"); }

// Runs the member row's statements inside the caller's transaction.
int64_t WriteMember(BaseDBManager& db, const TGroupMember& m) {
  // Gives the rowid of the updated or inserted row, 0 when role 0 leaves the account without a
  // row, and -1 when a statement fails. The caller has to open and close the transaction, as no
  // exit here does.
  TQueryResult rows;
  if (!db.Exec(TSqlStatement{"select rowid from vd_groupuser where groupid=? and account=?", {m.groupid, m.account}},
               &rows)) {
    return -1;
  }
  if (rows.RowCount() > 0) {
    // The set fields alone enter the update, each adding its column and its bound value together
    // so that the two stay in step. With just nick and role 2 set, the statement becomes "update
    // vd_groupuser set nick=?,role=? where groupid=? and account=?".
    std::string list;
    TSqlArgs args;
    auto item = [&](const char* column, TSqlValue value, bool set) {
      if (set) TGroupCache::AppendSetItem(list, args, column, std::move(value));
    };
    item("nick", m.nick, !m.nick.empty());
    item("role", int64_t{m.role}, m.role >= 0);
    item("entrytime", m.entrytime, !m.entrytime.empty());
    item("msgid", m.msgid, m.msgid > 0);
    item("msgtime", m.msgtime, m.msgtime > 0);
    item("userversion", int64_t{m.userversion}, m.userversion > 0);
    item("champflag", int64_t{m.champflag}, m.champflag >= 0);
    // A record with nothing set writes nothing, yet the existing rowid is still returned. Role 0
    // counts as set here, so a removal always gets past this test.
    if (!list.empty()) {
      // Role 0 means the account is no longer a member: its row is deleted and the collected
      // column values are dropped.
      TSqlStatement statement{"delete from vd_groupuser where groupid=? and account=?", {m.groupid, m.account}};
      if (m.role != 0) {
        // The key values go in after the column values because the placeholders of the where
        // clause come last.
        args.insert(args.end(), {m.groupid, m.account});
        statement = {"update vd_groupuser set " + list + " where groupid=? and account=?", std::move(args)};
      }
      if (!db.Exec(statement)) return -1;
    }
    return m.role == 0 ? 0 : rows.GetInt64(0, 0);
  }
  // Removing an account that has no row is a success without a write.
  if (m.role == 0) return 0;
  // A new row needs a definite role, so a negative (unset) one is stored as 3, member. "returning
  // rowid" hands back the new row's id without a second query.
  if (!db.Exec(TSqlStatement{"insert into vd_groupuser(groupid,account,nick,role,entrytime,msgid,userversion,champflag) "
                             "values(?,?,?,?,?,?,?,?) returning rowid",
                             {m.groupid, m.account, m.nick, int64_t{m.role < 0 ? 3 : m.role}, m.entrytime, m.msgid,
                              int64_t{m.userversion}, int64_t{m.champflag}}},
               &rows)) {
    return -1;
  }
  return rows.GetInt64(0, 0);
}

}  // namespace

TGroupCmdHandler::TGroupCmdHandler(THttpTaskManager& manager, TGroupCache& groups, TMsgSession session)
    : manager_(manager), groups_(groups), session_(std::move(session)) {}

// Result as in WriteMember, and also 0 for an empty group id and -1 without a database or when the
// commit fails.
int64_t TGroupCmdHandler::UpsertMember(const TGroupMember& member) {
  if (member.groupid.empty()) return 0;
  if (!session_.db) return -1;
  BaseDBManager& db = *session_.db;
  // The check and the write form one transaction under the manager's mutex:
  // no other writer comes between them.
  db.Begin();
  // A failed write also comes back here, so the Begin above is matched by a Commit on each path.
  const int64_t row = WriteMember(db, member);
  return db.Commit() ? row : -1;
}

// A reader is a member row whose stored msgid has reached the given one. Returns their number, -1
// without a database or when a query fails, and -2 for too large a group. Accounts are appended to
// what users already holds, so pass it in empty; unread is set on success alone.
int TGroupCmdHandler::CountGroupReaders(const std::string& groupId, int64_t msgid, std::string& users, int& unread) {
  if (!session_.db) return -1;
  BaseDBManager& db = *session_.db;
  TQueryResult readers;
  if (!db.Exec(TSqlStatement{"select account from vd_groupuser where groupid=? and msgid>=?", {groupId, msgid}},
               &readers)) {
    return -1;
  }
  for (int r = 0; r < readers.RowCount(); ++r) {
    if (!users.empty()) users += ",";
    users += readers.GetString(r, 0);
  }
  const int count = readers.RowCount();
  TQueryResult group;
  if (!db.Exec(TSqlStatement{"select usercount from vd_group where groupid=?", {groupId}}, &group)) return -1;
  const int usercount = group.GetInt(0, 0);
  // By now users is already filled, so a caller that gets -2 has the names but no unread number.
  if (usercount > kMaxCountedMembers) return -2;
  // A member count older than the member rows would give a negative number.
  unread = std::max(usercount - count - 1, 0);
  // One member besides the readers is left out of unread: usercount 10 with 4 readers gives 5,
  // while an outdated usercount of 3 with 4 readers gives -2, raised to 0.
  return count;
}

// The result is 0 in each case, so it does not tell whether a notice was changed.
int TGroupCmdHandler::SetApprovalStatus(int64_t msgid, int status) {
  if (!session_.db) return 0;
  BaseDBManager& db = *session_.db;
  // The content is read, edited and written back as a whole, so the transaction has to span both
  // statements; otherwise another writer's change in between would be lost.
  db.Begin();
  std::string content = db.QueryString("select content from vd_groupnotifymessage where msgid=?", {msgid});
  Json::Value notice = Plugin().ParseJson(content);
  // Content that is empty or not a JSON object is written back as it was.
  if (!content.empty() && notice.isObject()) {
    notice["status"] = status;
    content = WriteCompactJson(notice);
  }
  db.Exec(TSqlStatement{"update vd_groupnotifymessage set content=? where msgid=?", {content, msgid}});
  db.Commit();
  return 0;
}

// Each value is stored under its field name plus the element's index: [{"id":"a"},{"account":"b"}]
// gives id0=a and account1=b. False means the list was not found or is no array, and out is then
// untouched; an empty array gives true.
bool TGroupCmdHandler::CollectMemberFields(std::map<std::string, std::string>& out, const std::string& text,
                                           const std::string& key, bool underResult) {
  const Plugin json;
  Json::Value root = json.ParseJson(text);
  if (root.isNull()) return false;
  if (underResult) {
    if (!json.HasJsonMember(root, "result")) return false;
    root = json.GetJsonValue(root, "result");
  }
  if (!json.HasJsonMember(root, key)) return false;
  const Json::Value list = json.GetJsonValue(root, key);
  if (!list.isArray()) return false;
  for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
    const Json::Value& element = list[i];
    // A skipped element still uses up its index, so the numbers in the keys stay positions in the
    // array.
    if (!element.isObject()) continue;
    for (const char* name : {"id", "account"}) {
      if (element.isMember(name)) out[name + std::to_string(i)] = GetJsonIdText(element, name);
    }
  }
  return true;
}

// The values follow the text order of the map's keys, not the order of the list: "account" keys
// come before "id" keys, and "id10" before "id2". An element with both fields gives two values,
// and a list that is not found gives none.
std::vector<std::string> TGroupCmdHandler::MemberValues(const std::string& text, const std::string& key,
                                                        bool underResult) {
  std::map<std::string, std::string> fields;
  CollectMemberFields(fields, text, key, underResult);
  std::vector<std::string> values;
  for (const auto& entry : fields) values.push_back(entry.second);
  return values;
}

void TGroupCmdHandler::UpsertGroup(const TGroupInfo& info) { groups_.UpsertGroup(info); }

// Expects a JSON object of account to message id, which the caller has to check first. Returns the
// accounts joined by ",", including those whose write failed: {"ann":57,"bob":60} gives "ann,bob".
std::string TGroupCmdHandler::StoreReadPositions(const std::string& groupId, const Json::Value& positions) {
  std::string accounts;
  for (const std::string& account : positions.getMemberNames()) {
    TGroupMember m;
    m.groupid = groupId;
    m.account = account;
    m.msgid = Atoi64Text(GetJsonIdText(positions, account));
    UpsertMember(m);
    if (!accounts.empty()) accounts += ",";
    accounts += account;
  }
  return accounts;
}

std::string TGroupCmdHandler::OwnName() const { return session_.store ? session_.store->Session().name : ""; }

// Returns the new message's row id, or 0 without a database, when the group already has its notice
// or when the insert fails. The event is raised for a newly inserted notice alone.
int TGroupCmdHandler::AddCreateNotice(const std::string& groupId, const std::string& groupName,
                                      const std::string& userId, const std::string& nick, const std::string& logo,
                                      const std::string& time, const std::string& parentId, int type,
                                      const std::string& surl) {
  if (!session_.db) return 0;
  // "notify" has to stay the first field: the search for an existing notice compares the start of
  // the stored content with CreateNoticePrefix.
  const std::string notice = WrapJsonObject(
      MakeJsonStringField("notify", "create") + MakeJsonStringField("groupid", groupId) +
      MakeJsonStringField("groupname", groupName) + MakeJsonStringField("userid", userId) +
      MakeJsonStringField("logo", logo) + MakeJsonStringField("nick", nick) + MakeJsonStringField("time", time) +
      MakeJsonStringField("parentid", parentId) + MakeJsonIntField("type", type) + MakeJsonStringField("surl", surl));
  const std::string& own = session_.account;
  int row = 0;
  {
    // One notice per group: the create reply and the "create" push of the
    // same group may both get here.
    TMutexLock insertLock(MsgInsertLock());
    const std::string prefix = CreateNoticePrefix();
    // These values match what the insert below stores: msgid -1 and the group id as both group and
    // receiver. SQLite's substr counts characters, which equals the prefix's byte count because
    // the prefix is plain ASCII.
    if (session_.db->HasRows("select 1 from vd_message where msgtype=? and msgid=-1 and fromgroup=? and touser=? "
                             "and substr(content,1,?)=?",
                             {kMsgTypeGroupNotify, groupId, groupId, static_cast<int64_t>(prefix.size()), prefix})) {
      return 0;
    }
    int atflag = 0;
    row = TMsgHandler(manager_, session_)
              .InsertIncomingMsg(-1, own, groupId, 0, 0, groupId, kMsgTypeGroupNotify, notice, "", NowText(), 0, 0,
                                 atflag);
  }
  if (row <= 0) return 0;
  // The insert lock was released at the end of the block above, so nothing that RaiseEvent runs is
  // called under it.
  manager_.RaiseEvent(_EVENT_COME_IMMESSAGE, 0, row,
                      BuildNoticeJson(row, -1, kMsgTypeGroupNotify, own, groupId, 0, 0, groupId, 1, notice, "", 0, 0,
                                      time));
  return row;
}

std::string TGroupCmdHandler::BuildNoticeJson(int rowId, int64_t msgid, int msgtype, const std::string& fromuser,
                                              const std::string& fromgroup, int fromver, int device,
                                              const std::string& touser, int totype, const std::string& content,
                                              const std::string& remark, int sendflag, int atflag,
                                              const std::string& sendtime) const {
  // The message JSON without its last two members.
  static const std::string kTail =
      WrapJsonObject(MakeJsonIntField("revokeflag", 0) + MakeJsonInt64Field("serialid", 0)).replace(0, 1, ",");
  // The two closing zeros have to match the values in kTail, since the next step cuts by length
  // without comparing the text. A value of 10 would be one character longer and leave a broken
  // end.
  std::string json = TMsgHandler(manager_, session_)
                         .BuildMessageJson(rowId, msgid, msgtype, fromuser, fromgroup, fromver, device, touser, totype,
                                           content, remark, sendflag, atflag, sendtime, 0, 0);
  json.replace(json.size() - kTail.size(), kTail.size(), "}");
  return json;
}

// Returns 0 for a "msgack" without an object of positions and 1 otherwise, also for an unknown
// "notify" or a failed write. out receives the content as pushed; a "set" with "topmsg" replaces
// it.
int TGroupCmdHandler::OnGroupNotify(const TIMPacket& packet, std::string& out) {
  const std::string& groupId = packet.GetTo();
  out = packet.GetParam("content");
  const Plugin json;
  const Json::Value content = json.ParseJson(out);
  const std::string notify = json.GetJsonString(content, "notify");
  const std::string userId = json.GetJsonString(content, "userid");
  // An empty "userid" does not count as the own account, even if the session's account is empty
  // too.
  const bool byOwnAccount = !userId.empty() && userId == session_.account;
  const int membercount = json.GetJsonInt(content, "membercount");

  auto record = [&groupId] {
    TGroupInfo g;
    g.groupid = groupId;
    return g;
  };
  auto changed = [&record] {
    TGroupInfo g = record();
    g.changed = 1;
    return g;
  };
  // A member count of 0 or less is unset for UpsertGroup, so such a notice keeps the stored count.
  auto recount = [&changed, membercount] {
    TGroupInfo g = changed();
    g.usercount = membercount;
    return g;
  };
  // The own member row of a group joined, then the group from the server.
  auto joined = [&](const std::string& account, const std::string& nick, int role) {
    TGroupMember m;
    m.groupid = groupId;
    m.account = account;
    m.nick = nick;
    m.role = role;
    m.entrytime = json.GetJsonString(content, "time");
    UpsertMember(m);
    // Called for its fetch, the result is not needed: with noFetch 0 a group that is missing,
    // marked changed or left before is requested from the server on this thread.
    groups_.FindGroup(groupId, 0);
  };

  if (notify == "msgack") {
    const Json::Value positions = json.GetJsonValue(content, "msgids");
    // Leaves before the transaction is opened, so no Begin stays without its Commit.
    if (!positions.isObject()) return 0;
    // One transaction for the whole acknowledgement.
    if (session_.db) session_.db->Begin();
    // UpsertMember opens a transaction for each account inside the outer one, so Begin and Commit
    // have to nest.
    StoreReadPositions(groupId, positions);
    if (session_.db) session_.db->Commit();
  } else if (notify == "join") {
    if (byOwnAccount) {
      joined(userId, json.GetJsonString(content, "nick"), 3);
    } else {
      // Another account's join writes no member row; the new count and the changed mark are enough
      // for the next fetching lookup to refresh the group.
      UpsertGroup(recount());
    }
  } else if (notify == "info") {
    // An empty name or logo is unset and leaves the stored one in place.
    TGroupInfo g = recount();
    g.groupname = json.GetJsonString(content, "groupname");
    g.grouplogo = json.GetJsonString(content, "logo");
    UpsertGroup(g);
  } else if (notify == "leave") {
    TGroupInfo g = recount();
    // When the own account leaves, its member row goes and the group is kept as left (state 1,
    // role 0). For another account just the count and the changed mark are written.
    if (byOwnAccount) {
      TGroupMember m;
      m.groupid = groupId;
      m.account = userId;
      m.role = 0;
      UpsertMember(m);
      g.groupstate = 1;
      g.role = 0;
    }
    UpsertGroup(g);
  } else if (IsOneOf(notify, {"removeuser", "addeduser"})) {
    UpsertGroup(recount());
  } else if (IsOneOf(notify, {"changeadmin", "changeowner", "changemember"})) {
    // The cached owner and admins follow the change, so that what the own
    // account is shown (a removal, a leave) follows its role at once.
    std::vector<std::string> accounts;
    for (const Json::Value& member : json.GetJsonValue(content, "members"))
      accounts.push_back(json.GetJsonString(member, "id"));
    // UpsertRoles reads and writes the admin list under one mutex; building the list here and
    // upserting it could undo a role change handled at the same time.
    groups_.UpsertRoles(changed(), accounts, RoleOfNotice(notify));
  } else if (notify == "addchild") {
    UpsertGroup(changed());
  } else if (notify == "add") {
    joined(session_.account, "", 3);
  } else if (notify == "remove" || notify == "destroy") {
    // Starts from the unmarked record: a destroyed group (state 2) then gives no reason for a
    // fetch, while a removed one (state 1) is fetched by a later lookup because of its state.
    TGroupInfo g = record();
    g.role = 0;
    g.usercount = membercount;
    g.groupstate = notify == "remove" ? 1 : 2;
    UpsertGroup(g);
  } else if (notify == "release") {
    // The notice goes to the parent and lists the groups that leave it. For child "g7" the write
    // mark stores the empty parentid, which would otherwise count as unset, and the path becomes
    // "/g7".
    for (const Json::Value& child : json.GetJsonValue(content, "child")) {
      TGroupInfo g;
      g.groupid = json.GetJsonString(child, "groupid");
      g.writeParentId = 1;
      g.path = "/" + g.groupid;
      g.changed = 1;
      UpsertGroup(g);
    }
  } else if (notify == "released") {
    // Every element of "parent" makes the same change: once is enough.
    if (json.GetJsonValue(content, "parent").size() > 0) {
      TGroupInfo g = changed();
      g.writeParentId = 1;
      g.path = "/" + groupId;
      UpsertGroup(g);
    }
  } else if (notify == "set") {
    OnSet(groupId, content, out);
  } else if (notify == "ban" || notify == "allow") {
    TGroupInfo g = record();
    // 0 is a real value for the ban fields, as unset is negative, so "allow" does overwrite a
    // stored 1.
    g.banuser = notify == "ban" ? 1 : 0;
    UpsertGroup(g);
  } else if (notify == "allowall") {
    TGroupInfo g = record();
    g.banall = 0;
    UpsertGroup(g);
  } else if (notify == "groupban") {
    TGroupInfo g = record();
    // A ban the notice does not name stays at -1 and keeps its stored value:
    // {"banall":1,"banurl":0} changes these two and leaves the other five.
    for (auto [name, field] : {std::pair{"banall", &TGroupInfo::banall}, {"banurl", &TGroupInfo::banurl},
                               {"banchat", &TGroupInfo::banchat}, {"banchild", &TGroupInfo::banchild},
                               {"banmsg", &TGroupInfo::banmsg}, {"banpic", &TGroupInfo::banpic},
                               {"banscreenshot", &TGroupInfo::banscreenshot}}) {
      if (json.HasJsonMember(content, name)) g.*field = json.GetJsonInt(content, name);
    }
    UpsertGroup(g);
  } else if (IsOneOf(notify, {"grantowner", "grantadmin", "grantmember"})) {
    // The own role, whoever "userid" names.
    TGroupInfo g = changed();
    g.role = RoleOfNotice(notify);
    // Changes the own role and the group's owner and admin lists together: "grantadmin" stores
    // role 2 and adds the own account to the admins, "grantmember" stores 3 and takes it off.
    groups_.UpsertRoles(g, {session_.account}, g.role);
  } else if (notify == "create") {
    OnCreate(groupId, content, byOwnAccount);
  } else if (notify == "approval" || notify == "approved") {
    TMsgSyncManager::StoreApprovalNotice(manager_, session_, out, Atoi64Text(GetJsonIdText(content, "id")));
  }
  return 1;
}

// Copies the members present in the content, so a setting the notice leaves out keeps its stored
// value.
void TGroupCmdHandler::OnSet(const std::string& groupId, const Json::Value& content, std::string& out) {
  const Plugin json;
  auto has = [&](const char* name) { return json.HasJsonMember(content, name) == 1; };
  auto text = [&](const char* name) { return json.GetJsonString(content, name); };
  TGroupInfo g;
  g.groupid = groupId;
  if (has("groupname")) {
    g.groupname = text("groupname");
    g.fullspell = text("fullspell");
    g.initspell = text("initspell");
  }
  if (has("groupboard")) {
    g.gboard = text("groupboard");
    // The write mark lets an empty text clear the stored board; the pinned message and the info
    // below are marked for the same reason.
    g.writeGboard = 1;
  }
  if (has("topmsg")) {
    // Only the pinned message travels URL-encoded: it alone is decoded, and
    // the event text is the content with the decoded value, as valid JSON.
    g.gmsg = UrlDecode(text("topmsg"));
    g.writeGmsg = 1;
    Json::Value decoded = content;
    decoded["topmsg"] = g.gmsg;
    out = CompactJsonLine(decoded);
  }
  if (has("type")) g.type = json.GetJsonInt(content, "type");
  if (has("info")) {
    g.groupinfo = text("info");
    g.writeGroupInfo = 1;
  }
  // The logo has no write mark, so an empty one leaves the stored logo.
  if (has("logo")) g.grouplogo = text("logo");
  g.changed = 1;
  UpsertGroup(g);
}

void TGroupCmdHandler::OnCreate(const std::string& groupId, const Json::Value& content, bool byOwnAccount) {
  const Plugin json;
  auto text = [&](const char* name) { return json.GetJsonString(content, name); };
  // Has to be read before the writes below: once UpsertGroup has stored the group it would be
  // found here, and no create notice would be added.
  const bool known = groups_.LookupGroup(groupId).has_value();
  if (!byOwnAccount) {
    TGroupInfo g;
    g.groupid = groupId;
    g.usercount = json.GetJsonInt(content, "membercount");
    g.changed = 1;
    // For a known group created by someone else the count and the changed mark suffice; no member
    // row and no notice follow.
    if (known) {
      UpsertGroup(g);
      return;
    }
    // The notice is all a member is told of the new group: the group and the
    // own member row are written before the notice, which shows the name.
    g.groupname = text("groupname");
    g.grouplogo = text("logo");
    g.craccount = text("userid");
    g.surl = text("surl");
    g.type = json.GetJsonInt(content, "type");
    g.entrytime = text("time");
    g.role = 3;
    // State 0 and role 3 make the group active with the own account as member before the server
    // has been asked.
    g.groupstate = 0;
    UpsertGroup(g);
    TGroupMember own;
    own.groupid = groupId;
    own.account = session_.account;
    own.role = 3;
    own.entrytime = text("time");
    UpsertMember(own);
  }
  // The creator's row is written in both cases; when the own account created the group, this is
  // its own member row.
  TGroupMember m;
  m.groupid = groupId;
  m.account = text("userid");
  m.nick = text("nick");
  m.role = 1;
  m.entrytime = text("time");
  UpsertMember(m);
  groups_.FindGroup(groupId, 0);
  // The create reply may have added the notice already without known showing it, so
  // AddCreateNotice checks again under its lock. For an own group the name comes from the session
  // instead of the notice's "nick".
  if (!known) {
    AddCreateNotice(groupId, text("groupname"), text("userid"), byOwnAccount ? OwnName() : text("nick"), text("logo"),
                    text("time"), text("parentid"), json.GetJsonInt(content, "type"), text("surl"));
  }
}
