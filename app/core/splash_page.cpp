/*
 * Publishes the server address before loading the page, so bindings can already resolve it when
 * first evaluated.
 */
#include "core/splash_page.h"

#include <QQmlApplicationEngine>
#include <QQmlContext>

#include "core/im_ui_interface.h"

bool loadSplashPage(QQmlApplicationEngine& engine) {
  const ImUiInterface* bridge = ImUiInterface::instance();
  engine.rootContext()->setContextProperty(
      "imServer", bridge->serverAddress() + ":" + QString::number(bridge->serverPort()));
  engine.load(QUrl(QString::fromLatin1(kSplashPageUrl)));
  // load() returns nothing, so the result is read from the engine's root objects.
  return !engine.rootObjects().isEmpty();
}
