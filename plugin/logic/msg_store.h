// What every messaging handler shares about a stored message: the type table
// and its wire names, the in-memory record of a row of vd_message, its loader,
// the seen-flag statements, the small JSON edits of remarks and contents, and
// the message insert lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/os_base.h"
#include "db/db_manager.h"
#include "db/sqlite_db.h"
#include "db/write_batch.h"

// Wire names by type index (the msgtype column). The last entry, "unknow",
// stands for every type outside the table and is never looked up.
inline constexpr int kMsgTypeCount = 19;
extern const char* const MsgTypeTable[kMsgTypeCount + 1];

// Type indexes the handlers treat apart. The two recall types ("revoke",
// "vdrevoke"): a stored recall message's content is the row id of the
// message it recalls.
inline constexpr int kMsgTypeNotify = 1;
inline constexpr int kMsgTypePic = 2;
inline constexpr int kMsgTypeGroupNotify = 6;
inline constexpr int kMsgTypeRed = 7;
inline constexpr int kMsgTypeRevoke = 9;
inline constexpr int kMsgTypeShare = 11;
inline constexpr int kMsgTypeTransfer = 12;
inline constexpr int kMsgTypeVdRevoke = 14;
inline constexpr int kMsgTypeFlashExchange = 15;
inline constexpr int kMsgTypeFlashNotify = 16;
inline constexpr int kMsgTypeVoiceCall = 18;
inline bool IsRecallType(int msgtype) { return msgtype == kMsgTypeRevoke || msgtype == kMsgTypeVdRevoke; }

// The index of a wire name among the first kMsgTypeCount entries (exact,
// case-sensitive), or -1.
int FindMsgType(const std::string& name);
// The wire name a message of type t is sent with: entry t for 0 <= t < 19,
// else "unknow".
const char* MsgTypeWireName(int type);

// True when the text names a group account (it contains "group.").
bool IsGroupAccount(const std::string& text);
// The part of a path after its last "\" or "/"; the whole path without either.
std::string ExtractFileName(const std::string& path);
// True when text holds account as a whole account: bounded on both sides by
// the text's ends or by bytes that cannot belong to an account, so "1@d" is
// not found in "21@d" nor in "1@de". An empty account is never found.
bool ContainsAccount(const std::string& text, const std::string& account);

// True when a message with this server msgid is stored: in the group itself
// for a group account, else in any one-to-one conversation.
bool IsMsgidStored(BaseDBManager& db, int64_t msgid, const std::string& touser);

// One message row and its conversation, as the handlers pass it around.
struct TMsgRecord {
  int id = 0;            // local row id
  int64_t msgid = 0;     // server message id
  int64_t accountid = 0; // conversation id
  int msgtype = 0;
  std::string account;   // conversation account
  std::string fromuser;
  std::string fromgroup;
  int fromver = 0;
  int device = 0;
  std::string touser;
  int totype = 0;
  std::string content;
  std::string remark;
  std::string localpath;
  std::string fileurl;
  int sendflag = 0;
  int sendstate = 0;
  int localsend = 0;
  int seeflag = 0;
  int atflag = 0;
  int cancelflag = 0;
  std::string sendtime;
  int deleted = 0;
  int revokeflag = 0;
  int64_t serialid = 0;
  // The conversation's read mark, a serial id: the conversation row counts
  // unread messages as serialid - maxreadsid. -1 (no mark known) keeps the
  // row's mark. A read position given as a server message id (as history
  // replies give it) is not a serial id: pass -1 rather than that id.
  int64_t maxreadsid = -1;

  // Sets accountid and account from fromuser, touser and fromgroup, and
  // totype (1 when touser names a group account).
  void DeriveConversation(const std::string& ownAccount);
};

// Loads row `rowId` of vd_message into record: id, the row's columns, and the
// conversation account. msgid stays as it was (0 for a new record) and so
// does maxreadsid. Returns false, leaving the record alone, when there is no
// such row or the query fails.
bool LoadMessageRecord(BaseDBManager& db, const std::string& ownAccount, int rowId, TMsgRecord& record);
// The same for the newest row (highest id) of vd_message that meets the
// condition (the caller's SQL, its outside values bound from args), with its
// msgid as well.
bool LoadNewestMessageRecord(BaseDBManager& db, const std::string& ownAccount, const std::string& condition,
                             TSqlArgs args, TMsgRecord& record);

// The statement that marks a conversation's unseen messages seen: those of
// the group account, or exchanged with the one-to-one account; with a limit
// other than 0 only those whose `column` is at most the limit. `column` is a
// column name of vd_message chosen by the caller, never outside text; any
// other text gives an empty statement.
TSqlStatement BuildSeeFlagSql(const std::string& account, const std::string& column, int64_t limit);
// Runs BuildSeeFlagSql's statement; returns its result (1, or 0 on failure).
int ExecSeeFlagUpdate(BaseDBManager& db, const std::string& account, const std::string& column,
                      int64_t limit);

// The text with member `key` set to the string value, written compactly with
// a trailing "\n" (WriteCompactJson) when the text is a JSON object;
// otherwise a one-member object {"key": "value"} without a newline.
std::string SetJsonMember(const std::string& text, const std::string& key, const std::string& value);
// The remark without mentions ("atUsers" removed, "atAll" false), written as
// SetJsonMember writes; an empty remark or one that is not a JSON object is
// returned unchanged.
std::string StripMentions(const std::string& remark);
// The int member "status" of a JSON text; 0 when missing or not JSON.
int GetJsonStatus(const std::string& text);
// True when the content is a JSON object whose int member "type" is 9 (a
// shared flash-exchange offer).
bool IsFlashShareContent(const std::string& content);

// The process-wide message insert lock. Both inserts of TMsgHandler hold it
// from the duplicate check to the seen-flag update, and so does every other
// writer of vd_message rows that checks for duplicates first. Order: take it
// before the database manager's mutex, and never inside Begin/Commit.
TBaseMutex& MsgInsertLock();

// The message insert lock and one transaction of the account database for a
// scope, taken in that order: the writes of one message (its row, its
// conversation row, its seen flags, the row it recalls) commit together or
// not at all. Scopes nest on one thread.
class TMsgTransaction {
 public:
  explicit TMsgTransaction(BaseDBManager* db) : lock_(MsgInsertLock()), transaction_(db) {}
  // The same inside the thread's write batch when one is open: the scope
  // nests in the batch's transaction, which commits the writes of many
  // messages at once (Commit then only ends the scope).
  explicit TMsgTransaction(const std::shared_ptr<BaseDBManager>& db)
      : TMsgTransaction((TWriteBatch::Join(db, MsgInsertLock()), db.get())) {}
  // As TDBTransaction::Commit.
  bool Commit() { return transaction_.Commit(); }

 private:
  TMutexLock lock_;
  TDBTransaction transaction_;
};
