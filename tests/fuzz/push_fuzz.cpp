// The push dispatcher's input: each piece of the input is one envelope text as
// the IM connection hands it on (chat messages of every type, read marks,
// prompts, withdrawn media, voice-call commands, anything else), run through
// the routes the engine installed into a real account database; then the
// whole sequence arrives once more, as a server that repeats itself sends it.
// The engine is never run: no worker starts, and every service address it
// knows is the loopback server, which closes each connection at once.
// Properties: nothing is stored twice; the repeat stores no message that has
// a server id; a row is announced (event 100008) once, and its message JSON
// parses and agrees with the stored row; a voice-call signal is JSON.
#include <set>
#include <string>
#include <vector>

#include "base/json_util.h"
#include "core/api_codes.h"
#include "core/api_packet.h"
#include "db/db_manager.h"
#include "engine/engine.h"
#include "engine/facade_state.h"
#include "im/im_connection.h"
#include "logic/contact_cache.h"
#include "logic/group_cache.h"
#include "support/account_db.h"
#include "support/fuzz_support.h"
#include "support/loopback_server.h"

namespace {

constexpr char kOwn[] = "10001@vorda.test";

struct TEvent {
  int code;
  int dialogID;
  std::string text;
};

struct TPushWorld {
  TPushWorld() : account("push.db") {
    info = std::make_shared<InfoDBManager>();
    FUZZ_CHECK(info->Open(FuzzScratchPath("push_info.db")) == 1);
    state.dbManager = account.Db();
    state.infoDBManager = info;
    engine = new TAPIEngine([this](std::unique_ptr<TAPIPacket> p) { events.push_back({p->code, p->dialogID, p->result}); },
                            state);
    const int port = TLoopbackServer::Get().Port();
    const std::string address = "127.0.0.1:" + std::to_string(port);
    for (const char* kind : {"USERSERVER", "GROUPSERVER", "LOGIN", "vorda.test"}) engine->SetServerAddress(kind, address);
    engine->SetAccount("10001", kOwn);
    engine->UpdateSession([port](TEngineSession& s) {
      s.imHost = s.httpHost = s.upHost = s.proxyHost = "127.0.0.1";
      s.imPort = s.httpPort = s.upPort = s.proxyPort = port;
      s.downServer = "http://127.0.0.1:" + std::to_string(port);
      s.useHttps = 0;
      s.deviceType = 2;
      s.blackList = "20003@vorda.test, 20004@vorda.test";
    });
  }

  TFuzzAccountDb account;
  std::shared_ptr<InfoDBManager> info;
  TFacadeState state;
  TAPIEngine* engine = nullptr;  // lives as long as the process
  std::vector<TEvent> events;
  std::set<int> announced;  // every row announced in this process
};

int ServerIdRows(TFuzzAccountDb& account) { return account.Count("vd_message", "msgid>0"); }

// The events one envelope raised, against the database as it left it.
void CheckEvents(TPushWorld& world) {
  BaseDBManager& db = *world.account.Db();
  const Plugin json;
  for (const TEvent& e : world.events) {
    if (e.code == _EVENT_VOICECALL_SIGNAL) FUZZ_CHECK(json.ParseJson(e.text).isObject());
    if (e.code != _EVENT_COME_IMMESSAGE) continue;
    FUZZ_CHECK(e.dialogID > 0 && world.announced.insert(e.dialogID).second);
    const Json::Value message = json.ParseJson(e.text);
    FUZZ_CHECK(message.isObject() && message.size() == 17);
    FUZZ_CHECK(json.GetJsonInt(message, "id") == e.dialogID);
    TQueryResult row;
    FUZZ_CHECK(db.Exec(TSqlStatement{"select msgid,content,fromuser,touser from vd_message where id=?", {e.dialogID}},
                       &row) &&
               row.RowCount() == 1);
    FUZZ_CHECK(GetJsonIdText(message, "msgid") == row.GetString(0, 0));
    FUZZ_CHECK(json.GetJsonString(message, "content") == row.GetString(0, 1));
    FUZZ_CHECK(json.GetJsonString(message, "fromuser") == row.GetString(0, 2));
    FUZZ_CHECK(json.GetJsonString(message, "touser") == row.GetString(0, 3));
  }
  world.events.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TPushWorld world;
  world.account.Clear();
  FUZZ_CHECK(world.info->Exec("delete from vd_saveinfo") == 1);
  world.engine->ContactCache().Load(world.account.Db().get());
  world.engine->GroupCache().Clear();
  world.events.clear();

  TIMConnection& connection = world.engine->IMConnection();
  const std::vector<std::string> pieces = SplitPieces(data, size);
  for (const std::string& text : pieces) {
    connection.DispatchPush(text, "127.0.0.1", 9);
    CheckNothingStoredTwice(*world.account.Db());
    CheckEvents(world);
  }
  const int stored = ServerIdRows(world.account);
  for (const std::string& text : pieces) {
    connection.DispatchPush(text, "127.0.0.1", 9);
    CheckNothingStoredTwice(*world.account.Db());
    CheckEvents(world);
  }
  FUZZ_CHECK(ServerIdRows(world.account) == stored);
  return 0;
}
