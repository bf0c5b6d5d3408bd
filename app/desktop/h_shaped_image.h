// A picture cut to a shape without shaders, so that Qt Quick's OpenGL and
// software renderers draw it alike (QML type "HShapedImage"): round
// avatars, pictures in the shape of a message bubble. The picture is read
// off the GUI thread at the item's drawn size (device pixels), fitted or
// cropped to it, and cut to a rounded rectangle (a radius of half the side
// makes a circle) whose one top corner may stay square; the edges are
// antialiased.
#pragma once

#include <QImage>
#include <QQuickItem>
#include <QSize>
#include <QUrl>
#include <functional>
#include <memory>

class QIODevice;

// How a picture is cut: its size in pixels, cropped to fill it (else fitted
// within it, the rest transparent), the corners' radius (at most half the
// shorter side) and which top corner, if any, stays square.
struct PictureShape {
  enum Corner { NoCorner, TopLeft, TopRight };
  QSize size;
  bool crop = true;
  qreal radius = 0;
  Corner squareCorner = NoCorner;
};

// The picture scaled, centred and cut to the shape: an image of exactly
// shape.size, transparent outside the shape and where a fitted picture
// leaves room. A null picture gives a transparent image.
QImage shapePicture(const QImage& picture, const PictureShape& shape);
// Reads a picture from device, decoded at a reduced size where the format
// allows and the shape needs no more, turned as its metadata says when
// autoTransform, and cuts it with shapePicture. Null when it cannot be read.
QImage readShapedPicture(QIODevice* device, const PictureShape& shape, bool autoTransform);

class HShapedImage : public QQuickItem {
  Q_OBJECT
  Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
  Q_PROPERTY(Status status READ status NOTIFY statusChanged)
  Q_PROPERTY(bool crop READ crop WRITE setCrop NOTIFY cropChanged)
  Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
  Q_PROPERTY(Corner squareCorner READ squareCorner WRITE setSquareCorner NOTIFY squareCornerChanged)
  Q_PROPERTY(bool asynchronous READ asynchronous WRITE setAsynchronous NOTIFY asynchronousChanged)
  Q_PROPERTY(bool autoTransform READ autoTransform WRITE setAutoTransform NOTIFY autoTransformChanged)

 public:
  // The values of Image.Status, so pages compare with those.
  enum Status { Null, Ready, Loading, Error };
  Q_ENUM(Status)
  enum Corner { NoCorner = PictureShape::NoCorner, TopLeft = PictureShape::TopLeft, TopRight = PictureShape::TopRight };
  Q_ENUM(Corner)

  explicit HShapedImage(QQuickItem* parent = nullptr);
  ~HShapedImage() override;

  QUrl source() const { return source_; }
  void setSource(const QUrl& source);
  Status status() const { return status_; }
  bool crop() const { return shape_.crop; }
  void setCrop(bool crop);
  qreal radius() const { return shape_.radius; }
  void setRadius(qreal radius);
  Corner squareCorner() const { return static_cast<Corner>(shape_.squareCorner); }
  void setSquareCorner(Corner corner);
  bool asynchronous() const { return asynchronous_; }
  void setAsynchronous(bool asynchronous);
  bool autoTransform() const { return autoTransform_; }
  void setAutoTransform(bool autoTransform);

 signals:
  void sourceChanged();
  void statusChanged();
  void cropChanged();
  void radiusChanged();
  void squareCornerChanged();
  void asynchronousChanged();
  void autoTransformChanged();

 protected:
  void componentComplete() override;
  void geometryChanged(const QRectF& newGeometry, const QRectF& oldGeometry) override;
  void itemChange(ItemChange change, const ItemChangeData& value) override;
  QSGNode* updatePaintNode(QSGNode* node, UpdatePaintNodeData*) override;

 private:
  struct Mailbox;
  // Starts reading the source again for the current size and shape; a
  // read under way is forgotten.
  void reload();
  void readInBackground(std::function<QImage()> read);
  void deliver(quint64 generation, const QImage& image);
  void setStatus(Status status);
  PictureShape deviceShape() const;

  QUrl source_;
  Status status_ = Null;
  PictureShape shape_;
  bool asynchronous_ = true;
  bool autoTransform_ = false;
  quint64 generation_ = 0;
  QImage image_;
  bool imageChanged_ = false;
  std::shared_ptr<Mailbox> mailbox_;
};
