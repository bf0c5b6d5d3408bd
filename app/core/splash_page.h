// The first page: publishes what it shows and loads it from the resources.
#pragma once

class QQmlApplicationEngine;

inline constexpr char kSplashPageUrl[] = "qrc:/qml/HSplashPage.qml";

// Sets "imServer" (host:port the IM core talks to) and loads the page, which
// also uses the properties of publishContextProperties. False when the page
// yields no root object.
bool loadSplashPage(QQmlApplicationEngine& engine);
