// Facade methods for the session's settings, login data and own profile.
#include <fstream>

#include "api/api_interface.h"
#include "engine/engine.h"
#include "core/plugin_state.h"
#include "api/string_pool.h"
#include "base/log_file.h"
#include "base/utils.h"
#include "db/db_manager.h"
#include "im/im_connection.h"

namespace {

// Longest texts the login fields accept.
constexpr size_t kShortField = 63;
// Bounds the QR id in SetQRLogin as well as the ticket in SetTicketLogin.
constexpr size_t kTicketField = 127;
constexpr size_t kDeviceIdField = 255;

// Counts bytes, not characters, and the limit itself still fits: 63 bytes pass kShortField, 64 do
// not. A null pointer reads as "" and so fits.
bool Fits(const char* text, size_t limit) { return ArgText(text).size() <= limit; }

// Runs `f` on the session while the engine is held, or gives `fallback` without an engine. The
// fallback has the type `f` returns; the lambdas here return by value, so the result is a copy
// that stays usable after the engine is let go.
template <class F>
auto ReadOr(F&& f, decltype(f(TEngineSession())) fallback) {
  TEngineUse engine;
  return engine ? engine->ReadSession(f) : fallback;
}

// A profile text in the method's own buffer; "" without an engine.
template <class F>
const char* OwnProfileText(std::string& buffer, F&& field) {
  return KeepText(buffer, ReadOr(field, std::string()));
}

// Empties the fields of every login kind. Each login setter starts from here,
// so a kind set earlier (a ticket, a phone and its code) cannot choose the
// request of a later login of another kind.
void ClearLoginKinds(TEngineSession& s) {
  // deviceId and forceLogin are left alone here, because each login setter overwrites both itself.
  s.loginPhone.clear();
  s.loginNationCode.clear();
  s.loginVerifyCode.clear();
  s.loginTicket.clear();
  s.loginQRCode.clear();
}

// Gives 0 without an engine, which the host cannot tell from a stored 0.
int IntOf(int TEngineSession::*member) {
  return ReadOr([member](const TEngineSession& s) { return s.*member; }, 0);
}

}  // namespace

// Records the TLS files and password and switches useHttps on. The paths are stored as given
// without opening the files, so a result of 1 does not mean that they exist or can be read.
int TAPIInterface::UseOpenssl(const char* certFile, const char* keyFile, const char* password) {
  TEngineUse engine;
  if (!engine) return 0;
  engine->UpdateSession([&](TEngineSession& s) {
    s.useHttps = 1;
    s.tlsCertFile = ArgText(certFile);
    s.tlsKeyFile = ArgText(keyFile);
    s.tlsPassword = ArgText(password);
  });
  return 1;
}

void TAPIInterface::SetHttpLog(const char* path) {
  TEngineUse engine;
  // The first path wins: while the log is open, a later call changes nothing. The host is not told
  // either way.
  if (engine && !engine->GetHttpLog().IsOpen()) engine->GetHttpLog().Open(ArgText(path));
}

// Adds the calling-code prefixes listed one per line in a text file. Lines are trimmed, and those
// not starting with '+' are skipped. The result is 1 once the file opens, even when it holds no
// usable line.
int TAPIInterface::SetNationPrefix(const char* path) {
  TEngineUse engine;
  if (!engine || !path) return 0;
  std::ifstream in(path);
  if (!in) return 0;
  std::set<std::string> found;
  for (std::string line; std::getline(in, line);) {
    line = TrimString(line);
    if (!line.empty() && line[0] == '+') found.insert(line);
  }
  // The file has been read in full by now, so the session update does no disk work. The insert
  // merges: a second file adds to the earlier prefixes and removes none.
  engine->UpdateSession([&](TEngineSession& s) { s.nationPrefixes.insert(found.begin(), found.end()); });
  return 1;
}

// Strips the longest known calling-code prefix (5 to 2 characters) of a
// "+..." number; anything else comes back as the caller's own pointer.
const char* TAPIInterface::RemoveNationPrefix(const char* phone) {
  thread_local std::string buffer;
  TEngineUse engine;
  // A null phone comes back as null, not as "".
  if (!engine || !phone) return phone;
  std::string text = TrimString(phone);
  if (text.empty()) return EmptyText();
  // The checks look at the trimmed text, but the caller gets the original pointer, with any
  // surrounding blanks still there.
  if (text[0] != '+' || text.size() >= 100) return phone;
  // Works on a copy of the set, so the lookups below run outside the session read.
  std::set<std::string> prefixes = engine->ReadSession([](const TEngineSession& s) { return s.nationPrefixes; });
  // Longest first, because one prefix can begin another: with "+1" and "+1242" both known,
  // "+12425550100" becomes "5550100", while trying "+1" first would leave "2425550100". A listed
  // prefix of more than 5 characters never matches.
  for (size_t length = 5; length >= 2; --length) {
    std::string prefix = text.substr(0, length);
    // Cuts by prefix.size() and not by `length`, as substr clips to a short text. For "+1" the
    // first round already has the prefix "+1", and cutting at 5 would throw std::out_of_range;
    // cutting at 2 gives "".
    if (prefixes.count(prefix)) return KeepText(buffer, text.substr(prefix.size()));
  }
  return phone;
}

// Has no result, so a call made without an engine is lost unnoticed. The port is stored without a
// range check.
void TAPIInterface::SetServerInfo(const char* host, int port) {
  if (TEngineUse engine; engine) {
    engine->UpdateSession([&](TEngineSession& s) {
      s.imHost = ArgText(host);
      s.imPort = port;
    });
  }
}

int TAPIInterface::SetDeviceType(int type) {
  TEngineUse engine;
  if (!engine) return 0;
  engine->SetDeviceType(type);
  return 1;
}

int TAPIInterface::SetAppInfo(const char* text1, const char* text2, const char* text3) {
  TEngineUse engine;
  if (!engine) return 0;
  engine->UpdateSession([&](TEngineSession& s) {
    s.appInfo1 = ArgText(text1);
    s.appInfo2 = ArgText(text2);
    s.appInfo3 = ArgText(text3);
  });
  return 1;
}

int TAPIInterface::SetLanguage(const char* code) {
  TEngineUse engine;
  if (!engine) return 0;
  engine->UpdateSession([&](TEngineSession& s) { s.language = ArgText(code); });
  return 1;
}

// A null or empty account leaves openChat empty.
int TAPIInterface::SetCurChatSession(const char* account) {
  TEngineUse engine;
  if (!engine) return 0;
  engine->UpdateSession([&](TEngineSession& s) { s.openChat = ArgText(account); });
  return 1;
}

// Stores the data for a phone login without starting it. Each text is checked before the session
// is touched, so a refused call keeps the earlier login data whole. The result 0 stands for a text
// that is too long as well as for no engine.
int TAPIInterface::SetMobileLogin(const char* phone, const char* nationCode, const char* verifyCode,
                                  const char* deviceId, int force) {
  TEngineUse engine;
  if (!engine || !Fits(phone, kShortField) || !Fits(nationCode, kShortField) || !Fits(verifyCode, kShortField) ||
      !Fits(deviceId, kDeviceIdField))
    return 0;
  engine->UpdateSession([&](TEngineSession& s) {
    // Must come before the assignments, as it empties the same fields they fill.
    ClearLoginKinds(s);
    s.loginPhone = ArgText(phone);
    s.loginNationCode = ArgText(nationCode);
    s.loginVerifyCode = ArgText(verifyCode);
    s.deviceId = ArgText(deviceId);
    s.forceLogin = force;
  });
  return 1;
}

// Works like SetMobileLogin, with the QR id as the one login field left filled.
int TAPIInterface::SetQRLogin(const char* qrId, const char* deviceId, int force) {
  TEngineUse engine;
  if (!engine || !Fits(qrId, kTicketField) || !Fits(deviceId, kDeviceIdField)) return 0;
  engine->UpdateSession([&](TEngineSession& s) {
    ClearLoginKinds(s);
    s.loginQRCode = ArgText(qrId);
    s.deviceId = ArgText(deviceId);
    s.forceLogin = force;
  });
  return 1;
}

int TAPIInterface::SetTicketLogin(const char* ticket, const char* deviceId, int force, const char* phone) {
  TEngineUse engine;
  if (!engine || !Fits(ticket, kTicketField) || !Fits(deviceId, kDeviceIdField) || !Fits(phone, kShortField))
    return 0;
  engine->UpdateSession([&](TEngineSession& s) {
    ClearLoginKinds(s);
    s.loginTicket = ArgText(ticket);
    s.deviceId = ArgText(deviceId);
    // The phone accompanies the ticket, so a filled loginPhone alone does not mark a phone login.
    // The nation code and verify code stay empty here.
    s.loginPhone = ArgText(phone);
    s.forceLogin = force;
  });
  return 1;
}

// A result of 1 means the command was posted, not that the registration succeeded.
int TAPIInterface::MakeRegister() {
  TEngineUse engine;
  if (!engine) return 0;
  engine->IMConnection().PostCommand(kIMRegister);
  return 1;
}

int TAPIInterface::MakeUnRegister() {
  TEngineUse engine;
  if (!engine) return 0;
  engine->Unregister();
  return 1;
}

int TAPIInterface::SetNetworkState(int state) {
  TEngineUse engine;
  if (!engine) return 0;
  // While logged in the report is dropped, yet the host still gets 1. SetSocketStatus posts the
  // same commands without this check. A state other than 1 counts as down.
  if (!engine->IsLoggedIn()) engine->IMConnection().PostCommand(state == 1 ? kIMNetworkUp : kIMNetworkDown);
  return 1;
}

int TAPIInterface::SetSocketStatus(int status) {
  TEngineUse engine;
  if (!engine) return 0;
  engine->IMConnection().PostCommand(status == 1 ? kIMNetworkUp : kIMNetworkDown);
  return 1;
}

// Reads the saved ISLOGIN value from the info database, while LoginState reads the session in
// memory, so the two can differ. A missing or closed database reads as 0.
int TAPIInterface::IsLogin() {
  TEngineUse engine;
  auto info = engine ? engine->GetInfoDBManager() : nullptr;
  if (!info || !info->IsOpen()) return 0;
  return AtoiText(info->GetSaveInfo(1, "ISLOGIN"));
}

int TAPIInterface::LoginState() { return IntOf(&TEngineSession::loggedIn); }

int TAPIInterface::UpdateToken(const char* token) {
  TEngineUse engine;
  if (!engine) return 0;
  engine->SetToken(ArgText(token));
  return 1;
}

// This getter and the profile getters below each have their own buffer per thread, so the host can
// hold the token, name and account at the same time. Calling the same getter again overwrites its
// earlier text.
const char* TAPIInterface::GetToken() {
  thread_local std::string buffer;
  return OwnProfileText(buffer, [](const TEngineSession& s) { return s.token; });
}

const char* TAPIInterface::GetMyName() {
  thread_local std::string buffer;
  return OwnProfileText(buffer, [](const TEngineSession& s) { return s.name; });
}

const char* TAPIInterface::GetMyAccount() {
  thread_local std::string buffer;
  return OwnProfileText(buffer, [](const TEngineSession& s) { return s.account; });
}

const char* TAPIInterface::GetMyUserID() {
  thread_local std::string buffer;
  return OwnProfileText(buffer, [](const TEngineSession& s) { return s.userId; });
}

const char* TAPIInterface::GetMyLogo() {
  thread_local std::string buffer;
  return OwnProfileText(buffer, [](const TEngineSession& s) { return s.logo; });
}

const char* TAPIInterface::GetMyBigLogo() {
  thread_local std::string buffer;
  return OwnProfileText(buffer, [](const TEngineSession& s) { return s.bigLogo; });
}

const char* TAPIInterface::GetLegalizeTag() {
  thread_local std::string buffer;
  return OwnProfileText(buffer, [](const TEngineSession& s) { return s.legalizeTag; });
}

const char* TAPIInterface::GetBombRedUrl() {
  thread_local std::string buffer;
  return OwnProfileText(buffer, [](const TEngineSession& s) { return s.redPacketUrl; });
}

const char* TAPIInterface::GetUCUserID() {
  thread_local std::string buffer;
  TEngineUse engine;
  auto info = engine ? engine->GetInfoDBManager() : nullptr;
  // This id comes from the info database and not from the session, so it is "" while that database
  // is closed.
  return KeepText(buffer, info && info->IsOpen() ? info->GetSaveInfo(1, "ucuserid") : std::string());
}

const char* TAPIInterface::GetMySummary() {
  // Uses the thread's pool instead of an own buffer, so an earlier summary survives the next call
  // until its slot is reused. The temporary string lives until the pool has copied it.
  return PoolText(ReadOr([](const TEngineSession& s) { return s.summary; }, std::string()));
}

const char* TAPIInterface::GetMyBlack() {
  return PoolText(ReadOr([](const TEngineSession& s) { return s.blackList; }, std::string()));
}

// Gives the same text as GetMyBlack, and each call with a non-empty list takes another pool slot.
const char* TAPIInterface::GetBlackList() { return GetMyBlack(); }

const char* TAPIInterface::GetMyTop() {
  return PoolText(ReadOr([](const TEngineSession& s) { return s.topList; }, std::string()));
}

int TAPIInterface::GetAllowRecomand() { return IntOf(&TEngineSession::allowRecommend); }
int TAPIInterface::GetUnJoinGroup() { return IntOf(&TEngineSession::unJoinGroup); }
int TAPIInterface::GetAuthType() { return IntOf(&TEngineSession::authType); }
int TAPIInterface::GetChampFlag() { return IntOf(&TEngineSession::champFlag); }
int TAPIInterface::GetCrownType() { return IntOf(&TEngineSession::crownType); }
