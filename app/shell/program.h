// The steps of the program's start-up and end that main runs and the tests
// run the same way.
#pragma once

#include <QString>
#include <memory>

class ImCreateClassManager;
class QObject;
class QProcessEnvironment;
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
// seventeen enumeration holders of "HGlobal", the popup sides, the two of
// "HFileSaveDialog" (none of them creatable), the tray types, the file
// dialog, the screen capture, the shaped picture and the glow, and QZXing
// 2.3; adds the image provider
// "QZXing" to the engine.
void registerQmlTypes(QQmlEngine& engine);
// Everything the pages need from the native side before the first file
// loads: network managers that set the TLS defaults up (core/tls_defaults.h)
// at their first request, the types above and the nine objects the pages may use before
// login ("classManager" and "imLoginManager" are the two given;
// "webCertificateCheck" answers the web views' certificate errors).
void prepareQmlEngine(QQmlEngine& engine, QObject* application, QObject* classManager, QObject* loginManager);
// prepareQmlEngine, then loads the invisible root page. 0, or -1 when the
// page yields no root object.
int loadRootPage(QQmlApplicationEngine& engine, QObject* application, QObject* classManager, QObject* loginManager);
// Whether Qt Quick draws with its own software renderer rather than OpenGL.
// A backend the user names (QT_QUICK_BACKEND, else QMLSCENE_DEVICE)
// decides: software for "software" or "softwarecontext". Otherwise software
// wherever OpenGL could only be Mesa's software rasteriser, which costs the
// first frame its shader compiles and the process a compiler of tens of
// megabytes: Mesa told to draw in software (LIBGL_ALWAYS_SOFTWARE,
// GALLIUM_DRIVER llvmpipe, softpipe or swr) or no GPU device (gpuDevice).
bool quickDrawsInSoftware(const QProcessEnvironment& environment, bool gpuDevice);
// Before the application object: with quickDrawsInSoftware for this process
// (a GPU device is a /dev/dri render node or the NVIDIA driver's control
// device), Qt Quick draws in software, unless the user named a backend, and
// no OpenGL context is made at all: the web engine then composites in
// software too. Otherwise every OpenGL context is shared from the start
// (Qt::AA_ShareOpenGLContexts), which the web engine needs: Qt shares a
// window's context only when it makes it, and with one context for every
// window (the basic render loop) that is the login window's.
void prepareSceneGraph();
// Before the application object: the web engine's sandbox cannot run in a
// process of the root user (the engine then refuses to draw a page and the
// program crashes), so as root it is switched off, with a warning saying so;
// otherwise it stays on. A choice the user made (QTWEBENGINE_DISABLE_SANDBOX)
// stands.
void prepareWebEngine();
// Once the application object exists and before the first window, when
// prepareSceneGraph chose OpenGL: if no OpenGL context can be made (no
// driver, a virtual machine without 3D, the offscreen platform), Qt Quick
// draws in software instead of ending the program at its first window.
void chooseSceneGraphBackend();
// Before the first QML engine: the script engine compiles a function to
// machine code only after many calls (QV4_JIT_CALL_THRESHOLD, unless the
// user set it). By default it compiles at the third call, and each
// compilation switches a page between writable and executable, which flushes
// the address translations of every thread of the process: building a window
// runs thousands of binding functions a few times each, and those
// compilations cost more than the calls they speed up.
void prepareScriptEngine();
// The end of the program: the QML engine (the pages use the managers), every
// singleton newest first (each manager stops and joins its worker threads,
// which call the IM core), then the factory, which stops the core once
// nothing of the program can reach it. The application object goes after
// this.
void releaseProgram(std::shared_ptr<ImCreateClassManager>& factory, std::unique_ptr<QQmlApplicationEngine>& engine);
