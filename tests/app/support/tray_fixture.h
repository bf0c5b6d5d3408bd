// The tray icon and its menu declared in QML as the main page declares
// them, with the program's QML types (entries with and without object
// names, a separator), for the tests that drive the tray offscreen, on a
// session bus and in a screenshot.
#pragma once

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <memory>

#include "desktop/h_system_tray_icon.h"
#include "shell/program.h"

class TTrayFixture {
 public:
  // Builds the declaration; tray() is null when it failed (error() says why).
  TTrayFixture() {
    prepareQmlEngine(engine_, QCoreApplication::instance(), nullptr, nullptr);
    QQmlComponent component(&engine_);
    component.setData(R"(
import QtQuick 2.12
import HSystemTrayIcon 1.0
Item {
  property alias tray: tray
  HSystemTrayIcon {
    id: tray
    icon: "qrc:/vorda_chat.ico"
    toolTip: "VordaChat"
    menu: HSystemTrayMenu {
      HAction { objectName: "restoreAction"; text: "Restore"; onTriggered: tray.trigger() }
      HSeparator { objectName: "line" }
      HAction { text: "Quit" }
    }
  }
}
)",
                      QUrl("qrc:/tray_fixture.qml"));
    root_.reset(component.create());
    if (root_) tray_ = root_->property("tray").value<HSystemTrayIcon*>();
    error_ = component.errorString();
  }

  HSystemTrayIcon* tray() const { return tray_; }
  QString error() const { return error_; }

 private:
  QQmlEngine engine_;
  std::unique_ptr<QObject> root_;
  HSystemTrayIcon* tray_ = nullptr;
  QString error_;
};
