// The bytes of a PNG picture of the given size, one colour: a fixture file
// whose header the picture readers measure.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>

inline QByteArray PngBytes(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}
