// Fails a test on every warning our QML raises: a JavaScript error (TypeError,
// ReferenceError, "Cannot read property"), a binding loop, a picture that does
// not load, a page's own console warning. A Qt message handler recognises them
// by the place they name, a line of a QML file of the resources (qrc:/) or of
// a folder (file:); the line goes on to the handler below, so it is still
// printed.
#pragma once

#include <QString>
#include <QStringList>

class QQmlEngine;

namespace QmlWarningGate {

// Receives each warning the gate fails on, on the main thread: the line, and
// the QML file and line it names (empty and 0 when it names none).
using Report = void (*)(const QString& message, const QString& file, int line);

// Puts the gate's handler on top of the current one, for the rest of the
// process; a second call only changes the report.
void Install(Report report);

// Whether the gate fails on a message: a warning or worse that comes from a
// QML file or names a line of one. Qt's own QML files count too: their
// warnings in these tests came from what our pages asked of them.
bool FailsOn(QtMsgType type, const QString& message, const char* contextFile);

// For a test that raises a warning on purpose: from Hold on, warnings are
// kept, neither printed nor failed on, until TakeHeld returns them and the
// gate fails on them again.
void Hold();
QStringList TakeHeld();

// The Quick Tests' gate: each warning fails the running test function with
// the line as its message. Called from the setup's qmlEngineAvailable. The
// test library installs a handler of its own when its log starts, and that
// one passes no line on: the log is started here, before the first test
// case would start it, so that the gate sits above the library's handler.
// It installs the check of the items left alive at the end too
// (live_items.h).
void InstallForQuickTest(QQmlEngine& engine);

// The window tests' gate (GoogleTest): each warning adds a failure to the
// running test, at the QML file and line it names. Called from main once
// the application object exists.
void InstallForGoogleTest();

// The benchmarks' gate: a benchmark that draws pages stops at the first
// warning, printing it, with a failing exit status.
void InstallForBenchmark();

}  // namespace QmlWarningGate
