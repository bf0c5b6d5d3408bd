// The conversation rows of vd_messagenew: one per conversation account, with a
// copy of its last message, the read mark and the unread count
// (serialid - maxreadsid, never below 0).
#include <algorithm>

#include "base/deployment.h"
#include "base/utils.h"
#include "db/db_manager.h"
#include "logic/msg_handler.h"

namespace {

// The columns and the values bound in ApplyConversation must keep the same order. msgid receives
// the record's id, the row id in vd_message, while lastid receives the record's msgid.
constexpr char kInsertConversation[] =
    "insert into vd_messagenew(account,accountid,msgid,lastid,msgtype,fromuser,fromgroup,fromver,device,touser,"
    "totype,content,remark,localpath,fileurl,sendflag,sendstate,localsend,seeflag,atflag,cancelflag,crtime,"
    "deleted,unread,revokeflag,serialid,maxreadsid) "
    "values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
// Sets deleted=0 itself, so a new message brings a deleted conversation back. accountid is not
// touched.
constexpr char kUpdateConversation[] =
    "update vd_messagenew set msgid=?,lastid=?,msgtype=?,fromuser=?,fromgroup=?,fromver=?,device=?,touser=?,"
    "totype=?,content=?,remark=?,localpath=?,fileurl=?,sendflag=?,sendstate=?,localsend=?,seeflag=?,atflag=?,"
    "cancelflag=?,crtime=?,deleted=0,unread=?,revokeflag=?,serialid=?,maxreadsid=? where account=?";

}  // namespace

// The check for an empty openChat keeps a record with an empty account from counting as open when
// no chat is.
bool TMsgHandler::IsMineOrOpen(const TMsgRecord& record) const {
  return record.fromuser == session_.account ||
         (!session_.openChat.empty() && record.account == session_.openChat);
}

// False means the query failed, and marks is then unchanged. A missing row is a success with
// exists false, which leads the caller to an insert.
bool TMsgHandler::ReadRowMarks(const std::string& account, TRowMarks& marks) {
  TRowMarks read;
  // The first row counts; the scan stops there.
  if (!session_.db->ExecRows({"select maxreadsid,serialid from vd_messagenew where account=? LIMIT 1", {account}},
                             [&read](const TRowView& row) {
                               read.exists = true;
                               read.maxreadsid = row.GetInt64(0);
                               read.serialid = row.GetInt64(1);
                             })) {
    return false;
  }
  marks = read;
  return true;
}

// True when the row's last message is newer than sendtime and not deleted.
bool TMsgHandler::RowShowsNewerMessage(const std::string& account, const std::string& sendtime) {
  TQueryResult rows;
  if (!session_.db->Exec(TSqlStatement{"select msgid from vd_messagenew where account=? and crtime>?", {account, sendtime}},
                         &rows) ||
      rows.RowCount() == 0) {
    return false;
  }
  // The row's msgid leads to its message in vd_message. Once that message is deleted, its later
  // time no longer counts, so RefreshConversation can put an older message in its place.
  return session_.db->QueryInt("select deleted from vd_message where id=?", 1, {rows.GetInt64(0, 0)}) == 0;
}

// Applies the record at once in kApply, or hands the statement out through out and isInsert in
// kCollect, where both must be non-null. Returning 0 means that nothing was written or collected.
int TMsgHandler::ApplyConversation(const TMsgRecord& record, TConversationMode mode, TSqlStatement* out,
                                   int* isInsert) {
  const bool apply = mode == TConversationMode::kApply;
  if (record.deleted == 1) return 0;
  // A record whose group differs from its receiver makes no conversation row; only kApply lets the
  // system notice account through.
  if (!record.fromgroup.empty() && record.fromgroup != record.touser &&
      !(apply && record.fromgroup == kSystemNoticeAccount)) {
    return 0;
  }
  const std::string time = record.sendtime.empty() ? NowText() : record.sendtime;
  BaseDBManager& db = *session_.db;

  // Read and write under the manager's mutex: a second writer of a new
  // conversation then finds the first one's row and updates it.
  TDBManagerLock lock(db);
  TRowMarks row;
  if (!ReadRowMarks(record.account, row)) return 0;
  int64_t serial = record.serialid;
  int64_t mark = record.maxreadsid;
  const bool mineOrOpen = IsMineOrOpen(record);

  TSqlStatement statement;
  if (!row.exists) {
    // Own messages and those of the open chat start as read: serial 12 gives mark 12 and unread 0.
    // From someone else, serial 12 with mark -1 gives mark 0 and unread 12.
    if (serial < 0 || mineOrOpen) serial = mark = std::max<int64_t>(serial, 0);
    const int64_t maxreadsid = mark == -1 ? 0 : mark;
    const int64_t unread = std::max<int64_t>(serial - maxreadsid, 0);
    statement = {kInsertConversation,
                 {record.account, record.accountid, record.id, record.msgid, record.msgtype, record.fromuser,
                  record.fromgroup, record.fromver, record.device, record.touser, record.totype, record.content,
                  record.remark, record.localpath, record.fileurl, record.sendflag, record.sendstate,
                  record.localsend, record.seeflag, record.atflag, record.cancelflag, time, record.deleted, unread,
                  record.revokeflag, serial, maxreadsid}};
  } else {
    if (apply) {
      // A record without a serial keeps the row's numbers, and a mark of 0 or less falls back to
      // the row's. With a row at serial 10 and mark 7, another user's message with serial 11 and
      // mark 0 gives unread 4; with serial 0 it gives 10 - 7 = 3. An own message with serial 11
      // gives 0.
      if (serial <= 0 || mineOrOpen) {
        if (serial <= 0) {
          serial = row.serialid;
          mark = row.maxreadsid;
        }
        if (mineOrOpen) mark = serial;
      }
      if (mark <= 0) mark = row.maxreadsid;
    } else {
      // Here a record without a serial marks the row read: serial 10 and mark 7 become 10 and 10.
      // Only a mark of -1 takes the row's value, so serial 11 with mark 0 gives unread 11, where
      // kApply would give 4.
      if (serial <= 0 || mineOrOpen) {
        if (serial <= 0) serial = row.serialid;
        mark = serial;
      }
      if (mark == -1) mark = row.maxreadsid;
    }
    const int64_t unread = std::max<int64_t>(serial - mark, 0);
    // An older message must not replace a newer one in the row. kApply reports this as success,
    // while kCollect returns 0 because there is no statement to hand out. A record without a send
    // time skips the check and is stamped with the current time.
    if (!record.sendtime.empty() && RowShowsNewerMessage(record.account, record.sendtime)) return apply ? 1 : 0;
    statement = {kUpdateConversation,
                 {record.id, record.msgid, record.msgtype, record.fromuser, record.fromgroup, record.fromver,
                  record.device, record.touser, record.totype, record.content, record.remark, record.localpath,
                  record.fileurl, record.sendflag, record.sendstate, record.localsend, record.seeflag,
                  record.atflag, record.cancelflag, time, unread, record.revokeflag, serial, mark,
                  record.account}};
  }
  if (!apply) {
    *isInsert = row.exists ? 0 : 1;
    *out = std::move(statement);
    return 1;
  }
  return db.Exec(statement) ? 1 : 0;
}

int TMsgHandler::UpsertConversation(const TMsgRecord& record) {
  if (!session_.db || record.deleted == 1) return 0;
  if (!IsRecallType(record.msgtype)) return ApplyConversation(record, TConversationMode::kApply, nullptr, nullptr);
  // A recall message names the row it recalls; that row is applied instead,
  // and only when it exists and is no recall itself.
  TMsgRecord target;
  // The content of a recall message is the id of the recalled row as text; text that gives no
  // positive number ends the call with 0.
  const int targetId = AtoiText(record.content);
  if (targetId <= 0 || !LoadMessageRecord(*session_.db, session_.account, targetId, target) ||
      IsRecallType(target.msgtype)) {
    return 0;
  }
  // The recalled message keeps its own send time, so a conversation that already shows a later,
  // undeleted message stays as it is.
  return ApplyConversation(target, TConversationMode::kApply, nullptr, nullptr);
}

// When there is nothing to write, the statement stays empty and isInsert 0. The lock is released
// before the caller runs the statement, so it reflects the row as it was when built.
TSqlStatement TMsgHandler::BuildConversationSql(const TMsgRecord& record, int& isInsert) {
  isInsert = 0;
  TSqlStatement statement;
  if (session_.db) ApplyConversation(record, TConversationMode::kCollect, &statement, &isInsert);
  return statement;
}

int TMsgHandler::RefreshConversation(const std::string& account) {
  if (!session_.db) return 1;
  BaseDBManager& db = *session_.db;
  TQueryResult rows;
  // The highest id counts as the last message. A group is matched by receiver alone, a single chat
  // by either side, because the account may have sent or received it.
  const bool ok =
      IsGroupAccount(account)
          ? db.Exec(TSqlStatement{"select id from vd_message where (touser=?) and totype=1 and deleted=0 and fromgroup=touser "
                     "order by id desc LIMIT 1",
                     {account}},
                    &rows)
          : db.Exec(TSqlStatement{"select id from vd_message where (fromuser=? or touser=?) and totype=0 and deleted=0 "
                     "order by id desc LIMIT 1",
                     {account, account}},
                    &rows);
  const int rowId = rows.GetInt(0, 0);
  if (ok && rowId < 1) {
    // With no message left, the row stays but loses its text and time. The empty crtime then
    // compares as older than any send time, so the next message is accepted.
    db.Exec(TSqlStatement{"update vd_messageNew set content='',crtime=''  WHERE account=?", {account}});
    return 1;
  }
  TMsgRecord record;
  if (LoadMessageRecord(db, session_.account, rowId, record)) UpsertConversation(record);
  return 1;
}

// Sets unread to 0 whatever the row's serialid is; the count is worked out again when the next
// message is applied. After a mark of 8, another user's message with serial 11 and no mark of its
// own gives unread 3.
int SetReadMark(BaseDBManager& db, const std::string& account, int64_t serialid) {
  if (IsGroupAccount(account)) {
    return db.Exec(TSqlStatement{"update vd_messagenew set maxreadsid=?,unread=0 WHERE account=? and totype=1 and deleted=0",
                    {serialid, account}});
  }
  // The row holds the users of its last message, so the other party may stand in fromuser or in
  // touser.
  return db.Exec(TSqlStatement{"update vd_messagenew set maxreadsid=?,unread=0 where (fromuser=? or touser=?) and totype=0",
                  {serialid, account, account}});
}
