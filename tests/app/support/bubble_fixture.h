// The fixture conversation of the message rows' window tests and benchmark:
// the rows of tests/qml/pages/bubbles_rows.js and the four local pictures
// they show.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QQmlContext>
#include <QQmlPropertyMap>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <algorithm>

// A picture of w x h with a few bands, so crops and fits show.
inline QString WriteBubblePicture(const QString& path, int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  QPainter painter(&image);
  const QColor colours[] = {"#4FA3F7", "#FAE100", "#03C087", "#F7334B"};
  for (int band = 0; band < 4; ++band) painter.fillRect(QRect(band * w / 4, 0, w / 4 + 1, h), colours[band]);
  painter.setPen(Qt::white);
  painter.drawEllipse(QPoint(w / 2, h / 2), std::min(w, h) / 3, std::min(w, h) / 3);
  image.save(path);
  return path;
}

// Writes the pictures into folder and gives the context "bubblePictures",
// the argument of the rows' function.
inline void PrepareBubblePictures(QQmlContext* context, const QString& folder) {
  context->setContextProperty("bubblePictures",
                              QVariantMap{{"wide", WriteBubblePicture(folder + "/wide.png", 1000, 100)},
                                          {"landscape", WriteBubblePicture(folder + "/landscape.png", 1000, 500)},
                                          {"small", WriteBubblePicture(folder + "/small.png", 100, 100)},
                                          {"tall", WriteBubblePicture(folder + "/tall.png", 300, 900)}});
}

// Gives the context the open conversation ("sessionManager") as the recall
// notices of the rows read it.
inline void PrepareBubbleConversation(QQmlContext* context, QQmlPropertyMap* conversation) {
  conversation->insert("currentSessionId", "mia");
  context->setContextProperty("sessionManager", conversation);
}

// The QML text with "BUBBLE_ROWS" replaced by the address of the rows' file
// (the build names it in VORDA_BUBBLE_ROWS_JS), for `import "BUBBLE_ROWS" as Rows`.
inline QByteArray WithBubbleRows(const char* qml) {
  return QString(qml).replace("BUBBLE_ROWS", QUrl::fromLocalFile(VORDA_BUBBLE_ROWS_JS).toString()).toUtf8();
}
