// Message history: the requests that fetch what the client missed or what the
// user scrolls back to (ids first, then the bodies of those not stored yet),
// the storing of history replies, and the synchronisation marks that record
// per conversation the highest server message id already stored, kept in the
// companion database so that the history download asks only for newer
// messages.
//
// A TMsgSyncManager lives for one task on the thread that runs it (an HTTP
// worker for requests 200401 and 200402, the synchronisation thread at
// login). It keeps the session it was made with, databases included: a
// logout or an account switch while it fetches never lets it write into
// another account's database.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "db/sqlite_db.h"
#include "logic/history_reply.h"
#include "logic/msg_handler.h"

class BaseDBManager;
class TAPIPacket;
class TContactCache;
class THttpTaskManager;
namespace Json {
class Value;
}

class TMsgSyncManager {
 public:
  // The saved-value type of a mark, and the key of the one-to-one history
  // download as a whole (the mark of the empty account).
  static constexpr int kMarkType = 2;
  static constexpr char kPersonKey[] = "PERSON";
  // Bodies are asked for this many ids per request.
  static constexpr size_t kBodyBatch = 100;

  // Results of FetchMidHistory (the status of requests 200401 and 200402).
  enum TFetchResult {
    kFetchDone = 0,
    kFetchNoIds = 1,
    kFetchRequestFailed = 2,
    kFetchEmptyReply = 3,
    kFetchNotStored = 4,  // a reply that is not a history reply, or whose messages could not be stored
  };

  TMsgSyncManager(THttpTaskManager& manager, TMsgSession session);

  // ---- History requests ----

  // Request 200401 (arguments: conversation account, lastid, pagesize): the
  // ids of a page, then the bodies of those not stored, stored as seen.
  // Returns 0 when the service lists no ids, 2 when the id request failed or
  // was refused, otherwise FetchMidHistory's result.
  int GetHistoryMsg(TAPIPacket& packet);
  // Request 200402 (arguments: group account, JSON items "useraccount",
  // "lastid", "pagesize"): the ids after a message, then their bodies.
  // Returns 1 when there are no ids (or the id request failed); otherwise
  // FetchMidHistory's result.
  int GetSpecialHistoryMsg(TAPIPacket& packet);
  // The ids (","-separated) of the conversation of the packet's first
  // argument below lastid (-1: the newest page), at most pagesize, with the
  // user's read position in readPosition. "" on any failure; answered (when
  // given) tells a reply of code 1 from a failure.
  std::string FetchHistoryIds(TAPIPacket& packet, int64_t lastid, int pagesize, int64_t& readPosition,
                              bool* answered = nullptr);
  // The ids after a given message of request 200402; "" on any failure.
  std::string FetchSpecifiedIds(TAPIPacket& packet);
  // The ids of the list that are not stored for the conversation, in their
  // order; pieces that are not decimal ids are left out. The lookup is
  // bounded by the list's lowest and highest id. When the lookup fails the
  // valid ids come back unchanged.
  std::string FilterStoredIds(const std::string& ids, const std::string& account);
  // Fetches and stores the bodies of the ids not stored yet, kBodyBatch ids
  // per request, in order; batches stored before a failure stay stored.
  // Returns a TFetchResult: 1 for an empty list, 0 also when every id is
  // stored already (nothing is asked).
  int FetchMidHistory(TAPIPacket& packet, const std::string& ids, int seen);
  // Before a row is sent again: pages back through the ids of the
  // conversation (the packet's param1) at the service, newest first,
  // kResendPageSize a page, asks for the bodies of those not stored, and
  // gives each own message among them to the unsent row it was sent from
  // (TMsgHandler::AdoptSentCopy). It goes on until found says the copy
  // looked for is taken, a page reaches back before since (the row's first
  // send, a time text as the service writes them), the service lists no
  // more ids, or kResendLookBackPages pages were read. Nothing else is
  // stored. False when a request failed.
  bool AdoptSentCopies(TAPIPacket& packet, const std::string& since, const std::function<bool()>& found);
  // The bound of that look-back: at most 20 pages of 100 ids (40 requests),
  // so a row that failed long ago in a busy conversation costs no long scan;
  // a copy behind more than 2,000 newer messages is not found, and the text
  // is posted again.
  static constexpr int kResendPageSize = static_cast<int>(kBodyBatch);
  static constexpr int kResendLookBackPages = 20;
  // The login downloads (task 1 of the synchronisation); each returns 0.
  // First download of the one-to-one conversations: one page, announced.
  int SyncUserHistoryFirst(TAPIPacket& packet);
  // Incremental download after the "PERSON" mark, page after page while the
  // service says there is more and the mark rises; then announced.
  int SyncUserHistory(TAPIPacket& packet);
  // First download of the group of the packet's first argument, announced.
  int SyncGroupHistoryFirst(TAPIPacket& packet);
  // The group's newest id page and the bodies not stored; its messages up to
  // the read position marked seen; announced.
  int SyncGroupHistory(TAPIPacket& packet);
  // When some of the ids of previds (","-separated; pieces that are not
  // decimal ids are ignored) are not stored for the conversation, fetches
  // its newest page of history and announces it. Returns 0.
  int FetchMissingMessages(TAPIPacket& packet, const std::string& account, const std::string& previds);

  // ---- History storage ----

  // Stores one history reply (seen 1: every message stored as seen; 0: the
  // reply's read positions decide) and raises the mark of the packet's first
  // argument to the reply's "maxid" once its messages are committed. finish
  // gets the reply's "finish". False, storing nothing and leaving the marks
  // (and finish) alone, for a reply that is not JSON, whose "code" is not 1
  // or that has no "result"; false too, with the mark left alone, when its
  // messages could not be stored.
  bool OnHistoryResult(TAPIPacket& packet, const std::string& reply, int seen, int& finish);
  // Stores the messages of a reply's "array" (none when it has no array),
  // with its "readid": checked, fixed up and inserted when not stored yet,
  // in one transaction with the conversation rows they change, under the
  // message insert lock; then the profiles of their senders are refreshed.
  // The messages are moved out of the reply. touched gets every sender and
  // receiver of a message that reached the insert, with its send time. True
  // when every statement and the commit succeeded.
  bool StoreHistoryMessage(TAPIPacket& packet, THistoryReply& reply, int seen,
                           std::map<std::string, std::string>& touched);
  // One history message as a record: the members of the message, its type
  // index, its mention flag, its content decoded; a group notice's text; a
  // recall's content becomes the recalled row's id (the target is marked
  // recalled), and skip is set when the target is not stored.
  static TMsgRecord ParseHistoryMessage(TMsgHandler& handler, THistoryItem message, bool& skip);
  // The insert of one received row (sendstate 1, sendflag and localsend for
  // the own account and device) as "insert into vd_message(...) select ...",
  // so that a guard can follow it.
  static TSqlStatement InsertHistoryRow(const std::string& ownAccount, int ownDevice, int64_t msgid,
                                        const std::string& fromuser, const std::string& fromgroup, int device,
                                        int fromver, const std::string& touser, int msgtype,
                                        const std::string& content, const std::string& remark,
                                        const std::string& sendtime, int atflag, int seeflag, int64_t serialid);
  // The query that finds a stored copy: the same msgid in the same group, or
  // for a one-to-one message in any one-to-one conversation.
  static TSqlStatement BuildExistsQuery(int64_t msgid, const std::string& fromuser, const std::string& touser);
  // One row to store: its insert, the query that finds a stored copy, the
  // parties that say which conversation row it changes, and what an own
  // message's unsent row is matched by (TMsgHandler::AdoptSentCopy).
  struct THistoryRow {
    TSqlStatement insert;
    TSqlStatement exists;
    int64_t msgid = 0;
    std::string fromuser;
    std::string fromgroup;
    std::string touser;
    int msgtype = 0;
    std::string content;
    std::string sendtime;
    int64_t serialid = 0;
  };
  // Under the message insert lock and in one transaction: inserts each row
  // that its exists query does not find, runs the fix-ups, then applies the
  // newest inserted row of every conversation to its conversation row (the
  // own account has none), with the read mark of its read position. True
  // when every statement and the commit succeeded; a failed commit rolls
  // everything back.
  bool StoreHistoryBatch(const std::vector<THistoryRow>& rows, const std::vector<TSqlStatement>& fixups);
  // Raises, for every account of the map but the own one, in ascending
  // order: 100008 (status 1) with the conversation's last row when it has
  // one, then 100011 with the account. Nothing when the session's database
  // is no longer the engine's.
  void AnnounceHistory(const std::map<std::string, std::string>& accounts);
  // The stored row as the 16-member JSON text of a history announcement; ""
  // when the row is missing.
  static std::string BuildRowJson(BaseDBManager& db, int rowId);
  // Asks the user service (synchronously, with the packet) for the profiles
  // of the senders (account -> profile version) that the contact cache lacks
  // or holds older, when the session's database is still the engine's.
  // beforeStore as TUserHandler::FetchDetailList's. Returns 1.
  static int RefreshSenderDetails(const TMsgSession& session, TAPIPacket& packet,
                                  const std::map<std::string, int>& senders,
                                  const std::function<void()>& beforeStore = nullptr);
  // The senders RefreshSenderDetails asks for, ","-separated in ascending
  // order: neither group accounts nor the own account, and only those not
  // cached at least at their version (every one without a cache).
  static std::string SendersToRefresh(const TContactCache* contacts, const std::string& ownAccount,
                                      const std::map<std::string, int>& senders);
  // The read position of one conversation ("conversation|position"): sets
  // readId when the text holds "|".
  void ParseSingleReadId(const std::string& readid);
  // The read positions of many conversations (pairs separated by ","), by
  // conversation id into readIds; pairs without "|" are skipped.
  void ParseReadIdList(const std::string& readid);
  // The remark of the newest stored message (highest msgid) of the
  // conversation with this content and type; "" when there is none.
  static std::string FindStoredRemark(BaseDBManager& db, int64_t conversationId, const std::string& content,
                                      int msgtype);

  // ---- Synchronisation marks ----

  // The mark of the account in the companion database, read with atoi rules;
  // 0 when there is none or the query fails.
  static int64_t GetLastSyncId(BaseDBManager& infoDb, const std::string& account);
  // Raises the mark of the account to id in one statement, so a lower id
  // written at the same time by another thread never lowers it; an id at or
  // below the mark changes nothing. Returns 1, or 0 when the statement fails.
  static int SetLastSyncId(BaseDBManager& infoDb, const std::string& account, int64_t id);

  // ---- Flash-exchange offers ----

  // The remark of the newest message (highest msgid) of types 15 and 16 in
  // the conversation whose content is the offer key, as stored; "" when there
  // is none or the query fails.
  static std::string FindFlashRemark(BaseDBManager& db, int64_t conversationId, const std::string& content);

  // Group approvals.
  //
  // Approval notices are rows of vd_groupnotifymessage keyed by their msgid;
  // the newest one is shown as the message of the system notice account
  // (kSystemNoticeAccount, type "vdnotify") with its conversation row.

  // The statements of one notice (a JSON object text): the lookup of its row
  // by "id", its insert and its update, every value bound. The stored content
  // is the object with "notify" set to "approval", written compactly (raw
  // UTF-8, ending "\n"); a text that is not an object stores just that member.
  static void StoreGroupNotify(const std::string& notice, TSqlStatement& select, TSqlStatement& insert,
                               TSqlStatement& update);
  // Under the message insert lock and in one transaction: each notice is
  // updated when its lookup finds the row, else inserted (the three lists
  // run by position); then the stored notice `id` becomes the system notice
  // message and its conversation row, whose lastid stays. Nothing more when
  // `id` is not stored.
  static void StoreGroupNotifyRows(THttpTaskManager& manager, const TMsgSession& session,
                                   const std::vector<TSqlStatement>& selects, const std::vector<TSqlStatement>& inserts,
                                   const std::vector<TSqlStatement>& updates, int64_t id);
  // The sender's message carrying the newest notice: its first row of that
  // msgtype is rewritten unless it already shows a notice at least as new as
  // sendtime (the current time when empty); without such a row one is
  // inserted. Returns the row id; 0 without a database or when the insert
  // fails. The caller holds the message insert lock.
  static int UpsertSystemNotice(const TMsgSession& session, const std::string& sender, int64_t msgid, int msgtype,
                                const std::string& content, const std::string& sendtime, int64_t serialid);
  // A pushed approval notice and its id, stored as StoreGroupNotifyRows
  // stores one. Nothing is announced; the conversation's lastid stays.
  static void StoreApprovalNotice(THttpTaskManager& manager, const TMsgSession& session, const std::string& notice,
                                  int64_t id);

  // The newest approval notice as the host hears of it: 100011 (status 1,
  // dialog id its msgid, text its content) when a notice of the system
  // notice account is stored, then always 100011 (status 0) with that
  // account.
  void AnnounceApprovals();
  // The content of the notice row with this row id; "" when missing.
  static std::string GetGroupNotifyContent(BaseDBManager& db, int64_t rowId);
  // Task 4's approvals: "getapproval" pages from the newest stored notice
  // time, with the task's packet, each stored and announced, until a page is
  // the last, fails, stores nothing or brings no progress (the same "lastid"
  // and "lasttime" as the page before). Nothing is asked without an account
  // database. Returns 0.
  int SyncGroupApprovals(TAPIPacket& packet);
  // One "getapproval" reply: when it is a valid page ("code" 1, "cmd" "OK")
  // sets end (1 when "endid" is below 1), lastId ("lastid") and fromtime
  // ("lasttime"); when it also has notices, stores them, moves the system
  // notice conversation's lastid to lastId (when above 0), announces them
  // (with announce) and returns true. False otherwise; an invalid page
  // changes nothing.
  bool ParseApprovalPage(const std::string& reply, bool announce, int& end, int64_t& lastId, std::string& fromtime);

  // ---- Read state ----

  // Marks seen the unseen group messages that the user has read elsewhere:
  // the groups with unseen rows are asked for their read positions (one
  // request), and each group's unseen rows up to its position are marked in
  // one batch. Returns 1.
  int SyncReadState();
  // The conversation ids (","-joined) that have unseen messages of the
  // totype; "" when none or when the query fails.
  std::string ListUnseenConversations(int totype);
  // The read positions (server message ids) the service gives for the group
  // and user id lists, by id text; a failed request or an unusable reply
  // leaves positions alone. Nothing is asked when both lists are empty.
  void FetchReadPositions(const std::string& groups, const std::string& users,
                          std::map<std::string, int64_t>& positions);

  // ---- Last group history ----

  // Results of SyncLastHistory.
  enum TLastHistoryResult {
    kLastStored = 0,
    kLastEmptyReply = 1,
    kLastNotJson = 2,
    kLastNoResult = 3,
    kLastNoReadIds = 4,
  };
  // The newest messages of the groups (numeric ids, ","-joined), posted with
  // a packet of the worker tag: stored (as seen) when not stored yet, the
  // conversation rows moved to their newest rows with the read marks of the
  // reply's read positions, all in one transaction; the groups' marks rise
  // only once that is committed. Recalls whose target is not stored and
  // unknown types are dropped. Returns a TLastHistoryResult; nothing is
  // stored for results 1 to 4.
  static int SyncLastHistory(THttpTaskManager& manager, const TMsgSession& session, const std::string& groups,
                             int tag);
  // One last-history message as a complete record (ParseHistoryMessage, then
  // the send flags of the own account and device, sendstate 1, seeflag 0 and
  // the conversation).
  static TMsgRecord ParseLastMessage(TMsgHandler& handler, const TMsgSession& session, THistoryItem message,
                                     bool& skip);
  // Stores the records of one last-history reply as SyncLastHistory says,
  // with the read positions of readIds (ParseReadIdList). True when committed.
  bool StoreLastHistory(const std::vector<TMsgRecord>& records);

  // ---- Trimming ----

  // Cuts every active group conversation (not the open one) down to its
  // newest 100 rows, counting its deleted rows, oldest undeleted rows first;
  // one-to-one rows are never touched. Waits pause(50) after a group that
  // needs nothing and pause(300) after any other; a pause that returns false
  // ends the trimming. openChat, when given, names the open conversation as
  // each group comes up: a pass spans many pauses, and a group opened during
  // one must keep the rows its view shows.
  static void TrimGroupMessages(const TMsgSession& session, const std::function<bool(int64_t)>& pause,
                                const std::function<std::string()>& openChat = nullptr);

  // A 64-bit id member of a JSON object: an integer in full, a text with
  // atoi rules; 0 when missing.
  static int64_t JsonId(const Json::Value& object, const std::string& name);

  // What the task has read and touched so far (tests look at them).
  int64_t ReadId() const { return readId_; }
  const std::map<int64_t, int64_t>& ReadIds() const { return readIds_; }
  const std::map<std::string, std::string>& TouchedAccounts() const { return touchedAccounts_; }

 private:
  // The read position the stored reply gives a message's conversation;
  // false when it names none (a conversation missing from a list).
  bool FindReadPosition(const TMsgRecord& record, int64_t& position) const;
  // The read mark (a serial id) of a conversation row: the serial id of the
  // conversation's newest stored message at or below its read position; -1
  // (keep the row's mark) when there is none.
  int64_t ReadMarkOf(const TMsgRecord& record) const;
  // The same for a given read position (a server message id); -1 for a
  // position below 1.
  int64_t ReadMarkAt(const TMsgRecord& record, int64_t position) const;
  // Inserts the row unless a copy is stored: its msgid, or for an own
  // message the unsent row it was sent from, which then becomes sent. False
  // when a statement fails; stored tells whether a copy was there.
  bool StoreUnlessStored(BaseDBManager& db, const THistoryRow& row, bool& stored);
  // The send time of the stored message msgid of the conversation of
  // account; "" when it is not stored.
  std::string StoredSendTime(int64_t msgid, const std::string& account);
  // The reply of a GET on the packet's worker client; "" when it failed.
  std::string GetReply(TAPIPacket& packet, const std::string& url);
  // True while the engine holds the session's database (or no engine is named).
  bool SessionIsCurrent() const;

  THttpTaskManager& manager_;
  TMsgSession session_;
  TMsgHandler messages_;
  bool singleConversation_ = false;         // set by the reply being stored
  int64_t readId_ = 0;                       // read position of the one conversation
  std::map<int64_t, int64_t> readIds_;       // read positions by conversation id
  std::map<std::string, std::string> touchedAccounts_;
};

// Whether a flash-exchange notice is stored (true) or dropped (false), by the
// remark's "status": 1 keeps it when the remark names the own account (as a
// whole account, ContainsAccount); 2 and 3 when the own account sent it; any
// other status keeps it.
bool CheckFlashNotice(const std::string& ownAccount, const std::string& sender, const std::string& remark);
