// The screenshot tool's item (QML type "HScreenImage"): grabs one screen,
// paints the grab as the frozen background, reports pixel colours for the
// magnifier and cuts out the selected rectangle onto the clipboard. Its
// state is shared by every instance. GUI thread only.
#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QRect>
#include <QString>
#include <QVariantList>
#include <functional>

class HScreenImage : public QQuickPaintedItem {
  Q_OBJECT

 public:
  // One grab of a screen, in device pixels, with the screen's ratio of
  // device to logical pixels.
  struct Grab {
    QImage image;
    qreal devicePixelRatio = 1;
  };
  // What grabs a screen (by index into QGuiApplication::screens()); the
  // real screens unless replaced. An empty function restores them.
  using GrabSource = std::function<Grab(int screenIndex)>;
  static void setGrabSource(GrabSource source);

  explicit HScreenImage(QQuickItem* parent = nullptr);

  void paint(QPainter* painter) override;

  Q_INVOKABLE void updateScreenImage();
  // An index that names no screen means screen 0.
  Q_INVOKABLE void setCurrentScreenIndex(int screenIndex);
  Q_INVOKABLE QRect positionScreenGeometry(int posX, int posY);
  // Cuts the rectangle (logical pixels) out of the grab and puts it on the
  // clipboard (parts beyond the grab are transparent black); an empty cut,
  // or one wholly off the grab, is false and leaves the clipboard as it was.
  Q_INVOKABLE bool capture(const QRect& rect);
  // Red, green and blue at the point (device pixels); black off the grab.
  Q_INVOKABLE QVariantList pixelRgb(int posX, int posY);
  Q_INVOKABLE QString captureConfirmed();

  // The last cut-out, for the save dialog.
  static QImage captureImage();
  static int currentScreenIndex();
};
