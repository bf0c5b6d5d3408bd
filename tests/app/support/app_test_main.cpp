// The main of the program's tests: the application object and the program's
// names. No GUI application: nothing here draws (the screenshot test has a
// main of its own).
#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QCoreApplication::setOrganizationName("Vorda");
  QCoreApplication::setApplicationName("Vorda Chat");
  QCoreApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
