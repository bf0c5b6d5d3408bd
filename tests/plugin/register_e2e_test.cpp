// The whole register road against the test peer: HTTP login (account request
// and user-info login), the probes, the signed UDP login, event 100004.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/api_codes.h"
#include "engine/engine.h"
#include "core/plugin_state.h"
#include "db/db_manager.h"
#include "im_server.h"
#include "login_service.h"
#include "support/temp_dir.h"
#include "support/test_host.h"
#include "test_peer.h"

namespace {

// The service side (HTTP login service and IM server on the peer) and a host
// with a fresh account database pointed at it.
class RegisterEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(http.Start());
    ASSERT_TRUE(im.Start());
    im.SetSessionSide(true);
    service = std::make_unique<TPeerLoginService>(http);
    account.proxyServer = "127.0.0.1:" + std::to_string(im.Port());
  }
  // Adds the account to the service and opens its database in the host.
  void OpenAccount() {
    service->AddAccount(account);
    host.Start();
    host.SetServerInfo("127.0.0.1", http.HttpPort());
    host.SetDeviceType(2);
    ASSERT_EQ(host.SetDatabase(dir.File("VordaChat.db").c_str()), 2);
  }

  TestPeer http;
  TestImServer im;
  std::unique_ptr<TPeerLoginService> service;
  TPeerAccount account;
  TempDir dir;
  TestHost host;
};

TEST_F(RegisterEndToEnd, PhoneLoginReachesTheIMServerAndIsAccepted) {
  OpenAccount();
  ASSERT_EQ(host.SetMobileLogin(account.phone.c_str(), account.nationCode.c_str(), account.verifyCode.c_str(),
                                account.deviceId.c_str(), 1),
            1);
  ASSERT_EQ(host.MakeRegister(), 1);

  ASSERT_TRUE(host.WaitForCount(_EVENT_LOGIN_SUCCESS, 1, std::chrono::seconds(20)))
      << "failures seen by the peer: " << service->Failures().size();
  HostEvent accepted = host.EventsOf(_EVENT_LOGIN_SUCCESS).at(0);
  EXPECT_NE(accepted.text.find("Tester"), std::string::npos) << "the login summary: " << accepted.text;
  EXPECT_EQ(host.LoginState(), 1);
  EXPECT_EQ(host.IsLogin(), 1);
  EXPECT_STREQ(host.GetToken(), account.accessToken.c_str());
  EXPECT_STREQ(host.GetMyName(), "Tester");
  EXPECT_EQ(GetAPIEngine()->GetServerAddress("USERSERVER"), "127.0.0.1:" + std::to_string(http.HttpPort()));
  ASSERT_EQ(im.Logins().size(), 1u);
  EXPECT_TRUE(service->Failures().empty());
  host.Release();
}

// Each login setter replaces the login kinds set before it, so after a
// logout the next login asks for its own account request: a QR login after a
// phone login asks for the account info, a phone login after a ticket login
// for the phone registration.
TEST_F(RegisterEndToEnd, EachLoginKindAsksForItsOwnAccountRequest) {
  account.ucUserId = "qr-user-1";
  account.ticket = "ticket-1";
  OpenAccount();

  auto phone = [&] {
    return host.SetMobileLogin(account.phone.c_str(), account.nationCode.c_str(), account.verifyCode.c_str(),
                               account.deviceId.c_str(), 1);
  };
  auto qr = [&] { return host.SetQRLogin(account.ucUserId.c_str(), account.deviceId.c_str(), 1); };
  auto ticket = [&] {
    return host.SetTicketLogin(account.ticket.c_str(), account.deviceId.c_str(), 1, account.phone.c_str());
  };
  struct Round {
    const char* what;
    std::function<int()> set;
    std::string path;
  } rounds[] = {
      {"phone", phone, "/navigation/user/register.do"},
      {"QR after phone", qr, "/navigation/user/accountinfo.do"},
      {"ticket after QR", ticket, "/navigation/user/regticket.do"},
      {"phone after ticket", phone, "/navigation/user/register.do"},
  };
  size_t logins = 0;
  for (const Round& round : rounds) {
    http.ClearRequests();
    ASSERT_EQ(round.set(), 1) << round.what;
    ASSERT_EQ(host.MakeRegister(), 1);
    ASSERT_TRUE(host.WaitForCount(_EVENT_LOGIN_SUCCESS, ++logins, std::chrono::seconds(20))) << round.what;
    std::vector<std::string> asked;
    for (const TPeerRequest& r : http.Requests())
      if (r.target.rfind("/navigation/user/", 0) == 0) asked.push_back(r.target);
    EXPECT_EQ(asked, std::vector<std::string>{round.path}) << round.what;
    ASSERT_EQ(host.MakeUnRegister(), 1);
  }
  EXPECT_TRUE(service->Failures().empty()) << service->Failures().at(0);
  host.Release();
}

// The saved server kinds are loaded with the account's database, and only a
// successful login replaces them. When the service comes back on other ports
// (here: a first service stopped, a second one started), login.do must not
// stay bound to the saved, dead "USERSERVER": it is tried once more at the
// server the session was set to, whose reply refreshes the saved kinds. Each
// sign-in is a program run of its own: a fresh host opens the database.
TEST_F(RegisterEndToEnd, ADeadSavedUserServerFallsBackToTheSessionServer) {
  auto signIn = [&](TestHost& run, int port) {
    run.Start();
    run.SetServerInfo("127.0.0.1", port);
    run.SetDeviceType(2);
    ASSERT_EQ(run.SetDatabase(dir.File("VordaChat.db").c_str()), 2);
    ASSERT_EQ(run.SetMobileLogin(account.phone.c_str(), account.nationCode.c_str(), account.verifyCode.c_str(),
                                 account.deviceId.c_str(), 1),
              1);
    ASSERT_EQ(run.MakeRegister(), 1);
    ASSERT_TRUE(run.WaitFor([](const std::vector<HostEvent>& events) {
      for (const HostEvent& e : events)
        if (e.method == _EVENT_LOGIN_SUCCESS || e.method == _EVENT_LOGIN_FAIL) return true;
      return false;
    }, std::chrono::seconds(20)));
    ASSERT_TRUE(run.EventsOf(_EVENT_LOGIN_FAIL).empty())
        << "refused with status " << run.EventsOf(_EVENT_LOGIN_FAIL).at(0).status;
  };
  auto savedUserServer = [] { return GetAPIEngine()->GetInfoDBManager()->GetSaveInfo(4, "USERSERVER"); };

  {
    TestPeer first;
    ASSERT_TRUE(first.Start());
    TPeerLoginService firstService(first);
    firstService.AddAccount(account);
    TestHost run;
    signIn(run, first.HttpPort());
    ASSERT_EQ(savedUserServer(), "127.0.0.1:" + std::to_string(first.HttpPort()));
    ASSERT_EQ(run.MakeUnRegister(), 1);
    run.Release();
    first.Stop();
  }

  service->AddAccount(account);
  TestHost run;
  signIn(run, http.HttpPort());
  EXPECT_EQ(run.LoginState(), 1);
  const std::string address = "127.0.0.1:" + std::to_string(http.HttpPort());
  EXPECT_EQ(GetAPIEngine()->GetServerAddress("USERSERVER"), address);
  EXPECT_EQ(savedUserServer(), address);
  size_t logins = 0;
  for (const TPeerRequest& r : http.Requests()) logins += r.path == "/userinfo/user/login.do";
  EXPECT_EQ(logins, 1u);
  EXPECT_TRUE(service->Failures().empty()) << service->Failures().at(0);
  run.Release();
}

}  // namespace
