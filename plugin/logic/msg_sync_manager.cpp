// The history manager's construction, the synchronisation marks, the stored
// remarks of offers and notices, and the flash-notice check.
#include "logic/msg_sync_manager.h"

#include <json/value.h>

#include <cstdlib>

#include "base/utils.h"
#include "db/db_manager.h"
#include "im/session_store.h"
#include "logic/msg_store.h"

namespace {

// Reading and raising a mark both build their key here, so the empty account reaches the same row
// in both.
std::string MarkKey(const std::string& account) {
  return account.empty() ? TMsgSyncManager::kPersonKey : account;
}

}  // namespace

// messages_ is built from the member session_ because the parameter has already been moved from;
// this relies on session_ being declared before messages_.
TMsgSyncManager::TMsgSyncManager(THttpTaskManager& manager, TMsgSession session)
    : manager_(manager), session_(std::move(session)), messages_(manager, session_) {}

bool TMsgSyncManager::SessionIsCurrent() const {
  // Compares the manager objects themselves, not account names. A session without a store has
  // nothing to compare with and counts as current.
  return !session_.store || session_.store->GetDBManager().get() == session_.db.get();
}

int64_t TMsgSyncManager::JsonId(const Json::Value& object, const std::string& name) {
  if (!object.isObject()) return 0;
  const Json::Value* member = object.find(name.data(), name.data() + name.size());
  if (!member) return 0;
  // Must precede the unsigned test, since 5 passes both; only values above INT64_MAX get as far as
  // the next line.
  if (member->isInt64()) return member->asInt64();
  if (member->isUInt64()) return INT64_MAX;  // beyond int64: saturate as atoi rules do
  if (member->isString()) return Atoi64Text(member->asString());
  if (member->isBool()) return member->asBool() ? 1 : 0;
  // Null, arrays, objects and fractional numbers such as 1.5 end here.
  return 0;
}

int64_t TMsgSyncManager::GetLastSyncId(BaseDBManager& infoDb, const std::string& account) {
  return std::strtoll(infoDb.GetSaveInfo(kMarkType, MarkKey(account)).c_str(), nullptr, 10);
}

// The casts compare numbers: as text "99" would rank above "100", and the mark would stick at 99.
// The conflict clause needs a unique index on type and key in vd_saveinfo.
int TMsgSyncManager::SetLastSyncId(BaseDBManager& infoDb, const std::string& account, int64_t id) {
  if (id <= 0) return 1;  // a missing mark reads as 0: nothing to raise
  // The comparison runs inside the upsert, so no writer can come between
  // reading the mark and replacing it.
  return infoDb.Exec(TSqlStatement{"insert into vd_saveinfo(type,key,Content) values(?,?,?) "
                      "on conflict(Type,Key) do update set Content=excluded.Content "
                      "where cast(vd_saveinfo.Content as integer) < cast(excluded.Content as integer)",
                      {kMarkType, MarkKey(account), std::to_string(id)}});
}

std::string TMsgSyncManager::FindStoredRemark(BaseDBManager& db, int64_t conversationId, const std::string& content,
                                              int msgtype) {
  return db.QueryString("select remark from vd_message where accountid=? and content=? and msgtype=? "
                        "order by msgid desc LIMIT 1",
                        {conversationId, content, msgtype});
}

std::string TMsgSyncManager::FindFlashRemark(BaseDBManager& db, int64_t conversationId, const std::string& content) {
  // The literals 15 and 16 are kMsgTypeFlashExchange and kMsgTypeFlashNotify and must change with
  // them.
  return db.QueryString("select remark from vd_message where accountid=? and content=? and (msgtype=15 or msgtype=16) "
                        "order by msgid desc LIMIT 1",
                        {conversationId, content});
}

bool CheckFlashNotice(const std::string& ownAccount, const std::string& sender, const std::string& remark) {
  switch (GetJsonStatus(remark)) {
    case 1:
      // Searches the whole remark text, so the account counts in whichever member it appears.
      return ContainsAccount(remark, ownAccount);
    case 2:
    case 3:
      return sender == ownAccount;
    default:
      // A remark without a status, or one that is not JSON, reads as 0 and is kept here.
      return true;
  }
}
