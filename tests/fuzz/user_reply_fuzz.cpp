// User-service replies: the three pieces of the input are the URL a GET or
// POST task fetched, the reply it received and the request body it sent; the
// reply goes through the reply hook of the user service, as the task manager
// shows it every successful reply, twice, into a real account database and
// its contact cache; a detail-list reply (a URL naming getdetaillist.do) goes
// to the reader of detail pages instead. Fetches the handlers make go to the
// loopback server, which closes each connection at once. Properties: the
// reply's parsed form is consistent (members in ascending order, each found
// by its name); the result is 0 except for an account search; a reply handled
// again stores no row; every stored contact is cached with the same friend
// mark; a service list reply has its first "@mobile" replaced by the login
// phone; a detail page counts every user it lists and hands each on as
// JSON that parses back to what was received.
#include <string>
#include <vector>

#include "base/json_util.h"
#include "core/api_packet.h"
#include "logic/contact_cache.h"
#include "logic/service_reply.h"
#include "logic/user_handler.h"
#include "support/account_db.h"
#include "support/fuzz_session.h"
#include "support/fuzz_support.h"
#include "support/loopback_server.h"

namespace {

constexpr char kOwn[] = "10001@vorda.test";
constexpr char kPhone[] = "13800000000";

void CheckParsedForm(const std::string& reply) {
  const TServiceReply parsed(reply);
  FUZZ_CHECK(parsed.names.size() == parsed.values.size());
  if (!parsed.ok) FUZZ_CHECK(parsed.code == 0 && parsed.msg.empty() && parsed.names.empty());
  for (size_t i = 0; i < parsed.names.size(); ++i) {
    if (i > 0) FUZZ_CHECK(parsed.names[i - 1] < parsed.names[i]);
    FUZZ_CHECK(parsed.GetString(parsed.names[i]) == parsed.values[i]);
  }
}

// vd_contact and the contact cache agree on who is stored and who is a friend.
void CheckContactsCached(TFuzzAccountDb& account, const TContactCache& contacts) {
  TQueryResult rows;
  FUZZ_CHECK(account.Db()->Exec(TSqlStatement{"select account,isfriend from vd_contact", {}}, &rows));
  for (int i = 0; i < rows.RowCount(); ++i) {
    const auto cached = contacts.GetContact(rows.GetString(i, 0));
    FUZZ_CHECK(cached && cached->isfriend == rows.GetInt(i, 1));
  }
}

// The users a detail page lists: its "result"."array" when the reply is
// JSON with code 1 and a positive "count"; none otherwise.
Json::Value ListedUsers(const std::string& reply) {
  const Plugin json;
  const Json::Value root = json.ParseJson(reply);
  if (!root.isObject() || json.GetJsonInt(root, "code") != 1) return Json::Value(Json::arrayValue);
  const Json::Value result = json.GetJsonValue(root, "result");
  if (json.GetJsonInt(result, "count") < 1 || !result["array"].isArray()) return Json::Value(Json::arrayValue);
  return result["array"];
}

void StoreDetailPage(TFuzzSession& session, TContactCache& contacts, const std::string& reply, int isfriend) {
  std::string items;
  int count = 0;
  TUserHandler(session, contacts).StoreDetailList(reply, isfriend, items, count);
  const Json::Value listed = ListedUsers(reply);
  FUZZ_CHECK(count == static_cast<int>(listed.size()));
  if (count > 0) FUZZ_CHECK(Plugin().ParseJson("[" + items + "]") == listed);
  if (count == 0) FUZZ_CHECK(items.empty());
}

int Handle(TFuzzSession& session, TContactCache& contacts, const std::string& url, const std::string& reply,
           const std::string& body, std::string& result) {
  TAPIPacket packet;
  packet.param1 = url;
  packet.param2 = body;
  packet.result = reply;
  const int status = TUserHandler(session, contacts).HandleUserResponse(packet, url, reply);
  result = packet.result;
  return status;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TFuzzSession session(TLoopbackServer::Get().Port());
  static TFuzzAccountDb account("user.db");
  static TContactCache contacts;
  session.Reset();
  session.SetDBManager(account.Db());
  session.UpdateSession([](TEngineSession& s) {
    s.account = kOwn;
    s.userId = "10001";
    s.loginPhone = kPhone;
  });
  account.Clear();
  contacts.Load(account.Db().get());

  std::vector<std::string> pieces = SplitPieces(data, size);
  pieces.resize(3);
  const std::string& url = pieces[0];
  const std::string& reply = pieces[1];
  const std::string& body = pieces[2];
  CheckParsedForm(reply);

  if (url.find("/userinfo/user/getdetaillist.do") != std::string::npos) {
    const int isfriend = static_cast<int>(size % 2);
    StoreDetailPage(session, contacts, reply, isfriend);
    CheckContactsCached(account, contacts);
    const std::string rows = account.RowCounts();
    StoreDetailPage(session, contacts, reply, isfriend);
    FUZZ_CHECK(account.RowCounts() == rows);
    CheckContactsCached(account, contacts);
    return 0;
  }

  std::string result;
  const int status = Handle(session, contacts, url, reply, body, result);
  const TUserRoute route = TUserHandler::RouteOfUrl(url);
  if (route != TUserRoute::kSearchAccount) FUZZ_CHECK(status == 0);
  if (route == TUserRoute::kMyServices) {
    std::string expected = reply;
    const size_t at = expected.find("@mobile");
    if (at != std::string::npos) expected.replace(at, 7, kPhone);
    FUZZ_CHECK(result == expected);
  }
  CheckNothingStoredTwice(*account.Db());
  CheckContactsCached(account, contacts);

  const std::string rows = account.RowCounts();
  Handle(session, contacts, url, reply, body, result);
  FUZZ_CHECK(account.RowCounts() == rows);
  CheckContactsCached(account, contacts);
  return 0;
}
