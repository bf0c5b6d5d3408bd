// Changes to stored messages: recall, the last-read mark, local and server
// deletion, the loader of the forward and resend paths, and the friend notice
// after a first message.
#include <map>
#include <set>
#include <utility>

#include "base/json_util.h"
#include "base/os_base.h"
#include "base/trans_id.h"
#include "base/utils.h"
#include "core/api_codes.h"
#include "core/api_packet.h"
#include "core/packet_queue.h"
#include "db/db_manager.h"
#include "logic/contact_cache.h"
#include "logic/msg_handler.h"
#include "logic/msg_send_wire.h"
#include "logic/service_reply.h"
#include "net/http_task_manager.h"

namespace {

constexpr int kRecallNoRow = 11;
constexpr char kFriendNoticeText[] = "聊天即加为好友,可以在联系人中查看";

// The peers request 101 has handled in this process: each is handled once.
class TFriendUpdateSet {
 public:
  // True the first time for a peer, false after.
  bool Add(const std::string& peer) {
    TMutexLock lock(mutex_);
    return peers_.insert(peer).second;
  }

 private:
  TBaseMutex mutex_;
  std::set<std::string> peers_;
};

TFriendUpdateSet& FriendUpdates() {
  static TFriendUpdateSet set;
  return set;
}

// The read marks the service accepted, per account database and
// conversation. A mark is posted only when it passes the one accepted or on
// its way, so answering the other side's read mark posts nothing, while a
// failed post is tried again by the next update.
class TPostedReadMarks {
 public:
  // True when serial passes the conversation's mark, which it becomes;
  // before gets the mark it passed.
  bool Claim(const std::string& database, const std::string& account, int64_t serial, int64_t& before) {
    TMutexLock lock(mutex_);
    int64_t& mark = marks_[{database, account}];
    if (serial <= mark) return false;
    before = mark;
    mark = serial;
    return true;
  }
  // Gives a claim back after its post failed: the mark returns to before,
  // unless a later claim moved it on meanwhile.
  void Release(const std::string& database, const std::string& account, int64_t serial, int64_t before) {
    TMutexLock lock(mutex_);
    int64_t& mark = marks_[{database, account}];
    if (mark == serial) mark = before;
  }

 private:
  TBaseMutex mutex_;
  std::map<std::pair<std::string, std::string>, int64_t> marks_;
};

TPostedReadMarks& PostedReadMarks() {
  static TPostedReadMarks marks;
  return marks;
}

// The first column of the first row as a 64-bit value; 0 without a row.
int64_t QueryInt64(BaseDBManager& db, const TSqlStatement& statement) {
  TQueryResult rows;
  return db.Exec(statement, &rows) ? rows.GetInt64(0, 0) : 0;
}

}  // namespace

int TMsgHandler::LoadMsgForResend(int id, TMsgSendArgs& args) {
  if (!session_.db) return 0;
  TQueryResult rows;
  if (!session_.db->Exec(TSqlStatement{"select touser,msgtype,content,remark,localpath,fwflag,msgid from vd_message "
                                       "where id=?",
                                       {id}},
                         &rows) ||
      rows.RowCount() == 0) {
    return 0;
  }
  args.touser = rows.GetString(0, 0);
  args.msgtype = rows.GetInt(0, 1);
  args.content = rows.GetString(0, 2);
  args.remark = rows.GetString(0, 3);
  args.localpath = rows.GetString(0, 4);
  args.fwflag = rows.GetInt(0, 5);
  args.msgid = rows.GetInt64(0, 6);
  return 1;
}

int TMsgHandler::RevokeMsg(TAPIPacket& packet) {
  const int id = packet.dialogID;
  TMsgSendArgs target;
  if (!LoadMsgForResend(id, target)) return kRecallNoRow;

  const std::string body = WrapJsonObject(
      THttpTaskManager::AppendClientInfo() + MakeJsonStringField("type", MsgTypeWireName(kMsgTypeRevoke)) +
      MakeJsonStringField("touser", target.touser) + MakeJsonStringField("content", std::to_string(target.msgid)) +
      MakeJsonStringField("remark", target.remark) + MakeJsonStringField("finger", MessageFinger(target.touser)));
  const int result = manager_.RunPostTask(packet, MessageSendURL(target.touser), body);
  if (result != 0) return result;
  const TServiceReply reply(packet.result);
  const int status = MessageReplyStatus(reply);
  if (status != 0) return status;

  BaseDBManager& db = *session_.db;
  // The recalled mark and the recall row that names it commit together.
  TMsgTransaction writes(&db);
  const std::string remark = SetJsonMember(
      db.QueryString("select remark from  vd_message where id=?", {id}), "Revoker", session_.account);
  db.Exec(TSqlStatement{"update vd_message set revokeflag=1,remark=? where id=?", {remark, id}});
  const int recallRow = InsertOutgoingMsg(kMsgTypeRevoke, target.touser, std::to_string(id), "", "", 0);
  if (recallRow > 0) {
    const TAcceptedSend accepted(reply);
    SetSendDone(recallRow, accepted.msgid, reply.GetInt64("serialid"), accepted.time, "", "");
  }
  return 0;
}

int TMsgHandler::UpdateLastRead(TAPIPacket& packet) {
  if (!session_.db) return 0;
  BaseDBManager& db = *session_.db;
  TJsonArgs items;
  items.Parse(packet.param1);
  const std::string account = items.GetString("account");
  const int64_t newest =
      IsGroupAccount(account)
          ? QueryInt64(db, {"SELECT max(serialid)  FROM vd_message WHERE (touser=?) and totype=1 and deleted=0 and "
                            "touser=fromgroup",
                            {account}})
          : QueryInt64(db, {"SELECT max(serialid) FROM vd_message WHERE (fromuser=? or touser=?) and totype=0 and "
                            "deleted=0",
                            {account, account}});
  if (newest <= 0) return 0;
  SetReadMark(db, account, newest);
  TPostedReadMarks& posted = PostedReadMarks();
  const std::string& database = db.Path();
  int64_t before = 0;
  if (!posted.Claim(database, account, newest, before)) return 0;
  const std::string body =
      WrapJsonObject(THttpTaskManager::AppendClientInfo() + MakeJsonStringField("from", session_.account) +
                     MakeJsonStringField("to", account) + MakeJsonInt64Field("id", newest));
  const int result = manager_.RunPostTask(
      packet, THttpTaskManager::BuildServiceURL("/im/readed/user/readed.do", "IMSERVER"), body);
  if (result != 0) posted.Release(database, account, newest, before);
  return result;
}

int TMsgHandler::DeleteMessage(int id) {
  if (!session_.db) return 0;
  BaseDBManager& db = *session_.db;
  // The service is asked first, so the request goes out whatever happens here.
  manager_.PostTask(MakeRequestPacket(_REQUEST_DELETE_REMOTE, id));
  if (!db.Exec(TSqlStatement{"update vd_message set deleted=1 where id=?", {id}})) return 0;
  TQueryResult rows;
  if (db.Exec(TSqlStatement{"select account from vd_messagenew where msgid=? and isservice=0", {id}}, &rows) &&
      rows.RowCount() > 0) {
    RefreshConversation(rows.GetString(0, 0));
  }
  return 1;
}

int TMsgHandler::DeleteMessages(const std::string& account, const std::string& ids) {
  if (!session_.db) return 0;
  std::vector<std::string> parts;
  SplitString(ids, ',', parts);
  {
    TStatementBatch batch(*session_.db);
    for (const std::string& part : parts) {
      int64_t id = 0;
      if (ParseInt64Text(TrimString(part), id)) {
        batch.Add({"update vd_message set deleted=1 where id=?", {id}});
      }
    }
  }
  RefreshConversation(account);
  return 1;
}

int TMsgHandler::DeleteAllMessagesOfUser(const std::string& account) {
  if (!session_.db) return 0;
  BaseDBManager& db = *session_.db;
  const bool messages =
      IsGroupAccount(account)
          ? db.Exec(TSqlStatement{"update vd_message set deleted=1 WHERE (touser=?) and totype=1 and deleted=0 and "
                                  "touser=fromgroup",
                                  {account}})
          : db.Exec(TSqlStatement{"update vd_message set deleted=1 WHERE (fromuser=? or touser=?) and totype=0 and "
                                  "deleted=0",
                                  {account, account}});
  if (!messages) return 0;
  return db.Exec(TSqlStatement{"update vd_messageNew set deleted=1,content='',crtime='' WHERE account=?", {account}});
}

int TMsgHandler::DeleteServerMessage(TAPIPacket& packet) {
  if (!session_.db) return 0;
  TQueryResult rows;
  if (!session_.db->Exec(TSqlStatement{"select msgid,fromuser,touser from vd_message where id =?", {packet.dialogID}},
                         &rows) ||
      rows.RowCount() == 0) {
    return 0;
  }
  const int64_t msgid = rows.GetInt64(0, 0);
  if (msgid == 0) return 0;
  const std::string touser = rows.GetString(0, 2);
  const std::string peer = touser == session_.account ? rows.GetString(0, 1) : touser;
  const std::string body =
      WrapJsonObject(MakeJsonStringField("transid", MakeTransID("")) + MakeJsonStringField("to", peer) +
                     MakeJsonInt64Field("id", msgid) + MakeJsonIntField("device", session_.deviceType));
  manager_.RunPostTask(
      packet, THttpTaskManager::BuildServiceURL("/im/message/user/deletemsg.do", "IMSERVER"), body);
  return 0;
}

int TMsgHandler::UpdateFriend(TAPIPacket& packet) {
  const std::string& recipient = packet.param1;
  const std::string& sender = packet.param2;
  if (sender.find("group") != std::string::npos) return 1;
  const std::string peer = recipient == session_.account ? sender : recipient;
  if (session_.contacts && session_.contacts->FindFriend(peer)) return 1;
  if (!session_.db ||
      !session_.db->HasRows("select id  from vd_message where fromuser=? and touser=?", {sender, recipient})) {
    return 1;
  }
  if (!FriendUpdates().Add(peer)) return 1;

  manager_.RunPostTask(packet, THttpTaskManager::BuildServiceURL("/userinfo/user/updatefriend.do", "USERSERVER"),
                       WrapJsonObject(MakeJsonStringField("transid", MakeTransID("")) +
                                      MakeJsonStringField("userid", session_.userId) +
                                      MakeJsonStringField("friends", peer)));
  // The profile in the reply is stored by the user service's reply hook,
  // which hands getdetail.do replies to TUserHandler::StoreUserDetail.
  manager_.RunPostTask(packet, THttpTaskManager::BuildServiceURL("/userinfo/user/getdetail.do", "USERSERVER"),
                       WrapJsonObject(MakeJsonStringField("transid", MakeTransID("")) +
                                      MakeJsonStringField("account", peer) + MakeJsonIntField("isfriend", 1)));
  AddLocalNotice(sender, "", recipient, kFriendNoticeText, "");
  return 0;
}
