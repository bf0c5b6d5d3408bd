// The main of the program's tests: the application object, the program's
// names and the links between the managers, as main installs them, and the
// gate that fails a test on a warning of our QML. No GUI
// application: nothing here draws (the screenshot test has a main of its
// own).
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "shell/manager_links.h"
#include "support/qml_warning_gate.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QCoreApplication::setOrganizationName("Vorda");
  QCoreApplication::setApplicationName("Vorda Chat");
  QCoreApplication app(argc, argv);
  installManagerLinks();
  QmlWarningGate::InstallForGoogleTest();
  return RUN_ALL_TESTS();
}
