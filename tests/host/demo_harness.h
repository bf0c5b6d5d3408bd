// What the demo tests share: a child host (demo_host_child, linked only to
// libplugin.so, one per account since the library is one per process)
// driven through pipes, whose every callback the test sees as an event.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/build_file.h"

extern char** environ;

namespace demo_harness {

constexpr int kLoginAccepted = 100004;
constexpr int kReloginAccepted = 100006;
constexpr int kMessage = 100008;
constexpr int kHistoryEnded = 100013;
constexpr int kMaxReaded = 100025;
constexpr int kSend = 200201;
constexpr int kSendFile = 200202;
constexpr int kRevoke = 200204;
constexpr int kPost = 200102;
constexpr int kDownload = 200104;

// count TCP ports free on 127.0.0.1 now: each held until all are chosen.
inline std::vector<int> FreePorts(int count) {
  std::vector<int> fds;
  std::vector<int> ports;
  for (int i = 0; i < count; ++i) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ADD_FAILURE() << "no free port";
      if (fd >= 0) close(fd);
      break;
    }
    fds.push_back(fd);
    ports.push_back(ntohs(address.sin_port));
  }
  for (int fd : fds) close(fd);
  return ports;
}

struct TEvent {
  int method = 0;
  int status = 0;
  int dialog = 0;
  std::string text;
};

// A line back with its escapes ("\n", "\\") undone.
inline std::string Unescape(const std::string& line) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\\' && i + 1 < line.size()) {
      out += line[i + 1] == 'n' ? '\n' : line[i + 1];
      ++i;
    } else {
      out += line[i];
    }
  }
  return out;
}

class TDemoChild {
 public:
  // Starts the child, which signs in with the phone against the service's
  // HTTP port and keeps its account database at databasePath.
  TDemoChild(int httpPort, const std::string& databasePath, const std::string& phone) {
    int in[2];
    int out[2];
    EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    const std::string child = BuildFile(DEMO_HOST_CHILD);
    std::vector<std::string> args = {child, std::to_string(httpPort), databasePath, phone};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, child.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    output_ = out[0];
    reader_ = std::thread([this] { Read(); });
  }

  ~TDemoChild() { Quit(); }
  TDemoChild(const TDemoChild&) = delete;
  TDemoChild& operator=(const TDemoChild&) = delete;

  // Ends the child (Release, then exit); kills it when it does not end in
  // 60 s. Its events stay readable.
  void Quit() {
    if (pid_ <= 0) return;
    Write("quit");
    close(input_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "a child host does not end";
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait_for(lock, std::chrono::milliseconds(20));
    }
    Ended();
  }

  // Kills the child at once (SIGKILL), as a crash would. Its events stay
  // readable.
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    close(input_);
    Ended();
  }

  // Sends a command and gives back its "R" answer.
  std::string Call(const std::string& command) {
    std::lock_guard<std::mutex> calling(callMutex_);
    Write(command);
    std::string reply;
    EXPECT_TRUE(Take([&](const std::string& line) { return line.rfind("R ", 0) == 0; }, reply)) << command;
    return reply.size() > 2 ? reply.substr(2) : "";
  }
  int CallInt(const std::string& command) { return std::atoi(Call(command).c_str()); }

  // The rows of a query on the account database, columns split at tabs.
  std::vector<std::vector<std::string>> Query(const std::string& sql) {
    std::lock_guard<std::mutex> calling(callMutex_);
    Write("sql " + sql);
    std::vector<std::vector<std::string>> rows;
    for (std::string line; Take([](const std::string& l) { return l.rfind("Q", 0) == 0; }, line);) {
      if (line == "Q.") return rows;
      std::vector<std::string> row;
      std::string rest = line.substr(2);
      for (size_t tab; (tab = rest.find('\t')) != std::string::npos; rest = rest.substr(tab + 1))
        row.push_back(rest.substr(0, tab));
      row.push_back(rest);
      rows.push_back(row);
    }
    ADD_FAILURE() << "no answer to " << sql;
    return rows;
  }

  std::vector<TEvent> Events() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  std::vector<TEvent> EventsOf(int method) {
    std::vector<TEvent> out;
    for (TEvent& e : Events())
      if (e.method == method) out.push_back(e);
    return out;
  }
  // Waits until pred holds over the events, or the time is up.
  bool WaitFor(const std::function<bool(const std::vector<TEvent>&)>& pred,
               std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return pred(events_); });
  }
  bool WaitCount(int method, size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
    return WaitFor(
        [&](const std::vector<TEvent>& events) {
          size_t n = 0;
          for (const TEvent& e : events) n += e.method == method;
          return n >= count;
        },
        timeout);
  }
  // The event of the method and dialog id, waited for.
  TEvent AnswerOf(int method, int dialog) {
    TEvent found{-1, -1, -1, ""};
    const bool seen = WaitFor([&](const std::vector<TEvent>& events) {
      for (const TEvent& e : events)
        if (e.method == method && e.dialog == dialog) {
          found = e;
          return true;
        }
      return false;
    });
    EXPECT_TRUE(seen) << "no answer " << method << " for dialog " << dialog;
    return found;
  }
  // Signed in, with the login's history synchronised, each within timeout.
  bool SignedIn(std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
    return WaitCount(kLoginAccepted, 1, timeout) && WaitCount(kHistoryEnded, 1, timeout);
  }

 private:
  void Ended() {
    pid_ = 0;
    reader_.join();
    close(output_);
  }

  void Write(const std::string& line) {
    const std::string text = line + "\n";
    EXPECT_EQ(write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  // Takes the first answer line that pred accepts, waiting up to 60 s.
  bool Take(const std::function<bool(const std::string&)>& pred, std::string& line) {
    std::unique_lock<std::mutex> lock(mutex_);
    const bool ok = changed_.wait_for(lock, std::chrono::seconds(60), [&] {
      return !answers_.empty() || ended_;
    });
    if (!ok || answers_.empty() || !pred(answers_.front())) return false;
    line = answers_.front();
    answers_.pop_front();
    return true;
  }

  void Read() {
    std::string pending;
    char buffer[65536];
    for (;;) {
      const ssize_t n = read(output_, buffer, sizeof buffer);
      if (n <= 0) break;
      pending.append(buffer, static_cast<size_t>(n));
      for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
        const std::string line = pending.substr(0, end);
        std::lock_guard<std::mutex> lock(mutex_);
        if (line.rfind("E ", 0) == 0) {
          TEvent e;
          char* next = nullptr;
          e.method = static_cast<int>(std::strtol(line.c_str() + 2, &next, 10));
          e.status = static_cast<int>(std::strtol(next, &next, 10));
          e.dialog = static_cast<int>(std::strtol(next, &next, 10));
          e.text = Unescape(*next == ' ' ? next + 1 : next);
          events_.push_back(std::move(e));
        } else if (line.rfind("R ", 0) == 0 || line.rfind("Q ", 0) == 0 || line == "Q.") {
          answers_.push_back(Unescape(line));
        }  // anything else is the library's own output
        changed_.notify_all();
      }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
    changed_.notify_all();
  }

  pid_t pid_ = 0;
  int input_ = -1;
  int output_ = -1;
  std::thread reader_;
  std::mutex callMutex_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<TEvent> events_;
  std::deque<std::string> answers_;
  bool ended_ = false;
};

}  // namespace demo_harness
