// The child of the kill tests: a host that links only libplugin.so. It signs
// in against the test peer, asks for a group's history (request 200401) and
// exits with 0 when the answer is status 0; with the group "--sync" it only
// waits for the end of the login's history (event 100013). The tests kill it
// while it fetches and stores.
//
// Usage: history_kill_child <http port> <database path> <group account|--sync> <page size>
// Exit codes: 0 stored, 2 login refused or no answer in time, 3 bad
// arguments or database, 10 + status for a failed request.
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "api/api_interface.h"

namespace {

constexpr int kLoginAccepted = 100004;
constexpr int kLoginRefused = 100005;
constexpr int kHistory = 200401;
constexpr int kHistoryEnded = 100013;

struct Answer {
  int method;
  int status;
  int dialogID;
};

std::mutex mutex;
std::condition_variable arrived;
std::vector<Answer> answers;

void OnEvent(int method, int status, int dialogID, int, const char*) {
  std::lock_guard<std::mutex> lock(mutex);
  answers.push_back({method, status, dialogID});
  arrived.notify_all();
}

// The first answer of one of the methods (and dialog id, when not 0).
bool WaitFor(std::initializer_list<int> methods, int dialogID, Answer& found) {
  std::unique_lock<std::mutex> lock(mutex);
  return arrived.wait_for(lock, std::chrono::seconds(120), [&] {
    for (const Answer& a : answers)
      for (int m : methods)
        if (a.method == m && (dialogID == 0 || a.dialogID == dialogID)) {
          found = a;
          return true;
        }
    return false;
  });
}

class ChildHost : public TAPIInterface {};

// Writes why the child ends (its output is the test's log file), with every
// answer seen so far, and gives the exit code back.
int Say(int code, const std::string& why) {
  std::lock_guard<std::mutex> lock(mutex);
  std::printf("exit %d: %s\n", code, why.c_str());
  for (const Answer& a : answers) std::printf("  answer %d status %d dialog %d\n", a.method, a.status, a.dialogID);
  std::fflush(stdout);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return 3;
  const int port = std::atoi(argv[1]);
  const std::string database = argv[2];
  const std::string group = argv[3];
  const int pageSize = std::atoi(argv[4]);

  ChildHost host;
  host.Init();
  host.SetCallBack(&OnEvent);
  host.Run();
  host.SetServerInfo("127.0.0.1", port);
  host.SetDeviceType(2);
  if (host.SetDatabase(database.c_str()) < 1) return 3;
  host.SetMobileLogin("13800138000", "86", "123456", "device-1", 1);
  host.MakeRegister();
  Answer login{};
  if (!WaitFor({kLoginAccepted, kLoginRefused}, 0, login)) return Say(2, "no login answer in time");
  if (login.method != kLoginAccepted) return Say(2, "login refused, status " + std::to_string(login.status));

  if (group == "--sync") {
    Answer ended{};
    if (!WaitFor({kHistoryEnded}, 0, ended)) return Say(2, "the login's history did not end in time");
    host.Release();
    return 0;
  }
  const int id = host.GetHistoryMsg(group.c_str(), -1, pageSize);
  Answer answer{};
  if (!WaitFor({kHistory}, id, answer)) return Say(2, "no history answer in time for request " + std::to_string(id));
  host.Release();
  if (answer.status != 0) return Say(10 + answer.status, "history answer status " + std::to_string(answer.status));
  return 0;
}
