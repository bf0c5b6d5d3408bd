// The program of the test build type ended, under Xvfb, while its start-up
// work still waits on the shared pool (the exit agent, app_exit_agent.cpp,
// holds the pool's only thread from the start and ends the program after the
// login window's first frame): the process ends within its bound, and the
// pool's work has ended before the application object started to go.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "support/build_file.h"
#include "support/helper_process.h"
#include "support/time_limits.h"

namespace {

TEST(ProgramExit, EndsAfterTheStartUpWorkStillOnThePool) {
  THelperProcess program(QString::fromStdString(BuildFile(VORDA_TEST_PROGRAM)), {},
                         {"VORDA_TEST_AGENT=" + QString::fromStdString(BuildFile(VORDA_EXIT_AGENT))});
  ASSERT_FALSE(program.WaitForLine("exit-agent: ending", PromptLimit(60000)).isEmpty()) << program.Lines().join('\n').toStdString();
  ASSERT_TRUE(program.WaitForExit(PromptLimit(30000))) << "the program did not end: " << program.Lines().join('\n').toStdString();
  EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.process().exitCode(), 0);
  EXPECT_TRUE(program.Lines().contains("exit-agent: pool work ended with the application")) << program.Lines().join('\n').toStdString();
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QGuiApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
