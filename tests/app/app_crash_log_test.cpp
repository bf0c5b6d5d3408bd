// What the program leaves behind: the dump a crashing process writes and
// the mark its next start sets, and the log file with its size check.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTextStream>
#include <thread>
#include <vector>

#include "core/log_message_handler.h"
#include "support/helper_process.h"
#include "support/qstring_print.h"
#include "support/temp_dir.h"

namespace {

// The helper's dump file: in the program's data folder, named by a version
// of this test process's own, so processes running side by side keep apart.
QString DumpPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
         QString("/Vorda/Vorda Chat/CrashDumpFile_crash-%1.dmp").arg(getpid());
}

bool Mark() { return QSettings("Vorda", "Vorda Chat").value("HasCrashDumpFile", false).toBool(); }

class CrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QSettings settings("Vorda", "Vorda Chat");
    // The helper builds its dump name from this setting, so it has to match DumpPath: process 812
    // gives CrashDumpFile_crash-812.dmp in both.
    settings.setValue("Version", QString("crash-%1").arg(getpid()));
    settings.remove("HasCrashDumpFile");
    // Written out now, because the helper is another process and sees only what has reached the
    // settings store.
    settings.sync();
    QFile::remove(DumpPath());
  }
  void TearDown() override { QFile::remove(DumpPath()); }
  static QString RunStart() {
    THelperProcess start(HelperPath(), {"start"});
    EXPECT_TRUE(start.WaitForExit());
    return start.Lines().value(0);
  }
};

TEST_F(CrashTest, ACrashLeavesTheDumpAndTheNextStartMarksIt) {
  EXPECT_EQ(RunStart(), "mark 0") << "no dump, no mark";

  THelperProcess crash(HelperPath(), {"crash"});
  ASSERT_TRUE(crash.WaitForExit());
  EXPECT_EQ(crash.Lines().value(0), "armed " + DumpPath());
  // CrashExit means the process still died of a signal: writing the dump must not turn the crash
  // into an ordinary exit.
  EXPECT_EQ(crash.process().exitStatus(), QProcess::CrashExit);
  EXPECT_TRUE(QString::fromUtf8(crash.process().readAllStandardError()).contains("Fatal Error"));
  EXPECT_FALSE(Mark()) << "the crashing process touches no settings";

  QFile dump(DumpPath());
  ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(dump.readAll());
  // SIGSEGV is 11 on Linux, so the dump opens there with the line "signal 11".
  EXPECT_TRUE(text.startsWith(QString("signal %1\n").arg(SIGSEGV))) << text.toStdString();
  EXPECT_TRUE(text.contains(QRegularExpression("\naddress 0x[0-9a-f]+\n"))) << text.toStdString();
  EXPECT_TRUE(text.contains("backtrace:\n")) << text.toStdString();
  // Counts the line ends after the first backtrace marker; more than 2 means at least three lines
  // follow it.
  EXPECT_GT(text.section("backtrace:\n", 1).count('\n'), 2) << "frames follow";

  EXPECT_EQ(RunStart(), "mark 1");
  EXPECT_TRUE(Mark());
}

// ---- The log file ----

const QRegularExpression kLine(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\[(Warning|Critical|Fatal)\]:(.*)$)");

QStringList ReadLines(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
  QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
  // Text that ends in a line break splits into one empty piece too many: two lines give three
  // strings. Dropping the last makes size() the number of lines.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

TEST(LogFile, WritesWarningsAndWorseAsOneLineEachFromEveryThread) {
  TempDir dir;
  HLogFile log;
  const QString path = QString::fromStdString(dir.File("vordachat.log"));
  log.setPath(path);
  log.setPath("");
  EXPECT_EQ(log.path(), path) << "an empty path is ignored";
  constexpr int kThreads = 3;
  constexpr int kLines = 400;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value, as the loop changes it while threads run; the one log is shared so
    // that the writes compete.
    writers.emplace_back([&log, t] {
      for (int i = 0; i < kLines; ++i) {
        log.write(QtDebugMsg, QString("debug %1 %2").arg(t).arg(i));
        log.write(QtWarningMsg, QString("void T::run() thread %1 line %2 名").arg(t).arg(i));
      }
    });
  }
  // Joined before the last two writes, so the critical and fatal lines are sure to stand at the
  // end.
  for (std::thread& writer : writers) writer.join();
  log.write(QtCriticalMsg, "critical");
  log.write(QtFatalMsg, "fatal");

  const QStringList lines = ReadLines(path);
  // 3 * 400 warnings plus 2 make 1202 lines; the 1200 debug messages must not appear.
  ASSERT_EQ(lines.size(), kThreads * kLines + 2);
  std::vector<int> next(kThreads, 0);
  for (int i = 0; i < kThreads * kLines; ++i) {
    const QRegularExpressionMatch match = kLine.match(lines[i]);
    ASSERT_TRUE(match.hasMatch()) << lines[i].toStdString();
    EXPECT_EQ(match.captured(1), "Warning");
    const QStringList words = match.captured(2).split(' ');
    // Split at blanks, a text reads void, T::run(), thread, 0, line, 5, 名: seven words, with the
    // thread at index 3 and its counter at 5. Threads may interleave, but each counter must rise
    // by one.
    ASSERT_EQ(words.size(), 7) << lines[i].toStdString();
    const int thread = words[3].toInt();
    EXPECT_EQ(words[5].toInt(), next[thread]++) << "each thread's lines in order";
    EXPECT_EQ(words[6], "名");
  }
  EXPECT_EQ(kLine.match(lines[kThreads * kLines]).captured(1), "Critical");
  EXPECT_EQ(kLine.match(lines[kThreads * kLines + 1]).captured(1), "Fatal");
}

// Writes n warnings.
void WriteLines(HLogFile& log, int n) {
  for (int i = 0; i < n; ++i) log.write(QtWarningMsg, QString("line %1").arg(i));
}

TEST(LogFile, EveryFiveThousandAndSecondLineChecksTheSizeAndDropsABigFile) {
  constexpr qint64 kMiB = 1024 * 1024;
  const struct {
    const char* what;
    qint64 size;
    bool deleted;
  } cases[] = {
      {"49 MiB stays", 49 * kMiB, false},
      {"51 MiB goes", 51 * kMiB, true},
  };
  for (const auto& c : cases) {
    TempDir dir;
    HLogFile log;
    const QString path = QString::fromStdString(dir.File("vordachat.log"));
    log.setPath(path);
    // The second round shows that counting goes on after a check: again 5001 lines pass unchecked
    // and the next one checks.
    for (int round = 0; round < 2; ++round) {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::ReadWrite));
      // ReadWrite does not truncate; resize sets the exact size, extending a short file or cutting
      // off the lines of the round before. The 5001 short lines add under 200 kB, so the 49 MiB
      // file is still below 50 MiB at the check.
      ASSERT_TRUE(file.resize(c.size));
      file.close();
      WriteLines(log, 5001);
      EXPECT_GT(QFile(path).size(), c.size) << c.what << ": 5001 lines check nothing";
      const qint64 before = QFile(path).size();
      log.write(QtWarningMsg, "the checked line");
      if (c.deleted) {
        // The old file is dropped before the line is written, so that line is the only one left.
        EXPECT_EQ(ReadLines(path).size(), 1) << c.what << " round " << round;
        EXPECT_TRUE(ReadLines(path).value(0).endsWith("the checked line")) << c.what;
      } else {
        EXPECT_GT(QFile(path).size(), before) << c.what << " round " << round;
      }
    }
  }
}

}  // namespace
