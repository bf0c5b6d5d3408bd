// The message handler: stores received and sent messages in vd_message,
// records the outcome of a send, keeps the conversation rows of vd_messagenew
// in step, and writes the message JSON of event 100008. A handler is made on
// the stack of the thread that has the work and owns nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "db/sqlite_db.h"
#include "logic/msg_send_args.h"
#include "logic/msg_store.h"

class BaseDBManager;
class TAPIPacket;
class TContactCache;
class TGroupCache;
class THttpTaskManager;
class TIMPacket;
class TSessionStore;
class TSyncManager;

// The signed-in session as the handler reads it; the caller fills it from the
// engine when it makes the handler.
struct TMsgSession {
  std::shared_ptr<BaseDBManager> db;  // the account database
  std::string account;                // own account
  int deviceType = 0;                 // own device type
  int version = 0;                    // own client version
  std::string openChat;               // conversation open in the host
  std::string userId{};                     // own user id
  std::string language{};                   // the send body's "language"

  // What received messages and pushes read and update besides the account
  // database; a check whose part is missing is skipped.
  std::shared_ptr<BaseDBManager> infoDb{};  // companion database: synchronisation marks
  std::string blackList{};                  // the engine's, accounts separated by ","
  TSessionStore* store = nullptr;           // the engine: own profile of a sender check
  TContactCache* contacts = nullptr;        // senders' profiles and friend marks; none: nobody is a friend
  TGroupCache* groups = nullptr;            // group-notice visibility
  TSyncManager* sync = nullptr;             // pending history fetches of "previds"; none: not kept
};

class TMsgHandler {
 public:
  TMsgHandler(THttpTaskManager& manager, TMsgSession session);

  // Received messages and pushes.
  //
  // A pushed chat message: checked (sender profile, shared offer, offer
  // duplicates, black list, group-notice visibility, own echo, recall
  // ownership), stored and written as the message JSON of event 100008 into
  // text. Returns the new row id; 0 when the message is dropped or already
  // stored; -1 for an unknown msgtype. Inside the thread's write batch the
  // row and the conversation's synchronisation mark are stored when the
  // batch commits.
  int OnChatMessage(const TIMPacket& packet, std::string& text);
  // 1 the first time a row of this handler's database is announced, else 0;
  // row 0 always gives 1. The set of announced rows lives as long as the
  // process, keyed by database file, so another account's rows are new.
  int MarkMessageAnnounced(int rowId);
  // The mention flag of a message: 2 for "atAll", 1 when "atUsers" names the
  // own account, else 0; always 0 for a type other than 0 ("msg").
  int GetAtFlag(int msgtype, const std::string& remark) const;
  // Whether a group notice is shown (show 1) or stored hidden: decided by its
  // "notify" kind and whether it concerns the own account (whole accounts
  // only). A "destroy" marks the group's row gone. Returns the content as
  // given; show is left as it is for a notice of another group.
  std::string FormatGroupNotifyText(const std::string& fromgroup, const std::string& touser,
                                    const std::string& content, int& show);
  // Brings the cached profile of a message's sender up to version: fetches
  // it (getdetail.do, synchronously) when it is not cached or older, and
  // stores what arrives. False for a group account or the own account, where
  // nothing applies; true otherwise, also when the fetch failed.
  bool CheckSenderDetail(const std::string& account, int version);
  // Asks the service about a shared flash-exchange offer (sharedetail.do,
  // synchronously). True only when it answers code 1, allows sharing and
  // names the totals and amounts the remark names.
  bool FetchFlashShareDetail(const std::string& remark);
  // Marks the message a recall names as recalled ("vdrevoke": deleted too)
  // and returns its row id, with its new remark (the old one plus "Revoker")
  // in remarkOut. A group recall finds the message by msgid in that group;
  // a one-to-one recall only a message of the same conversation that its
  // sender sent (a "vdrevoke" of the system notice account any one-to-one
  // message). 0 when there is no such message.
  int ApplyRevoke(int64_t msgid, const std::string& touser, const std::string& fromuser, std::string& remarkOut,
                  bool second);
  // Offer and transfer bookkeeping of one-to-one conversations, the offer
  // named by its content. Each returns the statement's result (1, or 0).
  // Sets the remark and serial id of the stored messages of that content and type.
  int UpdateRemarkByContent(const std::string& fromuser, const std::string& touser, const std::string& content,
                            const std::string& remark, int msgtype, int64_t serialid);
  // True when a message of that content and type is stored.
  bool IsDuplicateContent(const std::string& fromuser, const std::string& touser, const std::string& content,
                          int msgtype);
  // Sets the remark of the stored offer and its notices.
  int UpdateFlashRemark(const std::string& fromuser, const std::string& touser, const std::string& content,
                        const std::string& remark);
  // Sets the server msgid and remark of the stored offer.
  int UpdateFlashExchangeMsgid(const std::string& fromuser, const std::string& touser, const std::string& content,
                               const std::string& remark, int64_t msgid);
  // A prompt push: the text of event 100024. False (text untouched) for an
  // echo of the own device.
  bool OnPromptMessage(const TIMPacket& packet, std::string& text);
  // A read-mark push: the conversation of "to" is read up to serial id
  // "maxid" and has no unread messages.
  void OnMaxReaded(const TIMPacket& packet);
  // An illegal-media push: the message the remark names ("msgid", "from",
  // "to") becomes a placeholder picture with the pushed content. Returns 0
  // when the remark is not JSON, 2 when a member is missing or msgid is not
  // a positive number, else the statement's result.
  int OnIllegalMedia(const std::string& content, const std::string& remark);

  // Stores a received message (also history and local notices) under the
  // message insert lock. A positive msgid already stored (in the same group,
  // or in any one-to-one chat) is a duplicate. Marks every earlier message
  // of the conversation seen when the own account sent it. Applies the row
  // to its conversation row, in the same transaction. Sets atflagOut to
  // atflag. Returns the new row id; 0 for a duplicate, a failed insert or
  // without a database.
  int InsertIncomingMsg(int64_t msgid, const std::string& fromuser, const std::string& fromgroup, int fromdev,
                        int fromver, const std::string& touser, int msgtype, const std::string& content,
                        const std::string& remark, const std::string& sendtime, int atflag, int64_t serialid,
                        int& atflagOut);
  // Stores a message the own account is sending now (sendstate 2, seen), under
  // the message insert lock; applies it to its conversation row and marks the
  // conversation seen up to it, all in one transaction. Returns the new row
  // id, or 0 (nothing stored).
  int InsertOutgoingMsg(int msgtype, const std::string& touser, const std::string& content,
                        const std::string& localpath, const std::string& remark, int fwflag);
  // Records an accepted send: server msgid, time, sendstate 1, serial id, and
  // content and remark when given, in the row and in its conversation row
  // when the row is the conversation's last message, in one transaction. A
  // msgid text that is not a decimal number counts as empty. Returns 1; 0,
  // writing nothing, when msgid or time is empty.
  int SetSendDone(int rowId, const std::string& msgidText, int64_t serialid, const std::string& time,
                  const std::string& content, const std::string& remark);
  // Sets sendstate 0 in the row and its conversation row. Returns 1.
  int SetSendFailed(int rowId);
  // An own message the service holds (msgid, time and serial id as it gives
  // them), met again by a synchronisation or by a resend's check, taken as
  // the copy of the unsent row it was sent from: a failed or sending own row
  // with no service id yet (so no other copy took it), to the same account,
  // of the same kind and content, stored locally at or before the service's
  // time; of several, the latest. That row becomes sent with the service's
  // ids (SetSendDone), so the text is neither stored nor sent twice. Returns
  // the row's id; 0 when no row matches or the writes fail.
  int AdoptSentCopy(int64_t msgid, const std::string& touser, int msgtype, const std::string& content,
                    const std::string& time, int64_t serialid);

  // The 17-member message JSON of event 100008: "key": value items joined by
  // "," in a fixed order, no newline.
  std::string BuildMessageJson(int rowId, int64_t msgid, int msgtype, const std::string& fromuser,
                               const std::string& fromgroup, int fromver, int device, const std::string& touser,
                               int totype, const std::string& content, const std::string& remark, int sendflag,
                               int atflag, const std::string& sendtime, int revokeflag, int64_t serialid) const;

  // Applies a message record to its conversation row: inserts the row, or
  // updates it unless the row shows a newer undeleted message. A recall
  // message applies the row it recalls instead (its content is that row's
  // id), once, and only when that row exists and is no recall itself. The
  // row is read and written under the database manager's mutex, so a second
  // writer of a new conversation updates the first one's row. Returns 1 when
  // the row is written or left for a newer message; 0 for a deleted record, a
  // group message addressed to one member, a missing recall target or a
  // failed statement.
  int UpsertConversation(const TMsgRecord& record);
  // The statement UpsertConversation would run for the record, for callers
  // that collect statements and run them later (no recall redirect, no system
  // notice exception, and a read mark of -1 only taken from the row).
  // isInsert is set to 1 for an insert and 0 for an update. An empty
  // statement when nothing applies or the row query fails.
  TSqlStatement BuildConversationSql(const TMsgRecord& record, int& isInsert);
  // Recomputes a conversation row from its newest undeleted message after a
  // deletion, or blanks its content and time when none is left. Returns 1.
  int RefreshConversation(const std::string& account);

  // Sending, recall, read marks and deletion.
  //
  // Requests 200201 and 200202 (argument 1: the JSON items "id", "touser",
  // "msgtype", "msg", "remark", "file", "orifile"): uploads the files, posts
  // the message and records the outcome on row "id" and its conversation row.
  // Returns 0 when sent (also a flash exchange, never posted, and a voice call
  // the service refuses with -14); 11 for "id" 0 (nothing written) or a failed
  // upload; the transport result of a failed POST; 13 for a reply that is not
  // JSON or has no code; otherwise the service's refusal code. Every failure after "id" marks
  // the row failed; refusals -10, -11, -12, -15 (and -14 outside groups) also
  // leave a local notice with the service's text. A reply without a decimal
  // "msgid" or without "time" still counts as sent: msgid 0, local time. The
  // packet's result text holds the reply, or a local {"code":1,"msg":"OK"}.
  int SendMsg(TAPIPacket& packet);
  // Request 200207 ("touser", "msg", "remark"): posts a prompt; stores
  // nothing. Returns 0, the transport result, 13 (not JSON, or no code) or
  // the service's code.
  int SendPromptMsg(TAPIPacket& packet);
  // Stores a notify message only this client sees (msgid -1, stored one second
  // ahead) and raises event 100008 with its message JSON. In a group
  // conversation the group account is stored as its fromgroup, so the notice
  // lands in the group's conversation row. No event when nothing was stored.
  void AddLocalNotice(const std::string& fromuser, const std::string& fromgroup, const std::string& touser,
                      const std::string& content, const std::string& remark);
  // Whether the service holds row id's text already: the row has a service
  // id, or the conversation's messages since the row's first send hold a
  // copy of it (then given to the row, TMsgSyncManager::AdoptSentCopies).
  // Either way the row is marked sent. False when no copy is found or the
  // service cannot be asked.
  bool HasSentCopy(const TAPIPacket& packet, int id, const std::string& touser);
  // Sets sendstate in the row and, when it is the last one, its conversation
  // row, in one transaction. Returns 1; 0 without a database or when a
  // statement fails.
  int SetSendState(int rowId, int state);

  // Request 200204 (dialog id: the row to recall): posts the recall and, once
  // the service accepts it, marks the row recalled ("Revoker" in its remark)
  // and stores a recall row naming it, in one transaction. Returns 0; 11
  // when the row does not exist (nothing posted); the transport result, 13
  // or the service's code, with nothing stored.
  int RevokeMsg(TAPIPacket& packet);
  // Request 200208 (argument 1: the item "account"): moves the conversation's
  // read mark to its newest serial id, unread 0, and posts it when the
  // service has not accepted that mark or a later one from this database.
  // Returns 0, posting nothing, when no message has a serial id or the mark
  // was posted already; else the POST's result.
  int UpdateLastRead(TAPIPacket& packet);
  // Marks one row deleted, after queueing its deletion on the server (200403)
  // whatever follows; rebuilds the conversation row when the row was its
  // last. Returns 1; 0 without a database or when the update fails.
  int DeleteMessage(int id);
  // Marks the rows of a ","-separated id list deleted, in transactions of at
  // most 1000; parts that are not decimal ids are skipped. Rebuilds the
  // conversation row; nothing goes to the server. Returns 1; 0 without a
  // database.
  int DeleteMessages(const std::string& account, const std::string& ids);
  // Marks every message of the conversation deleted and blanks its row.
  // Returns the last statement's result; 0 without a database or when the
  // first statement fails.
  int DeleteAllMessagesOfUser(const std::string& account);
  // Request 200403 (dialog id: the row): asks the service to delete the
  // message for the peer (or, for the own account's message, its recipient).
  // Posts nothing for a missing or never sent row. Returns 0 always.
  int DeleteServerMessage(TAPIPacket& packet);
  // Fills args from row id. Returns 1; 0 with args left alone when there is
  // no such row.
  int LoadMsgForResend(int id, TMsgSendArgs& args);
  // Request 101 (argument 1: recipient A, argument 2: sender B of a stored
  // message): the first time in this process that a peer who is no friend
  // has written to the own account (or been written to), marks the peer a
  // friend at the service, fetches the peer's profile and leaves the friend
  // notice. Returns 1 when nothing is done, 0 after the friend update.
  int UpdateFriend(TAPIPacket& packet);

 private:
  // The row of vd_messagenew as UpsertConversation reads it.
  struct TRowMarks {
    bool exists = false;
    int64_t serialid = 0;
    int64_t maxreadsid = 0;
  };
  enum class TConversationMode { kApply, kCollect };

  int ApplyConversation(const TMsgRecord& record, TConversationMode mode, TSqlStatement* out, int* isInsert);
  bool ReadRowMarks(const std::string& account, TRowMarks& marks);
  bool RowShowsNewerMessage(const std::string& account, const std::string& sendtime);
  bool IsMineOrOpen(const TMsgRecord& record) const;

  THttpTaskManager& manager_;
  TMsgSession session_;
};

// Sets the conversation's read mark (a serial id) and its unread count to 0:
// the group account's row, or the one-to-one rows whose last message was
// exchanged with the account. Returns the statement's result.
int SetReadMark(BaseDBManager& db, const std::string& account, int64_t serialid);
