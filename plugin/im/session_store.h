// The engine's session as the login and the handlers above it fill it: the
// read-only view plus the setters of the login replies, the pushes and the
// user replies, and the account's databases and HTTP task manager they work
// through. The engine implements it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/session_view.h"

class THttpTaskManager;
class TDBManager;
class InfoDBManager;

class TSessionStore : public TSessionView {
 public:
  // Runs f on the session under the session lock.
  virtual void UpdateSession(const std::function<void(TEngineSession&)>& f) = 0;
  virtual void SetServerAddress(const std::string& kind, const std::string& address) = 0;
  // The token is written through to the companion database when it is open.
  virtual void SetToken(std::string token) = 0;
  virtual void SetAccount(std::string userId, std::string account) = 0;
  virtual void SetUserProfile(std::string name, std::string logo, std::string bigLogo, std::string summary,
                              int version, int champFlag, std::string legalizeTag, int unJoinGroup, int crownType,
                              int authType, int allowRecommend) = 0;
  // The black list and the pinned-conversation list as the user service
  // sends them: a list that differs from the session's replaces it and is
  // saved ("BLACK", "TOP") when the companion database is open.
  void SetBlackList(std::string list);
  void SetTop(std::string list);
  // "host:port" (no colon: port 0) into the HTTP, upload or proxy server.
  virtual void SetHttpServer(const std::string& address) = 0;
  virtual void SetUpServer(const std::string& address) = 0;
  virtual void SetProxyServer(const std::string& address) = 0;
  virtual void SetDownServer(std::string address) = 0;

  // The account's databases as the facade holds them (null until opened).
  virtual std::shared_ptr<TDBManager> GetDBManager() const = 0;
  virtual std::shared_ptr<InfoDBManager> GetInfoDBManager() const = 0;
  virtual THttpTaskManager& HttpTaskManager() = 0;
  // The service accepted the account request: a new account's databases,
  // left unmade until now, are made and opened, before anything of the
  // sign-in is saved. Does nothing for an account opened already.
  virtual void OpenAccountOnSignIn() = 0;

  // What the client reports of itself in its login requests.
  static const char* GetLibVersion() { return "202"; }
  static const char* GetSystemName() { return "WINDOWS"; }
  // The 16-character request signature of a and b with salt `kind` (0..3);
  // "" for another kind.
  static std::string MakeSign(const std::string& a, const std::string& b, int kind);

 protected:
  ~TSessionStore() = default;

 private:
  void ReplaceSavedList(std::string TEngineSession::*field, const char* key, std::string list);
};
