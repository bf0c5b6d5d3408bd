// The details of one user, as a getdetail.do reply carries them, stored in
// vd_contact, the contact cache and, for the own account, the own profile;
// and the account search, which answers with the details of the account found.
#include "logic/user_detail.h"

#include "base/json_util.h"
#include "base/string_cipher.h"
#include "base/trans_id.h"
#include "base/utils.h"
#include "core/api_packet.h"
#include "db/db_manager.h"
#include "im/session_store.h"
#include "logic/user_handler.h"
#include "net/http_task_manager.h"

bool ReadUserDetail(const std::function<std::string(const char*)>& text, TUserDetail& detail) {
  auto number = [&](const char* name) { return AtoiText(text(name)); };
  detail.account = text("account");
  detail.mobile = DecryptText(text("mobile"));
  detail.email = text("email");
  detail.name = text("name");
  detail.fullspell = text("fullspell");
  detail.initspell = text("initspell");
  detail.summary = text("summary");
  detail.logo = text("logo");
  detail.biglogo = text("biglogo");
  detail.version = number("userversion");
  detail.champflag = number("champflag");
  detail.legalizetag = text("legalizetag");
  detail.crowntype = number("crowntype");
  detail.authtype = number("authtype");
  return ParseInt64Text(text("userid"), detail.userid);
}

bool ReadUserDetail(const Json::Value& user, TUserDetail& detail) {
  const Plugin json;
  return ReadUserDetail([&](const char* name) { return json.GetJsonString(user, name); }, detail);
}

TSqlStatement ContactRowStatement(const TUserDetail& d, int isfriend, const std::string& modifytime) {
  return {"replace into vd_contact(userid,account,mobile,email,name,fullspell,initspell,summary,logo,biglogo,"
          "isfriend,version,modifytime,champflag,legalizetag,crowntype,authtype) "
          "values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
          {d.userid, d.account, d.mobile, d.email, d.name, d.fullspell, d.initspell, d.summary, d.logo, d.biglogo,
           int64_t{isfriend}, int64_t{d.version}, modifytime, int64_t{d.champflag}, d.legalizetag,
           int64_t{d.crowntype}, int64_t{d.authtype}}};
}

TContactInfo ContactRecord(const TUserDetail& d, int isfriend) {
  TContactInfo info;
  info.account = d.account;
  info.name = d.name;
  info.summary = d.summary;
  info.logo = d.logo;
  info.biglogo = d.biglogo;
  info.isfriend = isfriend;
  info.version = d.version;
  info.champflag = d.champflag;
  info.legalizetag = d.legalizetag;
  info.crowntype = d.crowntype;
  info.authtype = d.authtype;
  return info;
}

void TUserHandler::StoreUserDetail(const std::string& reply) {
  Json::Value result;
  if (!ReadServiceResult(reply, result)) return;
  TUserDetail user;
  if (!ReadUserDetail(result, user)) return;
  const auto cached = contacts_.GetContact(user.account);
  const int isfriend = cached && cached->isfriend != 0 ? 1 : Plugin().GetJsonInt(result, "isfriend");
  // The cache follows the table: it never claims a version the table lacks.
  auto db = store_.GetDBManager();
  if (!db || db->Exec(ContactRowStatement(user, isfriend, NowText()))) contacts_.Insert(ContactRecord(user, isfriend));

  // The own profile is compared and written in one update, so a profile
  // change on another thread (its unjoin-group and allow-recommend flags
  // above all) is never undone by values read before it.
  store_.UpdateSession([&](TEngineSession& s) {
    if (user.account.empty() || s.account != user.account) return;
    s.name = user.name;
    s.logo = user.logo;
    s.bigLogo = user.biglogo;
    s.summary = user.summary;
    s.version = user.version;
    s.champFlag = user.champflag;
    s.legalizeTag = user.legalizetag;
    s.crownType = user.crowntype;
    s.authType = user.authtype;
  });
}

std::string TUserHandler::DetailURL() {
  return THttpTaskManager::BuildServiceURL("/userinfo/user/getdetail.do", "USERSERVER");
}

std::string TUserHandler::DetailRequestBody(const std::string& account, int isfriend) {
  return WrapJsonObject(MakeJsonStringField("transid", MakeTransID("")) + MakeJsonStringField("account", account) +
                        MakeJsonIntField("isfriend", isfriend));
}

int TUserHandler::OnSearchAccount(TAPIPacket& packet, const std::string& reply) {
  Json::Value result;
  if (!ReadServiceResult(reply, result)) return 0;
  const std::string account = Plugin().GetJsonString(result, "account");
  if (account.empty()) return 0;
  return store_.HttpTaskManager().RunPostTask(packet, DetailURL(), DetailRequestBody(account, 0));
}
