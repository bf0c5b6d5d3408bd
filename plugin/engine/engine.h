// The library's one core object: session settings, login data, own profile,
// server addresses, and every long-lived worker, which it builds with what
// each needs and wires together. The facade reaches it through
// GetAPIEngine(); the layers below see only its session view, event sink and
// session store.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "base/os_base.h"
#include "core/event_sink.h"
#include "core/packet_sink.h"
#include "im/session_store.h"
#include "net/http_routes.h"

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
class TSyncManager;
struct TFacadeState;
struct TMsgSession;

class TAPIEngine final : public TSessionStore, public TEventSink {
 public:
  // deliver hands a packet to the host's callback; databases are the account
  // databases the facade holds.
  TAPIEngine(TPacketSink deliver, TFacadeState& databases);
  // The orderly stop: raises the exit flag, stops and joins every worker, then
  // frees them. No packet reaches the host after it returns.
  ~TAPIEngine();
  TAPIEngine(const TAPIEngine&) = delete;
  TAPIEngine& operator=(const TAPIEngine&) = delete;

  // Starts the workers once; returns 1.
  int Run();
  bool IsRunning() const { return running_; }

  // Hands a request to the HTTP task manager (or to the sink a test set in
  // its place); after the exit flag is set the packet is freed without
  // delivery.
  void PostPacket(std::unique_ptr<TAPIPacket> packet);
  // Sends the requests of PostPacket to `sink` instead, so a test sees each
  // packet as the facade built it; an empty sink restores the task manager.
  void SetRequestSink(TPacketSink sink);
  // Packet callbacks of the workers: deliver to the host unless stopping.
  void OnWorkerPacket(std::unique_ptr<TAPIPacket> packet);
  void OnIMPacket(std::unique_ptr<TAPIPacket> packet);

  // Event packet to OnWorkerPacket.
  void RaiseEvent(int code, int status, int dialogID, std::string text) override;

  // Service kind -> base address.
  std::string GetServerAddress(const std::string& kind) const override;
  void SetServerAddress(const std::string& kind, const std::string& address) override;
  std::string GetStorageHost() const override;

  // Runs f on the session under the session mutex and returns its result.
  template <class F>
  auto ReadSession(F&& f) const {
    TMutexLock lock(sessionMutex_);
    return f(static_cast<const TEngineSession&>(session_));
  }
  void UpdateSession(const std::function<void(TEngineSession&)>& f) override;
  TEngineSession Session() const override { return ReadSession([](const TEngineSession& s) { return s; }); }
  std::string GetAccount() const override {
    return ReadSession([](const TEngineSession& s) { return s.account; });
  }
  std::string GetDeviceID() const { return ReadSession([](const TEngineSession& s) { return s.deviceId; }); }
  int GetDeviceType() const { return ReadSession([](const TEngineSession& s) { return s.deviceType; }); }
  int IsLoggedIn() const { return ReadSession([](const TEngineSession& s) { return s.loggedIn; }); }

  // Setters of the login replies, the pushes and the user replies. The token
  // is written through to the companion database when it is open.
  void SetToken(std::string token) override;
  void SetAccount(std::string userId, std::string account) override;
  void SetUserProfile(std::string name, std::string logo, std::string bigLogo, std::string summary, int version,
                      int champFlag, std::string legalizeTag, int unJoinGroup, int crownType, int authType,
                      int allowRecommend) override;
  // "host:port" (no colon: port 0) into the HTTP, upload or proxy server.
  void SetHttpServer(const std::string& address) override;
  void SetUpServer(const std::string& address) override;
  void SetProxyServer(const std::string& address) override;
  void SetDownServer(std::string address) override;
  void SetDeviceType(int type);
  // Logout: saved "ISLOGIN" = "0", logged out, IM unregister command queued.
  void Unregister();

  // The account's databases as the facade holds them (null until opened).
  std::shared_ptr<TDBManager> GetDBManager() const override;
  std::shared_ptr<InfoDBManager> GetInfoDBManager() const override;

  THttpTaskManager& HttpTaskManager() override { return *httpTaskManager_; }
  void OpenAccountOnSignIn() override;
  TSyncManager& SyncManager() { return *syncManager_; }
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

  // The session a message handler works in: the account database, the own
  // account and profile, the open conversation, the pending history fetches
  // and the contact cache, as they are now.
  TMsgSession MessageSession();

 private:
  mutable TBaseMutex sessionMutex_;
  TEngineSession session_;
  mutable TBaseMutex serverMapMutex_;
  std::map<std::string, std::string> serverMap_;
  std::mutex requestSinkMutex_;
  TPacketSink requestSink_;  // guarded by requestSinkMutex_
  TPacketSink deliver_;
  TFacadeState& databases_;
  bool running_ = false;
  std::unique_ptr<TLogFile> httpLog_;
  LocalDataPathMgr* pathManager_;
  std::unique_ptr<THttpTaskManager> httpTaskManager_;
  std::unique_ptr<TSyncManager> syncManager_;
  std::unique_ptr<TIMConnection> imConnection_;
  std::unique_ptr<AliOSSFile> ossFile_;
  std::unique_ptr<TContactCache> contactCache_;
  std::unique_ptr<TGroupCache> groupCache_;
  std::unique_ptr<TQRLoginPoller> qrLoginPoller_;

  void InstallHttpRoutes();
  void InstallPushRoutes();
  // The task factory of an account-bound request: when the request is
  // queued, `make` builds its handler over the session of that moment. The
  // handler runs only while that session is still the current one, its HTTP
  // requests carrying the session's token; under another session (another
  // account, or other databases) the request is answered kTaskNotRun and
  // touches nothing.
  THttpRoutes::TTaskFactory BoundToSession(std::function<THttpRoutes::TTaskHandler(const TMsgSession&)> make);
  // The current token when `session` is still the current session (the same
  // account and databases); nothing when another has taken its place.
  std::optional<std::string> TokenIfCurrent(const TMsgSession& session) const;
  bool UpdateOwnDetail(const std::string& content);
};

// 1 when the host has a usable local IPv4 address (loopback counts when it is
// the only one), else 0. The HTTP and TLS clients test it before connecting.
int HasLocalAddress();

// The account without its "@domain" part.
std::string StripAccountDomain(const std::string& account);
