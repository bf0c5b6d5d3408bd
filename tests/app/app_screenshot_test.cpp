// The frameless window in a real window (under Xvfb): its title bar and
// window buttons drawn in the normal and the maximized state, written to
// build/screenshots/window_normal.png and window_maximized.png for a
// reviewer to look at; and the desktop services' windows: the tray menu
// (tray_menu.png), the stand-in save dialog (save_dialog.png) and the
// screen capture item over an injected grab (screen_image.png).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <memory>

#include "core/h_translator.h"
#include "desktop/h_file_save_dialog.h"
#include "desktop/h_screen_image.h"
#include "shell/manager_links.h"
#include "shell/program.h"
#include "support/delivery_recorder.h"
#include "support/qml_warning_gate.h"
#include "support/qstring_print.h"
#include "support/temp_dir.h"
#include "support/tray_fixture.h"

namespace {

// The margins and the radius come from HWindow's pageMargins and pageRadius, which differ between
// the normal and the maximized state. The test waits on pageMargins to know that the page has
// caught up with the window.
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

// The window's content as rendered (the offscreen platform grabs no window
// of its own); null when it did not come.
QImage RenderedContent(QQuickWindow* window) {
  // The grab is asynchronous: the image exists only once `ready` has been emitted, which needs the
  // event loop to run. The shared pointer must be held until then. A null pointer means the grab
  // could not be started.
  QSharedPointer<QQuickItemGrabResult> grab = window->contentItem()->grabToImage();
  if (grab.isNull()) return {};
  bool ready = false;
  QObject::connect(grab.data(), &QQuickItemGrabResult::ready, [&] { ready = true; });
  return RunEventsUntil([&] { return ready; }) ? grab->image() : QImage();
}


// Whether the picture has something besides its top-left colour.
bool Drawn(const QImage& shot) {
  // The centre pixel is what the others are compared with; in the window page that is the plain
  // white area below the title bar.
  const QRgb background = shot.pixel(shot.width() / 2, shot.height() / 2);
  int other = 0;
  for (int y = 0; y < shot.height(); y += 2)
    for (int x = 0; x < shot.width(); x += 2) other += shot.pixel(x, y) != background;
  // Every second pixel in both directions is looked at, so a 640 x 420 picture gives 67200
  // samples. More than 100 must differ, which a few stray dots do not reach.
  return other > 100;
}

// Writes a screenshot that shows something to build/screenshots/<file>.
void SaveShot(const QImage& shot, const char* file) {
  // A fatal failure leaves only this function; the calling test goes on with its next row or its
  // clean-up.
  ASSERT_FALSE(shot.isNull()) << file;
  ASSERT_TRUE(QDir().mkpath(VORDA_SCREENSHOT_DIR));
  // Not fatal, so a picture that looks blank is still written and can be examined.
  EXPECT_TRUE(Drawn(shot)) << file;
  EXPECT_TRUE(shot.save(QString(VORDA_SCREENSHOT_DIR) + "/" + file)) << file;
}

TEST(WindowScreenshot, TitleBarAndButtonsNormalAndMaximized) {
  // Fixes the language, so the texts in the picture do not depend on what was set before.
  HTranslator::instance()->setCurrentLanguage(HTranslator::EN_US);
  // Declared before the object, so that the window is destroyed while its engine still exists.
  QQmlEngine engine;
  prepareQmlEngine(engine, QCoreApplication::instance(), nullptr, nullptr);
  QQmlComponent component(&engine);
  component.setData(kWindowPage, QUrl("qrc:/qml/screenshot_window.qml"));
  std::unique_ptr<QObject> object(component.create());
  // create returns null when the QML has an error; the component's error string then says where.
  ASSERT_NE(object, nullptr) << component.errorString().toStdString();
  auto* window = qobject_cast<QQuickWindow*>(object.get());
  ASSERT_NE(window, nullptr);

  // The margins are the sign of each state: 2 for a normal window, 0 for a maximized one, which
  // leaves no gap at the screen's edges.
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
    // The new state arrives through events. Waiting for exposure alone could grab the page while
    // it still has the margins of the previous row.
    ASSERT_TRUE(RunEventsUntil([&] {
      return window->isExposed() && window->property("pageMargins").toInt() == row.margins;
    })) << row.file;
    SaveShot(RenderedContent(window), row.file);
  }
}

TEST(DesktopScreenshots, TrayMenuAsItPopsUp) {
  TTrayFixture fixture;
  ASSERT_NE(fixture.tray(), nullptr) << fixture.error().toStdString();
  QMenu* menu = fixture.tray()->menu()->menu();
  // popup returns at once, where exec would block the test until the menu closed.
  menu->popup(QPoint(0, 0));
  ASSERT_TRUE(RunEventsUntil([&] { return menu->isVisible(); }));
  SaveShot(menu->grab().toImage(), "tray_menu.png");
  menu->hide();
}

TEST(DesktopScreenshots, StandInSaveDialog) {
  HFileSaveDialog dialog;
  dialog.setTitle("Save file");
  dialog.setNameFilters({"Images (*.png *.jpg)", "All files (*)"});
  // A fresh folder keeps the machine's own files out of the picture.
  TempDir folder;
  dialog.setFilename(QString::fromStdString(folder.File("capture.png")));
  dialog.open();
  QFileDialog* shown = nullptr;
  // The search is repeated while events run, until the dialog is really visible.
  ASSERT_TRUE(RunEventsUntil([&] {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* fileDialog = qobject_cast<QFileDialog*>(widget); fileDialog && fileDialog->isVisible())
        shown = fileDialog;
    return shown != nullptr;
  }));
  SaveShot(shown->grab().toImage(), "save_dialog.png");
  shown->reject();
}

// The screen capture item paints the frozen grab (here an injected one of
// checks) under the selection the tool draws.
TEST(DesktopScreenshots, ScreenImageOverAnInjectedGrab) {
  // As large as the window below, so at ratio 1 a pixel of the shot is the same pixel of the grab.
  // The checks are 40 x 45, which makes 12 columns and 6 rows.
  QImage grab(480, 270, QImage::Format_RGB32);
  for (int y = 0; y < grab.height(); ++y)
    for (int x = 0; x < grab.width(); ++x)
      grab.setPixel(x, y, (x / 40 + y / 45) % 2 ? qRgb(70, 130, 180) : qRgb(240, 240, 240));
  // The lambda refers to the local `grab`, so the source must be emptied before this test returns.
  HScreenImage::setGrabSource([&](int) { return HScreenImage::Grab{grab, 1}; });
  QQmlEngine engine;
  prepareQmlEngine(engine, QCoreApplication::instance(), nullptr, nullptr);
  QQmlComponent component(&engine);
  component.setData(R"(
import QtQuick 2.9
import QtQuick.Window 2.2
import HScreenImage 1.0
Window {
  width: 480; height: 270; visible: true
  HScreenImage { anchors.fill: parent; Component.onCompleted: setCurrentScreenIndex(0) }
  Rectangle { x: 120; y: 60; width: 200; height: 120; color: "transparent"; border.color: "#1aad19"; border.width: 2 }
}
)",
                    QUrl("qrc:/qml/screenshot_screen_image.qml"));
  std::unique_ptr<QObject> object(component.create());
  ASSERT_NE(object, nullptr) << component.errorString().toStdString();
  auto* window = qobject_cast<QQuickWindow*>(object.get());
  ASSERT_TRUE(RunEventsUntil([&] { return window->isExposed(); }));
  const QImage shot = RenderedContent(window);
  HScreenImage::setGrabSource({});
  ASSERT_FALSE(shot.isNull());
  // Both points lie outside the green frame, one in each colour: (60, 20) is in check 1 + 0, odd
  // and blue, and (10, 10) in check 0, light grey.
  EXPECT_EQ(shot.pixel(60, 20), grab.pixel(60, 20));
  EXPECT_EQ(shot.pixel(10, 10), grab.pixel(10, 10));
  // The frame starts at x 120 and is 2 pixels wide, so this point is on its left edge, drawn over
  // the grab.
  EXPECT_EQ(QColor(shot.pixel(120, 100)), QColor("#1aad19"));
  SaveShot(shot, "screen_image.png");
}

}  // namespace

// GoogleTest takes its own flags out of the arguments before Qt reads them. It has to be a
// QApplication, since the tray menu and the save dialog are widgets.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  installManagerLinks();
  QmlWarningGate::InstallForGoogleTest();
  return RUN_ALL_TESTS();
}
