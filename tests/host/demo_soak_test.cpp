// Five hosts (child processes, the library being one per process) and the
// demo service as a process of its own, each host sending texts to each
// other host at once, through a crash of a host half-way through its sends
// and a crash of the service: every text a sender saw answered 0, and every
// failed one sent again and then answered 0, is in its receiver's database
// exactly once, and each sender's database holds each of its texts once.
// Built only without sanitizers; bounded by its deadlines.
//
// By hand, at a larger scale: VORDA_SOAK_TEXTS sets the texts to each other
// host in each round (12 unless set; 200 makes a burst of 4,000 texts), and
// --gtest_repeat runs it again with a new service and new hosts each time.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "demo_harness.h"
#include "demo_service.h"
#include "support/temp_dir.h"

namespace {

using namespace demo_harness;

constexpr int kHosts = 5;
// To each other host, in each of the two rounds.
const int kTexts = [] {
  const char* set = std::getenv("VORDA_SOAK_TEXTS");
  return set && std::atoi(set) > 0 ? std::atoi(set) : 12;
}();
constexpr int kCrashed = 2;    // the host killed half-way through its first round
constexpr auto kWait = std::chrono::seconds(60);

const std::vector<TPeerAccount> kAccounts = TPeerDemo::Accounts(kHosts);

// vorda-peer on fixed ports and a state folder, started, killed with
// SIGKILL and started again on its state.
class TServiceProcess {
 public:
  TServiceProcess(const std::string& stateFolder, const std::vector<int>& ports)
      : stateFolder_(stateFolder), ports_(ports) {}
  ~TServiceProcess() { Kill(); }

  // Starts it and waits until it says where it listens (its state loaded).
  bool Start(bool fresh) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    const std::string binary = BuildFile(VORDA_PEER);
    std::vector<std::string> args = {binary, "--state", stateFolder_};
    const char* names[] = {"--http-port", "--https-port", "--im-port", "--tracker-port", "--storage-port"};
    for (size_t i = 0; i < ports_.size(); ++i) {
      args.push_back(names[i]);
      args.push_back(std::to_string(ports_[i]));
    }
    if (fresh) args.push_back("--fresh");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    const bool spawned = posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string said;
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    while (spawned && said.find("\nstate ") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd p{out[0], POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buffer[1024];
      const ssize_t n = read(out[0], buffer, sizeof buffer);
      if (n <= 0) break;
      said.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    return said.find("\nstate ") != std::string::npos;
  }

  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = 0;
  }

 private:
  std::string stateFolder_;
  std::vector<int> ports_;
  pid_t pid_ = 0;
};

class DemoSoak : public ::testing::Test {
 protected:
  void SetUp() override {
    ports = FreePorts(5);
    ASSERT_EQ(ports.size(), 5u);
    service = std::make_unique<TServiceProcess>(dir.File("state"), ports);
    ASSERT_TRUE(service->Start(true));
    for (int h = 0; h < kHosts; ++h) hosts.push_back(SignIn(h));
  }

  std::unique_ptr<TDemoChild> SignIn(int h) {
    auto host = std::make_unique<TDemoChild>(ports[0], dir.File("h" + std::to_string(h) + ".db"), kAccounts[h].phone);
    EXPECT_TRUE(host->SignedIn()) << "host " << h;
    return host;
  }

  // Every send answer so far of host h's running process, kept by row.
  void Collect(int h) {
    for (const TEvent& e : hosts[h]->EventsOf(kSend)) answers[h][e.dialog] = e;
  }
  size_t Answered(int h) { return hosts[h]->EventsOf(kSend).size(); }

  // Every host sends kTexts texts to each other host at once, named by the
  // round, the sender and the receiver.
  void SendRound(const std::string& round) {
    for (int h = 0; h < kHosts; ++h)
      for (int r = 0; r < kHosts; ++r)
        if (r != h)
          hosts[h]->Call("sendmany " + kAccounts[r].account + " " + std::to_string(kTexts) + " " + round + "." +
                         std::to_string(h) + "." + std::to_string(r) + ".");
  }

  // Waits until host h's process has answered count sends.
  bool WaitAnswers(int h, size_t count) { return hosts[h]->WaitCount(kSend, count, kWait); }

  // The texts of host h to the other hosts as its database holds them: row
  // id, content, send state.
  std::vector<std::vector<std::string>> OwnTexts(int h) {
    std::string others;
    for (int r = 0; r < kHosts; ++r)
      if (r != h) others += std::string(others.empty() ? "'" : ",'") + kAccounts[r].account + "'";
    return hosts[h]->Query("select id, content, sendstate from vd_message where fromuser='" + kAccounts[h].account +
                           "' and msgtype=0 and touser in (" + others + ") order by id");
  }

  TempDir dir;
  std::vector<int> ports;
  std::unique_ptr<TServiceProcess> service;
  std::vector<std::unique_ptr<TDemoChild>> hosts;
  std::map<int, TEvent> answers[kHosts];  // per host: row id -> last answer
};

TEST_F(DemoSoak, TextsAnsweredOrResentThroughCrashesArriveOnce) {
  const size_t perRound = static_cast<size_t>(kTexts) * (kHosts - 1);
  const auto started = std::chrono::steady_clock::now();

  // Round one; the crashed host dies once half of its sends are answered
  // and starts again on its database.
  SendRound("a");
  ASSERT_TRUE(WaitAnswers(kCrashed, perRound / 2));
  hosts[kCrashed]->Kill();
  Collect(kCrashed);
  hosts[kCrashed] = SignIn(kCrashed);
  for (int h = 0; h < kHosts; ++h)
    if (h != kCrashed) {
      ASSERT_TRUE(WaitAnswers(h, perRound)) << "host " << h;
    }

  // Round two; the service dies once half of all its sends are answered and
  // starts again on its state.
  std::vector<size_t> before;
  for (int h = 0; h < kHosts; ++h) before.push_back(Answered(h));
  SendRound("b");
  auto answeredInRound = [&] {
    size_t n = 0;
    for (int h = 0; h < kHosts; ++h) n += Answered(h) - before[h];
    return n;
  };
  const auto halfway = std::chrono::steady_clock::now() + kWait;
  while (answeredInRound() < perRound * kHosts / 2 && std::chrono::steady_clock::now() < halfway)
    hosts[0]->WaitCount(kSend, Answered(0) + 1, std::chrono::milliseconds(20));
  ASSERT_GE(answeredInRound(), perRound * kHosts / 2);
  service->Kill();
  ASSERT_TRUE(service->Start(false));
  for (int h = 0; h < kHosts; ++h) ASSERT_TRUE(WaitAnswers(h, before[h] + perRound)) << "host " << h;

  // Every row that is not sent goes again, until it is answered 0.
  std::set<std::string> resent[kHosts];  // contents
  int resends = 0;
  for (int attempt = 0; attempt < 3; ++attempt) {
    bool any = false;
    for (int h = 0; h < kHosts; ++h) {
      Collect(h);
      const size_t answered = Answered(h);
      size_t queued = 0;
      for (const auto& row : OwnTexts(h)) {
        if (row[2] == "1") continue;
        hosts[h]->Call("resend " + row[0]);
        resent[h].insert(row[1]);
        ++queued;
        ++resends;
      }
      if (queued) {
        ASSERT_TRUE(WaitAnswers(h, answered + queued)) << "host " << h;
      }
      any = any || queued > 0;
    }
    if (!any) break;
  }

  // Every host signs in again with its database: what it missed while its
  // session was gone comes with the login's synchronisation.
  for (int h = 0; h < kHosts; ++h) {
    Collect(h);
    hosts[h]->Quit();
    hosts[h] = SignIn(h);
  }

  size_t sentAnswered = 0, failedResent = 0, foundAtService = 0, expected = 0, arrived = 0, missing = 0,
         doubledAtReceivers = 0, doubledAtSenders = 0, unsent = 0;
  for (int s = 0; s < kHosts; ++s) {
    std::map<std::string, int> own;  // content -> rows at the sender
    std::set<std::string> delivered;  // contents the sender saw answered 0
    for (const auto& row : OwnTexts(s)) {
      ++own[row[1]];
      if (row[2] != "1") ++unsent;
      const auto answer = answers[s].find(std::atoi(row[0].c_str()));
      if (answer == answers[s].end() || answer->second.status != 0) continue;
      delivered.insert(row[1]);
      // A resend that found the first send stored answers without posting:
      // no service reply, so no "msgid".
      foundAtService += resent[s].count(row[1]) && answer->second.text.find("msgid") == std::string::npos;
    }
    for (const auto& [content, rows] : own) {
      if (rows != 1)
        ADD_FAILURE() << "host " << s << " holds its \"" << content << "\" " << rows << " times"
                      << (resent[s].count(content) ? " (sent again)" : "");
      doubledAtSenders += rows > 1;
    }
    EXPECT_EQ(own.size(), 2 * perRound) << "host " << s << " holds each text it queued";
    for (const std::string& content : delivered) (resent[s].count(content) ? failedResent : sentAnswered) += 1;
    for (int r = 0; r < kHosts; ++r) {
      if (r == s) continue;
      std::map<std::string, int> got;  // content -> rows at the receiver
      for (const auto& row : hosts[r]->Query("select content from vd_message where fromuser='" + kAccounts[s].account +
                                             "' and touser='" + kAccounts[r].account + "' and msgtype=0"))
        ++got[row[0]];
      for (const auto& [content, rows] : got) {
        if (rows != 1)
          ADD_FAILURE() << "host " << r << " holds \"" << content << "\" of host " << s << " " << rows << " times"
                        << (resent[s].count(content) ? " (sent again)" : "");
        doubledAtReceivers += rows > 1;
        arrived += 1;
      }
      for (const std::string& content : delivered) {
        if (content.find("." + std::to_string(s) + "." + std::to_string(r) + ".") != 1) continue;
        ++expected;
        if (got.count(content) == 0) {
          ADD_FAILURE() << "host " << r << " lacks \"" << content << "\", answered 0 to host " << s
                        << (resent[s].count(content) ? " when sent again" : "");
          ++missing;
        }
      }
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("%zu texts queued by %d hosts in %.1f s: %zu answered 0, %zu answered 0 when sent again (%d resends, "
              "%zu of them found stored at the service), %zu not sent in the end; at the receivers %zu of %zu "
              "expected texts arrived (%zu distinct texts in all), %zu missing, %zu held twice or more; %zu held "
              "twice or more by their senders\n",
              2 * perRound * kHosts, kHosts, seconds, sentAnswered, failedResent, resends, foundAtService, unsent,
              expected - missing, expected, arrived, missing, doubledAtReceivers, doubledAtSenders);
  EXPECT_EQ(unsent, 0u);
  for (auto& host : hosts) host->Quit();
}

}  // namespace
