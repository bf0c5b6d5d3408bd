// The program in the test's own process over the demo service, as the
// end-to-end tests of its windows start it: the service on free ports, the
// program pointed at it, recorded system services, English texts, and the
// factory's first classes on a fresh engine.
#pragma once

#include <gtest/gtest.h>
#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QTest>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/h_global.h"
#include "core/h_translator.h"
#include "core/tls_defaults.h"
#include "demo_service.h"
#include "login/im_login_manager.h"
#include "shell/im_create_class_manager.h"
#include "shell/program.h"
#include "support/temp_dir.h"
#include "support/window_driver.h"

struct DemoProgram {
  TempDir dir;
  TPeerDemo demo;
  std::unique_ptr<QQmlApplicationEngine> engine;
  std::shared_ptr<ImCreateClassManager> factory;
  // What the desktop was asked to open.
  QList<QUrl> openedUrls;

  // Starts the service (its state in dir unless options name a file) and
  // points the program at it.
  void StartService(TPeerDemoOptions options) {
    if (options.stateFile.empty()) options.stateFile = dir.File("state.db");
    ASSERT_TRUE(demo.Start(options));
    setenv("VORDA_SERVER", ("127.0.0.1:" + std::to_string(demo.http.HttpPort())).c_str(), 1);
    setenv("VORDA_OSS", ("127.0.0.1:" + std::to_string(demo.http.HttpsPort())).c_str(), 1);
  }
  // The engine and the factory's first classes, in English with recorded
  // system services; Qt's own TLS requests (the avatars) trust the peer as
  // the program's main sets them up.
  void PrepareProgram() {
    applyTlsDefaults(qEnvironmentVariable("VORDA_CA"));
    HGlobal::instance()->setSystemServices(std::make_unique<RecordedSystemServices>(&openedUrls));
    HTranslator::instance()->setCurrentLanguage(HTranslator::EN_US);
    engine = std::make_unique<QQmlApplicationEngine>();
    factory = std::make_shared<ImCreateClassManager>(engine->rootContext(), nullptr);
    factory->initPreClass();
  }
  // The service, the program and its root page (the login window).
  void StartWithRootPage(TPeerDemoOptions options) {
    StartService(options);
    if (::testing::Test::HasFatalFailure()) return;
    PrepareProgram();
    ASSERT_EQ(loadRootPage(*engine, qApp, factory.get(), ImLoginManager::instance()), 0);
  }
  // The window the root page shows now (the login window, then the main one).
  QQuickWindow* CurrentWindow() const {
    QObject* splash = engine->rootObjects().value(0);
    return qobject_cast<QQuickWindow*>(splash->property("currentWindow").value<QObject*>());
  }
  // A window of the screen's size holding only the chat page.
  std::unique_ptr<QObject> ChatPageWindow(const char* name) {
    QQmlComponent component(engine.get());
    component.setData("import QtQuick 2.9\nimport QtQuick.Window 2.2\nimport \"qrc:/qml\"\n"
                      "Window { width: 1366; height: 768; visible: true; color: \"white\"\n"
                      "  HSessionListPage { objectName: \"chatPage\"; anchors.fill: parent } }",
                      QUrl(QString("qrc:/qml/%1.qml").arg(name)));
    std::unique_ptr<QObject> window(component.create());
    EXPECT_NE(window, nullptr) << component.errorString().toStdString();
    if (window) EXPECT_TRUE(QTest::qWaitForWindowExposed(qobject_cast<QQuickWindow*>(window.get())));
    return window;
  }
  void Stop() {
    releaseProgram(factory, engine);
    demo.Stop();
  }
};

// One program for the whole test binary: its root page loaded over a demo
// service whose echo answers after 50 ms.
class DemoRootPageEnvironment : public ::testing::Environment {
 public:
  explicit DemoRootPageEnvironment(DemoProgram** program) : program_(program) {}
  void SetUp() override {
    *program_ = new DemoProgram;
    TPeerDemoOptions options;
    options.echoDelayMs = 50;
    (*program_)->StartWithRootPage(options);
  }
  void TearDown() override {
    (*program_)->Stop();
    delete *program_;
    *program_ = nullptr;
  }

 private:
  DemoProgram** program_;
};
