// The service the login manager's tests talk to (HTTP and HTTPS, the IM
// server with its session side, one account that also signs in by the QR
// code user given), a receiver that hears every delivery, then the core.
// One test binary includes it once and registers `LoginPeerEnvironment`; a
// benchmark calls StartLoginPeer itself.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "core/im_ui_interface.h"
#include "core/singletons.h"
#include "im_server.h"
#include "login/im_login_manager.h"
#include "login/im_login_manager_p.h"
#include "login_service.h"
#include "login_side.h"
#include "support/bridge_peer.h"
#include "support/delivery_recorder.h"

namespace login_peer {

// The core's answer to its own start-up download: the core is up.
constexpr int kStartupDownloadAnswer = 200209;

inline ImUiInterface* bridge() { return ImUiInterface::instance(); }
inline ImLoginManager* manager() { return ImLoginManager::instance(); }
inline ImLoginManagerPrivate* state() { return manager()->d_func(); }

inline TBridgePeer g_peer;
inline TestImServer g_im;
inline std::unique_ptr<TPeerLoginService> g_service;
inline std::unique_ptr<TPeerLoginSide> g_side;
inline TDeliveryRecorder* g_recorder = nullptr;

// Starts the service (HTTP and HTTPS, the IM server with its session side,
// one account that also signs in by the QR code user given), the receiver,
// then the core, and waits until the core is up. adjust, when given,
// changes the account before the service learns it (the peer is up by then,
// so it may name the peer's ports). False when any part fails.
inline bool StartLoginPeer(const std::string& qrUser, const std::function<void(TPeerAccount&)>& adjust = nullptr) {
  if (!g_peer.Start(true) || !g_im.Start()) return false;
  g_im.SetSessionSide(true);
  g_service = std::make_unique<TPeerLoginService>(g_peer.http());
  g_side = std::make_unique<TPeerLoginSide>(g_peer.http());
  TPeerAccount account;
  account.ucUserId = qrUser;
  account.proxyServer = "127.0.0.1:" + std::to_string(g_im.Port());
  if (adjust) adjust(account);
  g_service->AddAccount(account);
  g_recorder = new TDeliveryRecorder;
  bridge()->initInterface();
  return RunEventsUntil([] { return !g_recorder->of(kStartupDownloadAnswer).empty(); });
}

// Stops the core, the singletons and the service. The listeners stop before
// the services whose handlers they call go: a request still being served
// would otherwise run in a service already gone.
inline void StopLoginPeer() {
  bridge()->releaseInterface();
  HSingletons::DeleteAll();
  delete g_recorder;
  g_recorder = nullptr;
  g_im.Stop();
  g_peer.Stop();
  g_side.reset();
  g_service.reset();
}

// Waits until the answers of the requests an accepted login starts (the
// remote configuration, the version check, the system configuration, the
// client information) are back, so none is in flight afterwards.
inline bool AwaitStartUpAnswers() {
  ImLoginManagerPrivate* d = state();
  const int appCfg = d->m_nAppCfgDid, version = d->m_nCheckVersionDid, sysConfig = d->m_nGetSysConfigDid,
            setInfo = d->m_nSetInfo;
  return RunEventsUntil([=] {
    return g_recorder->find(200104, appCfg) && g_recorder->find(200102, version) &&
           g_recorder->find(200101, sysConfig) && g_recorder->find(200102, setInfo);
  });
}

// Logs the manager out and waits for the exit notice and, while the session
// is up, the IM server's five goodbyes. False on time-out.
inline bool LogOutManager(bool online) {
  const int goodbyes = g_im.SessionCounts().logouts;
  const size_t exits = g_peer.RequestsOf(TPeerLoginSide::kExitPath).size();
  manager()->logout();
  return RunEventsUntil([=] {
    return g_peer.RequestsOf(TPeerLoginSide::kExitPath).size() > exits &&
           (!online || g_im.SessionCounts().logouts >= goodbyes + 5);
  });
}

class LoginPeerEnvironment : public ::testing::Environment {
 public:
  explicit LoginPeerEnvironment(std::string qrUser, std::function<void(TPeerAccount&)> adjust = nullptr)
      : qrUser_(std::move(qrUser)), adjust_(std::move(adjust)) {}

  void SetUp() override { ASSERT_TRUE(StartLoginPeer(qrUser_, adjust_)); }
  void TearDown() override { StopLoginPeer(); }

 private:
  std::string qrUser_;
  std::function<void(TPeerAccount&)> adjust_;
};

}  // namespace login_peer
