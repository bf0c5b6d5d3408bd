// The main of the program's tests: a GUI application object on the platform
// the launcher chose (offscreen unless a test runs under Xvfb), the program's
// names, and its debug lines off (a burst test would print hundreds of
// thousands).
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLoggingCategory>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QCoreApplication::setOrganizationName("Vorda");
  QCoreApplication::setApplicationName("Vorda Chat");
  QLoggingCategory::setFilterRules("vorda.app.debug=false");
  QGuiApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
