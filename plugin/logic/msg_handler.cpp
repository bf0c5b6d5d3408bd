/*
 * Writes messages into vd_message and carries each change into the conversation row of
 * vd_messagenew. A received message is complete when inserted. A sent one takes two steps:
 * InsertOutgoingMsg stores it with msgid 0 and sendstate 2, then SetSendDone fills in the
 * service's values with sendstate 1, or SetSendFailed sets 0. AdoptSentCopy reaches SetSendDone by
 * another way, from a message the service already holds. Until the service id is known the local
 * row id is the only handle on a message, and SetSendDone also uses it to find the conversation
 * row.
 */
#include "logic/msg_handler.h"

#include <cerrno>
#include <cstdlib>

#include "base/json_util.h"
#include "base/utils.h"
#include "db/db_manager.h"
#include "db/conversation_id.h"

namespace {

// The column lists of the two inserts of vd_message; each statement adds its
// last column and "returning id", so the new row's id comes from the insert
// itself and never from a later lookup that another writer could overtake.
constexpr char kInsertIncoming[] =
    "insert into vd_message(msgid,accountid,msgtype,fromuser,fromgroup,fromver,device,touser,totype,content,"
    "remark,localpath,fileurl,sendflag,sendstate,localsend,seeflag,atflag,sendtime,serialid) "
    "values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?) returning id";
// Differs from the incoming insert only in the last column, fwflag instead of serialid: a message
// being sent has no serial id until SetSendDone writes one.
constexpr char kInsertOutgoing[] =
    "insert into vd_message(msgid,accountid,msgtype,fromuser,fromgroup,fromver,device,touser,totype,content,"
    "remark,localpath,fileurl,sendflag,sendstate,localsend,seeflag,atflag,sendtime,fwflag) "
    "values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?) returning id";

}  // namespace

// Only a reference to the manager is kept, so it has to outlive the handler.
TMsgHandler::TMsgHandler(THttpTaskManager& manager, TMsgSession session)
    : manager_(manager), session_(std::move(session)) {}

int TMsgHandler::InsertIncomingMsg(int64_t msgid, const std::string& fromuser, const std::string& fromgroup,
                                   int fromdev, int fromver, const std::string& touser, int msgtype,
                                   const std::string& content, const std::string& remark,
                                   const std::string& sendtime, int atflag, int64_t serialid, int& atflagOut) {
  atflagOut = atflag;
  if (!session_.db) return 0;
  BaseDBManager& db = *session_.db;
  const int totype = IsGroupAccount(touser) ? 1 : 0;

  // The row, its conversation row and the seen flags commit together.
  TMsgTransaction writes(&db);
  // Checked after the transaction is opened, so that the check and the insert belong together. A
  // msgid of 0 or -1, as local notices have, identifies nothing and skips the check.
  if (msgid > 0 && IsMsgidStored(db, msgid, touser)) return 0;
  const bool own = fromuser == session_.account;
  const int sendflag = own ? 1 : 0;
  // An own message sent from another type of device gets sendflag 1 but localsend 0.
  const int localsend = own && fromdev == session_.deviceType ? 1 : 0;
  const int64_t accountid = GetConversationId(fromuser, touser, fromgroup, session_.account);
  const int rowId = db.QueryInt(kInsertIncoming, 0,
                                {msgid, accountid, msgtype, fromuser, fromgroup, fromver, fromdev, touser, totype,
                                 content, remark, std::string(), std::string(), sendflag, 1, localsend, 0, atflag,
                                 sendtime, serialid});
  if (rowId <= 0) return 0;

  TMsgRecord record;
  record.id = rowId;
  record.account = GetConversationAccount(fromuser, touser, fromgroup, session_.account);
  record.accountid = accountid;
  record.msgtype = msgtype;
  record.fromuser = fromuser;
  record.fromgroup = fromgroup;
  record.fromver = fromver;
  record.device = fromdev;
  record.touser = touser;
  record.totype = totype;
  record.content = content;
  record.remark = remark;
  record.sendflag = sendflag;
  record.sendstate = 1;
  record.localsend = localsend;
  record.atflag = atflag;
  record.sendtime = sendtime;
  record.serialid = serialid;
  UpsertConversation(record);

  if (own) {
    // Having written in a conversation counts as having read it. touser is matched on both sides
    // to cover messages from and to the peer, and id<=rowId takes in the new row as well.
    db.Exec(TSqlStatement{"update vd_message set seeflag=1 where (fromuser=? or touser=?) and id<=?", {touser, touser, rowId}});
  }
  return writes.Commit() ? rowId : 0;
}

int TMsgHandler::InsertOutgoingMsg(int msgtype, const std::string& touser, const std::string& content,
                                   const std::string& localpath, const std::string& remark, int fwflag) {
  if (!session_.db) return 0;
  BaseDBManager& db = *session_.db;
  const std::string time = NowText();
  const int totype = IsGroupAccount(touser) ? 1 : 0;
  const std::string fromgroup = totype == 1 ? touser : std::string();

  // The row, its conversation row and the seen flags commit together.
  TMsgTransaction writes(&db);
  // The values are positional: after the empty fileurl come sendflag 1, sendstate 2, localsend 1,
  // seeflag 1 and atflag 0. AdoptSentCopy relies on the msgid of 0 to recognise the row as unsent.
  const int rowId = db.QueryInt(
      kInsertOutgoing, 0,
      {0, GetConversationId(session_.account, touser, fromgroup, session_.account), msgtype, session_.account,
       fromgroup, session_.version, session_.deviceType, touser, totype, content, remark, localpath, std::string(),
       1, 2, 1, 1, 0, time, fwflag});
  if (rowId <= 0) return 0;

  TMsgRecord record;
  if (LoadMessageRecord(db, session_.account, rowId, record)) UpsertConversation(record);
  ExecSeeFlagUpdate(db, touser, "id", rowId);
  return writes.Commit() ? rowId : 0;
}

int TMsgHandler::SetSendDone(int rowId, const std::string& msgidText, int64_t serialid, const std::string& time,
                             const std::string& content, const std::string& remark) {
  int64_t msgid = 0;
  if (!session_.db || !ParseInt64Text(msgidText, msgid) || time.empty()) return 0;
  BaseDBManager& db = *session_.db;
  // The row and its conversation row change together.
  TDBTransaction writes(&db);
  db.Exec(TSqlStatement{"update vd_messagenew set crtime=? where msgid=? and isservice=0", {time, rowId}});

  std::string message = "update vd_message set msgid=?,sendtime=?,sendstate=?";
  std::string conversation = "update vd_messagenew set crtime=?,sendstate=?";
  TSqlArgs messageArgs{msgid, time, 1};
  TSqlArgs conversationArgs{time, 1};
  // Each column added to the SQL text needs its argument added at the same moment, as both are
  // matched by position. With content "hi" and no remark, the message update sets msgid, sendtime,
  // sendstate, content and serialid, with arguments msgid, time, 1, "hi", serialid and rowId. An
  // empty value keeps what is stored.
  for (const auto& [column, value] : {std::pair{",content=?", &content}, std::pair{",remark=?", &remark}}) {
    if (value->empty()) continue;
    message += column;
    conversation += column;
    messageArgs.emplace_back(*value);
    conversationArgs.emplace_back(*value);
  }
  message += ",serialid=? where id=?";
  conversation += ",serialid=? where msgid=?";
  messageArgs.insert(messageArgs.end(), {serialid, rowId});
  conversationArgs.insert(conversationArgs.end(), {serialid, rowId});
  db.Exec(TSqlStatement{message, messageArgs});
  db.Exec(TSqlStatement{conversation, conversationArgs});
  return 1;
}

int TMsgHandler::SetSendFailed(int rowId) {
  SetSendState(rowId, 0);
  return 1;
}

int TMsgHandler::AdoptSentCopy(int64_t msgid, const std::string& touser, int msgtype, const std::string& content,
                               const std::string& time, int64_t serialid) {
  if (!session_.db || msgid <= 0 || time.empty()) return 0;
  BaseDBManager& db = *session_.db;
  TDBTransaction writes(&db);
  // With "hi" stored unsent at 10:00 and 10:05, a service copy timed 10:06 takes the 10:05 row.
  // That row then has a msgid, so the next copy takes the 10:00 one.
  const int rowId = db.QueryInt(
      "select id from vd_message where msgid=0 and sendflag=1 and sendstate<>1 and deleted=0 and fromuser=? and "
      "touser=? and msgtype=? and content=? and sendtime<=? order by sendtime desc,id desc limit 1",
      0, {session_.account, touser, int64_t{msgtype}, content, time});
  // The empty content and remark leave the row's own text as it is; only the ids, time and state
  // change.
  if (rowId <= 0 || !SetSendDone(rowId, std::to_string(msgid), serialid, time, "", "")) return 0;
  return writes.Commit() ? rowId : 0;
}

// accountid is not a parameter: it is worked out from the parties and the own account, as the
// inserts do, so both name the same conversation.
std::string TMsgHandler::BuildMessageJson(int rowId, int64_t msgid, int msgtype, const std::string& fromuser,
                                          const std::string& fromgroup, int fromver, int device,
                                          const std::string& touser, int totype, const std::string& content,
                                          const std::string& remark, int sendflag, int atflag,
                                          const std::string& sendtime, int revokeflag, int64_t serialid) const {
  return WrapJsonObject(
      MakeJsonIntField("id", rowId) +
      MakeJsonInt64Field("accountid", GetConversationId(fromuser, touser, fromgroup, session_.account)) +
      MakeJsonInt64Field("msgid", msgid) + MakeJsonIntField("msgtype", msgtype) +
      MakeJsonStringField("fromuser", fromuser) + MakeJsonStringField("fromgroup", fromgroup) +
      MakeJsonIntField("fromver", fromver) + MakeJsonIntField("device", device) +
      MakeJsonStringField("touser", touser) + MakeJsonIntField("totype", totype) +
      MakeJsonStringField("content", content) + MakeJsonStringField("remark", remark) +
      MakeJsonIntField("sendflag", sendflag) + MakeJsonIntField("atflag", atflag) +
      MakeJsonStringField("sendtime", sendtime) + MakeJsonIntField("revokeflag", revokeflag) +
      MakeJsonInt64Field("serialid", serialid));
}
