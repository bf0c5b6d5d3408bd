// Approval notices: requests to join a group that an admin must approve. Each
// notice is a row of vd_groupnotifymessage; the newest one is also the one
// running message of the system notice account, with its conversation row.
#include <json/value.h>

#include <algorithm>

#include "base/deployment.h"
#include "base/json_util.h"
#include "base/trans_id.h"
#include "base/utils.h"
#include "core/api_codes.h"
#include "db/conversation_id.h"
#include "db/db_manager.h"
#include "logic/msg_handler.h"
#include "logic/msg_store.h"
#include "logic/msg_sync_manager.h"
#include "net/http_task_manager.h"

// Turns the JSON of one notice into the three statements that store it and runs none of them.
// StoreGroupNotifyRows uses select to choose between the other two, so all three name the same
// msgid, the notice's "id".
void TMsgSyncManager::StoreGroupNotify(const std::string& notice, TSqlStatement& select, TSqlStatement& insert,
                                       TSqlStatement& update) {
  const Plugin json;
  Json::Value value = json.ParseJson(notice);
  const int64_t id = Atoi64Text(GetJsonIdText(value, "id"));
  const int64_t serialid = Atoi64Text(GetJsonIdText(value, "serialid"));
  const std::string groupId = json.GetJsonString(value, "groupid");
  const std::string time = json.GetJsonString(value, "time");
  // JsonCpp takes a member name in [] only on an object or a null value, so text that parsed to
  // something else, such as an array, becomes an empty object before "notify" is written.
  if (!value.isObject()) value = Json::Value(Json::objectValue);
  value["notify"] = "approval";
  const std::string content = WriteCompactJson(value);

  select = {"select id from vd_groupnotifymessage where msgid=?", {id}};
  insert = {"insert into vd_groupnotifymessage(msgid,serialid,groupaccount,content,seeflag,sendtime) "
            "values(?,?,?,?,0,?)",
            {id, serialid, groupId, content, time}};
  // A notice that arrives again turns unread and undeleted. serialid is not in the list, so the
  // row keeps the one it was inserted with.
  update = {"update vd_groupnotifymessage set groupaccount=?,content=?,seeflag=0,sendtime=?,deleted=0 where msgid=?",
            {groupId, content, time, id}};
}

// Stores a batch of notices, then makes the one whose msgid is id the running message. The lists
// are parallel: index i belongs to the same notice in each. When no stored notice has that msgid,
// the notices are still written but the message and its conversation row stay untouched.
void TMsgSyncManager::StoreGroupNotifyRows(THttpTaskManager& manager, const TMsgSession& session,
                                           const std::vector<TSqlStatement>& selects,
                                           const std::vector<TSqlStatement>& inserts,
                                           const std::vector<TSqlStatement>& updates, int64_t id) {
  if (!session.db) return;
  BaseDBManager& db = *session.db;
  // The notices, the system notice message and its conversation row change
  // as one unit.
  TMsgTransaction writes(&db);
  const size_t count = std::min({selects.size(), inserts.size(), updates.size()});
  for (size_t i = 0; i < count; ++i) {
    // The lookup runs right before each write, not once for the batch: a notice listed twice is
    // inserted the first time and updated the second.
    db.Exec(db.HasRows(selects[i].sql, selects[i].args) ? updates[i] : inserts[i]);
  }
  TQueryResult rows;
  if (db.Exec(TSqlStatement{"select msgid,content,sendtime,serialid from vd_groupnotifymessage where msgid=?", {id}},
              &rows) &&
      rows.RowCount() > 0) {
    const int type = FindMsgType("vdnotify");
    TMsgRecord record;
    record.id = UpsertSystemNotice(session, kSystemNoticeAccount, rows.GetInt64(0, 0), type, rows.GetString(0, 1),
                                   rows.GetString(0, 2), rows.GetInt64(0, 3));
    TQueryResult lastId;
    if (record.id > 0 &&
        db.Exec(TSqlStatement{"select lastid from vd_messagenew where account=?", {kSystemNoticeAccount}}, &lastId)) {
      // The conversation's lastid (the newest notice of the paged download)
      // is the download's to move; the row keeps it.
      record.msgid = lastId.GetInt64(0, 0);
      record.account = record.fromuser = record.fromgroup = kSystemNoticeAccount;
      record.accountid = ConversationIdOfAccount(kSystemNoticeAccount);
      record.touser = session.account;
      record.sendstate = 1;
      record.msgtype = type;
      record.content = rows.GetString(0, 1);
      record.sendtime = rows.GetString(0, 2);
      TMsgHandler(manager, session).UpsertConversation(record);
    }
  }
}

// Keeps one vd_message row per sender and msgtype, overwriting the first match or inserting when
// there is none. Returns that row's id even when a newer notice in it was left alone.
int TMsgSyncManager::UpsertSystemNotice(const TMsgSession& session, const std::string& sender, int64_t msgid,
                                        int msgtype, const std::string& content, const std::string& sendtime,
                                        int64_t serialid) {
  if (!session.db) return 0;
  BaseDBManager& db = *session.db;
  // This value is only for writing. The age test below looks at sendtime itself, so a notice
  // without a time replaces whatever the row shows and is stamped with the local time.
  const std::string time = sendtime.empty() ? NowText() : sendtime;
  TQueryResult rows;
  // Its own row: the sender has other messages too (recalls, notices).
  if (!db.Exec(TSqlStatement{"select id from vd_message where fromuser=? and msgtype=? order by id limit 1",
                             {sender, msgtype}},
               &rows)) {
    return 0;
  }
  if (rows.RowCount() > 0) {
    const int row = rows.GetInt(0, 0);
    // A row that shows a notice at least as new stays as it is.
    if (sendtime.empty() || !db.HasRows("select 1 from vd_message where id=? and sendtime>=?", {row, sendtime})) {
      db.Exec(TSqlStatement{"update vd_message set msgid=?,msgtype=?,content=?,sendtime=?,deleted=0,serialid=? "
                            "where id=?",
                            {msgid, msgtype, content, time, serialid, row}});
    }
    return row;
  }
  return db.QueryInt(
      "insert into vd_message(msgid,accountid,msgtype,fromuser,fromgroup,fromver,device,touser,totype,content,"
      "remark,localpath,fileurl,sendflag,sendstate,localsend,seeflag,atflag,sendtime,serialid) "
      "values(?,?,?,?,?,0,0,?,0,?,'','','',0,1,0,0,0,?,?) returning id",
      0,
      {msgid, GetConversationId(sender, session.account, sender, session.account), msgtype, sender, sender,
       session.account, content, time, serialid});
}

// Sends a single notice down the path of a whole page, as lists of one. id is passed apart from
// the JSON and has to equal the "id" inside it for this notice to become the running message.
void TMsgSyncManager::StoreApprovalNotice(THttpTaskManager& manager, const TMsgSession& session,
                                          const std::string& notice, int64_t id) {
  TSqlStatement select;
  TSqlStatement insert;
  TSqlStatement update;
  StoreGroupNotify(notice, select, insert, update);
  StoreGroupNotifyRows(manager, session, {select}, {insert}, {update}, id);
}

// Downloads the notices page by page, each request starting from the time the previous page gave.
// Returns 0 however the loop ends.
int TMsgSyncManager::SyncGroupApprovals(TAPIPacket& packet) {
  // Without an account database no notice could be stored: nothing is asked.
  if (!session_.db) return 0;
  const std::string url = THttpTaskManager::BuildServiceURL("/group/info/process.do", "IMSERVER");
  std::string fromtime = session_.db->QueryString("select max(sendtime) from vd_groupnotifymessage");
  int64_t lastId = 0;
  TQueryResult rows;
  if (!session_.db->Exec(TSqlStatement{"select lastid from vd_messagenew where account=?", {kSystemNoticeAccount}},
                         &rows)) {
    // lastId is not part of the request; the loop only compares it between pages to see progress.
    // It starts at -1 for a failed query and 0 for a missing conversation row.
    lastId = -1;
  } else if (rows.RowCount() > 0) {
    lastId = rows.GetInt64(0, 0);
  }
  for (;;) {
    const std::string body =
        WrapJsonObject(MakeJsonStringField("cmd", "getapproval") + MakeJsonStringField("fromuser", session_.account) +
                       MakeJsonStringField("transid", MakeTransID("")) + MakeJsonStringField("fromtime", fromtime));
    if (manager_.RunPostTask(packet, url, body) != 0 || packet.result.empty()) break;
    const int64_t lastIdBefore = lastId;
    const std::string fromtimeBefore = fromtime;
    int end = 0;
    if (!ParseApprovalPage(packet.result, true, end, lastId, fromtime) || end) break;
    // A page that moves neither mark would be asked for again forever.
    if (lastId == lastIdBefore && fromtime == fromtimeBefore) break;
  }
  return 0;
}

// Stores the notices of one reply and hands the paging marks back through end, lastId and
// fromtime. The marks are set before the notices are looked at, so an accepted reply with an empty
// list changes them and still returns false, which ends the caller's loop.
bool TMsgSyncManager::ParseApprovalPage(const std::string& reply, bool announce, int& end, int64_t& lastId,
                                        std::string& fromtime) {
  const Plugin json;
  const Json::Value root = json.ParseJson(reply);
  if (!root.isObject() || json.GetJsonInt(root, "code") != 1) return false;
  const Json::Value* result = root.find("result", "result" + 6);
  if (!result || !result->isObject() || json.GetJsonString(*result, "cmd") != "OK") return false;
  // An "endid" of 0 gives end 1, the last page; an "endid" of 5 gives end 0, and another page is
  // requested.
  end = JsonId(*result, "endid") < 1 ? 1 : 0;
  lastId = JsonId(*result, "lastid");
  fromtime = json.GetJsonString(*result, "lasttime");
  const Json::Value* notices = result->find("approval", "approval" + 8);
  if (!notices || !notices->isArray() || notices->empty()) return false;
  std::vector<TSqlStatement> selects;
  std::vector<TSqlStatement> inserts;
  std::vector<TSqlStatement> updates;
  for (const Json::Value& notice : *notices) {
    TSqlStatement select;
    TSqlStatement insert;
    TSqlStatement update;
    StoreGroupNotify(WriteCompactJson(notice), select, insert, update);
    selects.push_back(std::move(select));
    inserts.push_back(std::move(insert));
    updates.push_back(std::move(update));
  }
  StoreGroupNotifyRows(manager_, session_, selects, inserts, updates, lastId);
  // The mark moves only after the rows are stored: StoreGroupNotifyRows works with the old lastid
  // and may be what creates the conversation row, which an earlier update would not find. A lastId
  // of 0 or less leaves the stored mark alone.
  if (lastId > 0 && session_.db) {
    session_.db->Exec(
        TSqlStatement{"update vd_messagenew set lastid=? where account=?", {lastId, kSystemNoticeAccount}});
  }
  if (announce) AnnounceApprovals();
  return true;
}

// Raises up to two events. The first, flagged 1, carries the newest notice's msgid and content
// when there is one; the second, with zeros, names only the account and goes out in every case,
// even without a database.
void TMsgSyncManager::AnnounceApprovals() {
  if (session_.db) {
    TQueryResult rows;
    // The newest notice kept for the system notice account, and its content
    // from that same row.
    if (session_.db->Exec(TSqlStatement{"select id,msgid from vd_groupnotifymessage where groupaccount=? "
                                        "order by msgid desc LIMIT 1",
                                        {kSystemNoticeAccount}},
                          &rows) &&
        rows.RowCount() > 0 && rows.GetInt64(0, 1) > 0) {
      std::string content = GetGroupNotifyContent(*session_.db, rows.GetInt64(0, 0));
      if (!content.empty()) {
        manager_.RaiseEvent(_EVENT_COME_HISTORYIM, 1, static_cast<int>(rows.GetInt64(0, 1)), std::move(content));
      }
    }
  }
  manager_.RaiseEvent(_EVENT_COME_HISTORYIM, 0, 0, kSystemNoticeAccount);
}

// rowId is the table's own id column, not the notice's msgid; AnnounceApprovals selects both and
// passes the first.
std::string TMsgSyncManager::GetGroupNotifyContent(BaseDBManager& db, int64_t rowId) {
  return db.QueryString("select content from vd_groupnotifymessage where id=?", {rowId});
}
