/*
 * Carries out separate steps of the program's life: handing over to a running instance, giving QML
 * its objects and types, setting the TLS rules and taking the program down. The QML context gets
 * plain pointers to the singletons, so these must outlive the engine, and releaseProgram keeps
 * that order.
 */
#include "core/program.h"

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStringList>
#include <QtQml>
#include <qzxing/QZXing.h>

#include "core/app_log.h"
#include "core/h_config.h"
#include "core/h_global.h"
#include "core/h_separator.h"
#include "core/h_translator.h"
#include "core/im_create_class_manager.h"
#include "core/single_application.h"
#include "core/singletons.h"
#include "desktop/h_clipboard.h"
#include "desktop/h_file_save_dialog.h"
#include "desktop/h_icon_image_cache_helper.h"
#include "desktop/h_screen_image.h"
#include "desktop/h_system_tray_icon.h"

namespace {

constexpr int kHandOverTimeoutMs = 100;

}  // namespace

void handOverToPrimary(SingleApplication& app) {
  // The 100 ms limits each wait in sendToPrimary by itself: connecting, the init message and the
  // arguments, so about 300 ms at worst.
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

void registerQmlTypes(QQmlApplicationEngine& engine) {
  // The translator is the one object of its accessor: QML reads its
  // enumeration only.
  qmlRegisterUncreatableType<HTranslator>("HTranslator", 1, 0, "HLanguage", "HLanguage holds an enumeration");
  // One class stands behind all these names, so its enumerations can be reached through whichever
  // name a page uses.
  for (const char* name : {"HConnectionState", "HSound", "HEvent", "HMessageType", "HShareType", "HGroupError",
                           "HToType", "HSendflag", "HDownloadState", "HSendstate", "HAlertWaiting",
                           "HCreateGroupReturnStatus", "HSendFailedReason", "HApproveStatus", "HPageIndex",
                           "HExchangeStatus", "HRole"})
    qmlRegisterType<HGlobal>("HGlobal", 1, 0, name);
  qmlRegisterType<HMenu>("HSystemTrayIcon", 1, 0, "HSystemTrayMenu");
  qmlRegisterType<HAction>("HSystemTrayIcon", 1, 0, "HAction");
  qmlRegisterType<HSeparator>("HSystemTrayIcon", 1, 0, "HSeparator");
  qmlRegisterType<HSystemTrayIcon>("HSystemTrayIcon", 1, 0, "HSystemTrayIcon");
  for (const char* name : {"HFileSaveDialog", "HSaveAsType", "HOpenFileType"})
    qmlRegisterType<HFileSaveDialog>("HFileSaveDialog", 1, 0, name);
  qmlRegisterType<HScreenImage>("HScreenImage", 1, 0, "HScreenImage");
  // The library registers its own version; the pages import 2.3.
  QZXing::registerQMLTypes();
  qmlRegisterType<QZXing>("QZXing", 2, 3, "QZXing");
  // Tied to this one engine, while the type registrations above hold for the whole process.
  QZXing::registerQMLImageProvider(engine);
}

void applyTlsDefaults(const QString& extraCaFile) {
  QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
  QList<QSslCertificate> authorities = QSslConfiguration::systemCaCertificates();
  // A file that cannot be read adds nothing, and the system's authorities then stand alone.
  if (!extraCaFile.isEmpty()) authorities += QSslCertificate::fromPath(extraCaFile, QSsl::Pem);
  configuration.setCaCertificates(authorities);
  configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
  // Reaches only connections set up after this call, so it has to come before the first one.
  QSslConfiguration::setDefaultConfiguration(configuration);
}

void releaseProgram(std::shared_ptr<ImCreateClassManager>& factory, std::unique_ptr<QQmlApplicationEngine>& engine) {
  // Drops this reference only; the factory dies here if no other shared pointer holds it.
  factory.reset();
  engine.reset();
  HSingletons::DeleteAll();
}
