// The group handler: member rows of vd_groupuser, reader counts, approval
// states, the create notice of a new group, and the group notices the IM
// server pushes. A handler is made on the stack of the thread that has the
// work (an HTTP worker, the IM processing thread) and owns nothing.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "logic/msg_handler.h"

class TAPIPacket;
class TGroupCache;
struct TGroupInfo;
class THttpTaskManager;
class TIMPacket;
class TServiceReply;
namespace Json {
class Value;
}

// One member row as the handlers fill it. A field left at its initial value is
// unset and is not written by an update.
struct TGroupMember {
  std::string groupid;  // with account, the row's key
  std::string account;
  std::string nick;
  int role = -1;  // 1 owner, 2 admin, 3 member; 0: not a member (the row is deleted)
  std::string entrytime;
  int64_t msgid = 0;    // read position: the highest message id acknowledged
  int64_t msgtime = 0;  // when it was set, milliseconds since 1970
  int userversion = 0;
  int champflag = -1;
};

class TGroupCmdHandler {
 public:
  // session is the signed-in session of the moment (its database, own account
  // and the engine as store); groups is the engine's group cache.
  TGroupCmdHandler(THttpTaskManager& manager, TGroupCache& groups, TMsgSession session);

  // Request 200301: 1 at once (packet untouched) for any other code, else
  // ProcessGroupCommand's status.
  int RunGroupCommand(TAPIPacket& packet);
  // Runs the group command of packet.param1 (a JSON object whose "cmd" names
  // it): one POST to the group's "/group/info/process.do" ("create" asks the
  // login server for the group account first; "getjoint" posts one page
  // after another), or a reply of the handler's own for "msgstatus". A
  // successful reply is applied to the local store. The packet's result
  // text becomes the server's reply or the handler's own. Returns 0 when a
  // JSON reply came (whatever its code), a local reply was written or the
  // create step was refused (empty text); 12 when the logo upload failed;
  // 13 when a reply is not JSON or the create step gave no group; 15 for a
  // "getjoint" without "userid" or with a page that is not a JSON reply with
  // "result"; otherwise the failed POST's status.
  int ProcessGroupCommand(TAPIPacket& packet);

  // Writes the member row: updates the set fields of an existing row (role 0
  // deletes it), or inserts a new one (role unset: 3, msgtime 0). Check and
  // write run in one transaction, so two threads never both insert. Returns
  // the row's rowid; 0 when there is nothing to store (no group id, role 0);
  // -1 when a statement fails or there is no database.
  int64_t UpsertMember(const TGroupMember& member);

  // The members of the group whose read position reaches msgid: their
  // accounts are appended to users (joined by ","), unread becomes the stored
  // member count less the readers and the own account, never below 0.
  // Returns the number of readers; -1 when a query fails; -2 when the group
  // has more than 1000 members (unread untouched).
  int CountGroupReaders(const std::string& groupId, int64_t msgid, std::string& users, int& unread);

  // Sets "status" inside the content of the approval notice msgid (compact
  // JSON, raw UTF-8, "\n"), read and written in one transaction. A content
  // that is not a JSON object is written back unchanged. Returns 0 always.
  int SetApprovalStatus(int64_t msgid, int status);

  // The "id" and "account" members of every element i of the array `key`
  // (inside "result" when underResult) into out, as "id<i>" and "account<i>"
  // with the member's value as text. True when the array was reached (even
  // empty); false when the text is not JSON or "result" or the array is
  // missing.
  static bool CollectMemberFields(std::map<std::string, std::string>& out, const std::string& text,
                                  const std::string& key, bool underResult);
  // The values CollectMemberFields gathers, in its order.
  static std::vector<std::string> MemberValues(const std::string& text, const std::string& key, bool underResult);

  // Stores the record through the group cache.
  void UpsertGroup(const TGroupInfo& info);

  // The notice of a group just created by userId (whose nick it shows),
  // stored once per group as a received "groupnotify" message (msgid -1) of
  // the own account and announced with event 100008. The check for an
  // earlier create notice and the insert hold the message insert lock, so the
  // create reply and the "create" push of the same group store one notice.
  // Returns the new row id; 0 when a notice is stored already or the insert
  // fails (no event then).
  int AddCreateNotice(const std::string& groupId, const std::string& groupName, const std::string& userId,
                      const std::string& nick, const std::string& logo, const std::string& time,
                      const std::string& parentId, int type, const std::string& surl);

  // The message JSON of a notice: the 15 members id, accountid (the
  // conversation id of fromuser, touser and fromgroup), msgid, msgtype,
  // fromuser, fromgroup, fromver, device, touser, totype, content, remark,
  // sendflag, atflag, sendtime.
  std::string BuildNoticeJson(int rowId, int64_t msgid, int msgtype, const std::string& fromuser,
                              const std::string& fromgroup, int fromver, int device, const std::string& touser,
                              int totype, const std::string& content, const std::string& remark, int sendflag,
                              int atflag, const std::string& sendtime) const;

  // A pushed group notice (msgtype "groupnotify"; the group is the envelope's
  // "to"): applied by its "notify" kind to the group table, the member rows
  // and the approval notices. out receives the text of event 100009: the
  // content, with "topmsg" of a "set" URL-decoded. Returns 1; 0 for a
  // "msgack" without an object "msgids" (no event follows).
  int OnGroupNotify(const TIMPacket& packet, std::string& out);

 private:
  // What the login server's create step returned.
  struct TCreatedGroup {
    std::string groupid;
    std::string groupaccount;
    std::string groupserver;
  };
  // The create step: asks the login server for a new group account. -1 when
  // it gave one (in created); otherwise the command's status (0 refused).
  int RunCreateStep(TCreatedGroup& created);
  // "getjoint": the groups shared with "userid", page by page from fromid 0.
  int RunGetJoint(TAPIPacket& packet, const std::string& url, const Json::Value& command);
  // The read positions of "msgack" stored before it is sent; false when the
  // command carries no object "msgids" (nothing is sent then).
  bool StoreOwnReadPositions(const Json::Value& command);
  // "msgstatus" from the member rows: true when the answer is the local
  // reply written into packet (the command is not sent).
  bool AnswerMsgStatus(TAPIPacket& packet, const Json::Value& command);
  // Every member of positions (account to message id) as the read position
  // of that account's row in the group; returns the accounts joined by ",".
  std::string StoreReadPositions(const std::string& groupId, const Json::Value& positions);
  // A successful reply ("code" 1, result "cmd" "OK") applied by command.
  void ApplyCommandReply(TAPIPacket& packet, const std::string& cmd, const Json::Value& command,
                         const TServiceReply& reply, const TCreatedGroup& created);
  void OnJoinReply(const TServiceReply& reply, const Json::Value& command);
  void OnMultiJoinReply(const std::string& text);
  void OnGetInfoReply(const std::string& groupId, const TServiceReply& reply, const std::string& text);
  void OnGetVersionReply(const std::string& text);
  void OnMsgStatusReply(TAPIPacket& packet, const Json::Value& command, const TServiceReply& reply);
  void OnSetReply(TAPIPacket& packet, const Json::Value& command, const TServiceReply& reply);
  void OnCreateReply(const Json::Value& command, const TServiceReply& reply, const TCreatedGroup& created);

  // The steps of a "create" notice. A new group of another account's making
  // is stored as the notice describes it, with the own member row; then the
  // creator's member row, the group from the server and the create notice.
  // A known group of another account's only counts its members again; the
  // own account's known group gets no second notice.
  void OnCreate(const std::string& groupId, const Json::Value& content, bool byOwnAccount);
  // The group record and event text of a "set" notice.
  void OnSet(const std::string& groupId, const Json::Value& content, std::string& out);
  std::string OwnName() const;

  THttpTaskManager& manager_;
  TGroupCache& groups_;
  TMsgSession session_;
};
