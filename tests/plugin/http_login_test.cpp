/*
 * Drives the HTTP login against a local peer and checks both ends: the exact bytes the client
 * sent, and the session, server addresses and saved values left afterwards. A test picks a login
 * kind through the host, runs the account request and then the login request, and reads the
 * outcome from the peer's recorded requests, the engine and the info database. The engine, the
 * registration token and the login results are reached through free functions rather than fixture
 * members, so set-up resets what a test depends on.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/engine.h"
#include "core/plugin_state.h"
#include "base/json_util.h"
#include "db/db_manager.h"
#include "im/http_login.h"
#include "login_service.h"
#include "support/temp_dir.h"
#include "support/test_host.h"
#include "test_peer.h"

namespace {

// The first three paths belong to the account step, one per login kind: phone code, ticket and QR.
// The last is the second step, which all kinds share.
constexpr char kRegister[] = "/navigation/user/register.do";
constexpr char kRegTicket[] = "/navigation/user/regticket.do";
constexpr char kAccountInfo[] = "/navigation/user/accountinfo.do";
constexpr char kLogin[] = "/userinfo/user/login.do";

class HttpLoginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The peer has to be up first, because its port goes into the server settings below. A fatal
    // failure in SetUp makes gtest skip the test body.
    ASSERT_TRUE(peer.Start());
    service = std::make_unique<TPeerLoginService>(peer);
    account.ticket = "ticket-1";
    account.ucUserId = "uc-1";
    service->AddAccount(account);
    // The token lives outside the fixture, so one set by an earlier test in the same process would
    // otherwise change the QR login's header digest.
    SetRegistrationToken("");
    host.Start();
    host.SetServerInfo("127.0.0.1", peer.HttpPort());
    // This 2 is the value expected as "devicetype" in the request bodies.
    host.SetDeviceType(2);
    ASSERT_EQ(host.SetDatabase(dir.File("VordaChat.db").c_str()), 2);
  }

  TAPIEngine& engine() { return *GetAPIEngine(); }
  InfoDBManager& info() { return *engine().GetInfoDBManager(); }
  std::string Self() const { return "127.0.0.1:" + std::to_string(peer.HttpPort()); }

  // Both steps, as the connection controller runs them.
  int RunLogin() {
    // One object runs both steps, and the second runs only if the first succeeded. The returned
    // code can therefore come from either step: a register reply of -8 ends here without a login
    // request.
    THttpLogin login(engine());
    int code = login.GetLoginInfo();
    return code == kLoginOk ? login.Login() : code;
  }

  // The recorded requests of a path.
  std::vector<TPeerRequest> RequestsOf(const std::string& path) {
    // The matches are copies in recorded order, so they stay usable after the peer's list is
    // cleared.
    std::vector<TPeerRequest> out;
    for (const TPeerRequest& r : peer.Requests())
      if (r.path == path) out.push_back(r);
    return out;
  }

  // The body the client must have sent: `items` after the request's own
  // transaction id, which must be the body's first member.
  static std::string ExpectedBody(const TPeerRequest& request, const std::string& items) {
    // The id differs per request, so it is taken from the request itself. The comparison then
    // proves its position and length, not its value.
    const std::string tid = Plugin().GetJsonString(Plugin().ParseJson(request.body), "transid");
    // A non-fatal check is required here, since gtest's ASSERT macros only compile in functions
    // returning void.
    EXPECT_EQ(tid.size(), 34u);
    // The result is compared as text, so member order and spacing count: a blank follows each
    // colon and none follows a comma.
    return "{\"transid\": \"" + tid + "\"," + items + "}";
  }

  // The header block of a login request.
  std::string ExpectedHeader(const std::string& path, const std::string& token, size_t bodyLength) {
    // With an empty token the whole VD-IM-TOKEN line is absent, rather than present with no value.
    // Header order and the two blanks after "Accept:" are part of the comparison.
    return "POST " + path + " HTTP/1.1\r\nAccept:  */*\r\nAccept-Language: zh-cn\r\n" +
           "User-Agent: VordaChatClient/1.0\r\nConnection: Keep-Alive\r\n" +
           (token.empty() ? "" : "VD-IM-TOKEN: " + token + "\r\n") +
           "Content-Type: application/json\r\nAccept-Encoding: gzip,deflate\r\nHost: " + Self() +
           "\r\nContent-Length: " + std::to_string(bodyLength) + "\r\n\r\n";
  }

  void ExpectLoginRequest(const std::string& items) {
    auto requests = RequestsOf(kLogin);
    // A fatal failure leaves only this helper, protecting the index below; the calling test
    // carries on.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].body, ExpectedBody(requests[0], items));
    // The token header is the MD5 of the account token followed by a fixed digit string. It uses
    // the fixture's account, so this helper fits only logins of that account.
    EXPECT_EQ(requests[0].rawHeader,
              ExpectedHeader(kLogin, TPeerLoginService::Md5Hex(account.accountToken + "70315928460172839456102938475610"),
                             requests[0].body.size()));
  }

  // Everything a successful login leaves in the engine and the saved values.
  void ExpectLoggedIn() {
    // One copy of the session is taken so that all fields are compared from the same state.
    // Several expected values below are literals, which ties this check to the fixture's account.
    const TEngineSession s = engine().Session();
    EXPECT_EQ(s.userId, account.userId);
    EXPECT_EQ(s.account, account.account);
    EXPECT_EQ(s.token, account.accessToken);
    EXPECT_EQ(s.name, account.name);
    EXPECT_EQ(s.logo, account.icon);
    EXPECT_EQ(s.bigLogo, account.bigIcon);
    EXPECT_EQ(s.summary, account.summary);
    EXPECT_EQ(s.version, account.userVersion);
    EXPECT_EQ(s.champFlag, account.champFlag);
    EXPECT_EQ(s.crownType, account.crownType);
    EXPECT_EQ(s.authType, account.authType);
    EXPECT_EQ(s.allowRecommend, account.allowRecommend);
    EXPECT_EQ(s.httpHost, "127.0.0.1");
    EXPECT_EQ(s.httpPort, peer.HttpPort());
    EXPECT_EQ(s.upPort, peer.HttpPort());
    EXPECT_EQ(s.proxyHost, "127.0.0.1");
    EXPECT_EQ(s.proxyPort, 3294);
    EXPECT_EQ(s.downServer, peer.HttpBase());
    EXPECT_EQ(s.redPacketUrl, account.redUrl);
    EXPECT_EQ(engine().GetServerAddress("vorda.test"), "127.0.0.1") << "domainlist";
    // Each server kind must be found twice, in the engine's address table and in the saved values
    // under type 4. The login's own values are saved under type 1.
    for (const std::string& kind : TPeerLoginService::ServerKinds()) {
      EXPECT_EQ(engine().GetServerAddress(kind), Self()) << kind;
      EXPECT_EQ(info().GetSaveInfo(4, kind), Self()) << kind;
    }
    // Saved values are text, so numbers and flags come back as "7", "1" or "0". Key spelling
    // matters, including the lower-case "ucuserid".
    for (const auto& saved : std::vector<std::pair<const char*, std::string>>{
             {"REGSTATE", "1"},         {"USERID", account.userId},    {"ACCOUNT", account.account},
             {"HTTPSERVER", Self()},    {"REGTOKEN", account.regToken}, {"ucuserid", account.ucUserId},
             {"LOGINSTATE", "1"},       {"NAME", account.name},        {"VERSION", "7"},
             {"TOKEN", account.accessToken}, {"PROXYSERVER", "127.0.0.1:3294"}, {"ALLOWRECOMMAND", "0"}}) {
      EXPECT_EQ(info().GetSaveInfo(1, saved.first), saved.second) << saved.first;
    }
    const TLoginResults results = GetLoginResults();
    // Also an exact text comparison: userversion is a quoted string, while usertype, champflag and
    // the other numbers are bare.
    EXPECT_EQ(results.summary,
              "{\"code\": 1,\"msg\": \"OK\",\"result\": {\"name\": \"Tester\",\"icon\": \"" + account.icon +
                  "\",\"bigicon\": \"" + account.bigIcon +
                  "\",\"summary\": \"hello\",\"usertype\": 1,\"userversion\": \"7\",\"redurl\": \"" + account.redUrl +
                  "\",\"champflag\": 1,\"legalizetag\": \"tag\",\"crowntype\": 2,\"authtype\": 3,\"firstreg\": 0}}");
    EXPECT_EQ(results.storageHost, "127.0.0.1");
    EXPECT_EQ(results.storagePort, 23000);
    EXPECT_EQ(results.friendVersion, 5);
    // Indexing the first failure is fine on success, because gtest evaluates the streamed message
    // only when the check fails, and then the list has an entry.
    EXPECT_TRUE(service->Failures().empty()) << service->Failures()[0];
  }

  // Members are destroyed in reverse order, so the host goes before the directory holding its
  // database, and the service goes before the peer it was built on.
  TestPeer peer;
  std::unique_ptr<TPeerLoginService> service;
  TPeerAccount account;
  TempDir dir;
  TestHost host;
};

TEST_F(HttpLoginTest, PhoneLoginSignsTheCodeAndStoresEverything) {
  ASSERT_EQ(host.SetMobileLogin(account.phone.c_str(), "86", account.verifyCode.c_str(), "device-1", 1), 1);
  ASSERT_EQ(RunLogin(), kLoginOk);

  auto requests = RequestsOf(kRegister);
  ASSERT_EQ(requests.size(), 1u);
  // The code typed by the user is expected only in signed form; "123456" itself does not appear in
  // the body.
  EXPECT_EQ(requests[0].body,
            ExpectedBody(requests[0], "\"system\": \"WINDOWS\",\"libver\": \"202\",\"devicetype\": 2,"
                                      "\"mobile\": \"13800138000\",\"nationcode\": \"86\",\"verifycode\": \"" +
                                          TPeerLoginService::SignVerifyCode("123456") + "\",\"deviceid\": \"device-1\""));
  EXPECT_EQ(requests[0].rawHeader, ExpectedHeader(kRegister, "", requests[0].body.size()));
  // The user id and account were never given to the host, so they show that the account reply
  // feeds the login request. Mobile, nation code and device id come from SetMobileLogin.
  ExpectLoginRequest(
      "\"userid\": \"10001\",\"account\": \"10001@vorda.test\",\"mobile\": \"13800138000\",\"nationcode\": \"86\","
      "\"email\": \"\",\"deviceid\": \"device-1\",\"system\": \"WINDOWS\",\"libver\": \"202\","
      "\"language\": \"zh-CN\",\"devicetype\": 2");
  ExpectLoggedIn();
}

TEST_F(HttpLoginTest, TicketLoginWinsOverAStoredPhoneAndSendsNoCode) {
  // Leaves phone credentials in place before the ticket is set, so both kinds are available when
  // the login runs.
  ASSERT_EQ(host.SetMobileLogin(account.phone.c_str(), "86", "999", "device-1", 1), 1);
  ASSERT_EQ(host.SetTicketLogin("ticket-1", "device-1", 1, account.phone.c_str()), 1);
  ASSERT_EQ(RunLogin(), kLoginOk);

  EXPECT_TRUE(RequestsOf(kRegister).empty());
  auto requests = RequestsOf(kRegTicket);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].body,
            ExpectedBody(requests[0], "\"system\": \"WINDOWS\",\"libver\": \"202\",\"devicetype\": 2,"
                                      "\"mobile\": \"13800138000\",\"ticket\": \"ticket-1\",\"deviceid\": \"device-1\""));
  EXPECT_EQ(requests[0].rawHeader, ExpectedHeader(kRegTicket, "", requests[0].body.size()));
  ExpectLoggedIn();
}

TEST_F(HttpLoginTest, QRLoginSendsTheAccountInfoTokenFromTheRegistrationToken) {
  SetRegistrationToken(account.regToken);  // as a confirmed scan leaves it
  ASSERT_EQ(host.SetQRLogin("uc-1", "device-1", 1), 1);
  ASSERT_EQ(RunLogin(), kLoginOk);

  auto requests = RequestsOf(kAccountInfo);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].body, ExpectedBody(requests[0], "\"system\": \"WINDOWS\",\"libver\": \"202\","
                                                        "\"devicetype\": 2,\"ucuserid\": \"uc-1\""));
  // The digest covers the registration token, a fixed digit string and then the device id. The
  // body has no device id, so this header is the only place it has an effect.
  EXPECT_EQ(requests[0].rawHeader,
            ExpectedHeader(kAccountInfo,
                           TPeerLoginService::Md5Hex(account.regToken + "58204719365028174639201857364092device-1"),
                           requests[0].body.size()));
  ExpectLoggedIn();
}

TEST_F(HttpLoginTest, QRLoginFallsBackToSavedValuesAndToAnEmptyToken) {
  // No registration token anywhere: the header digests the salt and device id alone.
  TPeerAccount fresh;
  fresh.userId = "20002";
  fresh.account = "20002@vorda.test";
  fresh.phone = "";
  fresh.ucUserId = "uc-2";
  fresh.regToken = "";
  service->AddAccount(fresh);
  ASSERT_EQ(host.SetQRLogin("uc-2", "device-1", 1), 1);
  // Only the account step runs in this test, as that is the request whose token header depends on
  // the registration token.
  THttpLogin first(engine());
  EXPECT_EQ(first.GetLoginInfo(), kLoginOk);
  EXPECT_TRUE(service->Failures().empty());

  // The saved "REGTOKEN" and "ucuserid" stand in for missing process values.
  info().SetSaveInfo(1, "REGTOKEN", account.regToken);
  // The previous login used uc-2, so ending up with the user id of uc-1 proves that the saved
  // value was picked up.
  info().SetSaveInfo(1, "ucuserid", "uc-1");
  ASSERT_EQ(host.SetQRLogin("", "device-1", 1), 1);
  THttpLogin second(engine());
  EXPECT_EQ(second.GetLoginInfo(), kLoginOk);
  // Login() was not called on this object, so the account step alone already sets the session's
  // user id.
  EXPECT_EQ(engine().Session().userId, account.userId);
  EXPECT_TRUE(service->Failures().empty());
}

TEST_F(HttpLoginTest, RefusalsAndBrokenRepliesMapToResultCodes) {
  // The same reply code maps differently per step: -10 gives kLoginCodeMinus10 from register but
  // kLoginUserMinus10 from login, and -8 has its own result only at register. A code of 1 is not
  // enough either: a missing result, or one that is the number 7, still fails.
  struct Case {
    const char* path;
    std::string reply;
    int want;
  } cases[] = {
      {kRegister, "{\"code\":-8}", kLoginCodeMinus8},    {kRegister, "{\"code\":-10}", kLoginCodeMinus10},
      {kRegister, "{\"code\":-12}", kLoginCodeMinus12},  {kRegister, "{\"code\":-5}", kLoginFailed},
      {kRegister, "not json", kLoginFailed},             {kRegister, "{\"code\":1}", kLoginFailed},
      {kLogin, "{\"code\":-5}", kLoginRefused},          {kLogin, "{\"code\":-10}", kLoginUserMinus10},
      {kLogin, "{\"code\":-8}", kLoginFailed},           {kLogin, "{\"code\":1,\"result\":7}", kLoginFailed},
  };
  ASSERT_EQ(host.SetMobileLogin(account.phone.c_str(), "86", account.verifyCode.c_str(), "device-1", 1), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.reply);
    // Only the named path gets the scripted reply. For the login cases the register request is
    // answered normally, otherwise the second step would not be reached.
    service->ScriptNext(c.path, c.reply);
    EXPECT_EQ(RunLogin(), c.want);
  }
  EXPECT_EQ(engine().Session().token, "") << "no failed login stores a token";
  EXPECT_EQ(info().GetSaveInfo(1, "LOGINSTATE"), "");

  // No server at all: the exchange gets no reply.
  host.SetServerInfo("127.0.0.1", 1);
  EXPECT_EQ(THttpLogin(engine()).GetLoginInfo(), kLoginNoReply);
}

TEST_F(HttpLoginTest, ATokenWithAControlByteFailsTheLoginAndIsNeverStored) {
  struct Case {
    const char* what;
    std::string token;
    int want;
  } cases[] = {
      {"CR LF and a header", "tok\r\nX-Injected: 1", kLoginFailed},
      {"bare LF", "tok\nX-Injected: 1", kLoginFailed},
      {"bare CR", "tok\rX-Injected: 1", kLoginFailed},
      {"tab", "tok\tx", kLoginFailed},
      {"byte 0x1f", "tok\x1f", kLoginFailed},
      {"a blank is kept", "tok en", kLoginOk},
  };
  int n = 0;
  // The accepted token has to stay last: the failing cases expect an empty session token and no
  // LOGINSTATE, which a successful login would leave filled. Byte 0x1f fails and a blank, 0x20,
  // passes, which fixes the boundary.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TPeerAccount odd = account;
    odd.userId = std::to_string(50000 + n);
    odd.account = odd.userId + "@vorda.test";
    // The increment sits here, after the user id has used the same number: the first case gets
    // 50000 and 13900000000, the next 50001 and 13900000001.
    odd.phone = "1390000000" + std::to_string(n++);
    odd.accessToken = c.token;
    service->AddAccount(odd);
    ASSERT_EQ(host.SetMobileLogin(odd.phone.c_str(), "86", account.verifyCode.c_str(), "device-1", 1), 1);
    // Clearing per case keeps the count below to this login's two requests.
    peer.ClearRequests();
    EXPECT_EQ(RunLogin(), c.want);
    EXPECT_EQ(peer.RequestCount(), 2u) << "the account request and the login only";
    if (c.want == kLoginOk) {
      EXPECT_EQ(engine().Session().token, c.token);
      continue;
    }
    EXPECT_EQ(engine().Session().token, "");
    EXPECT_EQ(info().GetSaveInfo(1, "LOGINSTATE"), "");
    EXPECT_EQ(info().GetSaveInfo(1, "TOKEN"), "");
  }
  EXPECT_TRUE(service->Failures().empty());
}

TEST_F(HttpLoginTest, EmailLoginAndLongOrOddServerValues) {
  TPeerAccount mail;
  mail.userId = "30003";
  mail.account = "30003@vorda.test";
  // An email login uses the same entry point as a phone login, with the address in place of the
  // number. The request must then carry it as "email" and leave "mobile" empty.
  mail.phone = "me@mail.test";
  // This address is 317 characters long: 7 for the scheme, 300 for the filler and 10 for the
  // ending. Any shorter fixed limit on the way to the session or the database would show up as a
  // mismatch.
  mail.downServer = "http://" + std::string(300, 'd') + ".test:8080";
  mail.proxyServer = std::string(200, 'p') + ":3294";
  // The name contains both quote characters and SQL text. It must be handled as plain data, so
  // that looking up the identical name returns the address.
  mail.extraServers = {{"O'REILLY\"); drop table vd_saveinfo; --", "127.0.0.1:1"}};
  service->AddAccount(mail);
  ASSERT_EQ(host.SetMobileLogin("me@mail.test", "86", account.verifyCode.c_str(), "device-1", 1), 1);
  ASSERT_EQ(RunLogin(), kLoginOk);

  auto requests = RequestsOf(kLogin);
  ASSERT_EQ(requests.size(), 1u);
  Plugin json;
  const Json::Value body = json.ParseJson(requests[0].body);
  EXPECT_EQ(json.GetJsonString(body, "mobile"), "");
  EXPECT_EQ(json.GetJsonString(body, "email"), "me@mail.test");

  const TEngineSession s = engine().Session();
  EXPECT_EQ(s.downServer, mail.downServer) << "long addresses are kept whole";
  EXPECT_EQ(s.proxyHost, std::string(200, 'p'));
  EXPECT_EQ(info().GetSaveInfo(1, "DOWNSERVER"), mail.downServer);
  EXPECT_EQ(info().GetSaveInfo(4, mail.extraServers[0].first), "127.0.0.1:1") << "odd names are stored as given";
  EXPECT_EQ(engine().GetServerAddress(mail.extraServers[0].first), "127.0.0.1:1");
}

TEST_F(HttpLoginTest, ALaterLoginKeepsStorageValuesItDoesNotName) {
  ASSERT_EQ(host.SetMobileLogin(account.phone.c_str(), "86", account.verifyCode.c_str(), "device-1", 1), 1);
  ASSERT_EQ(RunLogin(), kLoginOk);

  TPeerAccount bare = account;
  bare.userId = "40004";
  bare.account = "40004@vorda.test";
  bare.phone = "13900139000";
  bare.storageIp = "";
  bare.storagePort = 0;
  // The two kinds of empty value are treated in opposite ways: a missing storage address keeps the
  // one from the first login, while an empty red-packet URL replaces the old one.
  bare.redUrl = "";
  service->AddAccount(bare);
  ASSERT_EQ(host.SetMobileLogin("13900139000", "86", account.verifyCode.c_str(), "device-1", 1), 1);
  ASSERT_EQ(RunLogin(), kLoginOk);
  // These values can only come from the first login, since the second account has an empty address
  // and port 0.
  EXPECT_EQ(GetLoginResults().storageHost, "127.0.0.1");
  EXPECT_EQ(GetLoginResults().storagePort, 23000);
  EXPECT_EQ(engine().Session().redPacketUrl, "") << "an empty red-packet URL clears the old one";
}

}  // namespace
