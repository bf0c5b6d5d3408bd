// The frameless window in a real window (under Xvfb): its title bar and
// window buttons drawn in the normal and the maximized state, written to
// build/screenshots/window_normal.png and window_maximized.png for a
// reviewer to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <memory>

#include "core/h_translator.h"
#include "core/program.h"
#include "support/delivery_recorder.h"
#include "support/qstring_print.h"

namespace {

const char kWindowPage[] = R"(
import QtQuick 2.9
import "qrc:/qml/commons"

HWindow {
    id: mainPage
    width: 640
    height: 420

    Rectangle {
        anchors.fill: parent
        anchors.margins: mainPage.pageMargins
        radius: mainPage.pageRadius
        color: "#FFFFFF"
        border.color: "#D0D0D0"

        HWindowTitleBarBase {
            windowTitle: "Vorda Chat"
            backButtonVisible: true
            radius: mainPage.pageRadius
            anchors.rightMargin: 90
        }
        HWindowButtonBar {
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 12
        }
    }
}
)";

// Whether the picture has something besides its top-left colour.
bool Drawn(const QImage& shot) {
  const QRgb background = shot.pixel(shot.width() / 2, shot.height() / 2);
  int other = 0;
  for (int y = 0; y < shot.height(); y += 2)
    for (int x = 0; x < shot.width(); x += 2) other += shot.pixel(x, y) != background;
  return other > 100;
}

TEST(WindowScreenshot, TitleBarAndButtonsNormalAndMaximized) {
  HTranslator::instance()->setCurrentLanguage(HTranslator::EN_US);
  QQmlEngine engine;
  prepareQmlEngine(engine, QCoreApplication::instance(), nullptr, nullptr);
  QQmlComponent component(&engine);
  component.setData(kWindowPage, QUrl("qrc:/qml/screenshot_window.qml"));
  std::unique_ptr<QObject> object(component.create());
  ASSERT_NE(object, nullptr) << component.errorString().toStdString();
  auto* window = qobject_cast<QQuickWindow*>(object.get());
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(QDir().mkpath(VORDA_SCREENSHOT_DIR));

  const struct {
    Qt::WindowState state;
    int margins;
    const char* file;
  } rows[] = {{Qt::WindowNoState, 2, "window_normal.png"}, {Qt::WindowMaximized, 0, "window_maximized.png"}};
  for (const auto& row : rows) {
    if (row.state == Qt::WindowMaximized)
      window->showMaximized();
    else
      window->showNormal();
    ASSERT_TRUE(RunEventsUntil([&] { return window->isExposed() && window->property("pageMargins").toInt() == row.margins; }))
        << row.file;
    // The window's content as rendered (the offscreen platform grabs no
    // window of its own).
    QSharedPointer<QQuickItemGrabResult> grab = window->contentItem()->grabToImage();
    ASSERT_FALSE(grab.isNull()) << row.file;
    bool ready = false;
    QObject::connect(grab.data(), &QQuickItemGrabResult::ready, [&] { ready = true; });
    ASSERT_TRUE(RunEventsUntil([&] { return ready; })) << row.file;
    const QImage shot = grab->image();
    ASSERT_FALSE(shot.isNull()) << row.file;
    EXPECT_TRUE(Drawn(shot)) << row.file;
    EXPECT_TRUE(shot.save(QString(VORDA_SCREENSHOT_DIR) + "/" + row.file));
  }
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
