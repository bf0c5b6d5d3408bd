// The program's entry: names, the application object, the IM core and the
// first page. The full start-up (single instance, log file, crash filter,
// managers) replaces this as it lands.
#include <QApplication>
#include <QQmlApplicationEngine>

#include "core/h_config.h"
#include "core/h_translator.h"
#include "core/im_ui_interface.h"
#include "core/singletons.h"
#include "core/splash_page.h"

int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
  QCoreApplication::setOrganizationName("Vorda");
  QCoreApplication::setApplicationName("Vorda Chat");
  int result = -1;
  {
    QApplication app(argc, argv);
    {
      QQmlApplicationEngine engine;
      ImUiInterface::instance()->initInterface();
      HTranslator::instance()->setCurrentLanguage(static_cast<HTranslator::HLanguage>(
          HConfig::instance()->value(HTranslator::settingsKey(), HTranslator::ZH_CN).toInt()));
      if (loadSplashPage(engine)) result = app.exec();
    }
    ImUiInterface::instance()->releaseInterface();
    // Every process-wide object goes before the application object.
    HSingletons::DeleteAll();
  }
  return result;
}
