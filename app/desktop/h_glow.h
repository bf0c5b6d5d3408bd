// A soft glow around a rectangle, drawn without shaders so that Qt Quick's
// OpenGL and software renderers draw it alike (QML type "HGlow"). It
// reaches glowRadius plus the corner radius beyond the item on every side
// and fades towards the outside along smooth steps in x and y; spread
// (0 to 1) widens its solid part. The picture is made once per size and
// look.
#pragma once

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QSizeF>

// The glow's look around a rectangle of size (logical pixels).
struct GlowShape {
  QSizeF size;
  qreal glowRadius = 0;
  qreal spread = 0;
  qreal cornerRadius = 0;
  QColor color;
};

// How far the glow reaches beyond the rectangle on each side: glowRadius
// plus the corner radius, which is at most half the rectangle's shorter
// side plus glowRadius.
qreal glowMargin(const GlowShape& shape);
// The glow's picture: the rectangle grown by glowMargin on every side, at
// ratio device pixels to a logical one, in the glow's colour with its alpha
// falling to nothing at the outer edge.
QImage glowImage(const GlowShape& shape, qreal ratio);

class HGlow : public QQuickItem {
  Q_OBJECT
  Q_PROPERTY(qreal glowRadius READ glowRadius WRITE setGlowRadius NOTIFY glowRadiusChanged)
  Q_PROPERTY(qreal spread READ spread WRITE setSpread NOTIFY spreadChanged)
  Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

 public:
  explicit HGlow(QQuickItem* parent = nullptr);

  qreal glowRadius() const { return look_.glowRadius; }
  void setGlowRadius(qreal glowRadius);
  qreal spread() const { return look_.spread; }
  void setSpread(qreal spread);
  qreal cornerRadius() const { return look_.cornerRadius; }
  void setCornerRadius(qreal cornerRadius);
  QColor color() const { return look_.color; }
  void setColor(const QColor& color);

 signals:
  void glowRadiusChanged();
  void spreadChanged();
  void cornerRadiusChanged();
  void colorChanged();

 protected:
  void geometryChanged(const QRectF& newGeometry, const QRectF& oldGeometry) override;
  QSGNode* updatePaintNode(QSGNode* node, UpdatePaintNodeData*) override;

 private:
  void changed();

  GlowShape look_;
  bool dirty_ = true;
};
