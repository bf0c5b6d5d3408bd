// The session the engine keeps (settings, login data, own profile, server
// addresses) as the layers below the engine see it: read only, through the
// view the engine implements and registers (GetSessionView).
#pragma once

#include <set>
#include <string>

// Settings, login data and own profile. Written by the host's setters and the
// login replies, read by every worker: always accessed under the engine's
// session mutex (TAPIEngine::ReadSession / UpdateSession).
struct TEngineSession {
  std::string blackList;  // saved-info "BLACK"
  std::string topList;    // saved-info "TOP"
  std::string downServer;  // saved-info "DOWNSERVER"
  std::string loginPhone;
  std::string loginNationCode;
  std::string loginVerifyCode;
  std::string loginTicket;
  std::string loginQRCode;
  std::string deviceId;
  int forceLogin = 0;
  std::string imHost;  // base of the "LOGIN" service URLs
  int imPort = 0;
  std::string httpHost;  // saved-info "HTTPSERVER"
  int httpPort = 0;
  std::string upHost;  // saved-info "UPSERVER"
  int upPort = 0;
  std::string proxyHost;  // saved-info "PROXYSERVER": the peer of every IM datagram
  int proxyPort = 0;
  std::string userId = "0";
  std::string account;
  std::string name;
  std::string logo;
  std::string bigLogo;
  std::string summary;
  int champFlag = 0;
  std::string legalizeTag;
  int unJoinGroup = 0;
  int allowRecommend = 1;
  int crownType = 0;
  int authType = 0;
  std::string token;
  int deviceType = 0;
  int loggedIn = 0;
  std::string language = "zh-CN";
  std::set<std::string> nationPrefixes;
  int useHttps = 0;
  std::string tlsCertFile;
  std::string tlsKeyFile;
  std::string tlsPassword;
  int version = 0;
  std::string appInfo1;
  std::string appInfo2;
  std::string appInfo3;
  std::string openChat;
  std::string redPacketUrl;  // "redurl" of the last login reply
  std::string auditInfo;    // "APPLE_AUDIT_INFO" of the system configuration
};

// A read-only view of the engine's session. Every read takes the session
// lock, so a caller gets one consistent copy.
class TSessionView {
 public:
  // A copy of the session values.
  virtual TEngineSession Session() const = 0;
  virtual std::string GetAccount() const = 0;
  // Service kind -> base address; "" for an unknown kind.
  virtual std::string GetServerAddress(const std::string& kind) const = 0;
  // The file-storage host the last login named ("storageip"); "" until one did.
  virtual std::string GetStorageHost() const = 0;

 protected:
  ~TSessionView() = default;
};
