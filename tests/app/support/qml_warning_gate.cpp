/*
 * Sits in Qt's message handler chain and sorts each line with FailsOn. Lines that do not fail go
 * straight down to g_below; failing ones are stored while holding, or else printed through g_below
 * and passed to g_report. The test frameworks differ only in the Report function they install.
 * Messages can come from several threads, so the held list and its flag share a mutex; g_below and
 * g_report have none, so install before other threads log.
 */
#include "support/qml_warning_gate.h"

#include "support/live_items.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QThread>
#include <QtTest/qtestcase.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace QmlWarningGate {
namespace {

QtMessageHandler g_below = nullptr;
Report g_report = nullptr;
QMutex g_heldMutex;
bool g_holding = false;
QStringList g_held;

// A QML file or script of the resources or of a folder.
bool IsQmlSource(const QString& text) {
  return (text.startsWith(QLatin1String("qrc:")) || text.startsWith(QLatin1String("file:"))) &&
         (text.endsWith(QLatin1String(".qml")) || text.endsWith(QLatin1String(".js")));
}

// The "<url of a QML file>:<line>" a message names first, if any.
QRegularExpressionMatch QmlPlace(const QString& message) {
  // The lazy match ends at the first suffix followed by a line number: "qrc:/qml/Main.qml:12:5:
  // TypeError" gives "qrc:/qml/Main.qml" and 12.
  static const QRegularExpression kPlace(QStringLiteral("((?:qrc|file):\\S+?\\.(?:qml|js)):(\\d+)"));
  return kPlace.match(message);
}

// The QML file and line a message names: the context's where the message
// came through a QML logger (console.warn, the engine's own warnings), else
// the first "<url>:<line>" of its text.
void Where(const QMessageLogContext& context, const QString& message, QString* file, int* line) {
  const QString contextFile = QString::fromUtf8(context.file);
  if (IsQmlSource(contextFile)) {
    *file = contextFile;
    *line = context.line;
    return;
  }
  const QRegularExpressionMatch place = QmlPlace(message);
  *file = place.hasMatch() ? place.captured(1) : QString();
  *line = place.hasMatch() ? place.captured(2).toInt() : 0;
}

void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (!FailsOn(type, message, context.file)) {
    g_below(type, context, message);
    return;
  }
  {
    // The flag is tested and the line stored under one lock, so TakeHeld cannot slip in between
    // and leave the line for a later test.
    QMutexLocker lock(&g_heldMutex);
    if (g_holding) {
      g_held << message;
      return;
    }
  }
  // Printing comes before the report, because ExitWithWarning ends the process.
  g_below(type, context, message);
  QString file;
  int line = 0;
  Where(context, message, &file, &line);
  // A page's console line names its place only in the context.
  const QString text = file.isEmpty() || message.contains(file) ? message
                                                                 : QString("%1:%2: %3").arg(file).arg(line).arg(message);
  const Report report = g_report;
  // A warning from another thread is queued to the application's thread and reported once its
  // event loop runs. Without an application there is nothing to queue to, so the report is called
  // directly.
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() == app->thread())
    report(text, file, line);
  else
    QMetaObject::invokeMethod(app, [report, text, file, line] { report(text, file, line); }, Qt::QueuedConnection);
}

void FailQuickTest(const QString& message, const QString& file, int line) {
  QTest::qFail(message.toUtf8().constData(), file.toUtf8().constData(), line);
}

void ExitWithWarning(const QString& message, const QString&, int) {
  std::fprintf(stderr, "a warning of our QML: %s\n", message.toUtf8().constData());
  std::_Exit(EXIT_FAILURE);
}

}  // namespace

bool FailsOn(QtMsgType type, const QString& message, const char* contextFile) {
  // Both types are named because QtInfoMsg has the highest enum value, so an ordered comparison
  // would rank it above fatal.
  if (type == QtDebugMsg || type == QtInfoMsg) return false;
  return IsQmlSource(QString::fromUtf8(contextFile)) || QmlPlace(message).hasMatch();
}

void Install(Report report) {
  g_report = report;
  // Installing twice would make g_below point to Handle itself, which would then call itself
  // without end.
  if (!g_below) g_below = qInstallMessageHandler(Handle);
}

void InstallForBenchmark() { Install(ExitWithWarning); }

void Hold() {
  QMutexLocker lock(&g_heldMutex);
  // Holds do not nest: a second call keeps the lines already held, and one TakeHeld ends them all.
  g_holding = true;
}

QStringList TakeHeld() {
  QMutexLocker lock(&g_heldMutex);
  g_holding = false;
  QStringList held;
  held.swap(g_held);
  return held;
}

void InstallForQuickTest(QQmlEngine& engine) {
  // A set g_below means the gate is already in place, so the log is not started again.
  if (!g_below) {
    QQmlComponent component(&engine);
    component.setData("import QtTest 1.2\nTestResult {}", QUrl());
    std::unique_ptr<QObject> result(component.create());
    if (!result) qFatal("%s", qPrintable(component.errorString()));
    QMetaObject::invokeMethod(result.get(), "startLogging");
  }
  Install(FailQuickTest);
  LiveItems::Install();
}

}  // namespace QmlWarningGate
