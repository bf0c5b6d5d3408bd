// The restarter: it starts VordaChat from its own folder only once the
// process it was told to wait for has ended. A copy of it runs beside a
// stand-in VordaChat that notes whether that process still ran.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTimer>

#include "support/build_file.h"
#include "support/delivery_recorder.h"
#include "support/helper_process.h"
#include "support/qstring_print.h"
#include "support/temp_dir.h"

namespace {

TEST(Restarter, StartsTheProgramOnceTheOldProcessHasEnded) {
  TempDir dir;
  const QString folder = QString::fromStdString(dir.path());
  ASSERT_TRUE(QFile::copy(QString::fromStdString(BuildFile(VORDA_RESTARTER)), folder + "/VordaChatRestart"));
  QFile program(folder + "/VordaChat");
  ASSERT_TRUE(program.open(QIODevice::WriteOnly));
  program.write(
      "#!/bin/sh\n"
      "here=$(dirname \"$0\")\n"
      "if kill -0 \"$(cat \"$here/pid\")\" 2>/dev/null; then state=running; else state=ended; fi\n"
      "echo \"$state ${VORDA_RESTART_PID:-unset}\" > \"$here/marker.tmp\"\n"
      "mv \"$here/marker.tmp\" \"$here/marker\"\n");
  program.close();
  program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

  QProcess old;
  old.start("sleep", {"60"});
  ASSERT_TRUE(old.waitForStarted());
  QFile pidFile(folder + "/pid");
  ASSERT_TRUE(pidFile.open(QIODevice::WriteOnly));
  pidFile.write(QByteArray::number(old.processId()));
  pidFile.close();

  THelperProcess restarter(folder + "/VordaChatRestart", {}, {"VORDA_RESTART_PID=" + QString::number(old.processId())});
  QTimer::singleShot(300, [&old] {
    old.kill();
    old.waitForFinished();
  });
  ASSERT_TRUE(RunEventsUntil([&] { return QFile::exists(folder + "/marker"); }));
  QFile marker(folder + "/marker");
  ASSERT_TRUE(marker.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(marker.readAll()).trimmed(), "ended unset");
  EXPECT_TRUE(restarter.WaitForExit());
}

}  // namespace
