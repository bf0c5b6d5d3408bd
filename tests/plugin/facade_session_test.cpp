/*
 * Checks the host's calls and the engine's setters against one shared session: what one side
 * writes, the other must read back. The fixture makes the engine with Init alone, without Start,
 * and the tests then look at three places: the session, the queue of connection commands and a
 * companion database. That database exists only once a test calls OpenInfo, so a getter can be
 * tried first without it and then with it. Commands queued by a call stay until the test takes
 * them out.
 */
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/facade_state.h"
#include "core/plugin_state.h"
#include "db/db_manager.h"
#include "im/im_connection.h"
#include "net/socket_util.h"
#include "support/temp_dir.h"
#include "support/test_host.h"

namespace {

class FacadeSession : public ::testing::Test {
 protected:
  void SetUp() override { host.Init(); }

  // Looks the engine up on each call and dereferences it unchecked, so it may be used only after
  // SetUp's Init and before a Release.
  TAPIEngine& engine() { return *GetAPIEngine(); }

  // Opens a companion database for the facade and returns it.
  InfoDBManager& OpenInfo() {
    auto info = std::make_shared<InfoDBManager>();
    EXPECT_EQ(info->Open(dir.File("VordaChat_info.db")), 1);
    // The state now shares ownership, which keeps the returned reference valid after the local
    // pointer is gone.
    host.State().infoDBManager = info;
    return *info;
  }

  // Drains the queue until TakeCommand gives 0, so each call returns, in order, just what was
  // queued since the previous call.
  std::vector<int> Commands() {
    std::vector<int> out;
    while (int c = engine().IMConnection().TakeCommand()) out.push_back(c);
    return out;
  }

  // Declared before host so that it is destroyed after it: the companion database lies in this
  // directory while the host's state still holds it.
  TempDir dir;
  TestHost host;
};

TEST_F(FacadeSession, RemoveNationPrefixPrefersTheLongestListedPrefix) {
  // The carriage return after +86 and the blanks around +1 must be stripped on loading, or the
  // cases below would not match.
  ASSERT_TRUE(WriteWholeFile(dir.File("prefix.txt"), "+86\r\n  +1  \n+1264\nnot a prefix\n\n"));
  ASSERT_TRUE(WriteWholeFile(dir.File("more.txt"), "+852\n"));
  EXPECT_EQ(host.SetNationPrefix(dir.File("prefix.txt").c_str()), 1);
  EXPECT_EQ(host.SetNationPrefix(dir.File("more.txt").c_str()), 1) << "a second file adds to the first";
  EXPECT_EQ(host.SetNationPrefix(dir.File("missing.txt").c_str()), 0);

  // For +12645551234, cutting +1264 leaves 5551234, while cutting +1 would leave 2645551234.
  // Blanks around the number are dropped too, so a text of blanks alone gives an empty one.
  struct Case {
    const char* phone;
    const char* want;  // nullptr: the caller's own pointer comes back
  } cases[] = {
      {"+8613800138000", "13800138000"}, {"+12645551234", "5551234"},  // +1264 wins over +1
      {"+15551234", "5551234"},          {"+85291234567", "91234567"}, {" +8613800138000 ", "13800138000"},
      {"+999123", nullptr},              {"13800138000", nullptr},     {"   ", ""},
  };
  for (const Case& c : cases) {
    const char* got = host.RemoveNationPrefix(c.phone);
    // STREQ compares characters, EQ on two pointers compares addresses: without a match the very
    // pointer passed in must come back, not an equal copy.
    if (c.want)
      EXPECT_STREQ(got, c.want) << c.phone;
    else
      EXPECT_EQ(got, c.phone) << c.phone;
  }
  // 103 characters long: although +86 is listed, the number comes back uncut as the caller's own
  // pointer.
  std::string longNumber = "+86" + std::string(100, '1');
  EXPECT_EQ(host.RemoveNationPrefix(longNumber.c_str()), longNumber.c_str());
}

TEST_F(FacadeSession, NetworkStateIsPassedOnOnlyWhileLoggedOut) {
  EXPECT_EQ(host.MakeRegister(), 1);
  EXPECT_EQ(host.SetNetworkState(1), 1);
  EXPECT_EQ(host.SetNetworkState(0), 1);
  EXPECT_EQ(Commands(), (std::vector<int>{kIMRegister, kIMNetworkUp, kIMNetworkDown}));

  // Sets the flag by hand, without a login packet. SetNetworkState(1) must then queue nothing,
  // while SetSocketStatus(0) still queues its command.
  engine().UpdateSession([](TEngineSession& s) { s.loggedIn = 1; });
  host.SetNetworkState(1);
  host.SetSocketStatus(0);
  EXPECT_EQ(Commands(), (std::vector<int>{kIMNetworkDown})) << "SetNetworkState does nothing while logged in";

  host.MakeUnRegister();
  EXPECT_EQ(host.LoginState(), 0);
  EXPECT_EQ(Commands(), (std::vector<int>{kIMUnregister}));
}

TEST_F(FacadeSession, LoginStateIsSavedAcrossLoginAndLogout) {
  EXPECT_EQ(host.IsLogin(), 0) << "no companion database";
  InfoDBManager& info = OpenInfo();
  auto login = std::make_unique<TAPIPacket>();
  login->code = 100004;
  // The move hands the packet over to the engine. The database is already open at this point, so
  // the login can be saved as well as set in the session.
  engine().OnIMPacket(std::move(login));
  EXPECT_EQ(host.IsLogin(), 1);
  EXPECT_EQ(host.LoginState(), 1);
  host.MakeUnRegister();
  EXPECT_EQ(host.IsLogin(), 0);
  EXPECT_EQ(info.GetSaveInfo(1, "ISLOGIN"), "0");
}

TEST_F(FacadeSession, TokenAndListsAreWrittenThrough) {
  host.UpdateToken("tok-1");
  EXPECT_STREQ(host.GetToken(), "tok-1") << "set without a database";
  InfoDBManager& info = OpenInfo();
  // The quote would end a text literal if the token were pasted into a statement, so reading it
  // back whole shows that it is stored as data.
  host.UpdateToken("tok'2");
  EXPECT_EQ(info.GetSaveInfo(1, "TOKEN"), "tok'2");
  host.UpdateToken("");
  EXPECT_STREQ(host.GetToken(), "");
  EXPECT_EQ(info.GetSaveInfo(1, "TOKEN"), "tok'2") << "an empty token is not saved";

  engine().SetBlackList("a,b");
  EXPECT_EQ(info.GetSaveInfo(1, "BLACK"), "a,b");
  // Changes the row behind the engine's back. Had the second SetBlackList written again, "a,b"
  // would be back in the row.
  info.SetSaveInfo(1, "BLACK", "changed elsewhere");
  engine().SetBlackList("a,b");
  EXPECT_EQ(info.GetSaveInfo(1, "BLACK"), "changed elsewhere") << "the same list saves nothing";
  EXPECT_STREQ(host.GetMyBlack(), "a,b");
  EXPECT_STREQ(host.GetBlackList(), "a,b");

  engine().SetTop("x");
  EXPECT_EQ(info.GetSaveInfo(1, "TOP"), "x");
  EXPECT_STREQ(host.GetMyTop(), "x");
  engine().SetTop("");
  EXPECT_STREQ(host.GetMyTop(), "");
}

TEST_F(FacadeSession, ProfileGettersReflectTheEngineSetters) {
  engine().SetAccount("1234", "alice@vorda");
  // The arguments are told apart only by position: 7 comes back as the version, 2 and 3 as crown
  // and auth type, 0 from GetAllowRecomand, and the two 1s from GetChampFlag and GetUnJoinGroup.
  engine().SetUserProfile("Alice", "http://l/s.png", "http://l/b.png", "hi", 7, 1, "tag", 1, 2, 3, 0);
  engine().UpdateSession([](TEngineSession& s) { s.redPacketUrl = "http://red"; });
  EXPECT_STREQ(host.GetMyUserID(), "1234");
  EXPECT_STREQ(host.GetMyAccount(), "alice@vorda");
  EXPECT_STREQ(host.GetMyName(), "Alice");
  EXPECT_STREQ(host.GetMyLogo(), "http://l/s.png");
  EXPECT_STREQ(host.GetMyBigLogo(), "http://l/b.png");
  EXPECT_STREQ(host.GetMySummary(), "hi");
  EXPECT_STREQ(host.GetLegalizeTag(), "tag");
  EXPECT_STREQ(host.GetBombRedUrl(), "http://red");
  EXPECT_EQ(host.GetChampFlag(), 1);
  EXPECT_EQ(host.GetUnJoinGroup(), 1);
  EXPECT_EQ(host.GetCrownType(), 2);
  EXPECT_EQ(host.GetAuthType(), 3);
  EXPECT_EQ(host.GetAllowRecomand(), 0);
  EXPECT_EQ(engine().Session().version, 7);

  EXPECT_STREQ(host.GetUCUserID(), "") << "no companion database";
  // This id is written to the database alone and the getter finds it, with no engine setter
  // involved.
  OpenInfo().SetSaveInfo(1, "ucuserid", "uc-9");
  EXPECT_STREQ(host.GetUCUserID(), "uc-9");
}

TEST_F(FacadeSession, ServerSettersSplitHostAndPort) {
  engine().SetHttpServer("http.host:8080");
  // Without a colon the whole text is the host and the port reads 0.
  engine().SetUpServer("up.host");
  engine().SetProxyServer("127.0.0.1:3294");
  host.SetServerInfo("login.host", 443);
  TEngineSession s = engine().Session();
  EXPECT_EQ(s.httpHost, "http.host");
  EXPECT_EQ(s.httpPort, 8080);
  EXPECT_EQ(s.upHost, "up.host");
  EXPECT_EQ(s.upPort, 0);
  EXPECT_EQ(s.proxyHost, "127.0.0.1");
  EXPECT_EQ(s.proxyPort, 3294);
  EXPECT_EQ(s.imHost, "login.host");
  EXPECT_EQ(s.imPort, 443);
}

TEST_F(FacadeSession, ResolveServersWarmsTheAddressCache) {
  engine().SetUpServer("localhost:18081");
  // Only the difference counts, as earlier lookups may have raised the counter already.
  long before = ResolveLookupCount();
  engine().ResolveServers();
  EXPECT_EQ(ResolveLookupCount(), before + 1);
  // Same host and port as the upload server, so the answer must come from the entry made by
  // ResolveServers and leave the counter as it was.
  ASSERT_NE(ResolveAddress("localhost", 18081, kSockKindTcp), nullptr);
  EXPECT_EQ(ResolveLookupCount(), before + 1) << "the upload server is answered from the cache";
}

TEST_F(FacadeSession, LoginSettersRefuseOverlongTextsAndKeepTheOldValues) {
  // 63 characters are accepted and 64 refused for phone, area code and verify code; the device
  // text is tried at 256, the QR code and the ticket at 128.
  std::string ok63(63, '1'), long64(64, '1'), long128(128, 't'), long256(256, 'd');
  EXPECT_EQ(host.SetMobileLogin(ok63.c_str(), "86", "1234", "dev", 1), 1);
  // The six calls run while this array is being initialised, so all of them are over before the
  // session is read below.
  struct Case {
    int result;
  } refused[] = {
      {host.SetMobileLogin(long64.c_str(), "86", "1234", "dev", 1)},
      {host.SetMobileLogin("138", long64.c_str(), "1234", "dev", 1)},
      {host.SetMobileLogin("138", "86", long64.c_str(), "dev", 1)},
      {host.SetMobileLogin("138", "86", "1234", long256.c_str(), 1)},
      {host.SetQRLogin(long128.c_str(), "dev", 1)},
      {host.SetTicketLogin(long128.c_str(), "dev", 1, "138")},
  };
  for (const Case& c : refused) EXPECT_EQ(c.result, 0);
  // The refused calls also carried texts of valid length, such as the phone "138". The phone still
  // being the 63 ones shows that a refusal stores none of its arguments.
  TEngineSession s = engine().Session();
  EXPECT_EQ(s.loginPhone, ok63);
  EXPECT_EQ(s.loginVerifyCode, "1234");
  EXPECT_EQ(s.loginQRCode, "");
  EXPECT_EQ(s.forceLogin, 1);

  // An accepted ticket login replaces the phone, the device and the force flag left by the mobile
  // login.
  EXPECT_EQ(host.SetTicketLogin("ticket", "dev2", 0, "139"), 1);
  s = engine().Session();
  EXPECT_EQ(s.loginTicket, "ticket");
  EXPECT_EQ(s.loginPhone, "139");
  EXPECT_EQ(s.deviceId, "dev2");
  EXPECT_EQ(s.forceLogin, 0);
}

TEST_F(FacadeSession, SetUpMethodsStoreTheirTexts) {
  // Three empty texts are accepted and still switch useHttps on.
  EXPECT_EQ(host.UseOpenssl("", "", ""), 1);
  EXPECT_EQ(host.SetDeviceType(2), 1);
  EXPECT_EQ(host.SetAppInfo("os", "", "1.0"), 1);
  EXPECT_EQ(host.SetLanguage("en-US"), 1);
  EXPECT_EQ(host.SetCurChatSession("bob"), 1);
  host.SetHttpLog("./http.log");
  TEngineSession s = engine().Session();
  EXPECT_EQ(s.useHttps, 1);
  EXPECT_EQ(s.deviceType, 2);
  EXPECT_EQ(s.appInfo3, "1.0");
  EXPECT_EQ(s.language, "en-US");
  EXPECT_EQ(s.openChat, "bob");
}

}  // namespace
