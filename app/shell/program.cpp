#include "shell/program.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QOpenGLContext>
#include <QProcessEnvironment>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QQmlNetworkAccessManagerFactory>
#include <QStringList>
#include <QtQml>
#include <qzxing/QZXing.h>

#include "contacts/im_contacts_index_model.h"
#include "core/app_log.h"
#include "core/first_frame_work.h"
#include "core/h_config.h"
#include "core/h_global.h"
#include "core/h_separator.h"
#include "core/h_translator.h"
#include "core/popup_placement.h"
#include "core/single_application.h"
#include "core/singletons.h"
#include "core/tls_defaults.h"
#include "desktop/h_clipboard.h"
#include "desktop/h_file_save_dialog.h"
#include "desktop/h_glow.h"
#include "desktop/h_icon_image_cache_helper.h"
#include "desktop/h_screen_image.h"
#include "desktop/h_shaped_image.h"
#include "desktop/h_system_tray_icon.h"
#include "shell/im_create_class_manager.h"

namespace {

constexpr int kHandOverTimeoutMs = 100;
// Calls of a script function before the script engine compiles it.
constexpr char kJitCallThreshold[] = "1000";

// Set by prepareSceneGraph when Qt Quick draws in software from the start.
bool g_drawsInSoftware = false;

// The scene graph backend the user asked for, if any.
QString requestedBackend(const QProcessEnvironment& environment) {
  const QString backend = environment.value("QT_QUICK_BACKEND");
  return backend.isEmpty() ? environment.value("QMLSCENE_DEVICE") : backend;
}

// Mesa's reading of a yes-or-no variable.
bool mesaFlag(const QString& value) {
  return QStringList{"1", "true", "y", "yes"}.contains(value.toLower());
}

// A GPU the OpenGL driver can draw with: a render node, or the proprietary
// NVIDIA driver's control device.
bool hasGpuDevice() {
  return !QDir("/dev/dri").entryList({"renderD*"}, QDir::System).isEmpty() || QFile::exists("/dev/nvidiactl");
}

// The pages' network managers (remote pictures, requests) set the TLS
// defaults up at their first request.
class TlsNetworkAccessManagerFactory : public QQmlNetworkAccessManagerFactory {
 public:
  QNetworkAccessManager* create(QObject* parent) override { return new ImNetworkAccessManager(parent); }
};

}  // namespace

void handOverToPrimary(SingleApplication& app) {
  app.sendToPrimary(QCoreApplication::arguments().join(' ').toUtf8(), kHandOverTimeoutMs);
  VLOG << "Can't start more than one instance of the application.";
}

void publishContextProperties(QQmlContext* rootContext, QObject* application) {
  rootContext->setContextProperty("hConfig", HConfig::instance());
  rootContext->setContextProperty("hTranslator", HTranslator::instance());
  rootContext->setContextProperty("hGlobal", HGlobal::instance());
  rootContext->setContextProperty("hClipboard", HClipboard::instance());
  rootContext->setContextProperty("sApp", application);
  rootContext->setContextProperty("hIconImageCacheHelper", HIconImageCacheHelper::instance());
}

void registerQmlTypes(QQmlEngine& engine) {
  static bool registered = false;
  if (!registered) {
    registered = true;
    // Enumeration holders are never created: a creatable "HAlertWaiting" of
    // module "HGlobal" would outrank the popup of the same name in a page
    // that imports both, and build a second global object.
    qmlRegisterUncreatableType<HTranslator>("HTranslator", 1, 0, "HLanguage", "HLanguage holds an enumeration");
    for (const char* name : {"HConnectionState", "HSound", "HEvent", "HMessageType", "HShareType", "HGroupError",
                             "HToType", "HSendflag", "HDownloadState", "HSendstate", "HAlertWaiting",
                             "HCreateGroupReturnStatus", "HSendFailedReason", "HApproveStatus", "HPageIndex",
                             "HExchangeStatus", "HRole"})
      qmlRegisterUncreatableType<HGlobal>("HGlobal", 1, 0, name, "HGlobal's enumerations only");
    qmlRegisterUncreatableMetaObject(HPopupSide::staticMetaObject, "HGlobal", 1, 0, "HPopupSide",
                                     "HPopupSide holds an enumeration");
    qmlRegisterType<HMenu>("HSystemTrayIcon", 1, 0, "HSystemTrayMenu");
    qmlRegisterType<HAction>("HSystemTrayIcon", 1, 0, "HAction");
    qmlRegisterType<HSeparator>("HSystemTrayIcon", 1, 0, "HSeparator");
    qmlRegisterType<HSystemTrayIcon>("HSystemTrayIcon", 1, 0, "HSystemTrayIcon");
    qmlRegisterType<HFileSaveDialog>("HFileSaveDialog", 1, 0, "HFileSaveDialog");
    for (const char* name : {"HSaveAsType", "HOpenFileType"})
      qmlRegisterUncreatableType<HFileSaveDialog>("HFileSaveDialog", 1, 0, name, "HFileSaveDialog's enumerations only");
    qmlRegisterType<HScreenImage>("HScreenImage", 1, 0, "HScreenImage");
    qmlRegisterType<HShapedImage>("HShapedImage", 1, 0, "HShapedImage");
    qmlRegisterType<HGlow>("HGlow", 1, 0, "HGlow");
    qmlRegisterType<ImContactsIndexModel>("HContacts", 1, 0, "HContactsIndexModel");
    // The library registers its own version; the pages import 2.3.
    QZXing::registerQMLTypes();
    qmlRegisterType<QZXing>("QZXing", 2, 3, "QZXing");
  }
  QZXing::registerQMLImageProvider(engine);
}

void prepareQmlEngine(QQmlEngine& engine, QObject* application, QObject* classManager, QObject* loginManager) {
  static TlsNetworkAccessManagerFactory networkFactory;
  engine.setNetworkAccessManagerFactory(&networkFactory);
  registerQmlTypes(engine);
  publishContextProperties(engine.rootContext(), application);
  engine.rootContext()->setContextProperty("classManager", classManager);
  engine.rootContext()->setContextProperty("imLoginManager", loginManager);
  // Never deleted: its checks under way end with the process, not with the
  // application object.
  static ImWebCertificateCheck* const webCertificates = new ImWebCertificateCheck;
  engine.rootContext()->setContextProperty("webCertificateCheck", webCertificates);
}

void prepareWebEngine() {
  if (geteuid() != 0 || qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) return;
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  VWARN << "Running as root: the web engine's sandbox is off.";
}

int loadRootPage(QQmlApplicationEngine& engine, QObject* application, QObject* classManager, QObject* loginManager) {
  prepareQmlEngine(engine, application, classManager, loginManager);
  engine.load(QUrl(QString::fromLatin1(kRootPageUrl)));
  if (engine.rootObjects().isEmpty()) return -1;
  VWARN << "Root page loaded.";
  // The splash page shows the login window as it starts.
  QObject* splash = engine.rootObjects().value(0);
  auto* login = qobject_cast<QQuickWindow*>(splash->property("currentWindow").value<QObject*>());
  readTlsDefaultsAfterFirstFrame(login);
  startAfterFirstFrame(login, loadSqliteDriver);
  return 0;
}

bool quickDrawsInSoftware(const QProcessEnvironment& environment, bool gpuDevice) {
  const QString requested = requestedBackend(environment);
  if (!requested.isEmpty()) return requested == "software" || requested == "softwarecontext";
  if (mesaFlag(environment.value("LIBGL_ALWAYS_SOFTWARE"))) return true;
  if (QStringList{"llvmpipe", "softpipe", "swr"}.contains(environment.value("GALLIUM_DRIVER"))) return true;
  return !gpuDevice;
}

void prepareSceneGraph() {
  const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  g_drawsInSoftware = quickDrawsInSoftware(environment, hasGpuDevice());
  if (!g_drawsInSoftware) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return;
  }
  VLOG << "OpenGL would draw in software here: Qt Quick draws with its own software renderer.";
  if (requestedBackend(environment).isEmpty()) QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
}

void chooseSceneGraphBackend() {
  if (g_drawsInSoftware) return;
  // The application's shared context, when it made one, already shows that
  // OpenGL works; a second context would cost as much again.
  const QOpenGLContext* shared = QOpenGLContext::globalShareContext();
  if (shared && shared->isValid()) return;
  QOpenGLContext probe;
  if (probe.create()) return;
  VWARN << "No OpenGL context: Qt Quick draws in software.";
  QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
}

void prepareScriptEngine() {
  if (!qEnvironmentVariableIsSet("QV4_JIT_CALL_THRESHOLD")) qputenv("QV4_JIT_CALL_THRESHOLD", kJitCallThreshold);
}

void releaseProgram(std::shared_ptr<ImCreateClassManager>& factory, std::unique_ptr<QQmlApplicationEngine>& engine) {
  engine.reset();
  // With the windows gone no more start-up work starts; what runs ends here.
  waitForPoolWork();
  // Pictures pasted but never sent go with the program.
  HClipboard::instance()->deleteTempImages();
  HSingletons::DeleteAll();
  factory.reset();
}
