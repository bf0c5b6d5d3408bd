// Runs the Qt Quick tests of tests/qml/pages against the compiled pages, with the
// program's own objects (settings in a temporary folder, translator,
// clipboard, global helper with its system services faked) and fakes of the
// managers. A QApplication is made first: the tray menu and the fallback save
// dialog are widgets. The web engine's sandbox refuses to run as root.
#include <QApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QtQuickTest>
#include <private/qtestlog_p.h>

#include "core/h_global.h"
#include "core/h_system_services.h"
#include "core/tls_defaults.h"
#include "desktop/h_icon_image_cache_helper.h"
#include "fakes/recording_fake.h"
#include "shell/manager_links.h"
#include "shell/program.h"
#include "support/gl_driver.h"
#include "support/qml_test_support.h"
#include "support/qml_warning_gate.h"

namespace {

// Answers for the helper's system: the tests' clock, online, every command
// succeeds, nothing is started, and what the desktop is asked to open is
// recorded in the tests' support (openedUrls).
class RecordedSystemServices : public HSystemServices {
 public:
  explicit RecordedSystemServices(QmlTestSupport* support) : support_(support) {}
  qint64 now() override { return QmlTestSupport::nowMs() / 1000; }
  qint64 nowMs() override { return QmlTestSupport::nowMs(); }
  int run(const QString&, const QStringList&, int) override { return 0; }
  bool startDetached(const QString&, const QProcessEnvironment&) override { return true; }
  bool isOnline() override { return true; }
  void openUrl(const QUrl& url) override { support_->open(url); }

 private:
  QmlTestSupport* support_;
};

}  // namespace

class Setup : public QObject {
  Q_OBJECT

 public slots:
  void qmlEngineAvailable(QQmlEngine* engine) {
    QmlWarningGate::InstallForQuickTest(*engine);
    auto* support = new QmlTestSupport(engine);
    HGlobal::instance()->setSystemServices(std::make_unique<RecordedSystemServices>(support));
    auto* classManager = new FakeClassManager(engine->rootContext(), engine);
    auto* loginManager = new FakeLoginManager(engine);
    prepareQmlEngine(*engine, QCoreApplication::instance(), classManager, loginManager);
    // The picture cache is an account's: the pages' tests use one of theirs.
    HIconImageCacheHelper::instance()->useAccountFolder(
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/data/qml-tests");
    engine->rootContext()->setContextProperty("testSupport", support);
#ifdef VORDA_SCREENSHOT_DIR
    engine->rootContext()->setContextProperty("screenshotDir", QStringLiteral(VORDA_SCREENSHOT_DIR));
#endif
  }
};

int main(int argc, char** argv) {
  keepTlsLibraryUntilExit();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  // The offscreen platform has no OpenGL; windows render in software.
#ifdef VORDA_QML_TEST_OPENGL
  KeepOpenGlDriverLoaded();
#else
  QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
#endif
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QApplication app(argc, argv);
  installManagerLinks();
  QApplication::setQuitOnLastWindowClosed(false);
  Setup setup;
  const int failed = quick_test_main_with_setup(argc, argv, "app_qml_test", VORDA_QML_TEST_DIR, &setup);
  // A skipped test function fails the run that must hold every test
  // (scripts/test sets VORDA_NO_SKIPS); a hand run may skip.
  if (qEnvironmentVariableIsSet("VORDA_NO_SKIPS") && QTestLog::skipCount() > 0) return 1;
  return failed;
}

#include "app_qml_test.moc"
