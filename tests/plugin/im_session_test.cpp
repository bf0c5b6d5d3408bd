// The IM session end to end: the facade's register and unregister, the
// signed login over UDP against the test peer, the server's letters, keep-
// alives, silence, re-logins and network changes, on a manual clock.
#include <regex>

#include "base/hashes.h"
#include "support/net_helpers.h"
#include "support/im_login_fixture.h"

namespace {

class IMSessionTest : public IMLoginFixture {};

TEST_F(IMSessionTest, RegisterSendsTheSignedLoginAndRaisesTheSummaryOnAcceptance) {
  ASSERT_TRUE(LogIn());
  EXPECT_EQ(httpLogins_.load(), 1);
  auto success = host_.EventsOf(_EVENT_LOGIN_SUCCESS);
  ASSERT_EQ(success.size(), 1u);
  EXPECT_EQ(success[0].text, kSummary);
  EXPECT_EQ(success[0].status, 0);
  EXPECT_EQ(GetAPIEngine()->IsLoggedIn(), 1);
  EXPECT_EQ(Connection().State(), kConnectionRegistered);
  EXPECT_EQ(SessionState(), kSessionOnline);

  EXPECT_GE(peer_.SessionCounts().probes, TIMConnection::kProbeSends);
  auto logins = peer_.Logins();
  ASSERT_EQ(logins.size(), 1u);
  const PeerImLogin& login = logins[0];
  EXPECT_TRUE(login.keyValid);
  EXPECT_TRUE(login.paramsComplete);
  EXPECT_EQ(login.envelope.method, "register");
  EXPECT_EQ(login.envelope.client, 1);
  EXPECT_EQ(login.envelope.from, kAccount);
  EXPECT_EQ(login.envelope.to, kAccount);
  EXPECT_TRUE(std::regex_match(login.envelope.id, std::regex("[0-9]{10}@127\\.0\\.0\\.1"))) << login.envelope.id;
  EXPECT_EQ(login.envelope.transid.substr(login.envelope.transid.find('@') + 1), Md5HexString("device-1"));
  EXPECT_EQ(login.envelope.transid, Connection().Session().GetTransId());
  EXPECT_EQ(login.envelope.Param("userid"), "10001");
  EXPECT_EQ(login.envelope.Param("name"), "Alice");
  EXPECT_EQ(login.envelope.Param("device"), "1");
  EXPECT_EQ(login.envelope.Param("language"), "zh-CN");
  // Parameters in their fixed order on the wire.
  EXPECT_TRUE(std::regex_search(login.text, std::regex("\"userid\".*\"name\".*\"device\".*\"method\".*\"language\".*\"key\"")))
      << login.text;

  // A second "t" only refreshes the session; a 9-byte JSON text is a letter
  // too, and a push (here a Moments notice) is dispatched as an envelope.
  peer_.SendText("t");
  peer_.SendText("{\"a\": 12}");
  std::string push = peer_.SendPush(kAccount, "im", {{"msgtype", "moment"}});
  ASSERT_TRUE(Quiet());
  EXPECT_EQ(Count(_EVENT_LOGIN_SUCCESS), 1u);
  EXPECT_EQ(Count(_EVENT_RELOGIN_SUCCESS), 0u);
  auto moments = host_.EventsOf(_EVENT_MOMENTS_NOTICE);
  ASSERT_EQ(moments.size(), 1u);
  EXPECT_EQ(moments[0].text, push);
  EXPECT_EQ(SessionState(), kSessionOnline);
}

TEST_F(IMSessionTest, EachLoginCarriesAFreshKey) {
  ASSERT_TRUE(LogIn());
  ASSERT_TRUE(LogIn());
  auto logins = peer_.Logins();
  ASSERT_EQ(logins.size(), 2u);
  EXPECT_NE(logins[0].envelope.id, logins[1].envelope.id);
  EXPECT_NE(logins[0].envelope.Param("key"), logins[1].envelope.Param("key"));
  EXPECT_NE(logins[0].envelope.transid, logins[1].envelope.transid);
  EXPECT_TRUE(logins[1].keyValid);
}

TEST_F(IMSessionTest, RefusedLoginFailsThenReloginsEveryTenSecondsUntilAccepted) {
  peer_.SetLoginAnswer(PeerImLoginAnswer::kRefuse);
  ASSERT_TRUE(SendRegister());
  ASSERT_TRUE(host_.WaitForCount(_EVENT_LOGIN_FAIL, 1));
  EXPECT_EQ(host_.EventsOf(_EVENT_LOGIN_FAIL)[0].status, 4);
  EXPECT_EQ(SessionState(), kSessionOffline);
  EXPECT_EQ(GetAPIEngine()->IsLoggedIn(), 0);

  // Offline: a re-login every 10 s after the login; each refusal is silent.
  for (int round = 2; round <= 3; ++round) {
    ASSERT_TRUE(Seconds(9));
    EXPECT_EQ(peer_.Logins().size(), static_cast<size_t>(round - 1));
    ASSERT_TRUE(Seconds(1));
    ASSERT_EQ(peer_.Logins().size(), static_cast<size_t>(round));
    EXPECT_EQ(SessionState(), kSessionOffline);
  }
  EXPECT_EQ(Count(_EVENT_LOGIN_FAIL), 1u);
  EXPECT_EQ(Count(_EVENT_RELOGIN_FAIL), 0u);

  peer_.SetLoginAnswer(PeerImLoginAnswer::kAccept);
  ASSERT_TRUE(Seconds(10));
  ASSERT_TRUE(host_.WaitForCount(_EVENT_RELOGIN_SUCCESS, 1));
  EXPECT_EQ(host_.EventsOf(_EVENT_RELOGIN_SUCCESS)[0].text, "");
  EXPECT_EQ(Count(_EVENT_LOGIN_SUCCESS), 0u);
  EXPECT_EQ(GetAPIEngine()->IsLoggedIn(), 1);
}

TEST_F(IMSessionTest, UnansweredLoginTimesOutAfterTwoMinutes) {
  struct Case {
    int answerAfter;  // seconds after the login; -1: never
    int want100004;
    int want100005;
  } cases[] = {{119, 1, 0}, {-1, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answerAfter);
    host_.Release();
    StartHost();
    size_t success = Count(_EVENT_LOGIN_SUCCESS), fail = Count(_EVENT_LOGIN_FAIL);
    size_t logins = peer_.Logins().size();
    peer_.SetLoginAnswer(PeerImLoginAnswer::kNone);
    ASSERT_TRUE(SendRegister());
    ASSERT_TRUE(Seconds(c.answerAfter > 0 ? c.answerAfter : 119));
    EXPECT_EQ(Count(_EVENT_LOGIN_FAIL), fail);
    if (c.answerAfter > 0) {
      peer_.SendText("t");
      ASSERT_TRUE(host_.WaitForCount(_EVENT_LOGIN_SUCCESS, success + 1));
      ASSERT_TRUE(Seconds(1));
    } else {
      ASSERT_TRUE(Seconds(1));
      EXPECT_EQ(SessionState(), kSessionLoginTimedOut);
      // Too late: the timed-out session ignores the answer.
      peer_.SendText("t");
      ASSERT_TRUE(Seconds(30));
      EXPECT_EQ(SessionState(), kSessionLoginTimedOut);
      EXPECT_EQ(peer_.Logins().size(), logins + 1) << "nothing more until the next register";
    }
    EXPECT_EQ(Count(_EVENT_LOGIN_SUCCESS), success + c.want100004);
    EXPECT_EQ(Count(_EVENT_LOGIN_FAIL), fail + c.want100005);
    if (c.want100005) {
      EXPECT_EQ(host_.EventsOf(_EVENT_LOGIN_FAIL).back().status, 4);
    }
  }
}

TEST_F(IMSessionTest, NinetySecondsOfSilenceGoOfflineAndReloginBringsItBack) {
  ASSERT_TRUE(LogIn());
  peer_.SetSilent(true);
  ASSERT_TRUE(Seconds(89));
  EXPECT_EQ(Count(_EVENT_RELOGIN_FAIL), 0u);
  ASSERT_TRUE(Seconds(1));
  ASSERT_EQ(Count(_EVENT_RELOGIN_FAIL), 1u);
  EXPECT_EQ(host_.EventsOf(_EVENT_RELOGIN_FAIL)[0].status, 0);
  EXPECT_EQ(GetAPIEngine()->IsLoggedIn(), 0);
  EXPECT_EQ(SessionState(), kSessionOffline);

  // The server answers probes again but refuses: a re-login every 10 s.
  peer_.SetSilent(false);
  peer_.SetLoginAnswer(PeerImLoginAnswer::kRefuse);
  for (size_t logins = 2; logins <= 3; ++logins) {
    ASSERT_TRUE(Seconds(10));
    ASSERT_EQ(peer_.Logins().size(), logins);
    EXPECT_EQ(SessionState(), kSessionOffline);
  }
  peer_.SetLoginAnswer(PeerImLoginAnswer::kAccept);
  ASSERT_TRUE(Seconds(10));
  ASSERT_EQ(Count(_EVENT_RELOGIN_SUCCESS), 1u);
  EXPECT_EQ(peer_.Logins().size(), 4u);
  EXPECT_EQ(Count(_EVENT_RELOGIN_FAIL), 1u);
  EXPECT_EQ(Count(_EVENT_LOGIN_SUCCESS), 1u);
  EXPECT_EQ(GetAPIEngine()->IsLoggedIn(), 1);
  EXPECT_EQ(SessionState(), kSessionOnline);
}

// An idle session probes its quiet link between keep-alives: a live server
// answers and the session stays, a server whose port closes is noticed
// within seconds (not at the next keep-alive or after 90 s of silence).
// While it is away the session stays offline, and once it is back on its
// port the next 10-second re-probe logs in again.
TEST_F(IMSessionTest, AnIdleSessionNoticesAServerThatGoesAwayWithinSecondsAndLogsInAgainOnItsReturn) {
  ASSERT_TRUE(LogIn());
  // Seconds without Quiet's marker pushes, whose acknowledgements would
  // keep the link busy.
  const int probes = peer_.SessionCounts().probes;
  for (int64_t second = 0; second < TIMSession::kLinkProbeQuietSec; ++second) ASSERT_TRUE(SecondAway());
  EXPECT_TRUE(WaitReal([&] { return peer_.SessionCounts().probes == probes + 1; })) << "the quiet link was probed";
  ASSERT_TRUE(Quiet());
  EXPECT_EQ(peer_.SessionCounts().keepAlives, 0) << "keep-alives keep their times";
  EXPECT_EQ(SessionState(), kSessionOnline);

  StopPeer();
  for (int64_t second = 0; second <= TIMSession::kLinkProbeQuietSec; ++second) ASSERT_TRUE(SecondAway());
  ASSERT_TRUE(host_.WaitForCount(_EVENT_RELOGIN_FAIL, 1)) << "the probe met a closed port";
  EXPECT_EQ(SessionState(), kSessionOffline);
  EXPECT_EQ(GetAPIEngine()->IsLoggedIn(), 0);

  for (int second = 0; second < 40; ++second) ASSERT_TRUE(SecondAway()) << second;
  EXPECT_EQ(SessionState(), kSessionOffline);
  EXPECT_EQ(Count(_EVENT_RELOGIN_FAIL), 1u);

  const size_t logins = peer_.Logins().size();
  ASSERT_TRUE(RestartPeer());
  ASSERT_TRUE(SecondsUntil([&] { return Count(_EVENT_RELOGIN_SUCCESS) == 1; }, 2 * 10 + TIMConnection::kProbeAttempts));
  EXPECT_EQ(peer_.Logins().size(), logins + 1);
  EXPECT_EQ(SessionState(), kSessionOnline);
  EXPECT_EQ(GetAPIEngine()->IsLoggedIn(), 1);
}

// While the server's port is closed, a re-probe ends as soon as the system
// has refused its probes, instead of polling out ten seconds: the session
// waits for its next 10-second step and serves commands meanwhile. An IPv6
// address, from which the IPv4 server cannot be reached, sends nothing and
// holds nothing up.
TEST_F(IMSessionTest, AReprobeThatTheSystemRefusesEndsAtOnce) {
  ASSERT_TRUE(LogIn());
  SetAddresses({"127.0.0.1", "::1"});
  StopPeer();
  host_.SetSocketStatus(0);
  ASSERT_TRUE(host_.WaitForCount(_EVENT_RELOGIN_FAIL, 1));
  const int64_t sent = IMDatagramsSent();
  for (int second = 0; second < 10; ++second) ASSERT_TRUE(SecondAway());
  ASSERT_TRUE(WaitReal([&] { return IMDatagramsSent() > sent; })) << "the re-probe";
  host_.MakeUnRegister();
  EXPECT_TRUE(WaitReal([&] { return SessionState() == kSessionNone; })) << "served without the clock moving on";
}

// A request the service leaves unanswered makes the session ask its server
// at once: a live server answers and the session stays; a closed port takes
// it offline without waiting for the next keep-alive.
TEST_F(IMSessionTest, AnUnansweredRequestMakesTheSessionCheckItsServerAtOnce) {
  ASSERT_TRUE(LogIn());
  const std::string nowhere = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/nowhere";
  host_.SendPost(1, nowhere.c_str(), "{}");
  ASSERT_TRUE(host_.WaitForCount(_REQUEST_HTTP_SENDPOST, 1));
  ASSERT_TRUE(WaitReal([&] { return peer_.SessionCounts().keepAlives == 1; })) << "the server was asked";
  ASSERT_TRUE(Quiet());
  EXPECT_EQ(SessionState(), kSessionOnline);
  EXPECT_EQ(Count(_EVENT_RELOGIN_FAIL), 0u);

  // Within the gap between two checks, a second unanswered request asks
  // nothing; after it, a closed port answers the next check at once.
  host_.SendPost(2, nowhere.c_str(), "{}");
  ASSERT_TRUE(host_.WaitForCount(_REQUEST_HTTP_SENDPOST, 2));
  ASSERT_TRUE(Quiet());
  EXPECT_EQ(peer_.SessionCounts().keepAlives, 1);
  ASSERT_TRUE(Seconds(TIMSession::kCheckServerGapSec));
  StopPeer();
  host_.SendPost(3, nowhere.c_str(), "{}");
  ASSERT_TRUE(host_.WaitForCount(_EVENT_RELOGIN_FAIL, 1)) << "the check met a closed port";
  EXPECT_EQ(SessionState(), kSessionOffline);
}

TEST_F(IMSessionTest, KeepAlivesThenUnregisterSendsFiveLogoutsAndNothingMore) {
  ASSERT_TRUE(LogIn());
  struct Step {
    int seconds;  // since the login
    int a;
    int r;
  } steps[] = {{29, 0, 0}, {30, 1, 0}, {59, 1, 0}, {60, 1, 1}, {90, 2, 1}, {120, 2, 2}, {180, 3, 3}};
  int at = 0;
  for (const Step& s : steps) {
    ASSERT_TRUE(Seconds(s.seconds - at));
    at = s.seconds;
    auto counts = peer_.SessionCounts();
    EXPECT_EQ(counts.keepAlives, s.a) << s.seconds;
    EXPECT_EQ(counts.reports, s.r) << s.seconds;
  }
  EXPECT_EQ(CountAtPeer([](const std::string& t) { return t == "r1alice@vorda"; }), 3);
  EXPECT_EQ(SessionState(), kSessionOnline) << "the server's answers keep the session alive";
  EXPECT_EQ(Count(_EVENT_RELOGIN_FAIL), 0u);

  host_.MakeUnRegister();
  ASSERT_TRUE(Quiet());
  EXPECT_EQ(peer_.SessionCounts().logouts, 5);
  EXPECT_EQ(CountAtPeer([](const std::string& t) { return t == "R1alice@vorda"; }), 5);
  EXPECT_EQ(SessionState(), kSessionNone);
  int fromClient = ClientTexts();
  ASSERT_TRUE(Seconds(120));
  host_.MakeUnRegister();  // nothing to log out from
  ASSERT_TRUE(Seconds(1));
  EXPECT_EQ(ClientTexts(), fromClient);
  EXPECT_EQ(Count(_EVENT_RELOGIN_FAIL), 0u);
}

TEST_F(IMSessionTest, NetworkDownGoesOfflineAndNetworkUpLogsInAgainAtOnce) {
  ASSERT_TRUE(LogIn());
  host_.SetNetworkState(0);  // ignored while logged in
  ASSERT_TRUE(Quiet());
  EXPECT_EQ(Count(_EVENT_RELOGIN_FAIL), 0u);

  host_.SetSocketStatus(0);
  ASSERT_TRUE(host_.WaitForCount(_EVENT_RELOGIN_FAIL, 1));
  EXPECT_EQ(SessionState(), kSessionOffline);
  EXPECT_EQ(GetAPIEngine()->IsLoggedIn(), 0);
  host_.SetSocketStatus(0);  // already offline: nothing more
  ASSERT_TRUE(Quiet());
  EXPECT_EQ(Count(_EVENT_RELOGIN_FAIL), 1u);

  // Up: token check, re-probe and re-login without waiting for the timer.
  host_.SetNetworkState(1);
  ASSERT_TRUE(host_.WaitForCount(_EVENT_RELOGIN_SUCCESS, 1));
  EXPECT_EQ(peer_.Logins().size(), 2u);
  EXPECT_EQ(Posts().size(), 1u);
  EXPECT_EQ(SessionState(), kSessionOnline);
  EXPECT_EQ(GetAPIEngine()->IsLoggedIn(), 1);
}

// The program answers a lost session with a down notice. When the server
// accepts the session again before the command thread takes that notice in,
// the notice is out of date and must not end the new session.
TEST_F(IMSessionTest, ADownNoticeTheServerHasSinceAnsweredIsDropped) {
  ASSERT_TRUE(LogIn());
  // Holds the command thread in an up notice's token check.
  std::mutex gate;
  std::condition_variable opened;
  bool release = false;
  std::atomic<bool> held{false};
  TIMLoginHooks hooks = Hooks();
  hooks.syncPost = [&](const std::string&, const std::string&) {
    std::unique_lock<std::mutex> lock(gate);
    held = true;
    opened.wait(lock, [&] { return release; });
    return std::string();
  };
  Connection().SetLoginHooks(hooks);
  host_.SetSocketStatus(1);
  ASSERT_TRUE(WaitReal([&] { return held.load(); }));

  peer_.SendText("f");
  ASSERT_TRUE(host_.WaitForCount(_EVENT_RELOGIN_FAIL, 1));
  host_.SetSocketStatus(0);  // queued behind the held up notice
  peer_.SendText("t");
  ASSERT_TRUE(host_.WaitForCount(_EVENT_RELOGIN_SUCCESS, 1));
  {
    std::lock_guard<std::mutex> lock(gate);
    release = true;
  }
  opened.notify_all();
  Connection().SetLoginHooks(Hooks());
  ASSERT_TRUE(Quiet());
  EXPECT_EQ(Count(_EVENT_RELOGIN_FAIL), 1u);
  EXPECT_EQ(SessionState(), kSessionOnline);

  // A notice posted while online still takes the session down.
  host_.SetSocketStatus(0);
  ASSERT_TRUE(host_.WaitForCount(_EVENT_RELOGIN_FAIL, 2));
  EXPECT_EQ(SessionState(), kSessionOffline);
}

TEST_F(IMSessionTest, NetworkUpRetriesTheProbeFiveTimesASecondApart) {
  ASSERT_TRUE(LogIn());
  host_.SetSocketStatus(0);
  ASSERT_TRUE(host_.WaitForCount(_EVENT_RELOGIN_FAIL, 1));
  ASSERT_TRUE(Quiet());
  peer_.SetSilent(true);
  host_.SetSocketStatus(1);
  // Each unanswered probe waits ten seconds, then one second's pause: the
  // fifth try ends the attempt; the sixth second's worth of probing is the
  // timer's own 10-second re-probe.
  ASSERT_TRUE(Seconds(5 * 11));
  EXPECT_EQ(peer_.Logins().size(), 1u);
  EXPECT_EQ(SessionState(), kSessionOffline);
  peer_.SetSilent(false);
  ASSERT_TRUE(SecondsUntil([&] { return Count(_EVENT_RELOGIN_SUCCESS) == 1; }, 11));
  EXPECT_EQ(SessionState(), kSessionOnline);
}

TEST_F(IMSessionTest, LoginCompletesThroughResendsWhenThirtyPercentIsDropped) {
  peer_.SetSeed(20240611);
  // Everything the client sends and every acknowledgement; the server's
  // one-letter answers are never resent by anyone, so they are left alone.
  peer_.AddRule({PeerImDirection::kIn, PeerImMatch::kAll, PeerImAction::kDrop, 1, 0.3});
  peer_.AddRule({PeerImDirection::kOut, PeerImMatch::kResponses, PeerImAction::kDrop, 1, 0.3});
  host_.MakeRegister();
  ASSERT_TRUE(SecondsUntil([&] { return Count(_EVENT_LOGIN_SUCCESS) == 1; }, 100));
  EXPECT_EQ(Count(_EVENT_LOGIN_SUCCESS), 1u);
  EXPECT_EQ(Count(_EVENT_LOGIN_FAIL), 0u);
  for (const auto& login : peer_.Logins()) EXPECT_TRUE(login.keyValid);
  int dropped = 0;
  for (const auto& d : peer_.Datagrams()) dropped += d.dropped;
  EXPECT_GT(dropped, 0);
}

TEST_F(IMSessionTest, AnOnlineSessionStaysUpUnderManyLettersFromTheProcessingThread) {
  ASSERT_TRUE(LogIn());
  std::atomic<bool> stop{false};
  // As fast as the peer sends them on: a slower client (a sanitizer build on
  // a busy machine) would otherwise see the markers that pace the clock
  // queued behind an ever longer line of letters.
  std::thread letters([&] {
    while (!stop) {
      if (peer_.Undelivered() < 64) {
        peer_.SendText("t");
        peer_.SendText("x");
      }
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  });
  const bool stayedUp = Seconds(200);
  stop = true;
  letters.join();
  ASSERT_TRUE(stayedUp);
  ASSERT_TRUE(Quiet());
  EXPECT_EQ(Count(_EVENT_LOGIN_SUCCESS), 1u);
  EXPECT_EQ(Count(_EVENT_RELOGIN_SUCCESS), 0u);
  EXPECT_EQ(Count(_EVENT_RELOGIN_FAIL), 0u);
  EXPECT_EQ(SessionState(), kSessionOnline);
}

}  // namespace
