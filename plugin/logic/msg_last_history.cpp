// Last group history: the newest message of many groups in one request,
// stored with the conversation rows it changes, after which the groups'
// synchronisation marks rise to those messages.
#include "base/json_util.h"
#include "base/os_base.h"
#include "base/trans_id.h"
#include "core/api_codes.h"
#include "db/db_manager.h"
#include "logic/msg_sync_manager.h"
#include "net/http_task_manager.h"

int TMsgSyncManager::SyncLastHistory(THttpTaskManager& manager, const TMsgSession& session,
                                     const std::string& groups, int tag) {
  // The request's packet is never delivered.
  TAPIPacket packet{};
  packet.code = _EVENT_COME_HISTORYIM;
  packet.tag = tag;
  const std::string body =
      WrapJsonObject(MakeJsonStringField("transid", MakeTransID("")) + MakeJsonStringField("groupids", groups));
  manager.RunPostTask(packet, THttpTaskManager::BuildServiceURL("/im/message/group/getlasthistory.do", "IMSERVER"),
                      body);
  const std::string reply = packet.result;
  if (reply.empty()) return kLastEmptyReply;
  THistoryReply page = ReadHistoryReply(reply);
  if (!page.object) return kLastNotJson;
  if (!page.result) return kLastNoResult;
  if (page.readid.empty()) return kLastNoReadIds;

  TMsgSyncManager history(manager, session);
  history.ParseReadIdList(page.readid);
  std::vector<TMsgRecord> records;
  std::vector<std::pair<std::string, int64_t>> marks;
  std::map<std::string, int> senders;
  if (page.array) {
    records.reserve(page.items.size());
    for (THistoryItem& message : page.items) {
      bool skip = false;
      TMsgRecord r = ParseLastMessage(history.messages_, session, std::move(message), skip);
      // The mark passes what is dropped too: it would be asked for again
      // at every login otherwise.
      marks.emplace_back(r.account, r.msgid);
      // A recall whose target is not stored would keep a server id where a
      // row id belongs; an unknown type has no row to show.
      if (skip || r.msgtype < 0) continue;
      if (r.fromuser == session.account) {
        senders[r.touser] = 0;
      } else {
        senders[r.fromuser] = r.fromver;
      }
      records.push_back(std::move(r));
    }
  }
  // The messages are stored, and then the marks raised, on a thread of their
  // own while the senders' profiles are fetched; the profiles are stored only
  // once that thread has ended, so every write keeps its place after the
  // ones before it.
  TBaseThread storing([&] {
    if (history.StoreLastHistory(records) && session.infoDb) {
      // One commit for the marks of every group of the reply.
      TDBTransaction transaction(session.infoDb.get());
      for (const auto& [account, msgid] : marks) SetLastSyncId(*session.infoDb, account, msgid);
    }
    return 0u;
  });
  TAPIPacket profiles{};
  profiles.tag = tag;
  RefreshSenderDetails(session, profiles, senders, [&storing] { storing.Join(); });
  storing.Join();
  return kLastStored;
}

TMsgRecord TMsgSyncManager::ParseLastMessage(TMsgHandler& handler, const TMsgSession& session,
                                             THistoryItem message, bool& skip) {
  TMsgRecord r = ParseHistoryMessage(handler, std::move(message), skip);
  r.sendflag = r.fromuser == session.account ? 1 : 0;
  r.localsend = r.sendflag && r.device == session.deviceType ? 1 : 0;
  r.localpath.clear();
  r.fileurl.clear();
  r.sendstate = 1;
  r.seeflag = 0;
  r.DeriveConversation(session.account);
  return r;
}
