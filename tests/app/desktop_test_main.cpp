// The main of the desktop services' tests: a widget application (menus,
// the tray icon and the file dialog are widgets) with the program's names
// and the links between the managers, as main installs them.
#include <gtest/gtest.h>

#include <QApplication>

#include "shell/manager_links.h"
#include "support/qml_warning_gate.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QCoreApplication::setOrganizationName("Vorda");
  QCoreApplication::setApplicationName("Vorda Chat");
  QApplication app(argc, argv);
  installManagerLinks();
  QmlWarningGate::InstallForGoogleTest();
  return RUN_ALL_TESTS();
}
