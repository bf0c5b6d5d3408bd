// Synchronisation marks and the flash-notice check, shared by the storing of
// pushed messages and of history: per conversation, the highest server
// message id already stored, kept in the companion database so that the
// history download asks only for newer messages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/sqlite_db.h"

class BaseDBManager;
class THttpTaskManager;
struct TMsgSession;

class TMsgSyncManager {
 public:
  // The saved-value type of a mark, and the key of the one-to-one history
  // download as a whole (the mark of the empty account).
  static constexpr int kMarkType = 2;
  static constexpr char kPersonKey[] = "PERSON";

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
  // The sender's message carrying the newest notice: its first row is
  // rewritten unless it already shows a notice at least as new as sendtime
  // (the current time when empty); without a row one is inserted. Returns the
  // row id; 0 without a database or when the insert fails. The caller holds
  // the message insert lock.
  static int UpsertSystemNotice(const TMsgSession& session, const std::string& sender, int64_t msgid, int msgtype,
                                const std::string& content, const std::string& sendtime, int64_t serialid);
  // A pushed approval notice and its id, stored as StoreGroupNotifyRows
  // stores one. Nothing is announced; the conversation's lastid stays.
  static void StoreApprovalNotice(THttpTaskManager& manager, const TMsgSession& session, const std::string& notice,
                                  int64_t id);
};

// Whether a flash-exchange notice is stored (true) or dropped (false), by the
// remark's "status": 1 keeps it when the remark names the own account (as a
// whole account, ContainsAccount); 2 and 3 when the own account sent it; any
// other status keeps it.
bool CheckFlashNotice(const std::string& ownAccount, const std::string& sender, const std::string& remark);
