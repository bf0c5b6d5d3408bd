/*
 * Keeps two views of one session: the setters write what a reply gave into session_ and servers_,
 * which Stored() and StoredServers() return unchanged, while Session() and GetServerAddress()
 * answer with the loopback address. mutex_ guards the stored state, so setters and readers may run
 * on different threads. A target calls Reset() between inputs; the account database set through
 * SetDBManager() outlives it.
 */
#include "support/fuzz_session.h"

#include <cstdio>

#include "core/plugin_state.h"
#include "support/fuzz_support.h"

// Reset runs first, so the companion database is already open when SetEngineParts hands this
// object out.
TFuzzSession::TFuzzSession(int port) : port_(port) {
  Reset();
  SetEngineParts(this, nullptr, nullptr);
}

TFuzzSession::~TFuzzSession() { SetEngineParts(nullptr, nullptr, nullptr); }

void TFuzzSession::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  session_ = TEngineSession();
  session_.deviceId = "fuzz-device";
  session_.deviceType = 2;
  servers_.clear();
  tokensStored_ = 0;
  // Only the constructor's call gets here: it removes a leftover file and opens a new one. Later
  // resets just delete rows, so info_ keeps pointing at the same manager and can be returned
  // without the lock.
  if (!info_) {
    const std::string path = FuzzScratchPath("info.db");
    std::remove(path.c_str());
    info_ = std::make_shared<InfoDBManager>();
    FUZZ_CHECK(info_->Open(path) == 1);
  }
  FUZZ_CHECK(info_->Exec("delete from vd_saveinfo") == 1);
}

void TFuzzSession::SetDBManager(std::shared_ptr<TDBManager> db) {
  std::lock_guard<std::mutex> lock(mutex_);
  db_ = std::move(db);
}

// The caller gets its own shared_ptr, so the database it uses stays alive even if SetDBManager
// replaces it meanwhile.
std::shared_ptr<TDBManager> TFuzzSession::GetDBManager() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return db_;
}

TEngineSession TFuzzSession::Stored() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return session_;
}

std::map<std::string, std::string> TFuzzSession::StoredServers() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return servers_;
}

int TFuzzSession::TokensStored() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return tokensStored_;
}

TEngineSession TFuzzSession::Session() const {
  TEngineSession s = Stored();
  s.imHost = s.httpHost = s.upHost = s.proxyHost = "127.0.0.1";
  s.imPort = s.httpPort = s.upPort = s.proxyPort = port_;
  s.downServer = "http://127.0.0.1:" + std::to_string(port_);
  s.useHttps = 0;
  return s;
}

std::string TFuzzSession::GetAccount() const { return Stored().account; }

std::string TFuzzSession::GetServerAddress(const std::string&) const {
  return "127.0.0.1:" + std::to_string(port_);
}

// f runs with mutex_ held, and that mutex is not recursive, so f must change only its argument and
// not call this session's locking methods.
void TFuzzSession::UpdateSession(const std::function<void(TEngineSession&)>& f) {
  std::lock_guard<std::mutex> lock(mutex_);
  f(session_);
}

void TFuzzSession::SetServerAddress(const std::string& kind, const std::string& address) {
  std::lock_guard<std::mutex> lock(mutex_);
  servers_[kind] = address;
}

// Each call counts, also when the token is empty or the same as before.
void TFuzzSession::SetToken(std::string token) {
  std::lock_guard<std::mutex> lock(mutex_);
  session_.token = std::move(token);
  ++tokensStored_;
}

void TFuzzSession::SetAccount(std::string userId, std::string account) {
  std::lock_guard<std::mutex> lock(mutex_);
  session_.userId = std::move(userId);
  session_.account = std::move(account);
}

void TFuzzSession::SetUserProfile(std::string name, std::string logo, std::string bigLogo, std::string summary,
                                  int version, int champFlag, std::string legalizeTag, int unJoinGroup,
                                  int crownType, int authType, int allowRecommend) {
  std::lock_guard<std::mutex> lock(mutex_);
  session_.name = std::move(name);
  session_.logo = std::move(logo);
  session_.bigLogo = std::move(bigLogo);
  session_.summary = std::move(summary);
  session_.version = version;
  session_.champFlag = champFlag;
  session_.legalizeTag = std::move(legalizeTag);
  session_.unJoinGroup = unJoinGroup;
  session_.crownType = crownType;
  session_.authType = authType;
  session_.allowRecommend = allowRecommend;
}

void TFuzzSession::SetHttpServer(const std::string& address) {
  std::lock_guard<std::mutex> lock(mutex_);
  session_.httpHost = address;
}

void TFuzzSession::SetUpServer(const std::string& address) {
  std::lock_guard<std::mutex> lock(mutex_);
  session_.upHost = address;
}

void TFuzzSession::SetProxyServer(const std::string& address) {
  std::lock_guard<std::mutex> lock(mutex_);
  session_.proxyHost = address;
}

void TFuzzSession::SetDownServer(std::string address) {
  std::lock_guard<std::mutex> lock(mutex_);
  session_.downServer = std::move(address);
}
