#include "core/splash_page.h"

#include <QQmlApplicationEngine>
#include <QQmlContext>

#include "core/h_config.h"
#include "core/h_translator.h"
#include "core/im_ui_interface.h"

bool loadSplashPage(QQmlApplicationEngine& engine) {
  const ImUiInterface* bridge = ImUiInterface::instance();
  engine.rootContext()->setContextProperty("hConfig", HConfig::instance());
  engine.rootContext()->setContextProperty("hTranslator", HTranslator::instance());
  engine.rootContext()->setContextProperty(
      "imServer", bridge->serverAddress() + ":" + QString::number(bridge->serverPort()));
  engine.load(QUrl(QString::fromLatin1(kSplashPageUrl)));
  return !engine.rootObjects().isEmpty();
}
