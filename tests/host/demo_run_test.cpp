// ./scripts/run twice in a row, as far as it goes without a window: the
// first run finds no service and starts vorda-peer (scripts/demo-service.sh,
// here on free ports and a state folder of the test), and the program's
// library signs in with a new account database and talks; the second run
// finds that service answering and uses it, and the same account signs in
// again with its saved database and goes on with its conversation.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "demo_harness.h"
#include "support/temp_dir.h"
#include "support/time_limits.h"

namespace {

using namespace demo_harness;

constexpr char kPhone[] = "13800138000";
constexpr char kEcho[] = "19999@vorda.test";

class DemoRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ports = FreePorts(5);
    ASSERT_EQ(ports.size(), 5u);
  }

  // Kills the service a run started.
  void TearDown() override {
    if (peerPid <= 0) return;
    kill(peerPid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (kill(peerPid, 0) == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_NE(kill(peerPid, 0), 0) << "vorda-peer does not end";
  }

  // Runs steps of ./scripts/run (bash, after scripts/demo-service.sh) on the
  // test's ports and folders; what they say.
  // With status, the shell's exit status goes there instead of failing the
  // test when not 0.
  std::string RunSteps(const std::string& steps, int* status = nullptr) {
    const char* names[] = {"HTTP", "HTTPS", "IM", "TRACKER", "STORAGE"};
    std::string command = "cd '" VORDA_SOURCE_DIR "' && env VORDA_DEMO_DIR='" + BuildFile(VORDA_BUILD_DIR) +
                          "' VORDA_DEMO_FILES='" + dir.path() + "' VORDA_DEMO_STATE='" + dir.File("state") + "'";
    for (size_t i = 0; i < ports.size(); ++i)
      command += std::string(" VORDA_DEMO_") + names[i] + "_PORT=" + std::to_string(ports[i]);
    command += " bash -c 'set -eu; source scripts/demo-service.sh; " + steps + "' 2>&1";
    std::string said;
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    if (!pipe) return said;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) said.append(buffer, n);
    const int closed = pclose(pipe);
    if (status)
      *status = closed;
    else
      EXPECT_EQ(closed, 0) << said;
    return said;
  }

  // The service step of ./scripts/run; what it says. A service it starts
  // keeps running (its pid in peerPid).
  // The ports were free when the test chose them, and another test's server
  // may take one before the service binds it: a first start refused so is
  // tried again on other free ports.
  std::string ServiceStep() {
    std::string said;
    for (int attempt = 0;; ++attempt) {
      int status = 0;
      said = RunSteps("service_up; echo \"pid ${peer_pid:-0}\"", &status);
      const bool portTaken = status != 0 && peerPid <= 0 && said.find("a listener did not start") != std::string::npos;
      if (!portTaken || attempt == 4) {
        EXPECT_EQ(status, 0) << said;
        break;
      }
      ports = FreePorts(5);
      if (ports.size() != 5u) {
        ADD_FAILURE() << "no free ports: " << said;
        return said;
      }
    }
    const size_t at = said.rfind("pid ");
    const int pid = at == std::string::npos ? 0 : std::atoi(said.c_str() + at + 4);
    if (pid > 0) peerPid = pid;
    return said;
  }

  // The account signed in with its database, a text to Echo and its answer.
  void Talk(const std::string& text) {
    TDemoChild host(ports[0], dir.File("account.db"), kPhone);
    ASSERT_TRUE(host.SignedIn());
    const int row = host.CallInt(std::string("send ") + kEcho + " 0 " + text);
    EXPECT_EQ(host.AnswerOf(kSend, row).status, 0) << text;
    EXPECT_TRUE(host.WaitFor([&](const std::vector<TEvent>& events) {
      for (const TEvent& e : events)
        if (e.method == kMessage && e.text.find("Echo: " + text) != std::string::npos) return true;
      return false;
    })) << "no answer to " << text;
    texts = host.Query("select content from vd_message where (fromuser='" + std::string(kEcho) + "' or touser='" +
                       kEcho + "') and msgtype=0 order by id");
  }

  TempDir dir;
  std::vector<int> ports;
  pid_t peerPid = 0;
  std::vector<std::vector<std::string>> texts;  // the Echo conversation after Talk
};

TEST_F(DemoRun, TheSecondRunUsesTheRunningServiceAndTheSavedAccount) {
  const std::string first = ServiceStep();
  ASSERT_GT(peerPid, 0) << "the first run starts the service: " << first;
  EXPECT_NE(first.find("listens on 127.0.0.1: http " + std::to_string(ports[0])), std::string::npos) << first;
  Talk("first run");
  const pid_t started = peerPid;

  const std::string second = ServiceStep();
  EXPECT_NE(second.find("Using the demo service already running on 127.0.0.1:" + std::to_string(ports[0])),
            std::string::npos)
      << second;
  EXPECT_EQ(second.find("pid 0"), second.size() - 6) << "the second run starts none: " << second;
  EXPECT_EQ(peerPid, started);
  Talk("second run");
  const std::vector<std::vector<std::string>> expected = {
      {"first run"}, {"Echo: first run"}, {"second run"}, {"Echo: second run"}};
  EXPECT_EQ(texts, expected) << "the saved database holds both runs";
}

// The last line of a text.
std::string LastLine(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text.substr(text.rfind('\n') + 1);
}

TEST_F(DemoRun, TheEndOfARunStopsItsServiceOnlyWhenNoOtherProgramUsesIt) {
  ServiceStep();
  ASSERT_GT(peerPid, 0);
  const std::string down = "peer_pid=" + std::to_string(peerPid) + "; service_down";
  // A program of another run, still signed in: a process named VordaChat
  // whose environment names the service.
  const std::string program = dir.File("VordaChat");
  ASSERT_EQ(symlink("/bin/sleep", program.c_str()), 0);
  const std::string server = "VORDA_SERVER=127.0.0.1:" + std::to_string(ports[0]);
  const pid_t other = fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    char* const argv[] = {const_cast<char*>("VordaChat"), const_cast<char*>("600"), nullptr};
    char* const envp[] = {const_cast<char*>(server.c_str()), nullptr};
    execve(program.c_str(), argv, envp);
    _exit(127);
  }
  const std::string comm = "/proc/" + std::to_string(other) + "/comm";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (ReadWholeFile(comm) != "VordaChat\n" && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(ReadWholeFile(comm), "VordaChat\n");

  std::string said = RunSteps(down);
  EXPECT_EQ(LastLine(said).rfind("The demo service (pid " + std::to_string(peerPid) + ") keeps running: 1 other", 0),
            0u)
      << said;
  EXPECT_EQ(kill(peerPid, 0), 0) << "the other program's service was stopped";

  kill(other, SIGKILL);
  waitpid(other, nullptr, 0);
  said = RunSteps(down);
  EXPECT_EQ(LastLine(said), "Stopped the demo service (pid " + std::to_string(peerPid) + ") that this run started.")
      << said;
}

// An upload of file to the storage on 127.0.0.1:port, as the library sends
// one; true when the storage took it.
bool Upload(int port, const std::string& file) {
  std::string message;
  auto bigEndian = [&](uint64_t value) {
    for (int shift = 56; shift >= 0; shift -= 8) message.push_back(static_cast<char>((value >> shift) & 0xff));
  };
  bigEndian(15 + file.size());
  message += std::string("\x0b\0\0", 3);  // command 11, status 0, store path index 0
  bigEndian(file.size());
  message += std::string("bin\0\0\0", 6);
  message += file;
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  bool taken = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  for (size_t sent = 0; taken && sent < message.size();) {
    const ssize_t n = send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
    taken = n > 0;
    sent += taken ? static_cast<size_t>(n) : 0;
  }
  char header[10];
  size_t got = 0;
  for (ssize_t n = 1; taken && got < sizeof header && n > 0; got += n > 0 ? static_cast<size_t>(n) : 0)
    n = recv(fd, header + got, sizeof header - got, 0);
  close(fd);
  return taken && got == sizeof header && header[9] == 0;
}

// The service keeps no request once answered, and no upload in memory (the
// state file holds them): once a first round has taken its memory to what
// such requests need, a second round of 100 MB of bodies, or of 50 MB of
// uploads (each kept twice or more when kept), leaves its resident memory
// much as it was. Measured so, the sanitizer builds' own memory, which the
// first round brings in, does not count; what their allocators hold of
// each thread's requests, the last ones not yet freed on a loaded machine,
// counts twice what it does in the normal build.
TEST_F(DemoRun, TheServiceKeepsNoRequestBodies) {
  // Under AddressSanitizer the service's freed blocks wait in its
  // quarantine; without one, its memory shows what it keeps.
  const char* options = getenv("ASAN_OPTIONS");
  setenv("ASAN_OPTIONS", ((options ? std::string(options) + ":" : std::string()) + "quarantine_size_mb=0").c_str(), 1);
  ServiceStep();
  ASSERT_GT(peerPid, 0);
  auto residentKb = [this] {
    std::ifstream status("/proc/" + std::to_string(peerPid) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0L;
  };
  const std::string body(5 << 20, 'x');
  const std::string file(10 << 20, 'u');
  const struct Case {
    const char* what;
    int count;
    std::function<bool()> send;
  } cases[] = {
      {"bodies of 5 MB", 20,
       [&] {
         httplib::Client client("127.0.0.1", ports[0]);
         // Read whole by the service's front before its engine answers: on
         // a loaded machine under a sanitizer that takes longer than the
         // client's usual 5 s.
         client.set_read_timeout(60, 0);
         const httplib::Result answer = client.Post("/demo/ping", body, "text/plain");
         return answer && answer->status == 200;
       }},
      {"uploads of 10 MB", 5, [&] { return Upload(ports[4], file); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int round = 0; round < 2; ++round) {
      const long before = residentKb();
      for (int i = 0; i < c.count; ++i) ASSERT_TRUE(c.send()) << "round " << round << ", request " << i;
      if (round == 1) EXPECT_LT(residentKb() - before, (SanitizerSlowdown() > 1 ? 80 : 40) * 1024);
    }
  }
}

}  // namespace
