// Red packets and flash-exchange offers: what their replies tell is recorded
// in vd_redlist and in the remarks of the offers' messages. Every value taken
// from a reply travels as a bound parameter.
#include <json/value.h>

#include <memory>

#include "base/json_util.h"
#include "base/utils.h"
#include "db/conversation_id.h"
#include "db/db_manager.h"
#include "im/session_store.h"
#include "logic/msg_sync_manager.h"
#include "logic/user_handler.h"
#include "net/http_task_manager.h"

namespace {

// Replaces the red packet's row, keyed by the "redtext" of its grab URL.
// Nothing is written without a database, for an empty key or for a user id
// that is not a whole decimal number.
void StoreRedPacket(BaseDBManager* db, const std::string& gradurl, const std::string& userId, int type, int state,
                    int finish, const std::string& amount, const std::string& crtime) {
  const std::string key = THttpTaskManager::GetQueryValue(gradurl, "redtext");
  int64_t userid = 0;
  if (!db || key.empty() || !ParseInt64Text(userId, userid)) return;
  db->Exec(TSqlStatement{"replace into vd_redlist(redkey,userid,redtype,state,finish,reason,amount,crtime) "
                         "values(?,?,?,?,?,0,?,?)",
                         {key, userid, int64_t{type}, int64_t{state}, int64_t{finish}, amount, crtime}});
}

}  // namespace

void TUserHandler::OnRedPacketCreated(TAPIPacket&, const std::string& reply) {
  Json::Value result;
  if (!ReadServiceResult(reply, result)) return;
  const Plugin json;
  StoreRedPacket(store_.GetDBManager().get(), json.GetJsonString(result, "gradurl"), store_.Session().userId,
                 json.GetJsonInt(result, "type"), 0, 0, "", json.GetJsonString(result, "crtime"));
}

void TUserHandler::OnRedPacketGrabbed(TAPIPacket&, const std::string& reply) {
  Json::Value result;
  if (!ReadServiceResult(reply, result)) return;
  const Plugin json;
  StoreRedPacket(store_.GetDBManager().get(), json.GetJsonString(result, "gradurl"), GetJsonIdText(result, "cruserid"),
                 json.GetJsonInt(result, "type"), json.GetJsonInt(result, "state"), json.GetJsonInt(result, "finish"),
                 json.GetJsonString(result, "gradmoney"), json.GetJsonString(result, "crtime"));
}

void TUserHandler::OnFlashExchangeDetail(TAPIPacket&, const std::string& reply) {
  Json::Value result;
  if (!ReadServiceResult(reply, result)) return;
  const Plugin json;
  const int state = json.GetJsonInt(result, "state");
  if (state == 0) return;
  const std::string flashkey = json.GetJsonString(result, "flashkey");
  const std::string cruser = json.GetJsonString(result, "cruser");
  const std::string togroup = json.GetJsonString(result, "togroup");
  // The user's own offers change only through their own messages.
  if (cruser == store_.GetAccount()) return;
  const int64_t totype = togroup.empty() ? 0 : 1;
  const int64_t accountid = ConversationIdOfAccount(togroup.empty() ? cruser : togroup);
  std::shared_ptr<TDBManager> db = store_.GetDBManager();
  if (!db) return;
  const std::string stored = TMsgSyncManager::FindFlashRemark(*db, accountid, flashkey);
  if (stored.empty()) return;
  Json::Value remark = json.ParseJson(stored);
  if (!remark.isObject()) return;
  remark["status"] = state;
  db->Exec(TSqlStatement{"update vd_message set remark=? where accountid=? and content=? and totype=? and "
                         "(msgtype=15 or msgtype=16)",
                         {WriteCompactJson(remark), accountid, flashkey, totype}});
}
