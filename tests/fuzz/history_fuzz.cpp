// History pages: each piece of the input is one history reply, stored in turn
// into a real account database as the download of one conversation or of all
// of them, seen or not (the input's length picks which); then every page
// arrives once more, as a retried download fetches it again. Senders' profiles
// are asked of the loopback server, which closes each connection at once.
// Properties: nothing is stored twice, and a page stored again adds no row; a
// mark never falls; a page that is refused leaves its mark alone, and one
// that is not a history reply (not JSON, code not 1, no "result" object)
// stores nothing; a page that is stored raises its mark to its "maxid".
#include <string>
#include <vector>

#include "base/json_util.h"
#include "core/api_packet.h"
#include "logic/contact_cache.h"
#include "logic/msg_handler.h"
#include "logic/msg_sync_manager.h"
#include "support/account_db.h"
#include "support/fuzz_session.h"
#include "support/fuzz_support.h"
#include "support/loopback_server.h"

namespace {

constexpr char kOwn[] = "10001@vorda.test";
constexpr char kPeer[] = "20002@vorda.test";

// Whether the reply is a history reply at all.
bool IsHistoryReply(const std::string& reply) {
  const Plugin json;
  const Json::Value root = json.ParseJson(reply);
  return root.isObject() && json.GetJsonInt(root, "code") == 1 && root.isMember("result") &&
         root["result"].isObject();
}

// Stores one page and checks what it did.
void StorePage(TMsgSyncManager& history, TFuzzAccountDb& account, BaseDBManager& info, const std::string& conversation,
               int seen, const std::string& reply) {
  TAPIPacket packet;
  packet.param1 = conversation;
  const int64_t markBefore = TMsgSyncManager::GetLastSyncId(info, conversation);
  const std::string rowsBefore = account.RowCounts();
  int finish = -7;
  const bool stored = history.OnHistoryResult(packet, reply, seen, finish);
  const int64_t mark = TMsgSyncManager::GetLastSyncId(info, conversation);
  CheckNothingStoredTwice(*account.Db());
  FUZZ_CHECK(mark >= markBefore);
  if (!IsHistoryReply(reply)) {
    FUZZ_CHECK(!stored && finish == -7 && account.RowCounts() == rowsBefore);
  }
  if (!stored) {
    FUZZ_CHECK(mark == markBefore);
    return;
  }
  const Plugin json;
  const int64_t maxid = TMsgSyncManager::JsonId(json.ParseJson(reply)["result"], "maxid");
  FUZZ_CHECK(mark == std::max(markBefore, maxid));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TFuzzSession session(TLoopbackServer::Get().Port());
  static TFuzzAccountDb account("history.db");
  static TContactCache contacts;
  session.Reset();
  account.Clear();
  contacts.Load(account.Db().get());

  TMsgSession s;
  s.db = account.Db();
  s.account = kOwn;
  s.deviceType = 2;
  s.version = 3;
  s.userId = "10001";
  s.infoDb = session.GetInfoDBManager();
  s.blackList = "20003@vorda.test";
  s.store = &session;
  s.contacts = &contacts;
  const int seen = static_cast<int>(size % 2);
  const std::string conversation = size % 4 >= 2 ? kPeer : "";
  TMsgSyncManager history(session.HttpTaskManager(), s);

  const std::vector<std::string> pages = SplitPieces(data, size);
  for (const std::string& page : pages) StorePage(history, account, *s.infoDb, conversation, seen, page);
  const int rows = account.Count("vd_message");
  for (const std::string& page : pages) StorePage(history, account, *s.infoDb, conversation, seen, page);
  FUZZ_CHECK(account.Count("vd_message") == rows);
  return 0;
}
