// The library's one core object: session settings, login data, own profile,
// server addresses, and every long-lived worker. Threads reach it through
// GetAPIEngine().
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "api/api_interface.h"
#include "base/os_base.h"

class THttpTaskManager;
class TIMConnection;
class AliOSSFile;
class TLogFile;
class LocalDataPathMgr;
class TDBManager;
class InfoDBManager;
class TContactCache;
class TGroupCache;
class TQRLoginPoller;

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
  std::string reviewText;    // "APPLE_AUDIT_INFO" of the system configuration
};

// Commands the facade queues on the IM connection controller.
enum TIMCommand { kIMRegister = 1, kIMUnregister = 2, kIMNetworkUp = 3, kIMNetworkDown = 4 };

class TAPIEngine {
 public:
  explicit TAPIEngine(TAPIInterface* facade);
  // The orderly stop: raises the exit flag, stops and joins every worker, then
  // frees them. No packet reaches the host after it returns.
  ~TAPIEngine();
  TAPIEngine(const TAPIEngine&) = delete;
  TAPIEngine& operator=(const TAPIEngine&) = delete;

  // Starts the workers once; returns 1.
  int Run();
  bool IsRunning() const { return running_; }

  // Hands a request to the HTTP task manager; after the exit flag is set the
  // packet is freed without delivery.
  void PostPacket(std::unique_ptr<TAPIPacket> packet);
  // Packet callbacks of the workers: deliver to the host unless stopping.
  void OnWorkerPacket(std::unique_ptr<TAPIPacket> packet);
  void OnIMPacket(std::unique_ptr<TAPIPacket> packet);

  // Service kind -> base address.
  std::string GetServerAddress(const std::string& kind);
  void SetServerAddress(const std::string& kind, const std::string& address);

  // Runs f on the session under the session mutex and returns its result.
  template <class F>
  auto ReadSession(F&& f) const {
    TMutexLock lock(sessionMutex_);
    return f(static_cast<const TEngineSession&>(session_));
  }
  template <class F>
  auto UpdateSession(F&& f) {
    TMutexLock lock(sessionMutex_);
    return f(session_);
  }
  TEngineSession Session() const { return ReadSession([](const TEngineSession& s) { return s; }); }
  std::string GetAccount() const { return ReadSession([](const TEngineSession& s) { return s.account; }); }
  std::string GetDeviceID() const { return ReadSession([](const TEngineSession& s) { return s.deviceId; }); }
  int GetDeviceType() const { return ReadSession([](const TEngineSession& s) { return s.deviceType; }); }
  int IsLoggedIn() const { return ReadSession([](const TEngineSession& s) { return s.loggedIn; }); }

  // Setters of the login replies, the pushes and the user replies. The token,
  // black list and pinned list are written through to the companion database
  // when it is open.
  void SetToken(std::string token);
  void SetBlackList(std::string list);
  void SetTop(std::string list);
  void SetAccount(std::string userId, std::string account);
  void SetUserProfile(std::string name, std::string logo, std::string bigLogo, std::string summary, int version,
                      int champFlag, std::string legalizeTag, int unJoinGroup, int crownType, int authType,
                      int allowRecommend);
  // "host:port" (no colon: port 0) into the HTTP, upload or proxy server.
  void SetHttpServer(const std::string& address);
  void SetUpServer(const std::string& address);
  void SetProxyServer(const std::string& address);
  void SetDownServer(std::string address);
  void SetDeviceType(int type);
  // Logout: saved "ISLOGIN" = "0", logged out, IM unregister command queued.
  void Unregister();

  // The account's databases as the facade holds them (null until opened).
  std::shared_ptr<TDBManager> GetDBManager() const;
  std::shared_ptr<InfoDBManager> GetInfoDBManager() const;

  TAPIInterface* Facade() const { return facade_; }
  THttpTaskManager& HttpTaskManager() { return *httpTaskManager_; }
  TIMConnection& IMConnection() { return *imConnection_; }
  AliOSSFile& OssFile() { return *ossFile_; }
  TLogFile& GetHttpLog() { return *httpLog_; }
  LocalDataPathMgr& PathManager() { return *pathManager_; }

  // Warms the address cache with the upload server and, when the login named
  // one, the file-storage tracker (port 23000 unless the login gave another).
  void ResolveServers();

  // Marks the balance queries of a build under review: "audit=1" is added to
  // their URLs when the review text names all three application texts.
  std::string RewriteUrl(const std::string& url) const;

  // The 16-character request signature of a and b with salt `kind` (0..3);
  // "" for another kind.
  static std::string MakeSign(const std::string& a, const std::string& b, int kind);

  // --- Account caches, saved values and the QR-login poller ---
  TContactCache& ContactCache() { return *contactCache_; }
  TGroupCache& GroupCache() { return *groupCache_; }
  TQRLoginPoller& QRLoginPoller() { return *qrLoginPoller_; }
  // Fills the session and the server map from the saved values of the
  // companion database; without one, or when its query fails, nothing changes.
  void LoadSavedInfo();
  // Fills the conversation ids of conversations and messages once per
  // companion database (flag "INITACCCOUNTID"); needs both databases.
  void MigrateConversationIds();
  // --- end ---

  static const char* GetLibVersion() { return "202"; }
  static const char* GetSystemName() { return "WINDOWS"; }

 private:
  mutable TBaseMutex sessionMutex_;
  TEngineSession session_;
  TBaseMutex serverMapMutex_;
  std::map<std::string, std::string> serverMap_;
  TAPIInterface* facade_;
  bool running_ = false;
  std::unique_ptr<TLogFile> httpLog_;
  LocalDataPathMgr* pathManager_;
  std::unique_ptr<THttpTaskManager> httpTaskManager_;
  std::unique_ptr<TIMConnection> imConnection_;
  std::unique_ptr<AliOSSFile> ossFile_;
  std::unique_ptr<TContactCache> contactCache_;
  std::unique_ptr<TGroupCache> groupCache_;
  std::unique_ptr<TQRLoginPoller> qrLoginPoller_;
};

// 1 when the host has a usable local IPv4 address (loopback counts when it is
// the only one), else 0. The HTTP and TLS clients test it before connecting.
int HasLocalAddress();

// {"code": 1, "msg": "OK", "result": {<items>}}, items being JSON items
// each followed by a comma.
std::string BuildResultJson(const std::string& items);

// The account without its "@domain" part.
std::string StripAccountDomain(const std::string& account);
