// Sending: the worker's half of a sent message (uploads, the POST, the
// outcome on the row), prompts, and the local notices that report refusals.
#include <cstdint>

#include "base/codec.h"
#include "base/json_util.h"
#include "base/utils.h"
#include "core/api_codes.h"
#include "core/api_packet.h"
#include "db/conversation_id.h"
#include "db/db_manager.h"
#include "im/session_store.h"
#include "logic/msg_handler.h"
#include "logic/msg_sync_manager.h"
#include "logic/msg_send_wire.h"
#include "logic/service_reply.h"
#include "logic/sync_manager.h"
#include "net/file_transfer.h"
#include "net/http_task_manager.h"

namespace {

constexpr int kSendNotRun = 11;     // no row, or an upload failed
// Also stands for a reply whose code is 0, see MessageReplyStatus.
constexpr int kReplyNotJson = 13;
// Kept apart from the other refusals because a voice call refused with it still counts as
// completed.
constexpr int kRefusedNotFriend = -14;

// The reply a send completed without the service carries instead of one.
std::string LocalSuccessText() {
  return WrapJsonObject(MakeJsonIntField("code", 1) + MakeJsonStringField("msg", "OK"));
}

// Gives the stored one-to-one transfer messages of the conversation with this
// content the remark and serial id the service confirmed.
void UpdateTransferRemark(BaseDBManager& db, const std::string& ownAccount, const std::string& touser,
                          const std::string& content, const std::string& remark, int64_t serialid) {
  // Matched by content instead of row id, so every one-to-one copy of the transfer in this
  // conversation ends with the same remark and serial id.
  db.Exec(TSqlStatement{
      "update vd_message set remark=?,serialid=? where accountid=? and content=? and msgtype=? and totype=0",
      {remark, serialid, GetConversationId(ownAccount, touser, "", ownAccount), content, kMsgTypeTransfer}});
}

}  // namespace

std::string MessageSendURL(const std::string& touser) {
  return THttpTaskManager::BuildServiceURL(
      IsGroupAccount(touser) ? "/im/message/group/send.do" : "/im/message/user/send.do", "IMSERVER");
}

std::string MessageFinger(const std::string& touser) { return TSessionStore::MakeSign(touser, "", 0); }

// Turns the service's convention, where 1 is success, into the callers', where 0 is. A reply code
// of 0 must therefore not pass through unchanged, or it would read as success: 1 becomes 0, 0
// becomes 13 and -14 stays -14.
int MessageReplyStatus(const TServiceReply& reply) {
  if (!reply.ok || reply.code == 0) return kReplyNotJson;
  return reply.code == 1 ? 0 : reply.code;
}

TAcceptedSend::TAcceptedSend(const TServiceReply& reply)
    : msgid(reply.GetString("msgid")), time(reply.GetString("time")) {
  int64_t value = 0;
  // The number itself is not needed, only the test: an id that does not parse, such as "abc", is
  // replaced by "0", so what reaches the row is numeric.
  if (!ParseInt64Text(msgid, value)) msgid = "0";
  if (time.empty()) time = NowText();
}

// Carries out the send for a row that already exists and records the outcome on it. Returns 0 on
// success, kSendNotRun when nothing could be posted, the transport's error, or the service's
// refusal code. Past the check of the id, each failing path marks the row failed before it
// returns, so a new early return must do the same.
int TMsgHandler::SendMsg(TAPIPacket& packet) {
  TJsonArgs items;
  items.Parse(packet.param1);
  const int id = items.GetInt("id");
  // Without a row id there is nothing to mark as failed either.
  if (id == 0) return kSendNotRun;
  const std::string touser = items.GetString("touser");
  const int msgtype = items.GetInt("msgtype");
  const std::string file = items.GetString("file");
  const std::string orifile = items.GetString("orifile");
  std::string remark = items.GetString("remark");
  // A resend of a text whose first answer was lost: when the service stored
  // it after all, the row becomes sent with the stored copy's ids and
  // nothing is posted again.
  if (items.GetInt("resend") == 1 && file.empty() && HasSentCopy(packet, id, touser)) {
    packet.result = LocalSuccessText();
    return 0;
  }

  std::string content;
  std::string fileUrl;
  if (!file.empty()) {
    TFileTransfer transfer(manager_);
    std::string remote;
    // Uploads come before the POST because the message carries the addresses of the files, not the
    // files. A failure here means the service has not seen the message.
    if (transfer.UploadToStorage(packet.dialogID, file, 1, remote) != 0) {
      SetSendFailed(id);
      return kSendNotRun;
    }
    content = THttpTaskManager::BuildHostURL(remote);
    if (!orifile.empty()) {
      if (transfer.UploadToStorage(packet.dialogID, orifile, 1, remote) != 0) {
        SetSendFailed(id);
        return kSendNotRun;
      }
      // The content keeps the address of the first file; the original's address travels in the
      // remark, which is later stored on the row as well.
      remark = SetJsonMember(remark, "orifile", THttpTaskManager::BuildHostURL(remote));
    }
    fileUrl = content;
  } else {
    // Only typed text is escaped; OnChatMessage reverses this on the receiving side.
    content = EscapeFourByteChars(items.GetString("msg"));
  }

  const std::string body = WrapJsonObject(
      THttpTaskManager::AppendClientInfo() + MakeJsonStringField("type", MsgTypeWireName(msgtype)) +
      MakeJsonStringField("touser", touser) + MakeJsonStringField("content", content) +
      MakeJsonStringField("remark", remark) + MakeJsonStringField("finger", MessageFinger(touser)) +
      MakeJsonStringField("language", session_.language));

  // Completed here, without the service's consent.
  auto completeLocally = [&] {
    SetSendDone(id, "0", 0, NowText(), "", remark);
    packet.result = LocalSuccessText();
    return 0;
  };
  // A flash exchange never reaches the POST below.
  if (msgtype == kMsgTypeFlashExchange) return completeLocally();

  const int result = manager_.RunPostTask(packet, MessageSendURL(touser), body);
  // A transport error leaves no reply worth reading, so no notice is added.
  if (result != 0) {
    SetSendFailed(id);
    return result;
  }
  const TServiceReply reply(packet.result);
  const int status = MessageReplyStatus(reply);
  if (status != 0) {
    // Neither a failure nor a notice appears for a voice call refused this way.
    if (status == kRefusedNotFriend && msgtype == kMsgTypeVoiceCall) return completeLocally();
    SetSendFailed(id);
    const bool group = touser.find("group") != std::string::npos;
    switch (status) {
      case kRefusedNotFriend:
        // The notice names the other account as sender and the own one as receiver, which places
        // it in the conversation where the send was refused.
        if (!group) AddLocalNotice(touser, touser, session_.account, reply.msg, "");
        break;
      case -15:
      case -10:
      case -11:
      case -12:
        if (group) {
          // Here the group is both origin and receiver, so the notice is stored in the group's
          // conversation under the own account.
          AddLocalNotice(session_.account, touser, touser, reply.msg, "");
        } else {
          AddLocalNotice(touser, "", session_.account, reply.msg, "");
        }
        break;
      default:
        break;
    }
    return status;
  }

  const TAcceptedSend accepted(reply);
  const int64_t serialid = reply.GetInt64("serialid");
  const std::string previds = reply.GetString("previds");
  // Kept under the receiver, the same key OnChatMessage uses for the own account's messages, so
  // that the earlier ones can be fetched later.
  if (!previds.empty() && session_.sync) session_.sync->PutKeyValue(touser, previds);
  SetSendDone(id, accepted.msgid, serialid, accepted.time, fileUrl, remark);
  if (msgtype == kMsgTypeTransfer && session_.db) {
    UpdateTransferRemark(*session_.db, session_.account, touser, content, remark, serialid);
  }
  return 0;
}

// A row with a message id other than 0 was accepted by the service. The row is tested first, then
// the service's history is searched, and the row is tested again, since the outcome of the search
// is read from the row itself.
bool TMsgHandler::HasSentCopy(const TAPIPacket& packet, int id, const std::string& touser) {
  if (!session_.db) return false;
  const auto sent = [&] { return session_.db->HasRows("select id from vd_message where id=? and msgid<>0", {id}); };
  if (!sent()) {
    // A copy, because the lookup needs the receiver in param1 while the caller's packet still
    // holds the message.
    TAPIPacket lookup(packet);
    lookup.param1 = touser;
    // The copy can only be younger than the row's first send, which is its
    // stored time (a failure or a resend leaves it alone).
    const std::string firstSend = session_.db->QueryString("select sendtime from vd_message where id=?", {id});
    TMsgSyncManager(manager_, session_).AdoptSentCopies(lookup, firstSend, sent);
    if (!sent()) return false;
  }
  SetSendState(id, 1);
  return true;
}

// A prompt has no row, so success or failure is reported through the return value alone.
int TMsgHandler::SendPromptMsg(TAPIPacket& packet) {
  TJsonArgs items;
  items.Parse(packet.param1);
  const std::string touser = items.GetString("touser");
  const std::string body = WrapJsonObject(
      THttpTaskManager::AppendClientInfo() + MakeJsonStringField("touser", touser) +
      MakeJsonStringField("content", EscapeFourByteChars(items.GetString("msg"))) +
      MakeJsonStringField("remark", items.GetString("remark")) +
      MakeJsonStringField("finger", MessageFinger(touser)));
  const std::string url = THttpTaskManager::BuildServiceURL(
      IsGroupAccount(touser) ? "/im/message/group/prompt.do" : "/im/message/user/prompt.do", "IMSERVER");
  const int result = manager_.RunPostTask(packet, url, body);
  return result != 0 ? result : MessageReplyStatus(TServiceReply(packet.result));
}

// Stores a notice that exists only on this device and announces it. Its message id is -1, as for
// shown group notices in OnChatMessage. The event text gets fromgroup as passed, while the row
// gets it only when the receiver is a group.
void TMsgHandler::AddLocalNotice(const std::string& fromuser, const std::string& fromgroup,
                                 const std::string& touser, const std::string& content, const std::string& remark) {
  const std::string time = LocalTimeText(1);
  const bool group = IsGroupAccount(touser);
  // Stored with its group, the notice belongs to the group's conversation
  // like every other message of it.
  int atflag = 0;
  const int row = InsertIncomingMsg(-1, fromuser, group ? fromgroup : std::string(), 1, 1, touser, kMsgTypeNotify,
                                    content, remark, time, 0, 0, atflag);
  // A notice that was not stored has no row for the event to refer to.
  if (row <= 0) return;
  manager_.RaiseEvent(_EVENT_COME_IMMESSAGE, 0, row,
                      BuildMessageJson(row, -1, kMsgTypeNotify, fromuser, fromgroup, 1, 1, touser, group ? 1 : 0,
                                       content, remark, 0, 0, time, 0, 0));
}

// Sets the state in the message table and in vd_messagenew together, so the two cannot disagree
// after a failed commit. The msgid column of vd_messagenew is matched against the local row id,
// not the server's message id.
int TMsgHandler::SetSendState(int rowId, int state) {
  if (!session_.db) return 0;
  TDBTransaction writes(session_.db.get());
  const bool message = session_.db->Exec(TSqlStatement{"update vd_message set sendstate=? where id=?", {state, rowId}});
  const bool conversation =
      session_.db->Exec(TSqlStatement{"update vd_messagenew set sendstate=? where msgid=?", {state, rowId}});
  // The commit stands first so that it runs whatever the two statements returned; 1 needs all
  // three to succeed.
  return writes.Commit() && message && conversation ? 1 : 0;
}
