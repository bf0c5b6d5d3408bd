// The signed-in user's own profile: the "modify" command, which uploads new
// avatars, posts the change and keeps the profile the service returns, and
// the refresh of the own details after every login.
#include <json/value.h>

#include <memory>
#include <string>
#include <vector>

#include "base/json_util.h"
#include "base/trans_id.h"
#include "core/api_packet.h"
#include "db/db_manager.h"
#include "im/session_store.h"
#include "logic/user_handler.h"
#include "net/file_transfer.h"
#include "net/http_task_manager.h"

namespace {

constexpr int kCommandNotRun = 12;
constexpr int kUploadFailure = 11;
constexpr int kReplyUnusable = 4;

// "name": "value", with both texts escaped as JSON strings.
std::string StringMember(const std::string& name, const std::string& value) {
  return QuoteJsonString(name) + ": " + QuoteJsonString(value) + ",";
}

// The profile a successful command reply returns.
struct TReturnedProfile {
  std::string name;
  std::string icon;
  std::string bigicon;
  std::string summary;
  int version = 0;
  std::string legalizetag;
  int unjoingroup = 0;
  int crowntype = 0;
  int authtype = 0;
  int allowrecommand = 0;
};

TReturnedProfile ReadProfile(const Json::Value& result) {
  const Plugin json;
  TReturnedProfile p;
  p.name = json.GetJsonString(result, "name");
  p.icon = json.GetJsonString(result, "icon");
  p.bigicon = json.GetJsonString(result, "bigicon");
  p.summary = json.GetJsonString(result, "summary");
  p.version = json.GetJsonInt(result, "userversion");
  p.legalizetag = json.GetJsonString(result, "legalizetag");
  p.unjoingroup = json.GetJsonInt(result, "unjoingroup");
  p.crowntype = json.GetJsonInt(result, "crowntype");
  p.authtype = json.GetJsonInt(result, "authtype");
  p.allowrecommand = json.GetJsonInt(result, "allowrecommand");
  return p;
}

// The saved values of type 1 that keep the profile across runs.
std::vector<TSqlStatement> SavedProfile(const TReturnedProfile& p) {
  return {SaveInfoUpsert(1, "NAME", p.name),
          SaveInfoUpsert(1, "ICON", p.icon),
          SaveInfoUpsert(1, "BIGICON", p.bigicon),
          SaveInfoUpsert(1, "SUMMARY", p.summary),
          SaveInfoUpsert(1, "VERSION", std::to_string(p.version)),
          SaveInfoUpsert(1, "LEGALIZETAG", p.legalizetag),
          SaveInfoUpsert(1, "UNJOINGROUP", std::to_string(p.unjoingroup)),
          SaveInfoUpsert(1, "CROWNTYPE", std::to_string(p.crowntype)),
          SaveInfoUpsert(1, "AUTHTYPE", std::to_string(p.authtype)),
          SaveInfoUpsert(1, "ALLOWRECOMMAND", std::to_string(p.allowrecommand))};
}

}  // namespace

int TUserHandler::RunUserCommand(TAPIPacket& packet) {
  TJsonArgs command;
  command.Parse(packet.param1);
  return command.GetString("cmd") == "modify" ? ModifyMyProfile(packet) : kCommandNotRun;
}

bool TUserHandler::UploadAvatar(int dialogID, const std::string& path, std::string& url) {
  url.clear();
  if (path.empty()) return true;
  std::string stored;
  if (TFileTransfer(store_.HttpTaskManager()).UploadToStorage(dialogID, path, 0, stored) != 0) return false;
  url = THttpTaskManager::BuildHostURL(stored);
  return true;
}

int TUserHandler::ModifyMyProfile(TAPIPacket& packet) {
  const TEngineSession session = store_.Session();
  // The login name is a mail address when it holds "@", else a phone number.
  const bool byMail = session.loginPhone.find('@') != std::string::npos;
  TJsonArgs command;
  command.Parse(packet.param1);
  std::string logo;
  std::string biglogo;
  if (!UploadAvatar(packet.dialogID, command.GetString("logo"), logo) ||
      !UploadAvatar(packet.dialogID, command.GetString("biglogo"), biglogo)) {
    return kUploadFailure;
  }

  std::string items;
  if (!command.HasKey("userid")) items += StringMember("userid", session.userId);
  if (!command.HasKey("mobile")) items += StringMember("mobile", byMail ? "" : session.loginPhone);
  if (!command.HasKey("email")) items += StringMember("email", byMail ? session.loginPhone : "");
  for (int i = 0; i < command.Count(); ++i) {
    const std::string name = command.KeyAt(i);
    items += StringMember(name, name == "logo" ? logo : name == "biglogo" ? biglogo : command.ValueAt(i));
  }
  THttpTaskManager& http = store_.HttpTaskManager();
  const int sent = http.RunPostTask(
      packet, THttpTaskManager::BuildServiceURL("/userinfo/user/usercommand.do", "USERSERVER"), WrapJsonObject(items));
  if (sent != 0) return sent;

  const Plugin json;
  const Json::Value root = json.ParseJson(packet.result);
  if (!root.isObject()) return kReplyUnusable;
  // A reply without a code, or with code 0, did not take the change: it
  // must not read as success.
  const int code = json.GetJsonInt(root, "code");
  if (code != 1) return code == 0 ? kReplyUnusable : code;
  const Json::Value result = json.GetJsonValue(root, "result");
  if (!result.isObject()) return kReplyUnusable;
  const TReturnedProfile profile = ReadProfile(result);

  if (std::shared_ptr<InfoDBManager> info = store_.GetInfoDBManager()) {
    if (info->IsOpen()) info->ExecListBatch(SavedProfile(profile));
  }
  // One update: the champion flag is the session's at that moment, and the
  // name compared is the one replaced.
  std::string previousName;
  store_.UpdateSession([&](TEngineSession& s) {
    previousName = s.name;
    s.name = profile.name;
    s.logo = profile.icon;
    s.bigLogo = profile.bigicon;
    s.summary = profile.summary;
    s.version = profile.version;
    s.legalizeTag = profile.legalizetag;
    s.unJoinGroup = profile.unjoingroup;
    s.crownType = profile.crowntype;
    s.authType = profile.authtype;
    s.allowRecommend = profile.allowrecommand;
  });
  if (profile.name != previousName) {
    http.RunPostTask(packet, THttpTaskManager::BuildServiceURL("/group/info/process.do", "GROUPSERVER"),
                     WrapJsonObject(MakeJsonStringField("cmd", "setname") +
                                    MakeJsonStringField("transid", MakeTransID("")) +
                                    MakeJsonStringField("name", profile.name)));
  }
  return 0;
}

void TUserHandler::RefreshMyDetail() {
  int error = 0;
  const std::string reply =
      store_.HttpTaskManager().SyncPost(DetailURL(), DetailRequestBody(store_.GetAccount(), 1), error);
  if (!reply.empty()) StoreUserDetail(reply);
}
