// Synchronisation marks and the flash-notice check, shared by the storing of
// pushed messages and of history: per conversation, the highest server
// message id already stored, kept in the companion database so that the
// history download asks only for newer messages.
#pragma once

#include <cstdint>
#include <string>

class BaseDBManager;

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
};

// Whether a flash-exchange notice is stored (true) or dropped (false), by the
// remark's "status": 1 keeps it when the remark names the own account (as a
// whole account, ContainsAccount); 2 and 3 when the own account sent it; any
// other status keeps it.
bool CheckFlashNotice(const std::string& ownAccount, const std::string& sender, const std::string& remark);
