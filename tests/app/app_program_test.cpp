// VordaChat itself, in a real window under Xvfb against the test peer: the
// root page loads, a second start hands over and ends, and after the first
// is killed the next start comes up at once. The screen goes to
// build/screenshots/start.png. The program of the test build type ends
// while its start-up work still waits on the shared pool (the exit agent,
// app_exit_agent.cpp, holds the pool's only thread and ends the program
// after the login window's first frame).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include "support/bridge_peer.h"
#include "support/build_file.h"
#include "support/delivery_recorder.h"
#include "support/helper_process.h"
#include "support/qstring_print.h"
#include "support/time_limits.h"

namespace {

const QString kLoadedLine = "Root page loaded.";

QString LogFile() { return qEnvironmentVariable("XDG_DATA_HOME") + "/Vorda/Vorda Chat/log/vordachat.log"; }

int LoadedLines() {
  QFile log(LogFile());
  if (!log.open(QIODevice::ReadOnly)) return 0;
  return QString::fromUtf8(log.readAll()).count(kLoadedLine);
}

TEST(Program, StartsOnceShowsTheRootPageAndTakesOverFromAKilledPrimary) {
  TBridgePeer peer;
  ASSERT_TRUE(peer.Start(true));
  const QString program = QString::fromStdString(BuildFile(VORDA_PROGRAM));
  auto first = std::make_unique<THelperProcess>(program, QStringList{});
  ASSERT_TRUE(RunEventsUntil([] { return LoadedLines() == 1; })) << LogFile().toStdString();

  const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
  ASSERT_TRUE(QDir().mkpath(VORDA_SCREENSHOT_DIR));
  EXPECT_TRUE(screen.save(QString(VORDA_SCREENSHOT_DIR) + "/start.png"));

  THelperProcess second(program, {"-path=\"vordachatclient://open\""});
  ASSERT_TRUE(second.WaitForExit());
  EXPECT_EQ(second.process().exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.process().exitCode(), 0);
  EXPECT_EQ(LoadedLines(), 1) << "the second start shows nothing";

  first->process().kill();
  ASSERT_TRUE(first->WaitForExit());
  THelperProcess next(program, {});
  EXPECT_TRUE(RunEventsUntil([] { return LoadedLines() == 2; })) << "a killed primary does not hold the place";
  EXPECT_EQ(next.process().state(), QProcess::Running);
  peer.Stop();
}

// The process ends within its bound, and the pool's work has ended before
// the application object started to go. The program has drawn its window
// when it ends: the window tests' leak suppressions hold for it.
TEST(Program, EndsAfterTheStartUpWorkStillOnThePool) {
  THelperProcess program(QString::fromStdString(BuildFile(VORDA_TEST_PROGRAM)), {},
                         {"VORDA_TEST_AGENT=" + QString::fromStdString(BuildFile(VORDA_EXIT_AGENT)),
                          "LSAN_OPTIONS=suppressions=" VORDA_LSAN_WINDOW_SUPPRESSIONS});
  const auto said = [&program] { return program.Lines().join('\n').toStdString(); };
  ASSERT_FALSE(program.WaitForLine("exit-agent: ending", PromptLimit(60000)).isEmpty()) << said();
  ASSERT_TRUE(program.WaitForExit(PromptLimit(30000))) << "the program did not end: " << said();
  EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit) << said();
  EXPECT_EQ(program.process().exitCode(), 0) << said();
  EXPECT_TRUE(program.Lines().contains("exit-agent: pool work ended with the application")) << said();
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QGuiApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
