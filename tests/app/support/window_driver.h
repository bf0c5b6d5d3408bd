// Pieces the end-to-end tests of the program's windows share: system
// services that start nothing, finding an item by object name, and a click.
#pragma once

#include <QDateTime>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <chrono>
#include <functional>

#include "core/h_system_services.h"
#include "support/delivery_recorder.h"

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

// The item once its place and size in the scene hold over two frames of its
// window and it has a size there (a drawer slid in, a list laid out, a box
// grown from nothing), so that a click lands where it aims; null once it went
// away or when it never stood still. While this waits each frame asks for the
// next: an animation changes the item at every frame, and of two frames at
// least one advanced after the place was taken (the render thread may hold
// the first already).
inline QQuickItem* StandingStill(QQuickItem* found) {
  if (!found) return nullptr;
  QPointer<QQuickItem> item = found;
  QQuickWindow* window = found->window();
  if (!window) return found;
  auto place = [&] { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
  QObject frames;
  int swapped = 0;
  QObject::connect(window, &QQuickWindow::frameSwapped, &frames, [&swapped, window] {
    ++swapped;
    window->update();
  });
  window->update();
  QRectF at = place();
  int from = swapped;
  const bool still = RunEventsUntil([&] {
    if (!item) return true;
    if (swapped < from + 2) return false;
    const QRectF now = place();
    if (now == at && !now.isEmpty()) return true;
    at = now;
    from = swapped;
    return false;
  });
  return still ? item.data() : nullptr;
}

// One click on the item once a person could click it (it shows, takes input
// and stands still in its exposed window), then waits for what the click
// does. A control that ignores its first click fails: there is no second.
inline bool ClickOnce(QQuickItem* item, const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  QPointer<QQuickItem> target = item;
  const bool ready = target && RunEventsUntil([&] {
    return !target || (target->isVisible() && target->isEnabled() && target->window() &&
                       target->window()->isExposed());
  });
  if (!ready || !target || !StandingStill(target)) return false;
  Click(target);
  return RunEventsUntil(done, limit);
}
