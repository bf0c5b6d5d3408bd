/*
 * Cuts the picture's pixels to shape in memory and hands the scene graph a plain texture. A change
 * of source, shape, size or window leads to reload, which raises a generation number and reads a
 * local file or starts a download; decoding runs on the global thread pool unless a local file is
 * to be read synchronously. The result comes back to deliver on the item's thread, which drops it
 * when its generation is no longer current, and updatePaintNode then builds a node from it.
 * Nothing is read before the component is complete and has a size.
 */
#include "desktop/h_shaped_image.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QThreadPool>
#include <algorithm>
#include <mutex>

namespace {

QPainterPath shapePath(const PictureShape& shape) {
  const QRectF rect(QPointF(0, 0), QSizeF(shape.size));
  // At most half the shorter side: a radius of 100 on a 40x60 shape becomes 20.
  const qreal radius = std::clamp(shape.radius, qreal(0), std::min(rect.width(), rect.height()) / 2);
  QPainterPath path;
  path.addRoundedRect(rect, radius, radius);
  if (shape.squareCorner == PictureShape::NoCorner || radius == 0) return path;
  QPainterPath corner;
  // A square as wide as the radius fills in what the rounding took away: for TopRight at width 100
  // and radius 10 it spans x 90 to 100 and y 0 to 10.
  corner.addRect(shape.squareCorner == PictureShape::TopLeft ? 0 : rect.width() - radius, 0, radius, radius);
  return path.united(corner);
}

Qt::AspectRatioMode aspectMode(const PictureShape& shape) {
  return shape.crop ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio;
}

// The file behind a local or resource address; empty for any other.
QString localPath(const QUrl& url) {
  if (url.isLocalFile()) return url.toLocalFile();
  // For example, "qrc:/images/a.png" becomes ":/images/a.png", the form QFile opens.
  if (url.scheme() == QLatin1String("qrc")) return QLatin1Char(':') + url.path();
  return {};
}

}  // namespace

QImage shapePicture(const QImage& picture, const PictureShape& shape) {
  QImage placed(shape.size, QImage::Format_ARGB32_Premultiplied);
  if (placed.isNull()) return placed;
  placed.fill(Qt::transparent);
  if (picture.isNull()) return placed;
  // A 200x100 picture in a 50x50 shape becomes 100x50 when cropped, drawn at x -25 so both sides
  // are cut equally, and 50x25 when fitted, drawn at y 12.
  const QSize size = picture.size().scaled(shape.size, aspectMode(shape));
  QPainter(&placed).drawImage(
      QPoint((shape.size.width() - size.width()) / 2, (shape.size.height() - size.height()) / 2),
      size == picture.size() ? picture : picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  // The placed picture fills the shape as a brush, so its edges are
  // antialiased.
  QImage shaped(shape.size, QImage::Format_ARGB32_Premultiplied);
  shaped.fill(Qt::transparent);
  QPainter painter(&shaped);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(shapePath(shape), QBrush(placed));
  return shaped;
}

QImage readShapedPicture(QIODevice* device, const PictureShape& shape, bool autoTransform) {
  QImageReader reader(device);
  reader.setAutoTransform(autoTransform);
  const QSize original = reader.size();
  // A turned picture is decoded whole: the reduced size applies before the
  // turn.
  if (original.isValid() && (!autoTransform || reader.transformation() == QImageIOHandler::TransformationNone)) {
    const QSize needed = original.scaled(shape.size, aspectMode(shape));
    // Only a reduction is left to the reader: a 4000x3000 picture cropped to 100x100 is read at
    // 133x100, which shapePicture then need not scale again. Smaller pictures are enlarged there.
    if (needed.width() < original.width() && needed.height() < original.height()) reader.setScaledSize(needed);
  }
  const QImage picture = reader.read();
  // Failure has to stay a null image: shapePicture would make it a transparent one, and deliver
  // would report Ready instead of Error.
  if (picture.isNull()) return {};
  return shapePicture(picture, shape);
}

// Where a read in the background hands its picture over: the item clears
// it when it ends, so a read that finishes later delivers nothing.
struct HShapedImage::Mailbox {
  std::mutex mutex;
  HShapedImage* item = nullptr;
};

HShapedImage::HShapedImage(QQuickItem* parent) : QQuickItem(parent), mailbox_(std::make_shared<Mailbox>()) {
  mailbox_->item = this;
  setFlag(ItemHasContents);
}

HShapedImage::~HShapedImage() {
  // The lock waits for a background read that is just posting its result; calls already posted are
  // discarded by Qt with their receiver.
  std::lock_guard<std::mutex> lock(mailbox_->mutex);
  mailbox_->item = nullptr;
}

void HShapedImage::setSource(const QUrl& source) {
  if (source == source_) return;
  source_ = source;
  emit sourceChanged();
  reload();
}

void HShapedImage::setCrop(bool crop) {
  if (crop == shape_.crop) return;
  shape_.crop = crop;
  emit cropChanged();
  reload();
}

void HShapedImage::setRadius(qreal radius) {
  if (qFuzzyCompare(radius, shape_.radius)) return;
  shape_.radius = radius;
  emit radiusChanged();
  reload();
}

void HShapedImage::setSquareCorner(Corner corner) {
  if (static_cast<int>(corner) == shape_.squareCorner) return;
  shape_.squareCorner = static_cast<PictureShape::Corner>(corner);
  emit squareCornerChanged();
  reload();
}

// No reload, since the picture would be the same; the new value counts from the next local read.
// Downloaded pictures are decoded in the background either way.
void HShapedImage::setAsynchronous(bool asynchronous) {
  if (asynchronous == asynchronous_) return;
  asynchronous_ = asynchronous;
  emit asynchronousChanged();
}

void HShapedImage::setAutoTransform(bool autoTransform) {
  if (autoTransform == autoTransform_) return;
  autoTransform_ = autoTransform;
  emit autoTransformChanged();
  reload();
}

void HShapedImage::componentComplete() {
  QQuickItem::componentComplete();
  reload();
}

void HShapedImage::geometryChanged(const QRectF& newGeometry, const QRectF& oldGeometry) {
  QQuickItem::geometryChanged(newGeometry, oldGeometry);
  if (newGeometry.size() != oldGeometry.size()) reload();
}

void HShapedImage::itemChange(ItemChange change, const ItemChangeData& value) {
  QQuickItem::itemChange(change, value);
  // A new window may have another pixel ratio, which deviceShape depends on; leaving a window
  // (null) needs no new read.
  if (change == ItemDevicePixelRatioHasChanged || (change == ItemSceneChange && value.window)) reload();
}

// Converts logical units to device pixels: a 40x40 item with radius 20 at ratio 1.5 gives 60x60
// with radius 30.
PictureShape HShapedImage::deviceShape() const {
  const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1;
  PictureShape shape = shape_;
  shape.size = QSize(qRound(width() * ratio), qRound(height() * ratio));
  shape.radius = shape_.radius * ratio;
  return shape;
}

void HShapedImage::reload() {
  if (!isComponentComplete()) return;
  // Raised before the returns below, so that clearing the source also invalidates a read under
  // way.
  ++generation_;
  if (source_.isEmpty()) {
    image_ = QImage();
    imageChanged_ = true;
    update();
    setStatus(Null);
    return;
  }
  const PictureShape shape = deviceShape();
  // Without a size there is nothing to decode for; geometryChanged calls again once there is one.
  if (shape.size.isEmpty()) return;
  setStatus(Loading);
  const bool autoTransform = autoTransform_;
  const QString path = localPath(source_);
  if (!path.isEmpty()) {
    // Works on copies only, because it may run on a pool thread, where the item's members must not
    // be touched.
    auto read = [path, shape, autoTransform] {
      QFile file(path);
      if (!file.open(QIODevice::ReadOnly)) return QImage();
      return readShapedPicture(&file, shape, autoTransform);
    };
    if (asynchronous_)
      readInBackground(read);
    else
      deliver(generation_, read());
    return;
  }
  QQmlEngine* engine = qmlEngine(this);
  QNetworkAccessManager* network = engine ? engine->networkAccessManager() : nullptr;
  if (!network) {
    deliver(generation_, QImage());
    return;
  }
  QNetworkReply* reply = network->get(QNetworkRequest(source_));
  reply->setParent(this);
  const quint64 generation = generation_;
  connect(reply, &QNetworkReply::finished, this, [this, reply, generation, shape, autoTransform] {
    reply->deleteLater();
    // A superseded download still runs to its end, and is dropped here before its bytes are
    // decoded.
    if (generation != generation_) return;
    if (reply->error() != QNetworkReply::NoError) {
      deliver(generation, QImage());
      return;
    }
    const QByteArray bytes = reply->readAll();
    readInBackground([bytes, shape, autoTransform] {
      QBuffer buffer;
      buffer.setData(bytes);
      buffer.open(QIODevice::ReadOnly);
      return readShapedPicture(&buffer, shape, autoTransform);
    });
  });
}

// Takes the generation current at the call, so it must be called on the item's thread, by a caller
// whose own request is still current.
void HShapedImage::readInBackground(std::function<QImage()> read) {
  QThreadPool::globalInstance()->start([mailbox = mailbox_, generation = generation_, read = std::move(read)] {
    const QImage image = read();
    // Held until the call is posted, so the item cannot be destroyed between the check and the
    // posting.
    std::lock_guard<std::mutex> lock(mailbox->mutex);
    if (!mailbox->item) return;
    HShapedImage* item = mailbox->item;
    // Queued to the item's thread, since deliver changes members that no lock guards.
    QMetaObject::invokeMethod(
        item, [item, generation, image] { item->deliver(generation, image); }, Qt::QueuedConnection);
  });
}

void HShapedImage::deliver(quint64 generation, const QImage& image) {
  if (generation != generation_) return;
  // A null image replaces the old picture too, so after a failure nothing is drawn.
  image_ = image;
  imageChanged_ = true;
  update();
  setStatus(image.isNull() ? Error : Ready);
}

void HShapedImage::setStatus(Status status) {
  if (status == status_) return;
  status_ = status;
  emit statusChanged();
}

// Qt calls this with the GUI thread blocked, possibly on the render thread, so the members can be
// read without a lock. The node passed in is the one returned last time; once deleted, it must be
// replaced or null returned.
QSGNode* HShapedImage::updatePaintNode(QSGNode* node, UpdatePaintNodeData*) {
  // A new picture gets a new node: renderers differ in whether a node frees
  // the texture it owns when given another.
  if (image_.isNull() || imageChanged_) {
    delete node;
    node = nullptr;
  }
  if (image_.isNull()) return nullptr;
  auto* imageNode = static_cast<QSGImageNode*>(node);
  if (!imageNode) {
    imageNode = window()->createImageNode();
    imageNode->setTexture(window()->createTextureFromImage(image_, QQuickWindow::TextureHasAlphaChannel));
    imageNode->setOwnsTexture(true);
    imageNode->setFiltering(QSGTexture::Linear);
    imageChanged_ = false;
  }
  // Set on a reused node as well: after a resize the old picture is stretched until the new one
  // arrives.
  imageNode->setRect(boundingRect());
  return imageNode;
}
