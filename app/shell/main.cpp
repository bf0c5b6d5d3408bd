// The program's entry: crash handler, application attributes, the scene
// graph's renderer (software where OpenGL would be software too) and names,
// the single-instance guard, the log file, font and icon, the scene graph's
// fallback (software without OpenGL), the QML engine, the manager factory (which
// starts the IM core), what the pages use, the saved language, TLS, the
// test agent (test build type only), and the first page; then the event loop and the program's end (releaseProgram).
#include <QFile>
#include <QFontDatabase>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QStandardPaths>
#include <memory>

#include "core/app_log.h"
#include "core/build_type.h"
#include "core/crash_dump.h"
#include "core/crash_handler.h"
#include "core/h_config.h"
#include "core/h_global.h"
#include "core/h_translator.h"
#include "core/log_message_handler.h"
#include "core/private_files.h"
#include "core/single_application.h"
#include "core/tls_defaults.h"
#include "login/im_login_manager.h"
#include "shell/im_create_class_manager.h"
#include "shell/manager_links.h"
#include "shell/program.h"
#include "shell/test_agent.h"

namespace {

// Given to the SingleApplication constructor; the 100 ms for sending the arguments in
// handOverToPrimary is a separate limit.
constexpr int kInstanceTimeoutMs = 1000;

}  // namespace

int main(int argc, char** argv) {
  keepTlsLibraryUntilExit();
  // Installed ahead of the other start-up steps; the dump path follows once the application object
  // exists.
  installCrashHandler();
  // Qt heeds this attribute only when it is set before the application object is constructed.
  QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
  prepareSceneGraph();
  prepareWebEngine();
  if (QCoreApplication::testAttribute(Qt::AA_UseOpenGLES)) {
    QCoreApplication::setAttribute(Qt::AA_UseOpenGLES);
    VLOG << "Can use AA_UseOpenGLES";
  } else if (QCoreApplication::testAttribute(Qt::AA_UseSoftwareOpenGL)) {
    QCoreApplication::setAttribute(Qt::AA_UseSoftwareOpenGL);
    VLOG << "Can use AA_UseSoftwareOpenGL";
  } else if (QCoreApplication::testAttribute(Qt::AA_UseDesktopOpenGL)) {
    QCoreApplication::setAttribute(Qt::AA_UseDesktopOpenGL);
    VLOG << "Can use AA_UseDesktopOpenGL";
  } else {
    VLOG << "Can use no opengl";
  }
  // The names must be set before the log folder is worked out, because AppDataLocation is built
  // from the organization and application names.
  QCoreApplication::setOrganizationName("Vorda");
  QCoreApplication::setOrganizationDomain("vorda.chat");
  QCoreApplication::setApplicationName("Vorda Chat");

  // The true lets a second start get past the constructor, so that it can hand its arguments over
  // below.
  SingleApplication app(argc, argv, true, SingleApplication::User, kInstanceTimeoutMs);
  securePrivateFolders();
  setCrashDumpPath(getCrashDumpFilePath());

  const QString logFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/log";
  if (makePrivateFolder(logFolder)) VLOG << logFolder << " has maked.";
  if (EnvironmentType == 3) {
    const QString logFile = logFolder + "/vordachat.log";
    // Level and path are set before the handler is installed, so no message reaches it without
    // them.
    processLogFile().setLevel(QtWarningMsg);
    processLogFile().setPath(logFile);
    qInstallMessageHandler(logMessageHandler);
  }

  // A second start leaves here, before the crash dump mark, the configuration and the managers,
  // which belong to the running instance.
  if (app.isSecondaryInstance()) {
    handOverToPrimary(app);
    return 0;
  }
  markCrashDumpOfLastRun();
  QObject::connect(&app, &SingleApplication::receivedMessage, HGlobal::instance(), &HGlobal::receivedMessage);
  HGlobal::writeAppInvokeRegeditInfo();
  // Written only when the flag is set, so an ordinary start leaves the setting alone.
  if (HConfig::instance()->isNeedRestart()) HConfig::instance()->setIsNeedRestart(false);
  VLOG << "Application started successfully.";

  QFont font = QApplication::font();
  QString family = QStringLiteral("Microsoft YaHei");
  const QString bundledFont = QCoreApplication::applicationDirPath() + "/yahei.ttc";
  if (QFile::exists(bundledFont)) {
    // If the file cannot be loaded, addApplicationFont returns -1 and the list is empty, so the
    // family name set above stands.
    const QStringList families = QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(bundledFont));
    if (!families.isEmpty()) {
      family = families.first();
      VLOG << family;
    }
  }
  font.setFamily(family);
  font.setPointSize(12);
  // 50 is QFont::Normal on the weight scale of Qt 5.
  font.setWeight(50);
  QApplication::setFont(font);
  VLOG << "Current Font Family: " << QApplication::font().family();

  QApplication::setWindowIcon(QIcon(":/images/logo.png"));
  // Closing the last window leaves the event loop running; the program ends only when something
  // asks it to quit.
  QApplication::setQuitOnLastWindowClosed(false);
  VWARN << "Current Version: " << HConfig::instance()->version();

  chooseSceneGraphBackend();
  // Comes before the factory, whose constructor already creates managers that may call through
  // these links.
  installManagerLinks();
  prepareScriptEngine();
  // Engine and factory are held by smart pointers so that releaseProgram can end them in its own
  // order while app still exists.
  auto engine = std::make_unique<QQmlApplicationEngine>();
  // The null parent leaves the shared pointer as the sole owner; a QObject parent would delete the
  // factory as well.
  auto factory = std::make_shared<ImCreateClassManager>(engine->rootContext(), nullptr);
  factory->initPreClass();
  // Set before the first page loads; 1 is the language used when none is saved.
  HTranslator::instance()->setCurrentLanguage(
      static_cast<HTranslator::HLanguage>(HConfig::instance()->value(HTranslator::settingsKey(), 1).toInt()));
  applyTlsDefaults(qEnvironmentVariable("VORDA_CA"));
  loadTestAgent();

  int result = loadRootPage(*engine, &app, factory.get(), ImLoginManager::instance());
  // When the root page fails, result is -1 and the event loop is skipped, but the release below
  // still runs.
  if (result == 0) result = app.exec();
  releaseProgram(factory, engine);
  return result;
}
