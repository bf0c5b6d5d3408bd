/*
 * Gives the message handlers their shared view of a stored message: type names and indexes, the
 * conversation a row belongs to, row loading, seen-flag updates and small JSON edits. Both public
 * loaders run through LoadRecordWhere and differ in the tail of the query and in whether msgid is
 * taken from the row. IsGroupAccount decides between the group and one-to-one forms of the
 * duplicate check, of totype and of the seen-flag statement, so these must agree on it. The
 * functions work on what the caller passes in; the insert lock at the end is the one mutable
 * object kept here.
 */
#include "logic/msg_store.h"

#include <cctype>
#include <cstring>

#include "base/json_util.h"
#include "db/db_manager.h"
#include "db/conversation_id.h"

// The position of a name is the number stored in msgtype, and the kMsgType constants repeat some
// positions ("revoke" is 9), so a new name goes just before "unknow" with kMsgTypeCount raised;
// inserting one earlier would change the meaning of rows already stored.
const char* const MsgTypeTable[kMsgTypeCount + 1] = {
    "msg",    "notify",   "pic",      "file",          "audio",       "video",    "groupnotify",
    "red",    "gifpic",   "revoke",   "k-line",        "share",       "transfer", "vdnotify",
    "vdrevoke", "flashexchange", "flashnotify", "location", "voicecall", "unknow"};

int FindMsgType(const std::string& name) {
  for (int i = 0; i < kMsgTypeCount; ++i) {
    if (name == MsgTypeTable[i]) return i;
  }
  return -1;
}

const char* MsgTypeWireName(int type) {
  // The -1 of FindMsgType may be passed straight in: it fails the range test and gives "unknow".
  return type >= 0 && type < kMsgTypeCount ? MsgTypeTable[type] : MsgTypeTable[kMsgTypeCount];
}

bool IsGroupAccount(const std::string& text) { return text.find("group.") != std::string::npos; }

std::string ExtractFileName(const std::string& path) {
  // For "C:\a\b.txt" the last separator is at 4 and the result is "b.txt"; a path ending in a
  // separator gives an empty name.
  const size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

namespace {

bool IsAccountByte(char c) {
  // isalnum is undefined for negative values, hence the cast. Bytes from 128 up, such as those of
  // UTF-8 Chinese text, count as boundaries, so an account written directly after such text is
  // still found.
  const unsigned char u = static_cast<unsigned char>(c);
  return u < 128 && (std::isalnum(u) || c == '@' || c == '.' || c == '_' || c == '-');
}

}  // namespace

bool ContainsAccount(const std::string& text, const std::string& account) {
  // Without this test an empty account would match an empty text, as both ends would be open at
  // position 0.
  if (account.empty()) return false;
  // A rejected hit does not end the search. For "1@d" in "21@d,1@d" the hit at 1 fails because "2"
  // stands before it; the search resumes at 2 and finds the hit at 5, between the comma and the
  // end of the text.
  for (size_t at = text.find(account); at != std::string::npos; at = text.find(account, at + 1)) {
    const size_t end = at + account.size();
    const bool openLeft = at == 0 || !IsAccountByte(text[at - 1]);
    const bool openRight = end == text.size() || !IsAccountByte(text[end]);
    if (openLeft && openRight) return true;
  }
  return false;
}

bool IsMsgidStored(BaseDBManager& db, int64_t msgid, const std::string& touser) {
  return IsGroupAccount(touser) ? db.HasRows("select id from vd_message where msgid=? and touser=?", {msgid, touser})
                                : db.HasRows("select id from vd_message where msgid=? and totype=?", {msgid, 0});
}

void TMsgRecord::DeriveConversation(const std::string& ownAccount) {
  account = GetConversationAccount(fromuser, touser, fromgroup, ownAccount);
  // Needs the account set on the line above, so the order matters.
  accountid = ConversationIdOfAccount(account);
  totype = IsGroupAccount(touser) ? 1 : 0;
}

namespace {

// The first row vd_message gives for `tail` (its condition and order, with
// the values of its marks) read into record: id, msgid when withMsgid, the
// other columns and the conversation account. Integers are read as stored.
bool LoadRecordWhere(BaseDBManager& db, const std::string& ownAccount, const std::string& tail, TSqlArgs args,
                     bool withMsgid, TMsgRecord& record) {
  // Filled apart from the caller's record, which is replaced only after the query has succeeded
  // and given a row.
  TMsgRecord loaded;
  bool found = false;
  const bool ok = db.ExecRows(
      {"select id,msgid,accountid,msgtype,fromuser,fromgroup,fromver,device,touser,totype,content,remark,localpath,"
       "fileurl,sendflag,sendstate,localsend,seeflag,atflag,cancelflag,sendtime,deleted,revokeflag,serialid "
       "from vd_message " + tail,
       std::move(args)},
      [&](const TRowView& row) {
        found = true;
        // Columns are read by position, so these reads must keep the exact order of the select
        // list; a column added to one must be added at the same place in the other.
        int c = 0;
        loaded.id = row.GetInt(c++);
        loaded.msgid = row.GetInt64(c++);
        loaded.accountid = row.GetInt64(c++);
        loaded.msgtype = row.GetInt(c++);
        loaded.fromuser = row.GetString(c++);
        loaded.fromgroup = row.GetString(c++);
        loaded.fromver = row.GetInt(c++);
        loaded.device = row.GetInt(c++);
        loaded.touser = row.GetString(c++);
        loaded.totype = row.GetInt(c++);
        loaded.content = row.GetString(c++);
        loaded.remark = row.GetString(c++);
        loaded.localpath = row.GetString(c++);
        loaded.fileurl = row.GetString(c++);
        loaded.sendflag = row.GetInt(c++);
        loaded.sendstate = row.GetInt(c++);
        loaded.localsend = row.GetInt(c++);
        loaded.seeflag = row.GetInt(c++);
        loaded.atflag = row.GetInt(c++);
        loaded.cancelflag = row.GetInt(c++);
        loaded.sendtime = row.GetString(c++);
        loaded.deleted = row.GetInt(c++);
        loaded.revokeflag = row.GetInt(c++);
        loaded.serialid = row.GetInt64(c++);
      });
  if (!ok || !found) return false;
  // What the row does not give stays as the record had it.
  if (!withMsgid) loaded.msgid = record.msgid;
  loaded.maxreadsid = record.maxreadsid;
  // The account is worked out from the parties, while accountid is taken from the row as stored.
  loaded.account = GetConversationAccount(loaded.fromuser, loaded.touser, loaded.fromgroup, ownAccount);
  record = std::move(loaded);
  return true;
}

}  // namespace

bool LoadMessageRecord(BaseDBManager& db, const std::string& ownAccount, int rowId, TMsgRecord& record) {
  return LoadRecordWhere(db, ownAccount, "where id=?", {int64_t{rowId}}, false, record);
}

bool LoadNewestMessageRecord(BaseDBManager& db, const std::string& ownAccount, const std::string& condition,
                             TSqlArgs args, TMsgRecord& record) {
  // Newest means the highest local row id, which need not be the highest server msgid.
  return LoadRecordWhere(db, ownAccount, "where " + condition + " order by id desc LIMIT 1", std::move(args), true,
                         record);
}

namespace {

// A column name cannot be bound as an SQL value, so it is joined into the text and must pass this
// test first.
bool IsColumnName(const std::string& column) {
  if (column.empty()) return false;
  for (char c : column) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= 128 || !(std::isalnum(u) || c == '_')) return false;
  }
  return true;
}

}  // namespace

TSqlStatement BuildSeeFlagSql(const std::string& account, const std::string& column, int64_t limit) {
  if (!IsColumnName(column)) return {};
  if (IsGroupAccount(account)) {
    // A limit of 0 means no upper bound. For a group account, column "msgid" and limit 500, unseen
    // group rows with msgid up to and including 500 are marked.
    if (limit != 0) {
      return {"update vd_message set seeflag=1 where touser=? and  seeflag=0 and  " + column +
                  "<=? and totype=1",
              {account, limit}};
    }
    return {"update vd_message set seeflag=1 where touser=? and seeflag=0 and totype=1", {account}};
  }
  // The account is bound twice, once for each direction of the conversation, and the limit last,
  // matching the order of the marks.
  if (limit != 0) {
    return {"update vd_message set seeflag=1 where (fromuser=? or touser=?) and seeflag=0 and totype=0 and  " +
                column + "<=?",
            {account, account, limit}};
  }
  return {"update vd_message set seeflag=1 where  (fromuser=? or touser=?) and seeflag=0 and totype=0",
          {account, account}};
}

int ExecSeeFlagUpdate(BaseDBManager& db, const std::string& account, const std::string& column, int64_t limit) {
  return db.Exec(BuildSeeFlagSql(account, column, limit));
}

std::string SetJsonMember(const std::string& text, const std::string& key, const std::string& value) {
  if (!text.empty()) {
    Json::Value root = Plugin().ParseJson(text);
    if (root.isObject()) {
      root[key] = value;
      return WriteCompactJson(root);
    }
  }
  // Text that is empty or not an object is dropped here, not merged.
  return "{" + MakeJsonKey(key) + QuoteJsonString(value) + "}";
}

std::string StripMentions(const std::string& remark) {
  if (remark.empty()) return remark;
  Json::Value root = Plugin().ParseJson(remark);
  // removeMember and access by name need an object; jsoncpp rejects them on an array or a plain
  // value.
  if (!root.isObject()) return remark;
  root.removeMember("atUsers");
  // Written even when the remark had no "atAll".
  root["atAll"] = false;
  return WriteCompactJson(root);
}

int GetJsonStatus(const std::string& text) {
  const Plugin plugin;
  return plugin.GetJsonInt(plugin.ParseJson(text), "status");
}

bool IsFlashShareContent(const std::string& content) {
  const Plugin plugin;
  const Json::Value root = plugin.ParseJson(content);
  return root.isObject() && plugin.GetJsonInt(root, "type") == 9;
}

TBaseMutex& MsgInsertLock() {
  static TBaseMutex lock;
  return lock;
}
