// The service the login manager's tests talk to (HTTP and HTTPS, the IM
// server with its session side, one account that also signs in by the QR
// code user given), a receiver that hears every delivery, then the core.
// One test binary includes it once and registers `LoginPeerEnvironment`.
#pragma once

#include <gtest/gtest.h>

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

class LoginPeerEnvironment : public ::testing::Environment {
 public:
  explicit LoginPeerEnvironment(std::string qrUser) : qrUser_(std::move(qrUser)) {}

  void SetUp() override {
    ASSERT_TRUE(g_peer.Start(true));
    ASSERT_TRUE(g_im.Start());
    g_im.SetSessionSide(true);
    g_service = std::make_unique<TPeerLoginService>(g_peer.http());
    g_side = std::make_unique<TPeerLoginSide>(g_peer.http());
    TPeerAccount account;
    account.ucUserId = qrUser_;
    account.proxyServer = "127.0.0.1:" + std::to_string(g_im.Port());
    g_service->AddAccount(account);
    g_recorder = new TDeliveryRecorder;
    bridge()->initInterface();
    ASSERT_TRUE(RunEventsUntil([] { return !g_recorder->of(kStartupDownloadAnswer).empty(); }));
  }

  void TearDown() override {
    bridge()->releaseInterface();
    HSingletons::DeleteAll();
    delete g_recorder;
    g_side.reset();
    g_service.reset();
    g_im.Stop();
    g_peer.Stop();
  }

 private:
  std::string qrUser_;
};

}  // namespace login_peer
