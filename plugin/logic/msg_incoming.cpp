// Received messages and pushes: a pushed chat message from its checks to its
// stored row and event text, the prompt, read-mark and illegal-media pushes,
// and the checks the history store shares with them (mentions, group-notice
// visibility, senders' profiles, shared offers, recalls, offer bookkeeping).
#include <initializer_list>
#include <set>
#include <string>
#include <utility>

#include "base/codec.h"
#include "base/deployment.h"
#include "base/json_util.h"
#include "base/trans_id.h"
#include "base/utils.h"
#include "db/conversation_id.h"
#include "db/db_manager.h"
#include "im/im_packet.h"
#include "im/push_routes.h"
#include "im/voice_call.h"
#include "logic/contact_cache.h"
#include "logic/group_cache.h"
#include "logic/msg_handler.h"
#include "logic/msg_sync_manager.h"
#include "logic/sync_manager.h"
#include "logic/user_handler.h"
#include "net/http_task_manager.h"

namespace {

// The remark of a message whose media the service withdrew: a fixed picture.
constexpr char kPlaceholderPictureRemark[] =
    "{\"width\":326,\"height\":326,\"filename\": \"154271543751841.jpeg\",\"filesize\": 15192}";

// The totype the offer and media statements match: 1 when the receiver
// names a group ("group" anywhere in it), else 0.
int GroupFlag(const std::string& touser) { return touser.find("group") != std::string::npos ? 1 : 0; }

// Exact, case-sensitive comparison against each name; an empty list gives false.
bool IsOneOf(const std::string& text, std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (text == name) return true;
  return false;
}

// The profile a push brings up to date: the receiver's (any version) when
// the own account sent it, else the sender's at its client version.
void CheckPushSender(TMsgHandler& handler, const std::string& ownAccount, const std::string& from,
                     const std::string& to, int fromversion) {
  if (from == ownAccount) {
    handler.CheckSenderDetail(to, 0);
  } else {
    handler.CheckSenderDetail(from, fromversion);
  }
}

}  // namespace

// Returns the new row's id with the event text filled in, 0 when there is nothing to announce
// (refused, hidden, repeated or not stored), and -1 for a message type this client does not know.
// The text is written only on the path that returns a row.
int TMsgHandler::OnChatMessage(const TIMPacket& packet, std::string& text) {
  const std::string& from = packet.GetFrom();
  const std::string& to = packet.GetTo();
  std::string msgidText = packet.GetParam("id");
  const std::string fromgroup = packet.GetParam("fromgroup");
  const int fromdev = AtoiText(packet.GetParam("fromdev"));
  const int fromversion = AtoiText(packet.GetParam("fromversion"));
  const int msgtype = FindMsgType(packet.GetParam("msgtype"));
  std::string content = packet.GetParam("content");
  std::string remark = packet.GetParam("remark");
  const std::string curtime = packet.GetParam("curtime");
  const std::string previds = packet.GetParam("previds");
  const int64_t serialid = Atoi64Text(packet.GetParam("serialid"));
  const bool own = from == session_.account;

  if (msgtype == kMsgTypeVoiceCall) HVoiceCall::DescribeCallContent(content, remark);
  // A flash share is confirmed with the service by a blocking request, so this stands before the
  // transaction below is opened. A share the service does not confirm is dropped.
  if (msgtype == kMsgTypeShare && IsFlashShareContent(content) && !FetchFlashShareDetail(remark)) return 0;
  // Earlier messages of the conversation are fetched later, also for a type
  // this client does not know.
  if (!previds.empty() && (fromgroup.empty() || fromgroup == to) && session_.sync)
    session_.sync->PutKeyValue(to == session_.account ? from : to, previds);
  if (msgtype < 0) return -1;
  // This may also wait for the service, so it too runs before the method opens its transaction.
  CheckPushSender(*this, session_.account, from, to, fromversion);

  // From the offer's duplicate check to the insert, no other writer of
  // vd_message may store the same offer; the push's writes go in one
  // transaction (the insert lock first, as every writer takes them), which
  // is the receive batch's when the push arrived in one.
  TMsgTransaction writes(session_.db);
  switch (msgtype) {
    case kMsgTypeFlashExchange:
      // The update comes before the duplicate check because that check ends the push. For a
      // one-to-one offer already stored, the new remark and serial id go to the existing row and
      // no second row is added; for a new offer the update matches nothing and the insert follows.
      UpdateRemarkByContent(from, to, content, remark, msgtype, serialid);
      if (IsDuplicateContent(from, to, content, msgtype)) return 0;
      break;
    case kMsgTypeFlashNotify:
      // A notice that passes the check changes the remark of the offer rows with the same content
      // and then still goes on to be stored as a row of its own.
      if (!CheckFlashNotice(session_.account, from, remark)) return 0;
      UpdateFlashRemark(from, to, content, remark);
      break;
    case kMsgTypeTransfer:
      UpdateRemarkByContent(from, to, content, remark, msgtype, serialid);
      break;
    default:
      break;
  }
  // Taken now because a recall further down replaces the remark with that of the recalled message.
  const int atflag = GetAtFlag(msgtype, remark);
  // The black list covers messages addressed to the own account itself. What a listed account
  // writes in a group has the group as its receiver and passes, and so do notices.
  if (to == session_.account && msgtype != kMsgTypeNotify && IsBlackListed(session_.blackList, from)) return 0;
  // The pushed id of a group notice is replaced: "-1" for one that is shown, "0" for a hidden one.
  // Being negative, -1 also keeps the notice away from the synchronisation mark, which accepts
  // positive ids only. A notice whose group is not its receiver leaves show at 0 and is hidden.
  if (msgtype == kMsgTypeGroupNotify) {
    int show = 0;
    content = FormatGroupNotifyText(fromgroup, to, content, show);
    if (content.empty()) return 0;
    msgidText = show ? "-1" : "0";
  }
  const int64_t msgid = Atoi64Text(msgidText);
  if (msgid == 0) return 0;  // hidden group notices end here too
  const bool groupToOneMember = !fromgroup.empty() && fromgroup != to;
  // A message the own account sent from this type of device already has its row from SendMsg, so
  // storing the push would show it twice. One sent from another type of device goes on, as do
  // notices and group messages directed at a single member.
  if (own && fromdev == session_.deviceType &&
      !(msgtype == kMsgTypeGroupNotify || msgtype == kMsgTypeNotify || groupToOneMember)) {
    return 0;
  }
  // Undoes the escaping that SendMsg applies to text. The lookups by content above ran on the text
  // as it was pushed, so moving this line up would change what they match.
  content = UnescapeFourByteChars(content);

  int revokeflag = 0;
  // A recall arrives with the server id of its target as content and is stored with the target's
  // row id instead. With content "9001" and that message in row 37, the content becomes "37", and
  // the recall takes over the target's remark, which now names the revoker. Without a stored
  // target the recall is dropped.
  if (IsRecallType(msgtype)) {
    std::string targetRemark;
    const int target = ApplyRevoke(Atoi64Text(content), to, from, targetRemark, msgtype == kMsgTypeVdRevoke);
    if (target == 0) return 0;
    if (!targetRemark.empty()) remark = targetRemark;
    content = std::to_string(target);
    revokeflag = 1;
  }

  // Handed to the insert as an output, starting from the computed flag; the event text uses this
  // value and not atflag.
  int storedAtflag = atflag;
  int row = InsertIncomingMsg(msgid, from, fromgroup, fromdev, fromversion, to, msgtype, content, remark, curtime,
                              atflag, serialid, storedAtflag);
  // A message that was already stored yields no new row but still counts as stored, so a repeated
  // push can raise the mark. Ids of 0 or below are not looked up.
  const bool stored = row > 0 || (msgid > 0 && session_.db && IsMsgidStored(*session_.db, msgid, to));
  if (!writes.Commit()) return 0;
  // The synchronisation mark rises only over a message that is stored (its
  // batch committed), so a failed insert is fetched again with the
  // conversation's history.
  if (msgid > 0 && stored && session_.infoDb) {
    // The closure holds its own copies of the handle, account and id because it may run after this
    // method has returned, when the surrounding batch commits.
    TWriteBatch::StoreAfterCommit(session_.infoDb, [infoDb = session_.infoDb,
                                                    account = GetConversationAccount(from, to, fromgroup,
                                                                                     session_.account),
                                                    msgid] { TMsgSyncManager::SetLastSyncId(*infoDb, account, msgid); });
  }
  // A repeated message ends here, after its chance to raise the mark and before any event text is
  // built.
  if (row <= 0) return 0;
  text = BuildMessageJson(row, msgid, msgtype, from, fromgroup, fromversion, fromdev, to, IsGroupAccount(to) ? 1 : 0,
                          content, remark, own ? 1 : 0, storedAtflag, curtime, revokeflag, serialid);
  return row;
}

// Returns 1 the first time a row is named and 0 on each later call, so a caller can announce a
// message once. The set is shared by all handlers of the process, hence the lock, and the database
// path is part of the key because row 5 of two databases is two different messages. Row 0 names no
// message: it gives 1 every time and is not remembered.
int TMsgHandler::MarkMessageAnnounced(int rowId) {
  if (rowId == 0) return 1;
  static TBaseMutex mutex;
  static std::set<std::pair<std::string, int>> announced;
  TMutexLock lock(mutex);
  return announced.emplace(session_.db ? session_.db->Path() : std::string(), rowId).second ? 1 : 0;
}

// Gives 2 when everyone is mentioned, 1 when the own account is, and 0 otherwise. The mention of
// everyone is tested first and wins when both apply. Types other than 0 carry no mention.
int TMsgHandler::GetAtFlag(int msgtype, const std::string& remark) const {
  if (msgtype != 0) return 0;
  const Plugin plugin;
  const Json::Value root = plugin.ParseJson(remark);
  if (!root.isObject()) return 0;
  if (plugin.GetJsonInt(root, "atAll") != 0) return 2;
  const Json::Value users = plugin.GetJsonValue(root, "atUsers");
  if (!users.isArray()) return 0;
  for (const Json::Value& user : users) {
    // An empty object has no first member, and front() on its empty name list would be undefined
    // behaviour.
    if (!user.isObject() || user.empty()) continue;
    // The first member by name, as jsoncpp lists them.
    if (plugin.GetJsonString(user, user.getMemberNames().front()) == session_.account) return 1;
  }
  return 0;
}

// Decides whether a group notice is shown; the content comes back unchanged. When the notice is
// not addressed to its own group, show is not touched, so the caller must set it to 0 beforehand,
// as OnChatMessage does.
std::string TMsgHandler::FormatGroupNotifyText(const std::string& fromgroup, const std::string& touser,
                                               const std::string& content, int& show) {
  if (fromgroup != touser) return content;
  TJsonArgs notice;
  notice.Parse(content);
  const std::string kind = notice.GetString("notify");
  const std::string& own = session_.account;
  const std::string userid = notice.GetString("userid");
  // A lambda, so the group is looked up only for the kinds of notice that depend on the own role.
  // Without a group cache or a known group the answer is false, which hides the notice.
  auto ownIsCreatorOrAdmin = [&] {
    if (!session_.groups) return false;
    const auto group = session_.groups->FindGroup(notice.GetString("groupid"), 1);
    return group && (group->craccount == own || ContainsAccount(group->admins, own));
  };

  if (IsOneOf(kind, {"addeduser", "banuser", "allowuser"})) {
    // The accounts listed as receivers do not get the notice shown; the other members do.
    show = ContainsAccount(notice.GetString("recvusers"), own) ? 0 : 1;
  } else if (kind == "removeuser") {
    show = ownIsCreatorOrAdmin() ? 1 : 0;
  } else if (kind == "leave") {
    // The conditional binds last: the own account must be creator or administrator and must not be
    // the one who left.
    show = ownIsCreatorOrAdmin() && userid != own ? 1 : 0;
  } else if (IsOneOf(kind, {"changeowner", "changeadmin", "changemember"})) {
    show = userid != own && !ContainsAccount(content, own) ? 1 : 0;
  } else if (kind == "set") {
    show = !notice.HasKey("groupboard") && !notice.HasKey("topmsg") ? 1 : 0;
  } else if (IsOneOf(kind, {"add", "join", "addchild", "remove", "release", "code", "grantowner", "grantadmin",
                            "grantmember", "screenshot", "ban", "allow", "groupban"})) {
    show = 1;
  } else {
    // Kinds not named above stay hidden. A destroyed group keeps its row in vd_group, and only its
    // state changes.
    show = 0;
    if (kind == "destroy" && session_.db) {
      session_.db->Exec(
          TSqlStatement{"update vd_group set groupstate=? where groupid=?", {2, notice.GetString("groupid")}});
    }
  }
  return content;
}

// Returns false for a group and for the own account, which have no profile to fetch here, and true
// for everyone else. True does not say that the profile is current, since it is also returned
// without caches and after a request that brought nothing.
bool TMsgHandler::CheckSenderDetail(const std::string& account, int version) {
  if (account.find("group.") != std::string::npos || account == session_.account) return false;
  if (!session_.contacts || !session_.store) return true;
  const auto cached = session_.contacts->GetContact(account);
  // With version 3 cached, a push naming version 3 costs no request and one naming 4 fetches the
  // profile. Version 0 accepts a cached profile of version 0 or higher, so in practice it asks
  // only for accounts not cached yet.
  if (cached && cached->version >= version) return true;
  const std::string body = WrapJsonObject(MakeJsonStringField("transid", MakeTransID("")) +
                                          MakeJsonStringField("account", account) +
                                          MakeJsonIntField("isfriend", cached ? cached->isfriend : 0));
  int error = 0;
  const std::string reply =
      manager_.SyncPost(THttpTaskManager::BuildServiceURL("/userinfo/user/getdetail.do", "USERSERVER"), body, error);
  // An empty reply leaves the cached profile as it is, and the next push with a newer version
  // tries again.
  if (!reply.empty()) TUserHandler(*session_.store, *session_.contacts).StoreUserDetail(reply);
  return true;
}

// Asks the service about the offer named in the remark and returns true only when it answers with
// code 1, allows sharing and reports the same four amounts as the remark.
bool TMsgHandler::FetchFlashShareDetail(const std::string& remark) {
  const Plugin plugin;
  const Json::Value offer = plugin.ParseJson(remark);
  if (!offer.isObject()) return false;
  const std::string body = WrapJsonObject(MakeJsonStringField("transid", MakeTransID("")) +
                                          MakeJsonStringField("flashtext", plugin.GetJsonString(offer, "flashtext")));
  int error = 0;
  const std::string reply = manager_.SyncPost(
      THttpTaskManager::BuildServiceURL("/flashexchange/pub/sharedetail.do", "USERSERVER"), body, error);
  const Json::Value root = plugin.ParseJson(reply);
  // The error value of the request is not read; a failed request is recognised by the reply
  // lacking code 1.
  if (plugin.GetJsonInt(root, "code") != 1) return false;
  const Json::Value result = plugin.GetJsonValue(root, "result");
  if (plugin.GetJsonInt(result, "allowshare") == 0) return false;
  for (const char* name : {"fromtotal", "frommoney", "tototal", "tomoney"})
    if (plugin.GetJsonString(result, name) != plugin.GetJsonString(offer, name)) return false;
  return true;
}

// Marks the message with this server id as recalled and returns its local row id, or 0 when no
// such message is stored. The output remark is set only when a target was found. The second form
// of recall also sets the row to deleted.
int TMsgHandler::ApplyRevoke(int64_t msgid, const std::string& touser, const std::string& fromuser,
                             std::string& remarkOut, bool second) {
  if (!session_.db || msgid <= 0) return 0;
  BaseDBManager& db = *session_.db;
  TSqlStatement find;
  // In a group the id and the group identify the message, whoever sent the recall. Between two
  // accounts sender and receiver must match as well, except for a second-form recall from the
  // system notice account: that account is not a party to the conversation, so only the id can be
  // matched.
  if (IsGroupAccount(touser)) {
    find = {"select id,remark from vd_message where msgid=? and touser=? and totype=1", {msgid, touser}};
  } else if (second && fromuser == kSystemNoticeAccount) {
    find = {"select id,remark from vd_message where msgid=? and totype=0", {msgid}};
  } else {
    find = {"select id,remark from vd_message where msgid=? and totype=0 and fromuser=? and touser=?",
            {msgid, fromuser, touser}};
  }
  TQueryResult rows;
  if (!db.Exec(find, &rows)) return 0;
  const int target = rows.GetInt(0, 0);
  if (target <= 0) return 0;
  remarkOut = SetJsonMember(rows.GetString(0, 1), "Revoker", fromuser);
  db.Exec(TSqlStatement{second ? "update vd_message set revokeflag=1,remark=?,deleted=1 where id=?"
                               : "update vd_message set revokeflag=1,remark=? where id=?",
                        {remarkOut, target}});
  return target;
}

// Finds the stored message by conversation, type and content, since the push may carry a different
// message id. Only one-to-one rows (totype 0) are changed.
int TMsgHandler::UpdateRemarkByContent(const std::string& fromuser, const std::string& touser,
                                       const std::string& content, const std::string& remark, int msgtype,
                                       int64_t serialid) {
  if (!session_.db) return 0;
  return session_.db->Exec(TSqlStatement{
      "update vd_message set remark=?,serialid=? where accountid=? and content=? and msgtype=? and totype=0",
      {remark, serialid, GetConversationId(fromuser, touser, "", session_.account), content, msgtype}});
}

// Tells whether this content is already stored in the conversation, under whatever message id.
// OnChatMessage relies on its transaction to keep the answer true until the insert. Without a
// database the answer is false.
bool TMsgHandler::IsDuplicateContent(const std::string& fromuser, const std::string& touser,
                                     const std::string& content, int msgtype) {
  return session_.db &&
         session_.db->HasRows("select msgid from vd_message where accountid=? and content=? and msgtype=? and totype=?",
                              {GetConversationId(fromuser, touser, "", session_.account), content, msgtype,
                               GroupFlag(touser)});
}

// Changes the remark of both message types that can hold this content, and unlike
// UpdateRemarkByContent leaves the serial id alone.
int TMsgHandler::UpdateFlashRemark(const std::string& fromuser, const std::string& touser,
                                   const std::string& content, const std::string& remark) {
  if (!session_.db) return 0;
  return session_.db->Exec(TSqlStatement{
      "update vd_message set remark=? where accountid=? and content=? and (msgtype=15 or msgtype=16) and totype=?",
      {remark, GetConversationId(fromuser, touser, "", session_.account), content, GroupFlag(touser)}});
}

// The row is found by its content because the message id is the very value being replaced.
int TMsgHandler::UpdateFlashExchangeMsgid(const std::string& fromuser, const std::string& touser,
                                          const std::string& content, const std::string& remark, int64_t msgid) {
  if (!session_.db) return 0;
  return session_.db->Exec(TSqlStatement{
      "update vd_message set msgid=?,remark=? where accountid=? and content=? and msgtype=15 and totype=?",
      {msgid, remark, GetConversationId(fromuser, touser, "", session_.account), content, GroupFlag(touser)}});
}

// Builds the event text for a prompt without storing anything. A prompt the own account sent from
// this type of device returns false and leaves the text untouched.
bool TMsgHandler::OnPromptMessage(const TIMPacket& packet, std::string& text) {
  const std::string& from = packet.GetFrom();
  const std::string& to = packet.GetTo();
  if (from == session_.account && AtoiText(packet.GetParam("fromdev")) == session_.deviceType) return false;
  CheckPushSender(*this, session_.account, from, to, AtoiText(packet.GetParam("fromversion")));
  text = WrapJsonObject(MakeJsonInt64Field("accountid", GetConversationId(from, to, "", session_.account)) +
                        MakeJsonStringField("fromuser", from) + MakeJsonStringField("touser", to) +
                        MakeJsonStringField("content", packet.GetParam("content")) +
                        MakeJsonStringField("remark", packet.GetParam("remark")) +
                        MakeJsonStringField("sendtime", packet.GetParam("curtime")));
  return true;
}

void TMsgHandler::OnMaxReaded(const TIMPacket& packet) {
  if (session_.db) SetReadMark(*session_.db, packet.GetParam("to"), Atoi64Text(packet.GetParam("maxid")));
}

// Turns a stored message into a fixed picture. The pushed remark serves only to find the row, by
// message id, sender and receiver, and is not stored. Returns 0 when the remark is no JSON or
// there is no database, 2 when it does not name a message properly, and otherwise the result of
// the update.
int TMsgHandler::OnIllegalMedia(const std::string& content, const std::string& remark) {
  const Plugin plugin;
  const Json::Value named = plugin.ParseJson(remark);
  if (named.isNull()) return 0;
  const std::string msgidText = plugin.GetJsonString(named, "msgid");
  const std::string from = plugin.GetJsonString(named, "from");
  const std::string to = plugin.GetJsonString(named, "to");
  // msgid 0 would name every unsent message of the conversation.
  int64_t msgid = 0;
  if (msgidText.empty() || from.empty() || to.empty() || !ParseInt64Text(msgidText, msgid) || msgid <= 0) return 2;
  if (!session_.db) return 0;
  return session_.db->Exec(TSqlStatement{
      "update vd_message set msgtype=?,content=?,remark=? where accountid=? and msgid=? and totype=?",
      {kMsgTypePic, content, kPlaceholderPictureRemark, GetConversationId(from, to, "", session_.account), msgid,
       GroupFlag(to)}});
}
