// The screen capture item with the real screen grab (under Xvfb, scaled by
// QT_SCALE_FACTOR=1.5): a window of known colours is grabbed in device
// pixels, and a cut given in logical pixels comes out of the right place.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>

#include "desktop/h_screen_image.h"
#include "support/delivery_recorder.h"

namespace {

const QColor kLeft(0xd0, 0x20, 0x30);
const QColor kRight(0x20, 0x40, 0xe0);

// Left half one colour, right half another (logical pixels).
class TwoColourWindow : public QRasterWindow {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(0, 0, width() / 2, height(), kLeft);
    painter.fillRect(width() / 2, 0, width() - width() / 2, height(), kRight);
    painted_ = true;
  }

 public:
  bool painted_ = false;
};

TEST(ScreenGrabTest, RealGrabIsInDevicePixelsAndCutsFindTheWindow) {
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  ASSERT_DOUBLE_EQ(screen->devicePixelRatio(), 1.5) << "run with QT_SCALE_FACTOR=1.5";

  TwoColourWindow window;
  window.setFlags(Qt::FramelessWindowHint);
  window.setGeometry(40, 20, 200, 100);
  window.show();
  ASSERT_TRUE(RunEventsUntil([&] { return window.isExposed() && window.painted_; }));
  // The X server shows the window once its contents are flushed: grab until
  // the window's colours are on the screen.
  HScreenImage item;
  ASSERT_TRUE(RunEventsUntil([&] {
    item.setCurrentScreenIndex(0);
    const QVariantList pixel = item.pixelRgb(qRound(60 * 1.5), qRound(70 * 1.5));
    return pixel == QVariantList{kLeft.red(), kLeft.green(), kLeft.blue()};
  }));

  // Whole screen in device pixels; the window's right half where it is.
  const QVariantList right = item.pixelRgb(qRound(200 * 1.5), qRound(70 * 1.5));
  EXPECT_EQ(right, (QVariantList{kRight.red(), kRight.green(), kRight.blue()}));

  // A cut across the middle of the window, in logical pixels.
  ASSERT_TRUE(item.capture(QRect(100, 30, 80, 40)));
  const QImage cut = HScreenImage::captureImage();
  ASSERT_EQ(cut.size(), QSize(120, 60));
  EXPECT_EQ(QColor(cut.pixel(10, 10)), kLeft);
  EXPECT_EQ(QColor(cut.pixel(110, 50)), kRight);
  // The window's middle (x = 140 logical) is the cut's x = 60 device.
  EXPECT_EQ(QColor(cut.pixel(58, 30)), kLeft);
  EXPECT_EQ(QColor(cut.pixel(62, 30)), kRight);
  EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(120, 60));

  // Index 7 names no screen: screen 0 is grabbed.
  item.setCurrentScreenIndex(7);
  EXPECT_EQ(HScreenImage::currentScreenIndex(), 0);
  EXPECT_EQ(item.pixelRgb(qRound(60 * 1.5), qRound(70 * 1.5)),
            (QVariantList{kLeft.red(), kLeft.green(), kLeft.blue()}));
}

}  // namespace
