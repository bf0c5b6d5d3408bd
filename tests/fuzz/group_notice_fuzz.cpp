// Group notices: each piece of the input is one pushed notice, as an envelope
// text, or, when it is none, as the content of a notice to group kGroup; each
// is applied to a real account database in which the own account is a member
// of kGroup, then the whole sequence arrives once more. The group server the
// handler may ask is the loopback server, which closes each connection at
// once. Properties: nothing is stored twice, and the repeat stores no row;
// the result is 1, or 0 only for a "msgack"; the event text is the content
// as pushed, except that a "set" may decode its "topmsg".
#include <string>
#include <vector>

#include "base/json_util.h"
#include "im/im_packet.h"
#include "logic/group_cache.h"
#include "logic/group_cmd_handler.h"
#include "logic/msg_handler.h"
#include "support/account_db.h"
#include "support/fuzz_session.h"
#include "support/fuzz_support.h"
#include "support/loopback_server.h"

namespace {

constexpr char kOwn[] = "10001@vorda.test";
constexpr char kGroup[] = "7@group.vorda.test";

TIMPacket NoticeOf(const std::string& piece) {
  TIMPacket packet;
  if (packet.Parse(piece)) return packet;
  packet.SetId("1");
  packet.SetTransId("t1");
  packet.SetFrom("server");
  packet.SetTo(kGroup);
  packet.SetMethod(IM_METHOD_MESSAGE);
  packet.SetContentType("im");
  packet.AddParam("id", "900");
  packet.AddParam("fromgroup", kGroup);
  packet.AddParam("msgtype", "groupnotify");
  packet.AddParam("content", piece);
  packet.AddParam("curtime", "2026-03-01 10:00:00");
  return packet;
}

void Apply(TGroupCmdHandler& handler, TFuzzAccountDb& account, const TIMPacket& packet) {
  std::string out = "unset";
  const int result = handler.OnGroupNotify(packet, out);
  CheckNothingStoredTwice(*account.Db());
  const std::string content = packet.GetParam("content");
  const Plugin json;
  const std::string notify = json.GetJsonString(json.ParseJson(content), "notify");
  FUZZ_CHECK(result == 1 || (result == 0 && notify == "msgack"));
  if (notify != "set") FUZZ_CHECK(out == content);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TFuzzSession session(TLoopbackServer::Get().Port());
  static TFuzzAccountDb account("group.db");
  static TGroupCache groups(session);
  static const bool wired = [] {
    session.SetDBManager(account.Db());
    session.UpdateSession([](TEngineSession& s) {
      s.account = kOwn;
      s.userId = "10001";
    });
    return true;
  }();
  (void)wired;
  account.Clear();
  groups.Clear();
  {
    TGroupInfo g;
    g.groupid = kGroup;
    g.groupname = "Seven";
    g.usercount = 2;
    g.role = 3;
    FUZZ_CHECK(groups.UpsertGroup(g) == 1);
  }

  TMsgSession s;
  s.db = account.Db();
  s.account = kOwn;
  s.deviceType = 2;
  s.userId = "10001";
  s.infoDb = session.GetInfoDBManager();
  s.store = &session;
  s.groups = &groups;
  TGroupCmdHandler handler(session.HttpTaskManager(), groups, s);
  TGroupMember own;
  own.groupid = kGroup;
  own.account = kOwn;
  own.role = 3;
  FUZZ_CHECK(handler.UpsertMember(own) > 0);

  std::vector<TIMPacket> notices;
  for (const std::string& piece : SplitPieces(data, size)) notices.push_back(NoticeOf(piece));
  for (const TIMPacket& packet : notices) Apply(handler, account, packet);
  const std::string rows = account.RowCounts();
  for (const TIMPacket& packet : notices) Apply(handler, account, packet);
  FUZZ_CHECK(account.RowCounts() == rows);
  return 0;
}
