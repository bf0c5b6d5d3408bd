/*
 * Paints a glow as a picture computed on the CPU and shown through one scene graph image node.
 * Property setters and size changes mark the item dirty and ask for a repaint; updatePaintNode
 * then has glowImage make a new picture, and otherwise reuses the node it has. Each pixel's alpha
 * is the product of a horizontal and a vertical factor, so the smooth curve is worked out once per
 * column and row, not per pixel.
 */
#include "desktop/h_glow.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <algorithm>
#include <vector>

namespace {

// Rises from 0 at x = 0 to 1 at x = edge, flat at both ends: with edge 10, x = 2.5 gives 0.156 and
// x = 5 gives 0.5. An edge of 0 or less is a hard step, which also avoids dividing by zero.
qreal smoothStep(qreal edge, qreal x) {
  if (edge <= 0) return x > 0 ? 1 : 0;
  const qreal t = std::clamp(x / edge, qreal(0), qreal(1));
  return t * t * (3 - 2 * t);
}

// For each pixel along one side of the glow: how far its centre lies from
// the nearer outer edge, smoothed over ramp.
std::vector<qreal> edgeFactors(int pixels, qreal ratio, qreal ramp) {
  std::vector<qreal> factors(pixels);
  const qreal length = pixels / ratio;
  for (int i = 0; i < pixels; ++i) {
    // Four pixels at ratio 2 have centres 0.25, 0.75, 1.25 and 1.75, so their distances are 0.25,
    // 0.75, 0.75 and 0.25.
    const qreal centre = (i + 0.5) / ratio;
    factors[i] = smoothStep(ramp, std::min(centre, length - centre));
  }
  return factors;
}

}  // namespace

qreal glowMargin(const GlowShape& shape) {
  // For a 100 x 40 rectangle with glowRadius 10 this is 30, so a cornerRadius of 50 gives a margin
  // of 40. The max() below keeps the clamp's bounds in order when this is negative.
  const qreal largest = std::min(shape.size.width(), shape.size.height()) / 2 + shape.glowRadius;
  return shape.glowRadius + std::clamp(shape.cornerRadius, qreal(0), std::max(largest, qreal(0)));
}

QImage glowImage(const GlowShape& shape, qreal ratio) {
  const qreal margin = glowMargin(shape);
  const QSize pixels(qRound((shape.size.width() + 2 * margin) * ratio),
                     qRound((shape.size.height() + 2 * margin) * ratio));
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return image;
  // Takes the corner radius back out of the margin, already limited.
  const qreal cornerRadius = margin - shape.glowRadius;
  const qreal solid = 1 - shape.spread;
  // With glowRadius 10 and cornerRadius 5 the ramp is 20 at spread 0, 12.5 at spread 0.5 and 10 at
  // spread 1.
  const qreal ramp = solid * solid * shape.glowRadius + 2 * cornerRadius;
  const std::vector<qreal> across = edgeFactors(pixels.width(), ratio, ramp);
  const std::vector<qreal> down = edgeFactors(pixels.height(), ratio, ramp);
  // The product of both directions passes a linear step between low and
  // 1 - low, squared; spread moves low towards a half.
  const qreal low = shape.spread / 2;
  const qreal width = 1 - 2 * low;
  const QColor color = shape.color.toRgb();
  for (int y = 0; y < pixels.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < pixels.width(); ++x) {
      const qreal alpha = across[x] * down[y];
      // At spread 0.5, low is 0.25 and width 0.5: an alpha of 0.5 gives step 0.5, and 0.75 or more
      // gives 1. At spread 1 the width is 0 and a plain threshold at 0.5 replaces the division.
      const qreal step = width > 0 ? std::clamp((alpha - low) / width, qreal(0), qreal(1)) : (alpha >= low ? 1 : 0);
      const int a = qRound(color.alphaF() * step * step * 255);
      line[x] = qPremultiply(qRgba(color.red(), color.green(), color.blue(), a));
    }
  }
  return image;
}

// Without this flag the scene graph never calls updatePaintNode.
HGlow::HGlow(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

void HGlow::setGlowRadius(qreal glowRadius) {
  // The comparison is relative, so when either value is 0 only an exact match counts as unchanged.
  if (qFuzzyCompare(glowRadius, look_.glowRadius)) return;
  look_.glowRadius = glowRadius;
  emit glowRadiusChanged();
  changed();
}

void HGlow::setSpread(qreal spread) {
  if (qFuzzyCompare(spread, look_.spread)) return;
  look_.spread = spread;
  emit spreadChanged();
  changed();
}

void HGlow::setCornerRadius(qreal cornerRadius) {
  if (qFuzzyCompare(cornerRadius, look_.cornerRadius)) return;
  look_.cornerRadius = cornerRadius;
  emit cornerRadiusChanged();
  changed();
}

void HGlow::setColor(const QColor& color) {
  if (color == look_.color) return;
  look_.color = color;
  emit colorChanged();
  changed();
}

void HGlow::geometryChanged(const QRectF& newGeometry, const QRectF& oldGeometry) {
  QQuickItem::geometryChanged(newGeometry, oldGeometry);
  // A move alone keeps the picture, which depends on the size only.
  if (newGeometry.size() != oldGeometry.size()) changed();
}

void HGlow::changed() {
  dirty_ = true;
  update();
}

QSGNode* HGlow::updatePaintNode(QSGNode* node, UpdatePaintNodeData*) {
  GlowShape look = look_;
  look.size = size();
  // A changed glow gets a new node: renderers differ in whether a node
  // frees the texture it owns when given another.
  if (dirty_ || look.size.isEmpty() || look.color.alpha() == 0) {
    delete node;
    node = nullptr;
  }
  if (look.size.isEmpty() || look.color.alpha() == 0) return nullptr;
  auto* imageNode = static_cast<QSGImageNode*>(node);
  if (!imageNode) {
    const QImage image = glowImage(look, window()->effectiveDevicePixelRatio());
    imageNode = window()->createImageNode();
    imageNode->setTexture(window()->createTextureFromImage(image, QQuickWindow::TextureHasAlphaChannel));
    imageNode->setOwnsTexture(true);
    imageNode->setFiltering(QSGTexture::Linear);
    // Cleared only once a new node exists; an empty or fully transparent glow stays dirty.
    dirty_ = false;
  }
  const qreal margin = glowMargin(look);
  // The picture reaches outside the item: a 100 x 40 item with margin 15 draws from (-15, -15) at
  // 130 x 70.
  imageNode->setRect(boundingRect().adjusted(-margin, -margin, margin, margin));
  return imageNode;
}
