#include "logic/msg_sync_manager.h"

#include <cstdlib>

#include "db/db_manager.h"
#include "logic/msg_store.h"

namespace {

std::string MarkKey(const std::string& account) {
  return account.empty() ? TMsgSyncManager::kPersonKey : account;
}

}  // namespace

int64_t TMsgSyncManager::GetLastSyncId(BaseDBManager& infoDb, const std::string& account) {
  return std::strtoll(infoDb.GetSaveInfo(kMarkType, MarkKey(account)).c_str(), nullptr, 10);
}

int TMsgSyncManager::SetLastSyncId(BaseDBManager& infoDb, const std::string& account, int64_t id) {
  if (id <= 0) return 1;  // a missing mark reads as 0: nothing to raise
  // The comparison runs inside the upsert, so no writer can come between
  // reading the mark and replacing it.
  return infoDb.Exec(TSqlStatement{"insert into vd_saveinfo(type,key,Content) values(?,?,?) "
                      "on conflict(Type,Key) do update set Content=excluded.Content "
                      "where cast(vd_saveinfo.Content as integer) < cast(excluded.Content as integer)",
                      {kMarkType, MarkKey(account), std::to_string(id)}});
}

std::string TMsgSyncManager::FindFlashRemark(BaseDBManager& db, int64_t conversationId, const std::string& content) {
  return db.QueryString("select remark from vd_message where accountid=? and content=? and (msgtype=15 or msgtype=16) "
                        "order by msgid desc LIMIT 1",
                        {conversationId, content});
}

bool CheckFlashNotice(const std::string& ownAccount, const std::string& sender, const std::string& remark) {
  switch (GetJsonStatus(remark)) {
    case 1:
      return ContainsAccount(remark, ownAccount);
    case 2:
    case 3:
      return sender == ownAccount;
    default:
      return true;
  }
}
