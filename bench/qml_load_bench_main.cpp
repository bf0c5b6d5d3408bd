// The login window's tree of files made from the compiled units in the
// resources, against the same files read from their sources with the QML
// disk cache off. Both use the offscreen platform and software rendering.
// The engine reads the disk-cache switch once per process, so the program
// runs the compiled case, then itself again with QML_DISABLE_DISK_CACHE set
// for the source case.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <memory>

#include "login/im_login_manager.h"
#include "shell/manager_links.h"
#include "shell/program.h"
#include "support/qml_warning_gate.h"

namespace {

const char kCompiledLoginPage[] = "qrc:/qml/HLoginPage.qml";

bool SourcesRun() { return qEnvironmentVariableIsSet("QML_DISABLE_DISK_CACHE"); }

// One engine with the pages' types and objects and the login manager the
// window asks for its QR code, the login window made and destroyed.
void LoadLoginWindow(benchmark::State& state, const QUrl& url) {
  for (auto _ : state) {
    QQmlEngine engine;
    prepareQmlEngine(engine, QCoreApplication::instance(), nullptr, ImLoginManager::instance());
    QQmlComponent component(&engine, url);
    std::unique_ptr<QObject> window(component.create());
    if (!window) {
      state.SkipWithError(qPrintable(component.errorString()));
      return;
    }
    QCoreApplication::processEvents();
  }
}

void BM_LoginWindowFromCompiledUnits(benchmark::State& state) {
  if (SourcesRun()) {
    state.SkipWithError("measured in the first run");
    return;
  }
  LoadLoginWindow(state, QUrl(kCompiledLoginPage));
}
BENCHMARK(BM_LoginWindowFromCompiledUnits)->Unit(benchmark::kMillisecond);

void BM_LoginWindowFromSourcesWithoutDiskCache(benchmark::State& state) {
  if (!SourcesRun()) {
    state.SkipWithError("measured in the second run");
    return;
  }
  LoadLoginWindow(state, QUrl::fromLocalFile(QStringLiteral(VORDA_QML_SOURCE_DIR "/HLoginPage.qml")));
}
BENCHMARK(BM_LoginWindowFromSourcesWithoutDiskCache)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Settings and data of the run's own (the child run inherits them).
  QTemporaryDir home;
  if (!SourcesRun()) {
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.filePath("data").toLocal8Bit());
    qputenv("XDG_CACHE_HOME", home.filePath("cache").toLocal8Bit());
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_LOGGING_RULES", "vorda.app.debug=false");
  QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
  QApplication app(argc, argv);
  installManagerLinks();
  QmlWarningGate::InstallForBenchmark();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (SourcesRun()) return 0;
  QProcess sources;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QML_DISABLE_DISK_CACHE", "1");
  sources.setProcessEnvironment(environment);
  sources.setProcessChannelMode(QProcess::ForwardedChannels);
  sources.start(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
  sources.waitForFinished(-1);
  return sources.exitCode();
}
