// The whole register road against the test peer: HTTP login (account request
// and user-info login), the probes, the signed UDP login, event 100004.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/api_codes.h"
#include "engine/engine.h"
#include "base/log_file.h"
#include "base/os_base.h"
#include "core/plugin_state.h"
#include "db/db_manager.h"
#include "im/im_server.h"
#include "im_server.h"
#include "login_service.h"
#include "support/temp_dir.h"
#include "support/test_host.h"
#include "test_peer.h"

// The shipped sinks never open a file; a test hands them one.
class TLogFileTestAccess {
 public:
  static void Attach(TLogFile& log, std::FILE* file) {
    log.file_ = file;
    log.mutex_ = std::make_unique<TBaseMutex>();
  }
  static void Detach(TLogFile& log) {
    if (log.file_) std::fclose(log.file_);
    log.file_ = nullptr;
  }
};

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// While it lives, the process's standard output goes to a file.
class StdoutCapture {
 public:
  explicit StdoutCapture(const std::string& path) {
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    std::FILE* file = std::fopen(path.c_str(), "w");
    dup2(fileno(file), STDOUT_FILENO);
    std::fclose(file);
  }
  ~StdoutCapture() {
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
  }

 private:
  int saved_ = -1;
};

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

// A sign-in with the HTTP and IM logs open and standard output captured:
// the lines are there (the requests and datagrams of the login), and none of
// them shows the verification code, its signature, a token or the IM login
// key.
TEST_F(RegisterEndToEnd, TheLogsOfASignInHoldNoSecret) {
  account.verifyCode = "842913";
  account.accountToken = "account-token-5f8e2c71b9d04a36";
  account.accessToken = "access-token-9c1e7d45a2b8f063";
  account.regToken = "reg-token-3b7f1a9e6d2c8054";
  OpenAccount();
  const std::string httpLog = dir.File("http.log"), imLog = dir.File("im.log"), out = dir.File("stdout.txt");
  TLogFileTestAccess::Attach(GetAPIEngine()->GetHttpLog(), std::fopen(httpLog.c_str(), "w"));
  TLogFileTestAccess::Attach(GetIMLog(), std::fopen(imLog.c_str(), "w"));
  bool signedIn = false;
  {
    StdoutCapture capture(out);
    if (host.SetMobileLogin(account.phone.c_str(), account.nationCode.c_str(), account.verifyCode.c_str(),
                            account.deviceId.c_str(), 1) == 1 &&
        host.MakeRegister() == 1) {
      signedIn = host.WaitForCount(_EVENT_LOGIN_SUCCESS, 1, std::chrono::seconds(20));
    }
  }
  host.Release();
  TLogFileTestAccess::Detach(GetIMLog());
  ASSERT_TRUE(signedIn);
  const std::vector<PeerImLogin> logins = im.Logins();
  ASSERT_EQ(logins.size(), 1u);
  std::string imKey;
  for (const auto& [name, value] : logins[0].envelope.params)
    if (name == "key") imKey = value;
  ASSERT_FALSE(imKey.empty());

  const std::string http = ReadFile(httpLog), datagrams = ReadFile(imLog), terminal = ReadFile(out);
  ASSERT_NE(http.find("/navigation/user/register.do"), std::string::npos) << http;
  ASSERT_NE(http.find("/userinfo/user/login.do"), std::string::npos) << http;
  EXPECT_NE(http.find("VD-IM-TOKEN: ***"), std::string::npos) << "the line keeps its place, masked";
  ASSERT_NE(datagrams.find("\"login\""), std::string::npos) << datagrams;
  const struct {
    const char* what;
    std::string secret;
  } secrets[] = {
      {"verification code", account.verifyCode},
      {"signed verification code", TPeerLoginService::SignVerifyCode(account.verifyCode)},
      {"account token", account.accountToken},
      {"login token", TPeerLoginService::Md5Hex(account.accountToken + "70315928460172839456102938475610")},
      {"access token", account.accessToken},
      {"registration token", account.regToken},
      {"IM login key", imKey},
  };
  for (const auto& s : secrets) {
    EXPECT_EQ(http.find(s.secret), std::string::npos) << s.what << " in the HTTP log";
    EXPECT_EQ(datagrams.find(s.secret), std::string::npos) << s.what << " in the IM log";
    EXPECT_EQ(terminal.find(s.secret), std::string::npos) << s.what << " on standard output";
  }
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
