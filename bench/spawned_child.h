// A child process started without copying the parent's memory. A forked
// child (QProcess) leaves every writable page of the parent shared and
// write-protected until written again: a benchmark whose parent also runs the
// service then pays about a thousand page faults in the service's handlers
// after each start, and where faults are dear (a virtual machine) that was a
// quarter of the floor's time. posix_spawn starts the child in the parent's
// memory, stopped until it runs the new program, and protects nothing.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QProcessEnvironment>
#include <QStringList>
#include <chrono>
#include <vector>

struct TSpawnedChild {
  bool finished = false;  // ended within the time allowed
  int exitCode = -1;      // -1 when it did not exit normally
  QByteArray output;      // its standard output; its errors go to ours
};

// Runs program with args and env, collecting its output, for at most
// timeoutMs; a child still running then is killed.
inline TSpawnedChild RunSpawnedChild(const char* program, const QStringList& args, const QProcessEnvironment& env,
                                     int timeoutMs) {
  TSpawnedChild result;
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  std::vector<QByteArray> argText{QByteArray(program)};
  for (const QString& arg : args) argText.push_back(arg.toLocal8Bit());
  std::vector<QByteArray> envText;
  for (const QString& entry : env.toStringList()) envText.push_back(entry.toLocal8Bit());
  std::vector<char*> argv;
  std::vector<char*> envp;
  for (QByteArray& text : argText) argv.push_back(text.data());
  for (QByteArray& text : envText) envp.push_back(text.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return result;
  }
  // The output ends when the child closes it, at its end.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  char buffer[4096];
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    pollfd readable{out[0], POLLIN, 0};
    if (poll(&readable, 1, static_cast<int>(left)) <= 0) continue;
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      result.finished = true;
      break;
    }
    result.output.append(buffer, static_cast<int>(n));
  }
  close(out[0]);
  if (!result.finished) kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (result.finished && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}
