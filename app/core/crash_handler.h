// What the program leaves when it crashes: a handler of the fatal signals
// (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) writes the signal, the faulting address, the registers it can name and a
// backtrace to the dump file, prints "Fatal Error" and lets the signal end
// the process. It touches neither the settings nor Qt: the next start sets
// the dump mark when it finds the file. The handler runs on an alternate
// stack on the thread that installs it (the GUI thread) only: a stack
// overflow on any other thread leaves no stack to run it on, and the process
// ends without a dump.
#pragma once

#include <QString>

// Installs the handler; the first step of main.
void installCrashHandler();
// The dump file, fixed once the application object exists; until then a
// crash writes no file.
void setCrashDumpPath(const QString& path);
// At start: sets the mark "HasCrashDumpFile" when a dump of an earlier run
// lies at getCrashDumpFilePath().
void markCrashDumpOfLastRun();
