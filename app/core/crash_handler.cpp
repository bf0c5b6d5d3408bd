/*
 * Writes a plain-text crash report from inside a signal handler, after doing beforehand everything
 * that handler must not do itself. installCrashHandler registers the stack and hooks the signals,
 * while setCrashDumpPath makes the folder and copies the path into a fixed buffer. OnFatalSignal
 * then needs only that buffer, its flag and raw descriptor calls. markCrashDumpOfLastRun belongs
 * to the next start and turns a leftover file into the settings mark.
 */
#include "core/crash_handler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cstring>

#include "core/app_log.h"
#include "core/crash_dump.h"
#include "core/private_files.h"

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr size_t kAltStackSize = 64 * 1024;
constexpr int kMaxFrames = 64;

char g_dumpPath[4096];
std::atomic<bool> g_dumpPathSet{false};
alignas(16) char g_altStack[kAltStackSize];

// Async-signal-safe writers: no allocation, no locks.
void WriteText(int fd, const char* text) {
  size_t left = strlen(text);
  while (left > 0) {
    // One write may take fewer bytes than asked, so the loop goes on from where it stopped.
    const ssize_t n = ::write(fd, text, left);
    if (n <= 0) return;
    text += n;
    left -= static_cast<size_t>(n);
  }
}

// Fills the buffer from its end: 0x1f stores "f", "1", "x", "0" and reads "0x1f". Zero still gives
// one digit.
void WriteHex(int fd, const char* label, unsigned long long value) {
  char buffer[32];
  int pos = sizeof(buffer);
  buffer[--pos] = '\0';
  buffer[--pos] = '\n';
  do {
    buffer[--pos] = "0123456789abcdef"[value & 0xf];
    value >>= 4;
  } while (value != 0 && pos > 2);
  buffer[--pos] = 'x';
  buffer[--pos] = '0';
  WriteText(fd, label);
  WriteText(fd, buffer + pos);
}

void WriteDecimal(int fd, const char* label, long value) {
  char buffer[32];
  int pos = sizeof(buffer);
  buffer[--pos] = '\0';
  buffer[--pos] = '\n';
  const bool negative = value < 0;
  // Negating as unsigned keeps the smallest long defined, as its magnitude does not fit a long.
  unsigned long magnitude = negative ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
  do {
    buffer[--pos] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0 && pos > 1);
  if (negative) buffer[--pos] = '-';
  WriteText(fd, label);
  WriteText(fd, buffer + pos);
}

void OnFatalSignal(int sig, siginfo_t* info, void* context) {
  if (g_dumpPathSet.load()) {
    // O_TRUNC makes a new crash replace a dump still waiting at the path.
    const int fd = ::open(g_dumpPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kPrivateFileMode);
    if (fd >= 0) {
      WriteDecimal(fd, "signal ", sig);
      WriteDecimal(fd, "code ", info ? info->si_code : 0);
      WriteHex(fd, "address ", reinterpret_cast<unsigned long long>(info ? info->si_addr : nullptr));
#if defined(__x86_64__)
      if (context) {
        const mcontext_t& registers = static_cast<ucontext_t*>(context)->uc_mcontext;
        WriteHex(fd, "rip ", static_cast<unsigned long long>(registers.gregs[REG_RIP]));
        WriteHex(fd, "rsp ", static_cast<unsigned long long>(registers.gregs[REG_RSP]));
        WriteHex(fd, "rbp ", static_cast<unsigned long long>(registers.gregs[REG_RBP]));
      }
#else
      (void)context;
#endif
      WriteText(fd, "backtrace:\n");
      void* frames[kMaxFrames];
      // Writes straight to the descriptor; backtrace_symbols would allocate, which can hang after
      // a crash inside malloc.
      backtrace_symbols_fd(frames, backtrace(frames, kMaxFrames), fd);
      ::close(fd);
    }
  }
  WriteText(STDERR_FILENO, "Fatal Error\n");
  // The handler was reset on entry: the signal now ends the process.
  raise(sig);
}

}  // namespace

void installCrashHandler() {
  // The first backtrace loads the unwinder; never inside the handler.
  void* frames[1];
  backtrace(frames, 1);

  stack_t stack{};
  stack.ss_sp = g_altStack;
  stack.ss_size = sizeof(g_altStack);
  sigaltstack(&stack, nullptr);

  struct sigaction action {};
  action.sa_sigaction = &OnFatalSignal;
  // SA_RESETHAND restores the default action on entry, which the closing raise relies on to end
  // the process.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int sig : kFatalSignals) sigaction(sig, &action, nullptr);
}

void setCrashDumpPath(const QString& path) {
  // The handler only opens the file: its folder is made here.
  makePrivateFolder(QFileInfo(path).absolutePath());
  const QByteArray bytes = QFile::encodeName(path);
  // A path that leaves no room for the terminator is dropped, and an earlier one stays in force.
  if (bytes.isEmpty() || static_cast<size_t>(bytes.size()) >= sizeof(g_dumpPath)) return;
  // The flag is down during the copy, so a crash meanwhile writes no dump instead of opening half
  // a path.
  g_dumpPathSet.store(false);
  memcpy(g_dumpPath, bytes.constData(), static_cast<size_t>(bytes.size()) + 1);
  g_dumpPathSet.store(true);
}

void markCrashDumpOfLastRun() {
  const QString path = getCrashDumpFilePath();
  if (!QFile::exists(path)) return;
  VWARN << "a crash dump waits: " << path;
  setHasCrashDumpFile(true);
}
