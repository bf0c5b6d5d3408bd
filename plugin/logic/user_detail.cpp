// The details of one user, as a getdetail.do reply carries them, stored in
// vd_contact, the contact cache and, for the own account, the own profile.
#include <cstdint>

#include "base/json_util.h"
#include "base/string_cipher.h"
#include "base/utils.h"
#include "db/db_manager.h"
#include "im/session_store.h"
#include "logic/contact_cache.h"
#include "logic/user_handler.h"

void TUserHandler::StoreUserDetail(const std::string& reply) {
  const Plugin plugin;
  const Json::Value root = plugin.ParseJson(reply);
  if (plugin.GetJsonInt(root, "code") != 1) return;
  const Json::Value result = plugin.GetJsonValue(root, "result");
  auto text = [&](const char* name) { return plugin.GetJsonString(result, name); };
  auto number = [&](const char* name) { return plugin.GetJsonInt(result, name); };

  // The user id is the row's integer key: anything but a decimal number is
  // not a usable reply.
  int64_t userid = 0;
  if (!ParseInt64Text(text("userid"), userid)) return;

  TContactInfo info;
  info.account = text("account");
  info.name = text("name");
  info.summary = text("summary");
  info.logo = text("logo");
  info.biglogo = text("biglogo");
  info.version = number("userversion");
  info.champflag = number("champflag");
  info.legalizetag = text("legalizetag");
  info.crowntype = number("crowntype");
  info.authtype = number("authtype");
  const auto cached = contacts_.GetContact(info.account);
  info.isfriend = cached && cached->isfriend != 0 ? 1 : number("isfriend");
  contacts_.Insert(info);

  if (auto db = store_.GetDBManager()) {
    db->Exec(TSqlStatement{
        "replace into vd_contact(userid,account,mobile,email,name,fullspell,initspell,summary,logo,biglogo,"
        "isfriend,version,modifytime,champflag,legalizetag,crowntype,authtype) "
        "values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        {userid, info.account, DecryptText(text("mobile")), text("email"), info.name, text("fullspell"),
         text("initspell"), info.summary, info.logo, info.biglogo, info.isfriend, info.version, NowText(),
         info.champflag, info.legalizetag, info.crowntype, info.authtype}});
  }

  // The own profile in one update, so the unjoin-group and allow-recommend
  // flags keep whatever value they have at that moment.
  if (info.account == store_.GetAccount()) {
    store_.UpdateSession([&](TEngineSession& s) {
      s.name = info.name;
      s.logo = info.logo;
      s.bigLogo = info.biglogo;
      s.summary = info.summary;
      s.version = info.version;
      s.champFlag = info.champflag;
      s.legalizeTag = info.legalizetag;
      s.crownType = info.crowntype;
      s.authType = info.authtype;
    });
  }
}
