/*
 * Checks the log sink through the files it leaves on disk. A sink that was merely opened must stay
 * closed and create nothing, so the format tests attach a stream themselves, write, and read the
 * file back. The sink lives in an inner block because stdio may buffer lines until the stream is
 * closed, and the tests count on that having happened before they read.
 */
#include "base/log_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "base/os_base.h"
#include "support/temp_dir.h"

// Gives a sink an open stream, which Open itself never does, so the line
// format can be checked.
class TLogFileTestAccess {
 public:
  static void Attach(TLogFile& log, std::FILE* file) {
    log.file_ = file;
    log.mutex_ = std::make_unique<TBaseMutex>();
  }
};

namespace {

// Splits text at newlines and flags an unfinished last line: "a\nb" leaves start at 2 with size 3.
// EXPECT is used because ASSERT can't appear in a function that returns a value.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
    lines.push_back(text.substr(start, nl - start));
  }
  EXPECT_EQ(start, text.size()) << "text ends inside a line";
  return lines;
}

// The message of a line "[YYYY-MM-DD hh:mm:ss.TICK] :message", checking the
// stamp; "<bad stamp>" when it does not have that shape.
std::string MessageOf(const std::string& line) {
  static const std::regex stamp(R"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d+\] :)");
  // The first match belongs to the stamp, so a later "] :" inside the message is kept.
  const size_t end = line.find("] :");
  if (end == std::string::npos || !std::regex_match(line.substr(0, end + 3), stamp)) return "<bad stamp>";
  return line.substr(end + 3);
}

TEST(LogFile, OpenLeavesTheSinkClosedAndCreatesNoFile) {
  TempDir dir;
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  // The sink gets a relative path, so the test moves into the temporary directory to see whether a
  // file appears there. The checks before the move back are EXPECTs, which let a failing test
  // still restore the old directory.
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  {
    TLogFile log;
    EXPECT_FALSE(log.IsOpen());
    log.Open("./http.log");
    EXPECT_FALSE(log.IsOpen());
    log.Write("request %s %d", "/im/message/user/send.do", 1);
  }
  EXPECT_NE(access("http.log", F_OK), 0);
  ASSERT_EQ(chdir(old), 0);
}

TEST(LogFile, WritesStampedLinesAndCutsLongMessages) {
  TempDir dir;
  const std::string path = dir.File("sink.log");
  {
    TLogFile log;
    TLogFileTestAccess::Attach(log, std::fopen(path.c_str(), "w"));
    ASSERT_TRUE(log.IsOpen());
    log.Write("Receive from %s:%d", "127.0.0.1", 8080);
    log.Write("%s", std::string(10000, 'x').c_str());
  }
  const std::vector<std::string> lines = Lines(ReadWholeFile(path));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(MessageOf(lines[0]), "Receive from 127.0.0.1:8080");
  // The 10000 characters are cut to 8192, and the line must still end in a newline or Lines would
  // report it.
  EXPECT_EQ(MessageOf(lines[1]), std::string(8192, 'x'));
}

TEST(LogFile, LinesOfConcurrentWritersStayWhole) {
  TempDir dir;
  const std::string path = dir.File("threads.log");
  constexpr int kThreads = 4;
  constexpr int kLines = 200;
  {
    TLogFile log;
    TLogFileTestAccess::Attach(log, std::fopen(path.c_str(), "w"));
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
      writers.emplace_back([&log, t] {
        // Each writer repeats its own letter 300 times, so mixed output would show up in the
        // stamp, the tail or the line counts.
        for (int i = 0; i < kLines; ++i) log.Write("writer %d line %d %s", t, i, std::string(300, 'a' + t).c_str());
      });
    }
    for (auto& w : writers) w.join();
  }
  const std::vector<std::string> lines = Lines(ReadWholeFile(path));
  ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
  int counts[kThreads] = {};
  for (const std::string& line : lines) {
    int t = -1;
    int i = -1;
    const std::string message = MessageOf(line);
    ASSERT_EQ(std::sscanf(message.c_str(), "writer %d line %d", &t, &i), 2) << line;
    // t indexes counts below, so a bad value has to stop the test here.
    ASSERT_TRUE(t >= 0 && t < kThreads) << line;
    EXPECT_EQ(message.substr(message.size() - 301), " " + std::string(300, 'a' + t)) << line;
    ++counts[t];
  }
  for (int count : counts) EXPECT_EQ(count, kLines);
}

}  // namespace
