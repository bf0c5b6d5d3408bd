// Read state: group messages the user has read on another device are marked
// seen here, from the read positions the service keeps.
#include <json/value.h>

#include "base/json_util.h"
#include "base/trans_id.h"
#include "base/utils.h"
#include "db/db_manager.h"
#include "logic/msg_sync_manager.h"
#include "logic/sync_manager.h"
#include "net/http_task_manager.h"

// Asks only about groups that have unseen messages here, and returns 1 in every case, so the
// result does not tell whether anything was marked. If the request fails, the map stays empty and
// no row changes.
int TMsgSyncManager::SyncReadState() {
  std::map<std::string, int64_t> positions;
  FetchReadPositions(ListUnseenConversations(1), "", positions);
  if (!session_.db) return 1;
  std::vector<TSqlStatement> updates;
  for (const auto& [key, position] : positions) {
    int64_t conversation = 0;
    // Keys come from the service: only a decimal id names a conversation.
    if (!ParseInt64Text(key, conversation)) continue;
    // With position 120, the unseen group messages of that conversation with ids up to and
    // including 120 become seen, and 121 stays unseen.
    updates.push_back({"update vd_message set seeflag=1 where accountid=? and msgid<=? and totype=1 and seeflag=0",
                       {conversation, position}});
  }
  if (!updates.empty()) session_.db->ExecListBatch(updates);
  return 1;
}

// Gives the conversation ids separated by commas, such as "3,8,15". No database, a failed query
// and no unseen message all give an empty string, which FetchReadPositions takes as nothing to
// ask.
std::string TMsgSyncManager::ListUnseenConversations(int totype) {
  TQueryResult rows;
  if (!session_.db || !session_.db->Exec(TSqlStatement{"select accountid from vd_message where seeflag=0 and "
                                                       "totype=? group by accountid",
                                                       {totype}},
                                         &rows)) {
    return "";
  }
  std::string list;
  for (int r = 0; r < rows.RowCount(); ++r) list += (list.empty() ? "" : ",") + rows.GetString(r, 0);
  return list;
}

// Adds to the caller's map and leaves it unchanged when the request fails or the reply has no
// usable result.
void TMsgSyncManager::FetchReadPositions(const std::string& groups, const std::string& users,
                                         std::map<std::string, int64_t>& positions) {
  if (groups.empty() && users.empty()) return;
  TAPIPacket packet{};
  packet.tag = TSyncManager::kSyncTag;
  const std::string body =
      WrapJsonObject(MakeJsonStringField("transid", MakeTransID("")) + MakeJsonStringField("groupids", groups) +
                     MakeJsonStringField("userids", users));
  if (manager_.RunPostTask(packet, THttpTaskManager::BuildServiceURL("/im/message/user/getreaded.do", "IMSERVER"),
                           body) != 0 ||
      packet.result.empty()) {
    return;
  }
  const Plugin json;
  const Json::Value root = json.ParseJson(packet.result);
  const Json::Value* result = root.isObject() ? root.find("result", "result" + 6) : nullptr;
  if (!result || !result->isObject()) return;
  for (const char* member : {"groupids", "userids"}) {
    std::vector<std::string> pairs;
    SplitString(json.GetJsonString(*result, member), ',', pairs);
    for (const std::string& pair : pairs) {
      const size_t bar = pair.find('|');
      // Each entry has the form id|position: "12|340" stores 340 under "12". An entry without a
      // bar is skipped. Groups and users share the map, so a key that occurs twice keeps the later
      // position.
      if (bar != std::string::npos) positions[pair.substr(0, bar)] = Atoi64Text(pair.substr(bar + 1));
    }
  }
}
