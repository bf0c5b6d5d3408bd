// Where a popup stands: beside the rectangle it was opened from (its
// anchor), on the side it prefers or, where that side has no room for it,
// on the opposite one, and always inside the area it may use. One rule for
// every menu, picker, card and dialog of the pages (HGlobal::placePopup).
#pragma once

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

// The sides, published to QML as HPopupSide.Below and so on.
namespace HPopupSide {
Q_NAMESPACE
enum Side {
  // Under the anchor, from its left edge towards the right.
  Below = 0,
  // Centred over the anchor.
  Above = 1,
  // Under the anchor, from its right edge towards the left.
  BelowLeft = 2,
  // Centred on the anchor (a dialog on its main window).
  Centre = 3,
};
Q_ENUM_NS(Side)
}  // namespace HPopupSide

// The top-left of a popup of size placed by anchor (both in one coordinate
// space) inside bounds. A side without room for the whole popup gives way to
// the opposite side when that has more room; then the popup is moved inside
// bounds (a popup larger than bounds keeps its top-left corner in them).
QPointF PlacePopup(const QRectF& anchor, const QSizeF& size, const QRectF& bounds, HPopupSide::Side side);
