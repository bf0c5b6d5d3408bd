// A separator among the items of a QML menu; the tray menu recognises it by
// its object name "HSeparator".
#pragma once

#include <QObject>

class HSeparator : public QObject {
  Q_OBJECT

 public:
  explicit HSeparator(QObject* parent = nullptr);
};
