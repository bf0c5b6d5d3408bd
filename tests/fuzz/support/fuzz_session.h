// The engine's session as the login and the transfers see it, for the targets
// that drive them: every server address it gives out is the loopback server's,
// whatever a reply stored, so nothing a fuzzed reply says can send a request
// anywhere else. What the replies store is kept for the target to check.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "db/db_manager.h"
#include "im/session_store.h"
#include "net/http_task_manager.h"

class TFuzzSession final : public TSessionStore {
 public:
  // Registers itself as the session view of the process; addresses point at
  // 127.0.0.1:port. Opens a companion database in the scratch folder.
  explicit TFuzzSession(int port);
  ~TFuzzSession();
  TFuzzSession(const TFuzzSession&) = delete;
  TFuzzSession& operator=(const TFuzzSession&) = delete;

  // What the replies stored, addresses included as they were given.
  TEngineSession Stored() const;
  std::map<std::string, std::string> StoredServers() const;
  // How many times a token was stored.
  int TokensStored() const;
  // Back to a session with nothing stored and an empty companion database.
  void Reset();
  // The account database the session gives out (none until set).
  void SetDBManager(std::shared_ptr<TDBManager> db);

  TEngineSession Session() const override;
  std::string GetAccount() const override;
  std::string GetServerAddress(const std::string& kind) const override;
  std::string GetStorageHost() const override { return "127.0.0.1"; }
  void UpdateSession(const std::function<void(TEngineSession&)>& f) override;
  void SetServerAddress(const std::string& kind, const std::string& address) override;
  void SetToken(std::string token) override;
  void SetAccount(std::string userId, std::string account) override;
  void SetUserProfile(std::string name, std::string logo, std::string bigLogo, std::string summary, int version,
                      int champFlag, std::string legalizeTag, int unJoinGroup, int crownType, int authType,
                      int allowRecommend) override;
  void SetHttpServer(const std::string& address) override;
  void SetUpServer(const std::string& address) override;
  void SetProxyServer(const std::string& address) override;
  void SetDownServer(std::string address) override;
  std::shared_ptr<TDBManager> GetDBManager() const override;
  std::shared_ptr<InfoDBManager> GetInfoDBManager() const override { return info_; }
  THttpTaskManager& HttpTaskManager() override { return http_; }
  // The fuzzed account's database is open from the start.
  void OpenAccountOnSignIn() override {}

 private:
  const int port_;
  mutable std::mutex mutex_;
  TEngineSession session_;
  std::map<std::string, std::string> servers_;
  int tokensStored_ = 0;
  std::shared_ptr<InfoDBManager> info_;
  std::shared_ptr<TDBManager> db_;  // guarded by mutex_
  THttpTaskManager http_{nullptr};
};
