// Stand-in for the screen-capture item (QML type "HScreenImage"): a painted
// item with the capture interface, drawing nothing and capturing nothing
// until the screen capture lands.
#pragma once

#include <QQuickPaintedItem>
#include <QRect>
#include <QString>
#include <QVariantList>

class HScreenImage : public QQuickPaintedItem {
  Q_OBJECT

 public:
  explicit HScreenImage(QQuickItem* parent = nullptr) : QQuickPaintedItem(parent) {}

  void paint(QPainter*) override {}

  Q_INVOKABLE QRect positionScreenGeometry(int, int) { return QRect(); }
  Q_INVOKABLE void setCurrentScreenIndex(int) {}
  Q_INVOKABLE bool capture(const QRect&) { return false; }
  Q_INVOKABLE QString captureConfirmed() { return QString(); }
  // Red, green and blue at the point.
  Q_INVOKABLE QVariantList pixelRgb(int, int) { return {0, 0, 0}; }
};
