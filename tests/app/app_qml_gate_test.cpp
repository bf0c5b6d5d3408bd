// The warning gate: a Quick Test whose QML warns fails, and so does a window
// test, each naming the QML line; a warning a test holds on purpose, or
// none, passes. The probes run as child processes, which must fail.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <algorithm>
#include <memory>

#include "support/build_file.h"

namespace {

const QString kProbe = QStringLiteral(VORDA_GATE_PROBE);

// The line of the probe file that holds a text, 0 when none does.
int LineOf(const QString& file, const QString& text) {
  QFile probe(file);
  if (!probe.open(QIODevice::ReadOnly)) return 0;
  const QStringList lines = QString::fromUtf8(probe.readAll()).split('\n');
  for (int i = 0; i < lines.size(); ++i)
    if (lines[i].contains(text)) return i + 1;
  return 0;
}

struct ChildRun {
  int exitCode = -1;
  QString output;
};

ChildRun RunChild(const QString& program, const QStringList& arguments) {
  QProcess child;
  child.setProcessChannelMode(QProcess::MergedChannels);
  // A probe that fails leaves its test's objects behind; what counts here is
  // the failure, so a sanitizer's leak check does not turn it into a crash.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  const QString options = environment.value("ASAN_OPTIONS");
  environment.insert("ASAN_OPTIONS", (options.isEmpty() ? QString() : options + ":") + "detect_leaks=0");
  child.setProcessEnvironment(environment);
  child.start(program, arguments);
  ChildRun run;
  if (!child.waitForFinished(120000)) return run;
  run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
  run.output = QString::fromUtf8(child.readAll());
  return run;
}

struct QuickProbe {
  const char* function;
  // The text of the line the failure must name; none for a probe that passes.
  const char* line;
};

const QuickProbe kQuickProbes[] = {
    {"test_a_throwing_signal_handler", "onPoked: nothing.size = 1"},
    {"test_a_binding_that_reads_null", "Item { width: root.nothing.width }"},
    {"test_an_unknown_name", "Item { height: noSuchName + 1 }"},
    {"test_a_binding_loop", "Item { width: height + 1; height: width + 1 }"},
    {"test_a_picture_that_does_not_load", "Image { source"},
    {"test_a_console_warning", "console.warn"},
    {"test_a_held_warning", nullptr},
    {"test_nothing_warns", nullptr},
};

TEST(QmlWarningGate, AQuickTestFailsOnEachKindOfWarningNamingItsLine) {
  for (const QuickProbe& probe : kQuickProbes) {
    SCOPED_TRACE(probe.function);
    const ChildRun run = RunChild(QString::fromStdString(BuildFile(VORDA_QUICK_TEST)),
                             {"-input", kProbe, QString("GateProbe::") + probe.function});
    if (!probe.line) {
      EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
      continue;
    }
    const int line = LineOf(kProbe, probe.line);
    ASSERT_GT(line, 0);
    EXPECT_GT(run.exitCode, 0) << run.output.toStdString();
    // The failure line names the function and the QML line.
    const QString failure = QString("GateProbe::%1() ").arg(probe.function);
    const QString where = QString("tst_gate_probe.qml:%1").arg(line);
    const QStringList failures = run.output.split('\n').filter("FAIL!");
    EXPECT_TRUE(std::any_of(failures.begin(), failures.end(), [&](const QString& text) {
      return text.contains(failure) && text.contains(where);
    })) << run.output.toStdString();
  }
}

// Run as a child only: a window test whose QML throws.
TEST(QmlWarningGateProbe, DISABLED_AThrowingHandler) {
  QQmlEngine engine;
  QQmlComponent component(&engine);
  component.setData("import QtQml 2.2\n"
                    "QtObject {\n"
                    "    property var nothing: null\n"
                    "    signal poked()\n"
                    "    onPoked: nothing.size = 1\n"
                    "}\n",
                    QUrl("file:///probes/window_probe.qml"));
  std::unique_ptr<QObject> probe(component.create());
  ASSERT_NE(probe, nullptr) << component.errorString().toStdString();
  QMetaObject::invokeMethod(probe.get(), "poked");
}

TEST(QmlWarningGate, AWindowTestFailsOnAWarningNamingItsLine) {
  const ChildRun run = RunChild(QCoreApplication::applicationFilePath(),
                           {"--gtest_also_run_disabled_tests", "--gtest_filter=QmlWarningGateProbe.DISABLED_AThrowingHandler"});
  EXPECT_GT(run.exitCode, 0) << run.output.toStdString();
  EXPECT_TRUE(run.output.contains("file:///probes/window_probe.qml:5: TypeError")) << run.output.toStdString();
  EXPECT_TRUE(run.output.contains("[  FAILED  ] QmlWarningGateProbe.DISABLED_AThrowingHandler"))
      << run.output.toStdString();
  EXPECT_FALSE(run.output.contains("never deleted")) << "the probe deleted what it made";
}

// Run as a child only: an item made and never deleted, with a child item of
// its own.
TEST(QmlWarningGateProbe, DISABLED_AnItemNobodyDeletes) {
  QQmlEngine engine;
  QQmlComponent component(&engine);
  component.setData("import QtQuick 2.9\nItem { objectName: \"leftBehind\"; Item { objectName: \"itsChild\" } }\n",
                    QUrl("file:///probes/item_probe.qml"));
  ASSERT_NE(component.create(), nullptr) << component.errorString().toStdString();
}

// The check of the items left alive at the end: an item nothing deletes
// fails the process, named, and its child items go with it unnamed.
TEST(QmlWarningGate, AnItemNobodyDeletesFailsTheProcess) {
  const ChildRun run = RunChild(QCoreApplication::applicationFilePath(),
                                {"--gtest_also_run_disabled_tests",
                                 "--gtest_filter=QmlWarningGateProbe.DISABLED_AnItemNobodyDeletes"});
  EXPECT_EQ(run.exitCode, 1) << run.output.toStdString();
  EXPECT_TRUE(run.output.contains("[  PASSED  ] 1 test")) << "the probe itself passes";
  EXPECT_TRUE(run.output.contains("never deleted: QQuickItem \"leftBehind\"")) << run.output.toStdString();
  EXPECT_TRUE(run.output.contains("1 Qt Quick windows or items were never deleted")) << run.output.toStdString();
}

}  // namespace
