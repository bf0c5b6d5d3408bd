// Pieces the end-to-end tests of the program's windows share: system
// services that start nothing, finding an item by object name, and a click.
#pragma once

#include <QDateTime>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "core/h_system_services.h"

// The machine as the global object sees it: online, a kick-out's restart of
// the program never started, and what the desktop is asked to open recorded
// in opened (when given), never opened.
class RecordedSystemServices : public HSystemServices {
 public:
  explicit RecordedSystemServices(QList<QUrl>* opened = nullptr) : opened_(opened) {}
  qint64 now() override { return QDateTime::currentSecsSinceEpoch(); }
  int run(const QString&, const QStringList&, int) override { return 0; }
  bool startDetached(const QString&, const QProcessEnvironment&) override { return true; }
  bool isOnline() override { return true; }
  void openUrl(const QUrl& url) override {
    if (opened_) opened_->append(url);
  }

 private:
  QList<QUrl>* opened_;
};

// The item of that object name under item, through the visual tree (items
// placed by a default property alias keep another object parent).
inline QQuickItem* FindItem(QQuickItem* item, const QString& name) {
  if (item->objectName() == name) return item;
  for (QQuickItem* child : item->childItems())
    if (QQuickItem* found = FindItem(child, name)) return found;
  return nullptr;
}

// A left click in the middle of the item, as a person would.
inline void Click(QQuickItem* item) {
  ASSERT_NE(item, nullptr);
  const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
  QTest::mouseClick(item->window(), Qt::LeftButton, {}, centre);
}
