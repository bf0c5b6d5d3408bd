#include "core/popup_placement.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <algorithm>

#include "core/h_global.h"

namespace {

// The start of a popup of length along one axis, between low and high: at
// preferred when it fits there, else at other (the opposite side of the
// anchor) when that side has more room.
qreal Flip(qreal preferred, qreal other, qreal length, qreal low, qreal high) {
  if (preferred >= low && preferred + length <= high) return preferred;
  auto room = [&](qreal start, qreal opposite) {
    return start >= opposite ? high - start : start + length - low;
  };
  return room(other, preferred) > room(preferred, other) ? other : preferred;
}

// The start moved between low and high; a popup longer than that starts at
// low.
qreal Inside(qreal start, qreal length, qreal low, qreal high) {
  return std::max(low, std::min(start, high - length));
}

}  // namespace

QPointF PlacePopup(const QRectF& anchor, const QSizeF& size, const QRectF& bounds, HPopupSide::Side side) {
  const qreal w = size.width();
  const qreal h = size.height();
  const qreal low = bounds.left();
  const qreal high = bounds.right();
  const qreal top = bounds.top();
  const qreal bottom = bounds.bottom();
  qreal x = anchor.center().x() - w / 2;
  qreal y = anchor.center().y() - h / 2;
  switch (side) {
    case HPopupSide::Below:
      x = Flip(anchor.left(), anchor.right() - w, w, low, high);
      y = Flip(anchor.bottom(), anchor.top() - h, h, top, bottom);
      break;
    case HPopupSide::BelowLeft:
      x = Flip(anchor.right() - w, anchor.left(), w, low, high);
      y = Flip(anchor.bottom(), anchor.top() - h, h, top, bottom);
      break;
    case HPopupSide::Above:
      y = Flip(anchor.top() - h, anchor.bottom(), h, top, bottom);
      break;
    case HPopupSide::Centre:
      break;
  }
  return QPointF(Inside(x, w, low, high), Inside(y, h, top, bottom));
}

namespace {

// The anchor's rectangle in global coordinates: rect in the item's or the
// window's coordinates, or global already without an anchor.
QRectF GlobalAnchor(QObject* anchor, const QRectF& rect) {
  if (auto* item = qobject_cast<QQuickItem*>(anchor))
    return QRectF(item->mapToGlobal(rect.topLeft()), rect.size());
  if (auto* window = qobject_cast<QWindow*>(anchor)) return rect.translated(window->position());
  return rect;
}

QWindow* WindowOf(QObject* object) {
  if (auto* item = qobject_cast<QQuickItem*>(object)) return item->window();
  return qobject_cast<QWindow*>(object);
}

// The screen's free area around point (the screen of fallback, else the
// primary screen, when no screen holds it).
QRectF ScreenArea(const QPointF& point, QWindow* fallback) {
  QScreen* screen = QGuiApplication::screenAt(point.toPoint());
  if (!screen && fallback) screen = fallback->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? QRectF(screen->availableGeometry()) : QRectF();
}

}  // namespace

void HGlobal::placePopup(QObject* popup, QObject* anchor, const QRectF& rect, int side) {
  if (!popup) return;
  const QRectF at = GlobalAnchor(anchor, rect);
  const auto placeSide = static_cast<HPopupSide::Side>(side);
  if (auto* window = qobject_cast<QWindow*>(popup)) {
    const QRectF screen = ScreenArea(at.center(), WindowOf(anchor));
    window->setPosition(PlacePopup(at, window->size(), screen, placeSide).toPoint());
    return;
  }
  // A popup drawn in a window's overlay: inside that window's part of the
  // screen, in the coordinates of the item it belongs to.
  auto* parent = qvariant_cast<QQuickItem*>(popup->property("parent"));
  QQuickWindow* window = parent ? parent->window() : nullptr;
  if (!window) return;
  QRectF bounds = QRectF(window->geometry()) & ScreenArea(at.center(), window);
  if (bounds.isEmpty()) bounds = window->geometry();
  const QSizeF size(popup->property("width").toReal(), popup->property("height").toReal());
  const QPointF local = parent->mapFromGlobal(PlacePopup(at, size, bounds, placeSide));
  popup->setProperty("x", local.x());
  popup->setProperty("y", local.y());
}
