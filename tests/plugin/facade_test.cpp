/*
 * Covers what a host relies on from Init to Release: how long returned texts live, when an engine
 * exists, and which packets reach the callback. A packet given to OnIMPacket first updates the
 * login state and is then delivered to the host's event record, where the tests wait for it. The
 * exit flag cuts that path. It belongs to the process and not to one engine, so tests that raise
 * it by hand lower it again.
 */
#include <gtest/gtest.h>

#include <thread>

#include "core/api_codes.h"
#include "engine/engine.h"
#include "core/plugin_state.h"
#include "api/string_pool.h"
#include "base/json_util.h"
#include "support/test_host.h"

namespace {

std::unique_ptr<TAPIPacket> MakePacket(int code, int dialogID = 0) {
  auto p = std::make_unique<TAPIPacket>();
  p->code = code;
  p->dialogID = dialogID;
  return p;
}

TEST(StringPool, TextStaysValidUntil32NewerTextsOfTheSameThread) {
  TStringPool& pool = ThreadStringPool();
  const char* first = pool.Store("first");
  std::string firstCopy = first;
  // With "first" these make 32 texts, which fills the pool without pushing anything out.
  for (int i = 0; i < 31; ++i) pool.Store("newer " + std::to_string(i));
  EXPECT_EQ(std::string(first), "first") << "31 newer texts leave it alone";

  // Other threads fill their own pools.
  std::vector<std::thread> others;
  for (int t = 0; t < 4; ++t)
    others.emplace_back([] {
      // 400 texts in all: in a pool shared between threads, "first" would be long gone.
      for (int i = 0; i < 100; ++i) ThreadStringPool().Store("other " + std::to_string(i));
    });
  for (auto& t : others) t.join();
  EXPECT_EQ(std::string(first), firstCopy);
  EXPECT_EQ(pool.Count(), 32u);

  // The 33rd text takes the place of "first", so that pointer must not be read from here on.
  pool.Store("the 32nd newer text");
  EXPECT_EQ(pool.Count(), 32u) << "the oldest copy was dropped to make room";
}

TEST(StringPool, EmptyTextIsSharedAndTakesNoSlot) {
  TStringPool pool(32);
  // Compares addresses: each empty text is the same shared pointer, not a new copy.
  EXPECT_EQ(pool.Store(""), EmptyText());
  EXPECT_EQ(pool.Count(), 0u);
}

TEST(Facade, DialogIdsNeedAnEngineAndStartAt10001) {
  TestHost host;
  // 0 means that there is no engine, so it can't be a dialog id.
  EXPECT_EQ(host.CreateDialogID(), 0);
  host.Init();
  EXPECT_EQ(host.CreateDialogID(), 10001);
  EXPECT_EQ(host.CreateDialogID(), 10002);
}

TEST(Facade, InitTwiceKeepsTheEngineAndReleaseClearsIt) {
  TestHost host;
  EXPECT_EQ(GetAPIInterface(), &host);
  host.Init();
  TAPIEngine* engine = GetAPIEngine();
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(IsPluginExiting(), 0);
  // A second Init must not replace the engine, or pointers taken before it would dangle.
  host.Init();
  EXPECT_EQ(GetAPIEngine(), engine);

  host.Release();
  EXPECT_EQ(GetAPIEngine(), nullptr);
  EXPECT_EQ(IsPluginExiting(), 1);
  // Releasing with no engine left must do no harm and must not hinder the Init that follows.
  host.Release();

  host.Init();
  EXPECT_NE(GetAPIEngine(), nullptr);
  EXPECT_EQ(IsPluginExiting(), 0) << "a new engine clears the exit flag";
}

TEST(Engine, LoginEventsSetTheLoggedInStateAndAreDelivered) {
  TestHost host;
  host.Start();
  TAPIEngine& engine = *GetAPIEngine();
  // The order matters, as each row starts from the state the previous one left. The second login
  // success puts the flag back to 1, so the next row shows that a chat message leaves it alone and
  // the last one that a kickout clears it.
  struct Case {
    int code;
    int loggedIn;
  } cases[] = {
      {_EVENT_LOGIN_SUCCESS, 1}, {_EVENT_LOGIN_FAIL, 0},   {_EVENT_RELOGIN_SUCCESS, 1},
      {_EVENT_RELOGIN_FAIL, 0},  {_EVENT_LOGIN_SUCCESS, 1}, {_EVENT_COME_IMMESSAGE, 1},
      {_EVENT_RECV_KICKOUT, 0},
  };
  for (const Case& c : cases) {
    engine.OnIMPacket(MakePacket(c.code));
    EXPECT_EQ(engine.IsLoggedIn(), c.loggedIn) << c.code;
  }
  // The kickout went in last, so the count below relies on delivery keeping the order: once it has
  // arrived, both login successes must have arrived too.
  EXPECT_TRUE(host.WaitForCount(_EVENT_RECV_KICKOUT, 1));
  EXPECT_EQ(host.EventsOf(_EVENT_LOGIN_SUCCESS).size(), 2u);
}

TEST(Engine, PacketsAfterTheExitFlagAreDroppedAndFreed) {
  TestHost host;
  host.Start();
  TAPIEngine& engine = *GetAPIEngine();
  // Raised while the engine is still alive, so that each of the three entry points has to check
  // the flag itself.
  SetPluginExiting(true);
  engine.OnWorkerPacket(MakePacket(_REQUEST_HTTP_SENDGET, 5));
  engine.OnIMPacket(MakePacket(_EVENT_LOGIN_SUCCESS));
  engine.PostPacket(MakePacket(_REQUEST_READMSG, 6));
  SetPluginExiting(false);
  EXPECT_EQ(engine.IsLoggedIn(), 0);
  // Start may already have caused worker-started events, so the list need not be empty; it just
  // must hold none of the three codes sent above.
  for (auto& e : host.Events()) EXPECT_EQ(e.method, _EVENT_WORKER_STARTED);
}

TEST(Facade, NotifyDeliversNothingOnceTheExitFlagIsRaised) {
  TestHost host;
  host.Start();
  host.Notify(_EVENT_QRLOGIN_RESULT, 1, 0, 0, "running");
  SetPluginExiting(true);
  host.Notify(_EVENT_QRLOGIN_RESULT, 2, 0, 0, "exit flag raised");
  SetPluginExiting(false);
  host.Release();
  // Release ended the engine, so this text must be dropped without touching it.
  host.Notify(_EVENT_QRLOGIN_RESULT, 3, 0, 0, "after Release");
  auto delivered = host.EventsOf(_EVENT_QRLOGIN_RESULT);
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0].text, "running");
}

TEST(Engine, ServerMapKeepsTheLastAddressPerKind) {
  TestHost host;
  host.Init();
  TAPIEngine& engine = *GetAPIEngine();
  EXPECT_EQ(engine.GetServerAddress("USERSERVER"), "");
  engine.SetServerAddress("USERSERVER", "http://127.0.0.1:1");
  engine.SetServerAddress("USERSERVER", "http://127.0.0.1:2");
  EXPECT_EQ(engine.GetServerAddress("USERSERVER"), "http://127.0.0.1:2");
}

TEST(Engine, SessionWritesAndReadsFromManyThreadsAreConsistent) {
  TestHost host;
  host.Init();
  TAPIEngine& engine = *GetAPIEngine();
  std::thread writer([&] {
    for (int i = 0; i < 5000; ++i)
      engine.UpdateSession([i](TEngineSession& s) {
        // Lengths run from 64 to 127 and the letter changes each round, so a torn write would show
        // as two different texts.
        s.token = std::string(64 + i % 64, 'a' + i % 26);
        s.account = s.token;
      });
  });
  for (int i = 0; i < 5000; ++i) {
    // Both texts are copied inside one read callback. Two separate reads could fall on either side
    // of a write and differ without any error.
    auto pair = engine.ReadSession([](const TEngineSession& s) { return std::make_pair(s.token, s.account); });
    ASSERT_EQ(pair.first, pair.second);
  }
  writer.join();
}

TEST(Engine, FixedTextsAndAccountDomain) {
  EXPECT_STREQ(TAPIEngine::GetLibVersion(), "202");
  EXPECT_STREQ(TAPIEngine::GetSystemName(), "WINDOWS");
  EXPECT_EQ(StripAccountDomain("alice@vorda.im"), "alice");
  EXPECT_EQ(StripAccountDomain("alice"), "alice");
  // The cut is made at the @ even in first place, which leaves an empty name.
  EXPECT_EQ(StripAccountDomain("@x"), "");
  EXPECT_EQ(HasLocalAddress(), 1) << "loopback counts when it is the only address";
}

TEST(Engine, ResultJsonIsValidJsonWithTheItemsUnderResult) {
  // No item, one with a quote that needs escaping, and two joined by plain concatenation. The
  // separator has to come with the items, yet none may be left over before the closing brace.
  for (std::string items : {std::string(), MakeJsonStringItem("url", "http://h/a\"b"),
                            MakeJsonStringItem("url", "u") + MakeJsonIntItem("n", 7)}) {
    std::string text = BuildResultJson(items);
    Plugin plugin;
    Json::Value root = plugin.ParseJson(text);
    ASSERT_TRUE(root.isObject()) << text;
    EXPECT_EQ(plugin.GetJsonInt(root, "code"), 1);
    EXPECT_EQ(plugin.GetJsonString(root, "msg"), "OK");
    EXPECT_TRUE(root["result"].isObject()) << text;
  }
  // Pins the exact spacing too, which the parsing above can't see.
  EXPECT_EQ(BuildResultJson(MakeJsonStringItem("url", "u")), "{\"code\": 1,\"msg\": \"OK\",\"result\": {\"url\": \"u\"}}");
}

TEST(Facade, NullCallbackStillFreesDeliveredPackets) {
  TestHost host;
  host.Init();
  host.SetCallBack(nullptr);
  // The packet is moved in, so it has to be freed on this path as well, though no callback ever
  // sees it.
  host.DeliverPacket(MakePacket(_EVENT_COME_IMMESSAGE, 1));
  host.Notify(_EVENT_QRLOGIN_RESULT, 0, 0, 0, "qr");
  EXPECT_TRUE(host.Events().empty());
}

}  // namespace
