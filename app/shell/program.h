// The steps of the program's start-up and end that main runs and the tests
// run the same way.
#pragma once

#include <QString>
#include <memory>

class ImCreateClassManager;
class QObject;
class QQmlApplicationEngine;
class QQmlContext;
class QQmlEngine;
class SingleApplication;

// A second start: sends the application's arguments, joined by blanks, in
// UTF-8 to the running instance (100 ms), whether or not that succeeds.
void handOverToPrimary(SingleApplication& app);
// Publishes "hConfig", "hTranslator", "hGlobal", "hClipboard", "sApp" (the
// application) and "hIconImageCacheHelper", in that order.
void publishContextProperties(QQmlContext* rootContext, QObject* application);
inline constexpr char kRootPageUrl[] = "qrc:/qml/HSplashPage.qml";

// Registers the QML types of the pages (once per process): the language, the
// seventeen enumeration holders of "HGlobal" and the two of
// "HFileSaveDialog" (none of them creatable), the tray types, the file
// dialog, the screen capture, and QZXing 2.3; adds the image provider
// "QZXing" to the engine.
void registerQmlTypes(QQmlEngine& engine);
// Everything the pages need from the native side before the first file
// loads: network managers that set the TLS defaults up (core/tls_defaults.h)
// at their first request, the types above and the eight objects the pages may use before
// login ("classManager" and "imLoginManager" are the two given).
void prepareQmlEngine(QQmlEngine& engine, QObject* application, QObject* classManager, QObject* loginManager);
// prepareQmlEngine, then loads the invisible root page. 0, or -1 when the
// page yields no root object.
int loadRootPage(QQmlApplicationEngine& engine, QObject* application, QObject* classManager, QObject* loginManager);
// Once the application object exists and before the first window: when no
// OpenGL context can be made (no driver, a virtual machine without 3D, the
// offscreen platform), Qt Quick draws in software instead of ending the
// program at its first window.
void chooseSceneGraphBackend();
// The end of the program: the QML engine (the pages use the managers), every
// singleton newest first (each manager stops and joins its worker threads,
// which call the IM core), then the factory, which stops the core once
// nothing of the program can reach it. The application object goes after
// this.
void releaseProgram(std::shared_ptr<ImCreateClassManager>& factory, std::unique_ptr<QQmlApplicationEngine>& engine);
