// A small program the process tests start, built from the program's own
// start-up pieces. Its first argument chooses what it does:
//   instance   the single-instance guard as main uses it, named after
//              VORDA_INSTANCE_NAME: a secondary hands its arguments over and
//              exits 0; the primary prints what it hears and takes commands
//              on its standard input ("release", "appquit", "quit")
//   crash      the crash handler armed, then SIGSEGV
//   start      the start-up step that marks a crash dump of the last run
//   lifecycle  the factory with every manager, then the program's end;
//              prints every traced call
//   window     the first page as main loads it, scene graph chosen as main
//              does; prints "backend <name>", then "shown <class>" once the
//              login window has drawn a frame, and ends
//   singleton  a singleton made under an application object that is then
//              destroyed without ending it; prints when each goes
// Each line it prints is flushed at once.
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSocketNotifier>
#include <QTextStream>
#include <cstdio>
#include <memory>

#include "core/crash_dump.h"
#include "core/crash_handler.h"
#include "core/h_config.h"
#include "core/h_global.h"
#include "core/single_application.h"
#include "core/single_application_p.h"
#include "core/singletons.h"
#include "login/im_login_manager.h"
#include "shell/im_create_class_manager.h"
#include "shell/manager_links.h"
#include "shell/program.h"
#include "support/call_record.h"

namespace {

void Say(const QString& line) {
  fprintf(stdout, "%s\n", line.toUtf8().constData());
  fflush(stdout);
}

int RunInstance(int argc, char** argv) {
  QCoreApplication::setOrganizationName("Vorda");
  QCoreApplication::setApplicationName(qEnvironmentVariable("VORDA_INSTANCE_NAME", "Vorda Chat"));
  // How long the guard took to decide, apart from the process start: a place
  // held by a gone primary shows here as seconds of waiting.
  QElapsedTimer guardClock;
  guardClock.start();
  SingleApplication app(argc, argv, true, SingleApplication::User, 1000);
  const qint64 guardMs = guardClock.elapsed();
  if (app.isSecondaryInstance()) {
    Say(QString("secondary %1").arg(app.instanceId()));
    handOverToPrimary(app);
    return 0;
  }
  QObject::connect(&app, &SingleApplication::receivedMessage, [](quint32 id, const QByteArray& message) {
    Say(QString("received %1 %2").arg(id).arg(QString::fromUtf8(message)));
  });
  QObject::connect(&app, &SingleApplication::instanceStarted, [] { Say("started"); });
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char line[64] = {};
    if (!fgets(line, sizeof(line), stdin)) return app.quit();
    const QString command = QString::fromLatin1(line).trimmed();
    if (command == "release") {
      app.releaseApp();
      Say("released");
    } else if (command == "appquit") {
      HGlobal::instance()->appQuit();
    } else if (command == "quit") {
      app.quit();
    }
  });
  Say("primary " + singleApplicationBlockName(SingleApplication::User));
  Say(QString("guard %1 ms").arg(guardMs));
  const int result = app.exec();
  Say(QString("exit %1").arg(result));
  return result;
}

// The program's names, so the data folder (where the dump lies) is its.
void NameAsTheProgram() {
  QCoreApplication::setOrganizationName("Vorda");
  QCoreApplication::setApplicationName("Vorda Chat");
}

int RunCrash(int argc, char** argv) {
  installCrashHandler();
  NameAsTheProgram();
  QCoreApplication app(argc, argv);
  setCrashDumpPath(getCrashDumpFilePath());
  Say("armed " + getCrashDumpFilePath());
  raise(SIGSEGV);
  return 0;
}

int RunStart(int argc, char** argv) {
  NameAsTheProgram();
  QCoreApplication app(argc, argv);
  markCrashDumpOfLastRun();
  Say(QString("mark %1").arg(HConfig::instance()->valueInGroup("HasCrashDumpFile", QString(), false).toBool()));
  return 0;
}

int RunLifecycle(int argc, char** argv) {
  QApplication app(argc, argv);
  auto engine = std::make_unique<QQmlApplicationEngine>();
  auto factory = std::make_shared<ImCreateClassManager>(engine->rootContext(), nullptr);
  factory->initPreClass();
  factory->createPostClass();
  releaseProgram(factory, engine);
  for (const QString& call : tracedCalls()) Say(call);
  return 0;
}

int RunWindow(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  chooseSceneGraphBackend();
  auto engine = std::make_unique<QQmlApplicationEngine>();
  auto factory = std::make_shared<ImCreateClassManager>(engine->rootContext(), nullptr);
  factory->initPreClass();
  int result = loadRootPage(*engine, &app, factory.get(), ImLoginManager::instance());
  auto* login = result == 0 ? engine->rootObjects().first()->property("currentWindow").value<QQuickWindow*>() : nullptr;
  if (login) {
    Say("backend " + QQuickWindow::sceneGraphBackend());
    QObject::connect(login, &QQuickWindow::frameSwapped, &app, [&app, login] {
      Say(QString("shown %1").arg(login->metaObject()->className()));
      app.quit();
    }, Qt::QueuedConnection);
    result = app.exec();
  } else {
    result = 1;
  }
  releaseProgram(factory, engine);
  return result;
}

// Says at its end whether the application object still exists.
struct EndProbe {
  ~EndProbe() { Say(QCoreApplication::instance() ? "probe ended with the application" : "probe ended after it"); }
};

int RunSingleton(int argc, char** argv) {
  {
    QCoreApplication app(argc, argv);
    HSingleton<EndProbe>::instance();
  }
  Say("application gone");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  installManagerLinks();
  const QString mode = argc > 1 ? QString::fromLatin1(argv[1]) : QString();
  if (mode == "instance") return RunInstance(argc, argv);
  if (mode == "crash") return RunCrash(argc, argv);
  if (mode == "start") return RunStart(argc, argv);
  if (mode == "lifecycle") return RunLifecycle(argc, argv);
  if (mode == "window") return RunWindow(argc, argv);
  if (mode == "singleton") return RunSingleton(argc, argv);
  fprintf(stderr, "usage: %s instance|crash|start|lifecycle|window [arguments]\n", argv[0]);
  return 2;
}
