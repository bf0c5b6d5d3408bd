// VordaChatRestart: started by VordaChat when it must restart itself. Waits
// up to 10 s for the process named by VORDA_RESTART_PID to end, then starts
// VordaChat from its own folder and ends.
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace {

constexpr auto kWaitLimit = std::chrono::seconds(10);
constexpr auto kPollInterval = std::chrono::milliseconds(20);

// Whether the process still runs; a zombie (ended, not yet reaped) does not.
bool Running(pid_t pid) {
  if (kill(pid, 0) != 0 && errno != EPERM) return false;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const size_t close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() || line[close + 2] != 'Z';
}

}  // namespace

int main() {
  const char* pidText = getenv("VORDA_RESTART_PID");
  if (pidText && *pidText) {
    char* end = nullptr;
    const long pid = strtol(pidText, &end, 10);
    if (*end == '\0' && pid > 0 && pid <= INT_MAX) {
      const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
      while (Running(static_cast<pid_t>(pid)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(kPollInterval);
    }
  }
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
  if (length <= 0) return 1;
  std::string program(self, static_cast<size_t>(length));
  program = program.substr(0, program.rfind('/') + 1) + "VordaChat";
  unsetenv("VORDA_RESTART_PID");
  char* const arguments[] = {program.data(), nullptr};
  execv(program.c_str(), arguments);
  perror("VordaChatRestart: cannot start VordaChat");
  return 1;
}
