// The first page in a real window (under Xvfb): it shows the version and the
// server, and its picture goes to build/screenshots/placeholder.png.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <memory>

#include "core/h_config.h"
#include "core/h_translator.h"
#include "core/im_ui_interface.h"
#include "core/program.h"
#include "core/splash_page.h"
#include "support/delivery_recorder.h"
#include "support/qstring_print.h"

namespace {

TEST(SplashPage, ShowsTheVersionAndTheServer) {
  HTranslator::instance()->setCurrentLanguage(HTranslator::EN_US);
  // Ended as the program ends it: engine, then the singletons.
  std::shared_ptr<ImCreateClassManager> noFactory;
  auto engine = std::make_unique<QQmlApplicationEngine>();
  struct TEnd {
    std::shared_ptr<ImCreateClassManager>& factory;
    std::unique_ptr<QQmlApplicationEngine>& engine;
    ~TEnd() { releaseProgram(factory, engine); }
  } end{noFactory, engine};
  publishContextProperties(engine->rootContext(), QCoreApplication::instance());
  registerQmlTypes(*engine);
  ASSERT_TRUE(loadSplashPage(*engine));
  auto* window = qobject_cast<QQuickWindow*>(engine->rootObjects().first());
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(RunEventsUntil([&] { return window->isExposed(); }));

  const ImUiInterface* bridge = ImUiInterface::instance();
  const QString server = bridge->serverAddress() + ":" + QString::number(bridge->serverPort());
  EXPECT_EQ(window->findChild<QObject*>("versionText")->property("text").toString(),
            "Version " + HConfig::instance()->version());
  EXPECT_EQ(window->findChild<QObject*>("serverText")->property("text").toString(), "Server " + server);

  const QImage shot = window->grabWindow();
  ASSERT_FALSE(shot.isNull());
  const QRgb background = shot.pixel(1, 1);
  bool drawn = false;
  for (int y = 0; y < shot.height() && !drawn; y += 2)
    for (int x = 0; x < shot.width() && !drawn; x += 2) drawn = shot.pixel(x, y) != background;
  EXPECT_TRUE(drawn) << "the texts are drawn";
  ASSERT_TRUE(QDir().mkpath(VORDA_SCREENSHOT_DIR));
  EXPECT_TRUE(shot.save(QString(VORDA_SCREENSHOT_DIR) + "/placeholder.png"));
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QGuiApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
