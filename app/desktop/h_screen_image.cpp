/*
 * Freezes one screen into an image shared by every instance, and serves painting, colour reading
 * and cutting from that image, so all of them see the same moment. Choosing a screen, by index or
 * by a point on it, stores the index and takes a fresh grab; a cut then comes out of that grab, is
 * kept, and goes to the clipboard. A grab has to come first: until then painting draws nothing and
 * a cut returns false.
 */
#include "desktop/h_screen_image.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include "core/app_log.h"
#include "desktop/h_clipboard.h"

namespace {

struct SharedState {
  int currentScreenIndex = 0;
  QImage screenImage;
  QImage captureImage;
  qreal devicePixelRatio = 1;
  HScreenImage::GrabSource source;
};

SharedState& shared() {
  static SharedState shared;
  return shared;
}

// An index out of range falls back to the first screen; the result is null only when there are no
// screens.
QScreen* screenAt(int index) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  if (index >= 0 && index < screens.size()) return screens.at(index);
  return screens.isEmpty() ? nullptr : screens.first();
}

HScreenImage::Grab grabRealScreen(int index) {
  QScreen* screen = screenAt(index);
  if (!screen) return {};
  const QRect geometry = screen->geometry();
  VLOG << screen->devicePixelRatio();
  VLOG << "currentScreenGeometry: " << geometry;
  const QPixmap pixmap = screen->grabWindow(0, geometry.x(), geometry.y(), geometry.width(), geometry.height());
  return {pixmap.toImage(), screen->devicePixelRatio()};
}

}  // namespace

void HScreenImage::setGrabSource(GrabSource source) { shared().source = std::move(source); }

HScreenImage::HScreenImage(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void HScreenImage::paint(QPainter* painter) {
  painter->save();
  painter->drawImage(boundingRect(), shared().screenImage);
  painter->restore();
}

void HScreenImage::updateScreenImage() {
  SharedState& s = shared();
  s.screenImage = QImage();
  VLOG << "CurrentScreenImage is Clear ========== " << s.screenImage.isNull();
  const Grab grab = s.source ? s.source(s.currentScreenIndex) : grabRealScreen(s.currentScreenIndex);
  s.screenImage = grab.image;
  // A source that reports zero or less counts as 1: a ratio of 0 would shrink every rectangle in
  // capture to nothing.
  s.devicePixelRatio = grab.devicePixelRatio > 0 ? grab.devicePixelRatio : 1;
  VLOG << "CurrentScreenImage grabWindow ======== " << !s.screenImage.isNull();
  if (s.screenImage.isNull()) VWARN << "CurrentScreenImage grabWindow == FAILED";
}

void HScreenImage::setCurrentScreenIndex(int screenIndex) {
  const int count = QGuiApplication::screens().size();
  shared().currentScreenIndex = screenIndex >= 0 && screenIndex < count ? screenIndex : 0;
  updateScreenImage();
  update();
}

// A point on no screen chooses screen 0. The result is the chosen screen's geometry, or an empty
// rectangle when there is no screen.
QRect HScreenImage::positionScreenGeometry(int posX, int posY) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  int chosen = 0;
  for (int i = 0; i < screens.size(); ++i) {
    if (screens.at(i)->geometry().contains(posX, posY)) {
      chosen = i;
      break;
    }
  }
  shared().currentScreenIndex = chosen;
  updateScreenImage();
  update();
  QScreen* screen = screenAt(chosen);
  return screen ? screen->geometry() : QRect();
}

bool HScreenImage::capture(const QRect& rect) {
  SharedState& s = shared();
  const qreal ratio = s.devicePixelRatio;
  VLOG << "currentScreen->devicePixelRatio(): " << ratio;
  // Position and size are rounded separately: at ratio 1.5, a 101x50 rectangle at (10, 20) becomes
  // 152x75 at (15, 30).
  const QRect target(qRound(rect.x() * ratio), qRound(rect.y() * ratio), qRound(rect.width() * ratio),
                     qRound(rect.height() * ratio));
  VLOG << "targetRect: " << target;
  // QImage::copy of a null rectangle would copy the whole grab; a cut that
  // misses the grab altogether is as empty.
  if (target.isEmpty() || !target.intersects(s.screenImage.rect())) {
    VWARN << "CurrentCaptureImage copy ====== FAILED";
    return false;
  }
  s.captureImage = s.screenImage.copy(target);
  HClipboard::instance()->setImage(s.captureImage);
  return true;
}

// The point is not scaled as capture scales its rectangle: at ratio 2, the logical point (50, 30)
// has to be passed as (100, 60).
QVariantList HScreenImage::pixelRgb(int posX, int posY) {
  const QImage& image = shared().screenImage;
  if (!image.valid(posX, posY)) return {0, 0, 0};
  const QRgb pixel = image.pixel(posX, posY);
  return {qRed(pixel), qGreen(pixel), qBlue(pixel)};
}

// Saves the cut of the last successful capture; a failed one leaves the earlier cut in place.
QString HScreenImage::captureConfirmed() { return HClipboard::instance()->saveImageToTempDir(shared().captureImage); }

QImage HScreenImage::captureImage() { return shared().captureImage; }

int HScreenImage::currentScreenIndex() { return shared().currentScreenIndex; }
