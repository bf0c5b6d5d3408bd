// Release must not wait out a server that never answers: not a connect whose
// SYNs are dropped (30 s), not a TLS handshake the server never answers
// (5 s), not a reply that never comes. Each row starts one kind of request
// against one kind of silent server on 127.0.0.1, waits until the request is
// stuck there, and times Release (and the host's synchronous call, which
// must end with it).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <tuple>

#include "support/blocked_listener.h"
#include "support/net_helpers.h"
#include "support/raw_tcp_server.h"
#include "support/test_host.h"
#include "support/time_limits.h"

namespace {

using Clock = std::chrono::steady_clock;

long long MsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

enum class Server {
  kDropsSyns,   // the connect never completes
  kSilentTls,   // accepts, never answers the handshake
  kSilentHttp,  // reads the request, never answers
};

enum class Caller {
  kQueuedGet,         // SendGet on an HTTP worker
  kSyncGetOnAThread,  // SyncSendGet on a thread of the host
  kRegister,          // MakeRegister: the real HTTP login on the IM command thread
};

const char* Name(Server s) {
  switch (s) {
    case Server::kDropsSyns: return "DropsSyns";
    case Server::kSilentTls: return "SilentTls";
    case Server::kSilentHttp: return "SilentHttp";
  }
  return "";
}

const char* Name(Caller c) {
  switch (c) {
    case Caller::kQueuedGet: return "QueuedGet";
    case Caller::kSyncGetOnAThread: return "SyncGetOnAThread";
    case Caller::kRegister: return "Register";
  }
  return "";
}

class ReleaseLatencyTest : public testing::TestWithParam<std::tuple<Server, Caller>> {
 protected:
  Server Kind() const { return std::get<0>(GetParam()); }
  Caller Who() const { return std::get<1>(GetParam()); }
  bool Tls() const { return Kind() == Server::kSilentTls; }

  void SetUp() override {
    if (Kind() == Server::kDropsSyns) {
      blocked_ = std::make_unique<TBlockedListener>();
      ASSERT_TRUE(blocked_->Ready());
      port_ = blocked_->Port();
    } else {
      silent_ = std::make_unique<TRawTcpServer>();
      ASSERT_TRUE(silent_->Start());
      TRawReply hold;
      hold.closeAfter = false;
      silent_->SetReplies({hold});
      port_ = silent_->Port();
    }
  }

  std::string Url(const std::string& path) const {
    return (Tls() ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_) + path;
  }

  // The request is stuck at the server's stage: its SYN waits, the server
  // took the connection (handshake), or the server has read the request.
  bool Stuck() const {
    switch (Kind()) {
      case Server::kDropsSyns: return blocked_->PendingConnects() > 0;
      case Server::kSilentTls: return !silent_->Requests().empty();
      case Server::kSilentHttp: {
        auto requests = silent_->Requests();
        return !requests.empty() && requests[0].find("\r\n\r\n") != std::string::npos;
      }
    }
    return false;
  }

  std::unique_ptr<TBlockedListener> blocked_;
  std::unique_ptr<TRawTcpServer> silent_;
  int port_ = 0;
};

TEST_P(ReleaseLatencyTest, ReleaseReturnsPromptly) {
  TestHost host;
  host.Start();
  std::thread caller;
  std::atomic<bool> syncDone{false};
  Clock::time_point syncReturned;
  switch (Who()) {
    case Caller::kQueuedGet:
      host.SendGet(host.CreateDialogID(), Url("/slow").c_str());
      break;
    case Caller::kSyncGetOnAThread:
      caller = std::thread([&] {
        host.SyncSendGet(1, Url("/slow").c_str());
        syncReturned = Clock::now();
        syncDone = true;
      });
      break;
    case Caller::kRegister:
      if (Tls()) host.UseOpenssl("", "", "");
      host.SetServerInfo("127.0.0.1", port_);
      host.SetMobileLogin("13800138000", "86", "1234", "device-1", 1);
      ASSERT_EQ(1, host.MakeRegister());
      break;
  }
  ASSERT_TRUE(WaitForCondition([&] { return Stuck(); }));
  EXPECT_FALSE(syncDone.load());

  Clock::time_point start = Clock::now();
  host.Release();
  EXPECT_LT(MsBetween(start, Clock::now()), PromptLimit(500).count());
  if (caller.joinable()) {
    caller.join();
    // The host's own call ends too, before the engine it uses goes.
    EXPECT_LT(MsBetween(start, syncReturned), PromptLimit(500).count());
  }
}

INSTANTIATE_TEST_SUITE_P(SilentServers, ReleaseLatencyTest,
                         testing::Combine(testing::Values(Server::kDropsSyns, Server::kSilentTls, Server::kSilentHttp),
                                          testing::Values(Caller::kQueuedGet, Caller::kSyncGetOnAThread,
                                                          Caller::kRegister)),
                         [](const testing::TestParamInfo<ReleaseLatencyTest::ParamType>& info) {
                           return std::string(Name(std::get<0>(info.param))) + "_" + Name(std::get<1>(info.param));
                         });

}  // namespace
