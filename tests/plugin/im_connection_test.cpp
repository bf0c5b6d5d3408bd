// The IM connection controller through the facade: the HTTP login's results,
// the token check, automatic re-registers, the host's addresses and the
// probe, and stopping from every state. The peer's IM server answers on
// 127.0.0.1; time runs on a manual clock.
#include <json/json.h>

#include <algorithm>
#include <regex>

#include "base/local_address.h"
#include "base/utils.h"
#include "logic/sync_manager.h"
#include "test_peer.h"
#include "support/im_login_fixture.h"
#include "support/time_limits.h"

namespace {

constexpr char kInvalidToken[] = "{\"code\": -1, \"msg\": \"Invalid token\"}";

class IMConnectionTest : public IMLoginFixture {};

TEST_F(IMConnectionTest, HttpLoginResultsGiveTheirEventsAndStates) {
  // Results 1, 2 and 5 to 8 end in the failed state and report in every row, forced or not. The
  // others leave the controller waiting and report only when forced: 4 gives an event with force 1
  // and none with force 0, and -3 is reported as 3.
  struct Case {
    int force;
    int result;
    int status;  // of event 100005; -1: no event
    int state;
  } cases[] = {
      {1, 1, 1, kConnectionFailed},  {0, 2, 2, kConnectionFailed},  {1, 5, 5, kConnectionFailed},
      {0, 6, 6, kConnectionFailed},  {1, 7, 7, kConnectionFailed},  {0, 8, 8, kConnectionFailed},
      {1, 4, 4, kConnectionWaiting}, {0, 4, -1, kConnectionWaiting}, {1, 3, 3, kConnectionWaiting},
      {1, -3, 3, kConnectionWaiting}, {0, 9, -1, kConnectionWaiting},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "force " << c.force << " result " << c.result);
    SetForce(c.force);
    loginResult_ = c.result;
    // Events pile up over the cases, so each one is measured against the count before its
    // register.
    size_t before = Count(_EVENT_LOGIN_FAIL);
    int logins = httpLogins_.load();
    host_.MakeRegister();
    // That no event came can only be judged once the controller has settled.
    ASSERT_TRUE(Quiet());
    // One register makes exactly one HTTP login; neither the waiting state left by the case before
    // nor a failed result adds another.
    EXPECT_EQ(httpLogins_.load(), logins + 1);
    auto failures = host_.EventsOf(_EVENT_LOGIN_FAIL);
    if (c.status < 0) {
      EXPECT_EQ(failures.size(), before);
    } else {
      ASSERT_EQ(failures.size(), before + 1);
      EXPECT_EQ(failures.back().status, c.status);
      EXPECT_EQ(failures.back().dialogID, 0);
      EXPECT_EQ(failures.back().text, "");
    }
    EXPECT_EQ(Connection().State(), c.state);
  }
  EXPECT_EQ(peer_.RecordCount(), 0u) << "nothing is probed after a failed HTTP login";
  EXPECT_EQ(Posts().size(), 0u);
}

TEST_F(IMConnectionTest, TokenRepliesThatCountAsInvalid) {
  // In these rows a token is refused only when a numeric code of 0 or -1 comes with a matching
  // message. A code of 1, a code sent as a string, a different letter case, a missing message or a
  // reply that is no JSON all count as valid, so a busy server doesn't log the user out.
  struct Case {
    const char* reply;
    bool valid;
  } cases[] = {
      {"", true},
      {"<html>busy</html>", true},
      {"{\"code\": 1, \"msg\": \"TOKEN expired\"}", true},
      {"{\"code\": \"1\", \"msg\": \"Invalid token\"}", true},
      {"{\"code\": 0, \"msg\": \"TOKEN expired\"}", false},
      {kInvalidToken, false},
      {"{\"code\": 0, \"msg\": \"invalid token\"}", true},
      {"{\"code\": 0}", true},
  };
  for (const Case& c : cases) {
    SetTokenReply(c.reply);
    EXPECT_EQ(Connection().CheckTokenValid(), c.valid) << c.reply;
  }
  ASSERT_FALSE(Posts().empty());
  Post post = Posts().back();
  EXPECT_TRUE(EndsWith(post.url, "/userinfo/user/getdetail.do")) << post.url;
  Json::Value body;
  std::istringstream in(post.body);
  ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &body, nullptr)) << post.body;
  EXPECT_FALSE(body["transid"].asString().empty());
  // Nothing has logged in here, so only the type of the account is checked, not its value.
  EXPECT_TRUE(body["account"].isString());
  // The type is checked as well because asInt would also turn a JSON true into 1.
  EXPECT_TRUE(body["isfriend"].isInt());
  EXPECT_EQ(body["isfriend"].asInt(), 1);
}

TEST_F(IMConnectionTest, FreshLoginIsCheckedByTokenAndAStaleOneLogsInAgain) {
  // Without this each register would log in over HTTP and the token check would never be reached.
  SetForce(0);
  ASSERT_TRUE(LogIn());
  EXPECT_EQ(httpLogins_.load(), 1);
  EXPECT_TRUE(Posts().empty());

  // Fresh and with a token: the token check replaces the HTTP login, and
  // an empty reply counts as valid.
  ASSERT_TRUE(LogIn());
  EXPECT_EQ(httpLogins_.load(), 1);
  ASSERT_EQ(Posts().size(), 1u);
  EXPECT_NE(Posts()[0].body.find(std::string("\"account\": \"") + kAccount + "\""), std::string::npos);

  // Refused token: failed, the session reset, nothing logs in any more.
  SetTokenReply(kInvalidToken);
  host_.MakeRegister();
  ASSERT_TRUE(Quiet());
  ASSERT_EQ(Count(_EVENT_LOGIN_FAIL), 1u);
  // The same status as an HTTP login answered with 7, so the host needs no separate case for a
  // refused token.
  EXPECT_EQ(host_.EventsOf(_EVENT_LOGIN_FAIL)[0].status, 7);
  EXPECT_EQ(Connection().State(), kConnectionFailed);
  EXPECT_EQ(SessionState(), kSessionNone);
  peer_.SendText("t");
  ASSERT_TRUE(Seconds(60));
  // Both successful LogIn calls reached the IM server, though only the first went over HTTP; the
  // refused register added none.
  EXPECT_EQ(peer_.Logins().size(), 2u);
  EXPECT_EQ(Count(_EVENT_RELOGIN_SUCCESS), 0u);
  EXPECT_EQ(Count(_EVENT_RELOGIN_FAIL), 0u);

  // A forced register always logs in over HTTP.
  SetTokenReply("");
  SetForce(1);
  ASSERT_TRUE(LogIn());
  EXPECT_EQ(httpLogins_.load(), 2);

  // After 36 hours the stored login is stale.
  SetForce(0);
  // The limit is in seconds and the clock counts milliseconds. Advancing by exactly the lifetime
  // is already enough to make the login stale.
  clock_.Advance(int64_t{TIMConnection::kLoginInfoLifeSec} * 1000);
  ASSERT_TRUE(LogIn());
  EXPECT_EQ(httpLogins_.load(), 3);
  EXPECT_EQ(Posts().size(), 2u) << "a stale login goes over HTTP, not through the token check";
}

TEST_F(IMConnectionTest, TokenCheckAsksTheUserServiceOverHttp) {
  // A second peer, so that its records hold only what is sent after the HTTP server is moved to
  // it.
  TestPeer http;
  ASSERT_TRUE(http.Start());
  TPeerReply refused;
  refused.body = kInvalidToken;
  http.SetReply("/userinfo/user/getdetail.do", refused);
  SetForce(0);
  ASSERT_TRUE(LogIn());
  // The login's synchronisation refreshes the own details at the same path
  // first: its task is done once the queue is empty, before the server moves.
  ASSERT_TRUE(WaitReal([] { return GetAPIEngine()->SyncManager().QueuedTasks() == 0; }));
  // Set before Hooks() is called again, so that the newly installed hooks send the token check
  // over HTTP instead of answering it in the fixture.
  realTokenCheck_ = true;
  Connection().SetLoginHooks(Hooks());
  GetAPIEngine()->SetHttpServer("127.0.0.1:" + std::to_string(http.HttpPort()));

  host_.MakeRegister();
  ASSERT_TRUE(host_.WaitForCount(_EVENT_LOGIN_FAIL, 1));
  EXPECT_EQ(host_.EventsOf(_EVENT_LOGIN_FAIL)[0].status, 7);
  ASSERT_TRUE(Quiet());
  EXPECT_EQ(Connection().State(), kConnectionFailed);
  EXPECT_EQ(httpLogins_.load(), 1);
  auto requests = http.Requests();
  // Exact only because the login's own requests had finished before the server was moved.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, "/userinfo/user/getdetail.do");
  EXPECT_NE(requests[0].body.find(std::string("\"account\": \"") + kAccount + "\""), std::string::npos)
      << requests[0].body;
  EXPECT_NE(requests[0].rawHeader.find("token-1"), std::string::npos) << "the request carries the token";
}

// A refused token on network-up ends the session for good: no re-login can
// bring it back while the controller no longer drives its timer.
TEST_F(IMConnectionTest, InvalidTokenOnNetworkUpResetsTheSession) {
  ASSERT_TRUE(LogIn());
  host_.SetSocketStatus(0);
  // The session must be seen offline first; otherwise the network-up below might not find a lost
  // connection to bring back.
  ASSERT_TRUE(host_.WaitForCount(_EVENT_RELOGIN_FAIL, 1));
  SetTokenReply(kInvalidToken);
  host_.SetSocketStatus(1);
  ASSERT_TRUE(host_.WaitForCount(_EVENT_LOGIN_FAIL, 1));
  EXPECT_EQ(host_.EventsOf(_EVENT_LOGIN_FAIL)[0].status, 7);
  ASSERT_TRUE(Quiet());
  EXPECT_EQ(Connection().State(), kConnectionFailed);
  EXPECT_EQ(SessionState(), kSessionNone);

  peer_.SendText("t");  // an answer to an older login
  ASSERT_TRUE(Seconds(60));
  // Still the one login from the start: neither the late answer nor a minute of timer ticks
  // started another.
  EXPECT_EQ(peer_.Logins().size(), 1u);
  EXPECT_EQ(Count(_EVENT_RELOGIN_SUCCESS), 0u);
  EXPECT_EQ(GetAPIEngine()->IsLoggedIn(), 0);
}

TEST_F(IMConnectionTest, WaitingStateRegistersAgainEveryTwoMinutesUnlessForced) {
  // Forced: a failed register is never retried by the timer or network-up.
  loginResult_ = 4;
  host_.MakeRegister();
  ASSERT_TRUE(Quiet());
  EXPECT_EQ(Connection().State(), kConnectionWaiting);
  // Two full retry periods pass without a second login, so the forced state is not merely slow to
  // retry.
  ASSERT_TRUE(Seconds(240));
  host_.SetNetworkState(1);
  ASSERT_TRUE(Seconds(1));
  EXPECT_EQ(httpLogins_.load(), 1);

  // Not forced: network-up registers at once, and restarts the two minutes.
  SetForce(0);
  host_.SetNetworkState(1);
  ASSERT_TRUE(Quiet());
  EXPECT_EQ(httpLogins_.load(), 2);
  // Counted from the network-up login: nothing after 119 seconds, the third login at 120. Had
  // network-up not restarted the period, the timer would have fired at another moment.
  ASSERT_TRUE(Seconds(119));
  EXPECT_EQ(httpLogins_.load(), 2);
  ASSERT_TRUE(Seconds(1));
  EXPECT_EQ(httpLogins_.load(), 3);
  EXPECT_EQ(Count(_EVENT_LOGIN_FAIL), 1u) << "only the forced attempt reported";

  loginResult_ = 0;
  ASSERT_TRUE(Seconds(120));
  // Registering is followed by a short pause before the IM login, so success may come a few
  // seconds after the HTTP login.
  ASSERT_TRUE(SecondsUntil([&] { return Count(_EVENT_LOGIN_SUCCESS) == 1; }, 3));
  EXPECT_EQ(httpLogins_.load(), 4);
  EXPECT_EQ(Connection().State(), kConnectionRegistered);
}

TEST_F(IMConnectionTest, FirstAutomaticRetryCountsFromTheThreadStart) {
  SetForce(0);
  loginResult_ = 4;
  // This time counts towards the first retry. The register comes at second 100, nothing happens up
  // to 119, and the second login follows at 120, only 20 seconds after the first.
  ASSERT_TRUE(Seconds(100));
  host_.MakeRegister();
  ASSERT_TRUE(Quiet());
  EXPECT_EQ(httpLogins_.load(), 1);
  ASSERT_TRUE(Seconds(19));
  EXPECT_EQ(httpLogins_.load(), 1);
  ASSERT_TRUE(Seconds(1));
  EXPECT_EQ(httpLogins_.load(), 2);
}

TEST_F(IMConnectionTest, HostWithOnlyLoopbackLogsInAndLosingItGoesOffline) {
  SetAddresses({"127.0.0.1"});
  ASSERT_TRUE(LogIn());
  EXPECT_EQ(Connection().LocalAddress(), "127.0.0.1");
  // One round of probes was enough to choose the address.
  EXPECT_EQ(peer_.SessionCounts().probes, TIMConnection::kProbeSends);

  SetAddresses({});
  ASSERT_TRUE(Seconds(1));
  // Losing the last address is noticed within a second and reported as a lost session, not as a
  // failed login.
  ASSERT_EQ(Count(_EVENT_RELOGIN_FAIL), 1u);
  EXPECT_EQ(SessionState(), kSessionOffline);
  // Taken after going offline, so the comparison below covers only the ten seconds without an
  // address.
  size_t probes = peer_.SessionCounts().probes;
  ASSERT_TRUE(Seconds(10));
  EXPECT_EQ(peer_.SessionCounts().probes, probes) << "no address, no probe";
  EXPECT_EQ(Connection().LocalAddress(), "");

  SetAddresses({"127.0.0.1"});
  ASSERT_TRUE(Seconds(10));
  ASSERT_EQ(Count(_EVENT_RELOGIN_SUCCESS), 1u);
  EXPECT_EQ(Connection().LocalAddress(), "127.0.0.1");
}

TEST_F(IMConnectionTest, HostWithoutAddressesSendsNothingAndWaits) {
  SetAddresses({});
  // Here the force flag works the other way round from an HTTP login result of 4: the unforced
  // register reports status 4 and the forced one reports nothing. Both end up waiting.
  struct Case {
    int force;
    size_t events;  // 100005 with status 4
  } cases[] = {{0, 1}, {1, 0}};
  size_t before = 0;
  for (const Case& c : cases) {
    SetForce(c.force);
    host_.MakeRegister();
    ASSERT_TRUE(Quiet());
    EXPECT_EQ(Connection().State(), kConnectionWaiting);
    EXPECT_EQ(Connection().LocalAddress(), "");
    auto failures = host_.EventsOf(_EVENT_LOGIN_FAIL);
    ASSERT_EQ(failures.size(), before + c.events) << "force " << c.force;
    if (c.events) {
      EXPECT_EQ(failures.back().status, 4);
    }
    before = failures.size();
  }
  EXPECT_EQ(peer_.RecordCount(), 0u);
}

TEST_F(IMConnectionTest, SilentServerMakesTheProbeGiveUpAfterTenSeconds) {
  SetAddresses({"127.0.0.1"});
  SetForce(0);
  peer_.SetSilent(true);
  host_.MakeRegister();
  ASSERT_TRUE(Quiet());
  // All ten probes are out before the clock has moved; what follows is only the wait for an
  // answer.
  EXPECT_EQ(peer_.SessionCounts().probes, 10);
  // Nine seconds bring no event and the tenth brings status 4, which pins the limit from both
  // sides.
  ASSERT_TRUE(Seconds(9));
  EXPECT_EQ(Count(_EVENT_LOGIN_FAIL), 0u);
  ASSERT_TRUE(Seconds(1));
  ASSERT_EQ(Count(_EVENT_LOGIN_FAIL), 1u);
  EXPECT_EQ(host_.EventsOf(_EVENT_LOGIN_FAIL)[0].status, 4);
  EXPECT_EQ(Connection().State(), kConnectionWaiting);
  EXPECT_EQ(peer_.SessionCounts().probes, 10) << "one round of ten probes";
}

TEST(LocalAddresses, IPv4ThenFullIPv6AndEmptyPastTheEnd) {
  std::vector<std::string> v4 = LocalIPv4Addresses(), v6 = LocalIPv6Addresses();
  ASSERT_FALSE(v4.empty());
  EXPECT_EQ(v4.back(), "127.0.0.1") << "loopback last";
  std::vector<std::string> all = v4;
  all.insert(all.end(), v6.begin(), v6.end());
  // The index runs through the IPv4 list and on into the IPv6 list: with two IPv4 addresses, index
  // 2 gives the first IPv6 one. An index outside both, negative ones included, gives an empty
  // string.
  for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(GetLocalAddress(static_cast<int>(i)), all[i]);
  EXPECT_EQ(GetLocalAddress(static_cast<int>(all.size())), "");
  EXPECT_EQ(GetLocalAddress(-1), "");
  for (const auto& a : v6) {
    // Eight groups of four digits each, with no shortened zeros.
    EXPECT_TRUE(std::regex_match(a, std::regex("([0-9a-f]{4}:){7}[0-9a-f]{4}"))) << a;
    EXPECT_NE(a.substr(0, 4), "fe80") << "link-local addresses cannot be bound";
  }
}

TEST_F(IMConnectionTest, ReleaseStopsWithinAHundredMillisecondsInEveryState) {
  struct Case {
    const char* name;
    std::function<void()> reach;
  } cases[] = {
      {"probing a silent server",
       [&] {
         peer_.SetSilent(true);
         host_.MakeRegister();
         ASSERT_TRUE(Quiet());
         ASSERT_GE(peer_.SessionCounts().probes, 10);
       }},
      {"pausing before the login",
       [&] {
         // The clock is not moved, so the controller stays registered and never gets to the end of
         // its pause.
         host_.MakeRegister();
         ASSERT_TRUE(Quiet());
         ASSERT_EQ(Connection().State(), kConnectionRegistered);
       }},
      {"logging in with resends pending",
       [&] {
         // With neither an acknowledgement nor a login answer, the register letter is sent again
         // as time passes; at least two copies prove that resends are pending.
         peer_.SetAutoAck(false);
         peer_.SetLoginAnswer(PeerImLoginAnswer::kNone);
         ASSERT_TRUE(SendRegister());
         ASSERT_TRUE(Seconds(5));
         auto isLogin = [](const std::string& text) { return text.find("\"register\"") != std::string::npos; };
         ASSERT_GE(peer_.CountReceived(isLogin), 2) << "resent";
       }},
      {"online", [&] { ASSERT_TRUE(LogIn()); }},
      {"retrying the probe after network-up",
       [&] {
         ASSERT_TRUE(LogIn());
         host_.SetSocketStatus(0);
         ASSERT_TRUE(host_.WaitForCount(_EVENT_RELOGIN_FAIL, 1));
         ASSERT_TRUE(Quiet());
         // Silenced only once the session is offline, so the login before it still works and the
         // probe after network-up finds no answer.
         peer_.SetSilent(true);
         host_.SetSocketStatus(1);
         // Longer than the ten seconds after which a probe round gives up, so the controller is
         // past its first round.
         ASSERT_TRUE(Seconds(12));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A loaded machine can hold any one stop past the limit; a stop that
    // waits on something takes longer every time, so the fastest of three
    // tries is the one measured.
    auto took = std::chrono::steady_clock::duration::max();
    // Starting from the largest duration makes the first try run; the loop stops as soon as one
    // try is under the limit.
    for (int attempt = 0; attempt < 3 && took >= PromptLimit(100); ++attempt) {
      // Each try begins with a fresh host, and the peer's switches are put back because the
      // previous state may have left it silent or not answering.
      host_.Release();
      peer_.SetSilent(false);
      peer_.SetAutoAck(true);
      peer_.SetLoginAnswer(PeerImLoginAnswer::kAccept);
      StartHost();
      c.reach();
      // A failed ASSERT inside reach() leaves only that lambda, so the test has to stop itself
      // here.
      if (HasFatalFailure()) return;
      auto start = std::chrono::steady_clock::now();
      host_.Release();
      took = std::min(took, std::chrono::steady_clock::now() - start);
    }
    // Counted once Release has returned: a worker thread that only gets to
    // run while Release stops it still announces itself before it ends.
    size_t events = host_.Events().size();
    EXPECT_LT(took, PromptLimit(100))
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    // A letter that reaches the old socket's port finds no thread to take it.
    size_t sent = peer_.RecordCount();
    peer_.SendText("t");
    // Waits until the peer has recorded its own letter; otherwise the event count could be
    // compared before anything was sent.
    ASSERT_TRUE(peer_.WaitFor([&] { return peer_.RecordCount() > sent; }));
    EXPECT_EQ(host_.Events().size(), events) << "nothing arrives after Release";
    std::lock_guard<std::mutex> lock(mutex_);
    addresses_ = {"127.0.0.1"};
  }
}

}  // namespace
