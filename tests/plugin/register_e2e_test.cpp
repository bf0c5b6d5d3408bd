// The whole register road against the test peer: HTTP login (account request
// and user-info login), the probes, the signed UDP login, event 100004.
#include <gtest/gtest.h>

#include "core/api_codes.h"
#include "engine/engine.h"
#include "core/plugin_state.h"
#include "im_server.h"
#include "login_service.h"
#include "support/temp_dir.h"
#include "support/test_host.h"
#include "test_peer.h"

namespace {

TEST(RegisterEndToEnd, PhoneLoginReachesTheIMServerAndIsAccepted) {
  TestPeer http;
  ASSERT_TRUE(http.Start());
  TestImServer im;
  ASSERT_TRUE(im.Start());
  im.SetSessionSide(true);
  TPeerLoginService service(http);
  TPeerAccount account;
  account.proxyServer = "127.0.0.1:" + std::to_string(im.Port());
  service.AddAccount(account);

  TempDir dir;
  TestHost host;
  host.Start();
  host.SetServerInfo("127.0.0.1", http.HttpPort());
  host.SetDeviceType(2);
  ASSERT_EQ(host.SetDatabase(dir.File("VordaChat.db").c_str()), 2);
  ASSERT_EQ(host.SetMobileLogin(account.phone.c_str(), account.nationCode.c_str(), account.verifyCode.c_str(),
                                account.deviceId.c_str(), 1),
            1);
  ASSERT_EQ(host.MakeRegister(), 1);

  ASSERT_TRUE(host.WaitForCount(_EVENT_LOGIN_SUCCESS, 1, std::chrono::seconds(20)))
      << "failures seen by the peer: " << service.Failures().size();
  HostEvent accepted = host.EventsOf(_EVENT_LOGIN_SUCCESS).at(0);
  EXPECT_NE(accepted.text.find("Tester"), std::string::npos) << "the login summary: " << accepted.text;
  EXPECT_EQ(host.LoginState(), 1);
  EXPECT_EQ(host.IsLogin(), 1);
  EXPECT_STREQ(host.GetToken(), account.accessToken.c_str());
  EXPECT_STREQ(host.GetMyName(), "Tester");
  EXPECT_EQ(GetAPIEngine()->GetServerAddress("USERSERVER"), "127.0.0.1:" + std::to_string(http.HttpPort()));
  ASSERT_EQ(im.Logins().size(), 1u);
  EXPECT_TRUE(service.Failures().empty());
  host.Release();
}

}  // namespace
