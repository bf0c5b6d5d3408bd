/*
 * Signs a user in with two HTTP posts that must run in order: GetLoginInfo registers or identifies
 * the user, and Login then opens the session. The first step leaves two things for the second: the
 * login token kept in the object, and the user id and account that it sets in the engine's
 * session. Both steps go through PostLogin, which turns a reply into a result object or a login
 * code. On success each step saves its values to the companion database in one batch and then
 * updates the engine. Values that outlive a login object sit in function-local statics behind one
 * mutex.
 */
#include "im/http_login.h"

#include <algorithm>
#include <map>
#include <vector>

#include "base/hashes.h"
#include "base/json_util.h"
#include "base/trans_id.h"
#include "db/db_manager.h"
#include "im/session_store.h"
#include "net/http_msg.h"
#include "net/http_task_manager.h"

namespace {

// Salts of the account-info token header and of the login token.
constexpr char kAccountInfoSalt[] = "58204719365028174639201857364092";
constexpr char kLoginTokenSalt[] = "70315928460172839456102938475610";
// Signature kind of the verification code.
constexpr int kVerifyCodeSignKind = 2;

// One mutex covers both LoginValues and RegistrationToken. As a local static it is built on first
// use, so it is ready even for calls made during static initialization.
TBaseMutex& LoginValuesMutex() {
  static TBaseMutex mutex;
  return mutex;
}
// Hands out a reference to the shared values, so the caller must hold LoginValuesMutex for as long
// as it uses it.
TLoginResults& LoginValues() {
  static TLoginResults values;
  return values;
}
// Empty until SetRegistrationToken is called; GetLoginInfo then falls back to the saved
// "REGTOKEN". The caller holds LoginValuesMutex.
std::string& RegistrationToken() {
  static std::string token;
  return token;
}

// Saved values of one login step, written in one transaction; skipped when
// no companion database is open.
class TSavedValues {
 public:
  // The type keeps groups of keys apart: the login steps save server addresses under type 4 and
  // everything else under type 1.
  void Add(int type, const std::string& key, const std::string& content) {
    statements_.push_back(SaveInfoUpsert(type, key, content));
  }
  void Add(const std::string& key, const std::string& content) { Add(1, key, content); }
  // Numbers are stored as decimal text, so a version of 12 is saved as "12".
  void Add(const std::string& key, int value) { Add(1, key, std::to_string(value)); }
  void Write(TSessionStore& engine) {
    // Fetched at write time, so a database opened earlier in the same login step receives the
    // values. The local shared pointer keeps the manager alive if another thread replaces it
    // during the batch.
    std::shared_ptr<InfoDBManager> info = engine.GetInfoDBManager();
    if (info && info->IsOpen()) info->ExecListBatch(statements_);
  }

 private:
  std::vector<TSqlStatement> statements_;
};

// Posts a login request and reads its reply into `result` (the reply's
// "result" object). Returns kLoginOk; kLoginNoReply or kLoginFailed for an
// empty reply; kLoginFailed for text that is not JSON, a "code" other than 1
// without an entry in `refusals`, or a missing "result"; else the refusal's code.
int PostLogin(THttpTaskManager& http, TConnectionAbort* abort, const std::string& url, const std::string& body,
              const std::string& token, const std::map<int, int>& refusals, Json::Value& result) {
  int error = 0;
  const std::string text = http.SyncPost(url, THttpLogin::BuildLoginPost(url, body, token), error, abort);
  // Error 1 is told apart from other empty replies because Login asks a second server only after
  // kLoginNoReply.
  if (text.empty()) return error == 1 ? kLoginNoReply : kLoginFailed;
  Plugin json;
  const Json::Value root = json.ParseJson(text);
  if (!root.isObject()) return kLoginFailed;
  const int code = json.GetJsonInt(root, "code");
  if (code != 1) {
    // Each step passes its own table because the same code can mean different things: -10 becomes
    // kLoginCodeMinus10 in GetLoginInfo but kLoginUserMinus10 in Login.
    auto refusal = refusals.find(code);
    return refusal == refusals.end() ? kLoginFailed : refusal->second;
  }
  result = json.GetJsonValue(root, "result");
  return result.isObject() ? kLoginOk : kLoginFailed;
}

// "transid" and the client items that open the account requests.
std::string AccountRequestHead(int deviceType) {
  // Returns bare fields without braces; the caller appends its own items and wraps the whole with
  // WrapJsonObject.
  return MakeJsonStringField("transid", MakeTransID("")) + MakeJsonStringField("system", TSessionStore::GetSystemName()) +
         MakeJsonStringField("libver", TSessionStore::GetLibVersion()) + MakeJsonIntField("devicetype", deviceType);
}

}  // namespace

// The copy is made before the lock is released, so the caller can read it without locking.
TLoginResults GetLoginResults() {
  TMutexLock lock(LoginValuesMutex());
  return LoginValues();
}

std::string GetRegistrationToken() {
  TMutexLock lock(LoginValuesMutex());
  return RegistrationToken();
}

void SetRegistrationToken(std::string token) {
  TMutexLock lock(LoginValuesMutex());
  RegistrationToken() = std::move(token);
}

THttpLogin::THttpLogin(TSessionStore& engine, TConnectionAbort* abort) : engine_(engine), abort_(abort) {}

// Returns the complete request, headers and body, or an empty string when the URL yields no
// target. The token header is left out for an empty token.
std::string THttpLogin::BuildLoginPost(std::string url, std::string body, std::string token) {
  std::string host;
  int port = 0;
  // SplitUrl also fills host and port, which the Host header below needs.
  const std::string target = RequestTarget(SplitUrl(url, host, port));
  if (target.empty()) return "";
  std::string text = "POST " + target + " HTTP/1.1\r\n";
  text += "Accept:  */*\r\n";
  text += "Accept-Language: zh-cn\r\n";
  text += "User-Agent: VordaChatClient/1.0\r\n";
  text += "Connection: Keep-Alive\r\n";
  if (!token.empty()) text += "VD-IM-TOKEN: " + token + "\r\n";
  text += "Content-Type: application/json\r\n";
  text += "Accept-Encoding: gzip,deflate\r\n";
  // The port is named only when it is neither 80 nor 443: port 8080 gives "Host: name:8080", port
  // 443 just "Host: name".
  text += port == 80 || port == 443 ? "Host: " + host + "\r\n" : "Host: " + host + ":" + std::to_string(port) + "\r\n";
  // The length counts bytes, not characters, as HTTP requires for UTF-8 text. The second CRLF ends
  // the headers.
  text += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  return text + body;
}

// Picks one of three requests from the session: a ticket wins over a phone number, and with
// neither the user is identified by saved values. A failure returns before the engine, the saved
// values or the login token change.
int THttpLogin::GetLoginInfo() {
  const TEngineSession s = engine_.Session();
  // A missing code stays empty instead of becoming the signature of an empty string.
  const std::string verifyCode =
      s.loginVerifyCode.empty() ? std::string() : TSessionStore::MakeSign(s.loginVerifyCode, "", kVerifyCodeSignKind);
  std::string items = AccountRequestHead(s.deviceType);
  std::string path;
  std::string token;
  if (!s.loginTicket.empty()) {
    path = "/navigation/user/regticket.do";
    items += MakeJsonStringField("mobile", s.loginPhone) + MakeJsonStringField("ticket", s.loginTicket) +
             MakeJsonStringField("deviceid", s.deviceId);
  } else if (!s.loginPhone.empty()) {
    path = "/navigation/user/register.do";
    items += MakeJsonStringField("mobile", s.loginPhone) + MakeJsonStringField("nationcode", s.loginNationCode) +
             MakeJsonStringField("verifycode", verifyCode) + MakeJsonStringField("deviceid", s.deviceId);
  } else {
    path = "/navigation/user/accountinfo.do";
    std::shared_ptr<InfoDBManager> info = engine_.GetInfoDBManager();
    // Gives an empty string when no companion database is open, so the request still goes out with
    // empty values.
    auto saved = [&](const char* key) { return info && info->IsOpen() ? info->GetSaveInfo(1, key) : std::string(); };
    std::string regToken = GetRegistrationToken();
    if (regToken.empty()) regToken = saved("REGTOKEN");
    std::string ucUserId = s.loginQRCode;
    if (ucUserId.empty()) ucUserId = saved("ucuserid");
    items += MakeJsonStringField("ucuserid", ucUserId);
    // Only this branch sets the header token; the ticket and phone requests go out without one.
    // The digest covers the registration token, the salt and the device id, in that order.
    token = Md5HexString(regToken + kAccountInfoSalt + s.deviceId);
  }

  Json::Value result;
  const int code = PostLogin(engine_.HttpTaskManager(), abort_, THttpTaskManager::BuildServiceURL(path, "LOGIN"),
                             WrapJsonObject(items), token,
                             {{-10, kLoginCodeMinus10}, {-8, kLoginCodeMinus8}, {-12, kLoginCodeMinus12}}, result);
  if (code != kLoginOk) return code;
  // Must follow the check above, so that a refused sign-in opens nothing, and precede saved.Write
  // below, so that the values land in the database of the account just accepted.
  engine_.OpenAccountOnSignIn();

  Plugin json;
  const std::string userId = json.GetJsonString(result, "userid");
  const std::string ucUserId = json.GetJsonString(result, "ucuserid");
  const std::string account = json.GetJsonString(result, "account");
  const std::string server = json.GetJsonString(result, "server");
  const std::string token2 = json.GetJsonString(result, "token2");
  // Kept in the object because Login sends it as its header token.
  loginToken_ = Md5HexString(json.GetJsonString(result, "token") + kLoginTokenSalt);

  const Json::Value domains = json.GetJsonValue(result, "domainlist");
  if (domains.isArray()) {
    for (const Json::Value& entry : domains) {
      engine_.SetServerAddress(json.GetJsonString(entry, "domain"), json.GetJsonString(entry, "address"));
    }
  }

  TSavedValues saved;
  saved.Add("REGSTATE", 1);
  saved.Add("USERID", userId);
  saved.Add("ACCOUNT", account);
  saved.Add("HTTPSERVER", server);
  // An empty value is skipped so that it can't overwrite the saved one, which the next sign-in
  // without ticket or phone reads back.
  if (!token2.empty()) saved.Add("REGTOKEN", token2);
  if (!ucUserId.empty()) saved.Add("ucuserid", ucUserId);
  saved.Write(engine_);

  // Login reads the user id and account from a fresh session copy, so they must be set before it
  // runs.
  engine_.SetAccount(userId, account);
  engine_.SetHttpServer(server);
  return kLoginOk;
}

// Needs a successful GetLoginInfo first, for the login token and the account. Nothing is stored
// until the reply has been accepted and its token checked.
int THttpLogin::Login() {
  const TEngineSession s = engine_.Session();
  const bool byEmail = s.loginPhone.find('@') != std::string::npos;
  // Builds the body anew on each call, so a second attempt asks MakeTransID for its own id.
  auto post = [&](const std::string& url, Json::Value& result) {
    const std::string items =
        MakeJsonStringField("transid", MakeTransID("")) + MakeJsonStringField("userid", s.userId) +
        MakeJsonStringField("account", s.account) + MakeJsonStringField("mobile", byEmail ? "" : s.loginPhone) +
        MakeJsonStringField("nationcode", s.loginNationCode) +
        MakeJsonStringField("email", byEmail ? s.loginPhone : "") + MakeJsonStringField("deviceid", s.deviceId) +
        MakeJsonStringField("system", TSessionStore::GetSystemName()) +
        MakeJsonStringField("libver", TSessionStore::GetLibVersion()) + MakeJsonStringField("language", s.language) +
        MakeJsonIntField("devicetype", s.deviceType);
    return PostLogin(engine_.HttpTaskManager(), abort_, url, WrapJsonObject(items), loginToken_,
                     {{-5, kLoginRefused}, {-10, kLoginUserMinus10}}, result);
  };

  constexpr char kPath[] = "/userinfo/user/login.do";
  const std::string url = THttpTaskManager::BuildServiceURL(kPath, "USERSERVER");
  Json::Value result;
  int code = post(url, result);
  // The saved address of the kind may be dead (the service moved, or came
  // back on other ports), and only a successful login replaces it: without a
  // reply from it, ask once more at the server the session was set to.
  const std::string sessionUrl = THttpTaskManager::BuildServiceURL(kPath, "LOGIN");
  // Only a missing reply leads to a second attempt; a refusal stands. Equal URLs are not asked
  // twice.
  if (code == kLoginNoReply && sessionUrl != url) code = post(sessionUrl, result);
  if (code != kLoginOk) return code;

  Plugin json;
  auto text = [&](const char* name) { return json.GetJsonString(result, name); };
  auto number = [&](const char* name) { return json.GetJsonInt(result, name); };
  const std::string token = text("token"), name = text("name"), icon = text("icon"), bigIcon = text("bigicon"),
                    summary = text("summary"), storageIp = text("storageip"), upServer = text("upserver"),
                    downServer = text("downserver"), proxyServer = text("proxyserver"),
                    legalizeTag = text("legalizetag"), redUrl = text("redurl");
  // The token goes into the header of every later request: a control byte
  // (a CR or LF above all) could end that header early.
  if (std::any_of(token.begin(), token.end(), [](unsigned char c) { return c < 0x20; })) return kLoginFailed;
  const int firstReg = number("firstreg"), userVersion = number("userversion"), storagePort = number("storageport"),
            userType = number("usertype"), champFlag = number("champflag"), unJoinGroup = number("unjoingroup"),
            crownType = number("crowntype"), authType = number("authtype"), allowRecommend = number("allowrecommand");
  {
    TMutexLock lock(LoginValuesMutex());
    LoginValues().friendVersion = number("friendversion");
  }

  TSavedValues saved;
  const Json::Value servers = json.GetJsonValue(result, "servers");
  if (servers.isArray()) {
    // Each address goes to the engine for use now and, under type 4, into the batch for later
    // runs.
    for (const Json::Value& entry : servers) {
      const std::string kind = json.GetJsonString(entry, "name");
      const std::string address = json.GetJsonString(entry, "addr");
      engine_.SetServerAddress(kind, address);
      saved.Add(4, kind, address);
    }
  }
  {
    TMutexLock lock(LoginValuesMutex());
    // An empty host or a zero port leaves the earlier value in place.
    if (!storageIp.empty()) LoginValues().storageHost = storageIp;
    if (storagePort != 0) LoginValues().storagePort = storagePort;
  }
  engine_.UpdateSession([&](TEngineSession& session) { session.redPacketUrl = redUrl; });

  saved.Add("LOGINSTATE", 1);
  saved.Add("NAME", name);
  saved.Add("ICON", icon);
  saved.Add("BIGICON", bigIcon);
  saved.Add("SUMMARY", summary);
  saved.Add("VERSION", userVersion);
  saved.Add("CHAMPFLAG", champFlag);
  saved.Add("LEGALIZETAG", legalizeTag);
  saved.Add("UNJOINGROUP", unJoinGroup);
  saved.Add("UPSERVER", upServer);
  saved.Add("DOWNSERVER", downServer);
  saved.Add("PROXYSERVER", proxyServer);
  saved.Add("CROWNTYPE", crownType);
  saved.Add("AUTHTYPE", authType);
  saved.Add("ALLOWRECOMMAND", allowRecommend);
  saved.Write(engine_);

  engine_.SetUserProfile(name, icon, bigIcon, summary, userVersion, champFlag, legalizeTag, unJoinGroup, crownType,
                         authType, allowRecommend);
  // The token is not in the batch above because SetToken writes it to the companion database
  // itself.
  engine_.SetToken(token);
  engine_.SetUpServer(upServer);
  engine_.SetDownServer(downServer);
  engine_.SetProxyServer(proxyServer);

  // "userversion" is sent as text, unlike the other numbers here. "usertype" and "firstreg" are
  // passed on only through this summary and are not saved.
  const std::string summaryText = BuildResultJson(
      MakeJsonStringField("name", name) + MakeJsonStringField("icon", icon) +
      MakeJsonStringField("bigicon", bigIcon) + MakeJsonStringField("summary", summary) +
      MakeJsonIntField("usertype", userType) + MakeJsonStringField("userversion", std::to_string(userVersion)) +
      MakeJsonStringField("redurl", redUrl) + MakeJsonIntField("champflag", champFlag) +
      MakeJsonStringField("legalizetag", legalizeTag) + MakeJsonIntField("crowntype", crownType) +
      MakeJsonIntField("authtype", authType) + MakeJsonIntField("firstreg", firstReg));
  // The summary is built before the lock is taken and stored last, after the engine has received
  // the profile, token and servers.
  TMutexLock lock(LoginValuesMutex());
  LoginValues().summary = summaryText;
  return kLoginOk;
}
