// The user's services, recommendations and the system configuration: replies
// the client adjusts or takes up before the host sees them.
#include <json/value.h>

#include <memory>
#include <set>

#include "base/json_util.h"
#include "core/api_packet.h"
#include "db/db_manager.h"
#include "im/session_store.h"
#include "logic/user_handler.h"

namespace {

// The texts of column 0 of the query's rows; empty without a database or
// when the query fails.
std::set<std::string> ColumnSet(BaseDBManager* db, const std::string& sql) {
  std::set<std::string> values;
  TQueryResult rows;
  if (!db || !db->Exec(sql, &rows)) return values;
  for (int r = 0; r < rows.RowCount(); ++r) values.insert(rows.GetString(r, 0));
  return values;
}

// The elements of the array member `name`, written by `write` as JSON
// objects joined by ",", skipping those whose "account" is in `skip`; `count`
// becomes the number written. A member that is not an array writes none.
template <class Write>
std::string FilterAccounts(const Json::Value& result, const char* name, const std::set<std::string>& skip,
                           int& count, Write write) {
  const Plugin json;
  const Json::Value list = json.GetJsonValue(result, name);
  std::string out;
  count = 0;
  if (!list.isArray()) return out;
  for (const Json::Value& item : list) {
    if (skip.count(json.GetJsonString(item, "account"))) continue;
    if (count++) out += ",";
    out += WrapJsonObject(write(item));
  }
  return out;
}

}  // namespace

void TUserHandler::OnMyServices(TAPIPacket& packet, const std::string& reply) {
  static const std::string kPlaceholder = "@mobile";
  const size_t at = reply.find(kPlaceholder);
  if (at == std::string::npos) return;
  // The phone lands inside a JSON string: a ticket login's phone may hold
  // quotes or backslashes.
  const std::string quoted = QuoteJsonString(store_.Session().loginPhone);
  packet.result.assign(reply, 0, at);
  packet.result.append(quoted, 1, quoted.size() - 2);
  packet.result.append(reply, at + kPlaceholder.size(), std::string::npos);
}

void TUserHandler::OnRecommend(TAPIPacket& packet, const std::string& reply) {
  Json::Value result;
  if (!ReadServiceResult(reply, result)) return;
  const Plugin json;
  int groupCount = json.GetJsonInt(result, "groupaccount");
  int userCount = json.GetJsonInt(result, "useraccount");
  std::shared_ptr<TDBManager> db = store_.GetDBManager();
  std::string groups;
  std::string users;
  if (groupCount > 0) {
    groups = FilterAccounts(result, "groups", ColumnSet(db.get(), "select groupid from vd_group"), groupCount,
                            [&](const Json::Value& group) {
                              return MakeJsonStringField("account", json.GetJsonString(group, "account")) +
                                     MakeJsonStringField("surl", json.GetJsonString(group, "surl")) +
                                     MakeJsonStringField("name", json.GetJsonString(group, "name")) +
                                     MakeJsonIntField("member", json.GetJsonInt(group, "member")) +
                                     MakeJsonStringField("logo", json.GetJsonString(group, "logo"));
                            });
  }
  if (userCount > 0) {
    users = FilterAccounts(result, "users",
                           ColumnSet(db.get(), "select account from vd_contact where isfriend=1"), userCount,
                           [&](const Json::Value& user) {
                             return MakeJsonStringField("account", json.GetJsonString(user, "account")) +
                                    MakeJsonStringField("name", json.GetJsonString(user, "name")) +
                                    MakeJsonStringField("logo", json.GetJsonString(user, "logo"));
                           });
  }
  std::string items = MakeJsonIntField("groupaccount", groupCount) + MakeJsonIntField("useraccount", userCount);
  if (groupCount > 0) items += MakeJsonKey("groups") + "[" + groups + "],";
  if (userCount > 0) items += MakeJsonKey("users") + "[" + users + "],";
  packet.result = BuildResultJson(items);
}

void TUserHandler::OnSysConfig(TAPIPacket&, const std::string& reply) {
  Json::Value result;
  if (!ReadServiceResult(reply, result)) return;
  const Plugin json;
  const Json::Value params = json.GetJsonValue(result, "params");
  if (!params.isArray()) return;
  for (const Json::Value& param : params) {
    if (json.GetJsonString(param, "key") != "APPLE_AUDIT_INFO") continue;
    const std::string value = json.GetJsonString(param, "value");
    store_.UpdateSession([&](TEngineSession& s) { s.auditInfo = value; });
    return;
  }
}
