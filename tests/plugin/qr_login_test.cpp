#include <dirent.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "core/api_codes.h"
#include "engine/engine.h"
#include "core/plugin_state.h"
#include "base/clock.h"
#include "db/db_manager.h"
#include "im/http_login.h"
#include "im/qr_login_poller.h"
#include "login_service.h"
#include "support/raw_tcp_server.h"
#include "support/temp_dir.h"
#include "support/test_host.h"
#include "support/time_limits.h"
#include "support/watched_clock.h"
#include "test_peer.h"

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

class QRLoginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(peer.Start());
    service = std::make_unique<TPeerLoginService>(peer);
    account.ucUserId = "uc-77";
    service->AddAccount(account);
    SetRegistrationToken("");
    host.Start();
    ASSERT_EQ(host.SetDatabase(dir.File("VordaChat.db").c_str()), 2);
  }
  // The threads that may wait on a test clock end before it is uninstalled.
  void TearDown() override {
    host.Release();
    SetClock(nullptr);
  }

  TAPIEngine& engine() { return *GetAPIEngine(); }
  TQRLoginPoller& poller() { return engine().QRLoginPoller(); }
  std::string PollUrl() const { return peer.HttpBase() + "/navigation/qrcode/getuserinfo.do?qrcode=abc"; }
  std::vector<HostEvent> Results() { return host.EventsOf(_EVENT_QRLOGIN_RESULT); }

  // Waits (real time, bounded) until the condition holds.
  template <class F>
  bool Eventually(F&& f, milliseconds limit = milliseconds(10000)) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      if (f()) return true;
      std::this_thread::sleep_for(milliseconds(2));
    }
    return f();
  }

  TWatchedClock clock;  // installed by the tests that move time by hand
  TestPeer peer;
  std::unique_ptr<TPeerLoginService> service;
  TPeerAccount account;
  TempDir dir;
  TestHost host;
};

TEST_F(QRLoginTest, AConfirmedScanDeliversTheDecryptedIdAndKeepsTheToken) {
  service->SetQRScript(1, 1000, true);  // the first poll holds a second, then "not yet"
  ASSERT_EQ(host.GetQRUserInfo(PollUrl().c_str()), 1);
  ASSERT_TRUE(host.WaitForCount(_EVENT_QRLOGIN_RESULT, 1));
  const auto results = Results();
  EXPECT_EQ(results[0].status, 0);
  EXPECT_EQ(results[0].text, "uc-77");
  EXPECT_EQ(service->QRPolls(), 2);
  EXPECT_EQ(GetRegistrationToken(), account.regToken);
  EXPECT_EQ(engine().GetInfoDBManager()->GetSaveInfo(1, "REGTOKEN"), account.regToken);
  EXPECT_TRUE(Eventually([&] { return !poller().IsRunning(); }));

  // The id and the token then log in through the account-info request.
  ASSERT_EQ(host.SetQRLogin(results[0].text.c_str(), account.deviceId.c_str(), 1), 1);
  host.SetServerInfo("127.0.0.1", peer.HttpPort());
  THttpLogin login(engine());
  EXPECT_EQ(login.GetLoginInfo(), kLoginOk);
  EXPECT_EQ(login.Login(), kLoginOk);
  EXPECT_EQ(engine().Session().token, account.accessToken);
  EXPECT_TRUE(service->Failures().empty());
}

TEST_F(QRLoginTest, RepliesThatAreNotAConfirmationKeepPolling) {
  SetClock(&clock);
  const char* path = "/navigation/qrcode/getuserinfo.do";
  service->SetQRScript(0, 0, true);
  service->ScriptNext(path, "{\"code\":1,\"result\":{\"content\":\"x\",\"token\":\"\"}}");
  ASSERT_EQ(host.GetQRUserInfo(PollUrl().c_str()), 1);
  // A failed poll that took no time waits out the rest of its second.
  ASSERT_TRUE(Eventually([&] { return clock.Waiters() > 0 && service->QRPolls() == 1; }));
  const std::vector<std::thread::id> waiting = clock.WaitingThreads();
  ASSERT_FALSE(waiting.empty());
  for (const std::thread::id thread : waiting)
    EXPECT_TRUE(clock.LooksTwiceMore(thread)) << "the pause goes on while the clock stands still";
  EXPECT_EQ(service->QRPolls(), 1) << "no second poll before the clock moves";
  EXPECT_TRUE(Results().empty());

  // An undecryptable content still confirms, with an empty text.
  service->ScriptNext(path, "{\"code\":1,\"result\":{\"content\":\"garbage\",\"token\":\"t-9\"}}");
  clock.Advance(TQRLoginPoller::kMinPollMs);
  ASSERT_TRUE(host.WaitForCount(_EVENT_QRLOGIN_RESULT, 1));
  EXPECT_EQ(Results()[0].status, 0);
  EXPECT_EQ(Results()[0].text, "");
  EXPECT_EQ(GetRegistrationToken(), "t-9");
}

TEST_F(QRLoginTest, TheWindowRunsOutOnTheClockWithStatusOne) {
  SetClock(&clock);
  service->SetQRScript(0, 0, false);  // every poll answers "not yet" at once
  ASSERT_EQ(host.GetQRUserInfo(PollUrl().c_str()), 1);
  // Each failed poll waits out its second: move the clock a second at a time,
  // each time once the next poll has reached the peer (the poll's start was
  // read before it was sent, so the step always counts towards its second).
  int advanced = 0;
  while (Results().empty()) {
    ASSERT_TRUE(Eventually([&] { return !Results().empty() || service->QRPolls() >= advanced + 1; }));
    if (!Results().empty()) break;
    clock.Advance(TQRLoginPoller::kMinPollMs);
    ASSERT_LE(++advanced, 300);
  }
  ASSERT_TRUE(host.WaitForCount(_EVENT_QRLOGIN_RESULT, 1));
  const auto results = Results();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].status, 1);
  EXPECT_EQ(results[0].text, "");
  EXPECT_EQ(advanced, 300);
  EXPECT_EQ(service->QRPolls(), 300) << "one poll per second, not a busy loop";
  EXPECT_TRUE(Eventually([&] { return !poller().IsRunning(); }));
}

TEST_F(QRLoginTest, StopEndsAPollUnderWayWithinMillisecondsAndRaisesNothing) {
  service->SetQRScript(0, 1000, false);  // each poll is held a second
  ASSERT_EQ(host.GetQRUserInfo(PollUrl().c_str()), 1);
  ASSERT_TRUE(Eventually([&] { return service->QRPolls() == 1; }));

  const auto start = Clock::now();
  poller().Stop();
  EXPECT_LT(Clock::now() - start, PromptLimit(100));
  EXPECT_FALSE(poller().IsRunning());

  // A restart opens a new run while the old poll is still held; only the
  // new run may answer.
  service->SetQRScript(0, 0, true);
  ASSERT_EQ(host.GetQRUserInfo(PollUrl().c_str()), 1);
  ASSERT_TRUE(host.WaitForCount(_EVENT_QRLOGIN_RESULT, 1));
  // Release joins every polling thread, the first run's held poll included.
  host.Release();
  const auto results = Results();
  ASSERT_EQ(results.size(), 1u) << "the stopped run raised nothing";
  EXPECT_EQ(results[0].status, 0);
}

// Threads of this process right now.
int ThreadCount() {
  int count = 0;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(dir))
      if (entry->d_name[0] != '.') ++count;
    closedir(dir);
  }
  return count;
}

// Refreshing the code restarts the poll. Each restart aborts the poll under
// way: a server that never answers sees that connection closed at once, and
// one polling thread serves every run.
TEST_F(QRLoginTest, EachRestartClosesThePollUnderWayAndKeepsOneThread) {
  TRawTcpServer silent;  // serves one connection at a time
  TRawReply never;
  never.closeAfter = false;  // reads the request, then holds the connection
  silent.SetReplies({never});
  ASSERT_TRUE(silent.Start());
  const std::string url =
      "http://127.0.0.1:" + std::to_string(silent.Port()) + "/navigation/qrcode/getuserinfo.do?qrcode=abc";

  ASSERT_EQ(host.GetQRUserInfo(url.c_str()), 1);
  ASSERT_TRUE(Eventually([&] { return silent.Requests().size() == 1; }));
  const int threads = ThreadCount();
  for (size_t polls = 2; polls <= 60; ++polls) {
    ASSERT_EQ(host.GetQRUserInfo(url.c_str()), 1);
    // The server takes the new poll's connection only once the earlier one
    // is closed.
    ASSERT_TRUE(Eventually([&] { return silent.Requests().size() == polls; }, PromptLimit(1000)))
        << "the earlier poll's connection is still open at restart " << polls;
    EXPECT_LE(ThreadCount(), threads) << "restart " << polls;
  }
  EXPECT_TRUE(poller().IsRunning());
  poller().Stop();
  EXPECT_TRUE(Results().empty());
}

TEST_F(QRLoginTest, StartWhileRunningChangesNothingAndReleaseJoins) {
  SetClock(&clock);
  service->SetQRScript(0, 0, false);
  TQRLoginPoller& p = poller();
  EXPECT_EQ(p.Start(PollUrl()), 1);
  EXPECT_EQ(p.Start("http://127.0.0.1:1/elsewhere"), 1);
  ASSERT_TRUE(Eventually([&] { return service->QRPolls() == 1 && clock.Waiters() > 0; }));
  EXPECT_TRUE(p.IsRunning());
  host.Release();  // the engine stops the poller while it waits out its second
  EXPECT_TRUE(Results().empty()) << "exiting raises no event";
}

}  // namespace
