#include "support/live_items.h"

#include <QtCore/private/qhooks_p.h>
#include <QQuickItem>
#include <QQuickWindow>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace LiveItems {
namespace {

// Kept past the end of main: objects are still destroyed after it.
std::mutex& Guard() {
  static auto* mutex = new std::mutex;
  return *mutex;
}
std::unordered_set<QObject*>& Alive() {
  static auto* alive = new std::unordered_set<QObject*>;
  return *alive;
}
QHooks::AddQObjectCallback g_nextAdded = nullptr;
QHooks::RemoveQObjectCallback g_nextRemoved = nullptr;

void Added(QObject* object) {
  {
    std::lock_guard<std::mutex> lock(Guard());
    Alive().insert(object);
  }
  if (g_nextAdded) g_nextAdded(object);
}

void Removed(QObject* object) {
  {
    std::lock_guard<std::mutex> lock(Guard());
    Alive().erase(object);
  }
  if (g_nextRemoved) g_nextRemoved(object);
}

// The topmost object above item, by parent items and parent objects.
QObject* Top(QQuickItem* item) {
  QObject* top = item;
  for (;;) {
    auto* asItem = qobject_cast<QQuickItem*>(top);
    QObject* above = asItem && asItem->parentItem() ? asItem->parentItem() : top->parent();
    if (!above) return top;
    top = above;
  }
}

void ReportAtExit() {
  std::vector<QObject*> alive;
  {
    std::lock_guard<std::mutex> lock(Guard());
    alive.assign(Alive().begin(), Alive().end());
  }
  int leaked = 0;
  for (QObject* object : alive) {
    if (auto* window = qobject_cast<QQuickWindow*>(object)) {
      if (!window->parent() && ++leaked <= 20)
        std::fprintf(stderr, "never deleted: the window %s \"%s\"\n", window->metaObject()->className(),
                     qPrintable(window->objectName()));
      continue;
    }
    auto* item = qobject_cast<QQuickItem*>(object);
    // Only the topmost item of a tree that nothing holds is named (its items
    // go with it); an item under a window, an engine or any other live
    // object is its holder's to delete.
    if (!item || Top(item) != item) continue;
    // The split view of Qt Quick Controls 2 (5.15) deletes its handles
    // neither with itself nor by a parent: not ours to mend.
    if (item->objectName() == QLatin1String("splitViewHandle")) continue;
    if (++leaked <= 20)
      std::fprintf(stderr, "never deleted: %s \"%s\" (%gx%g)\n", item->metaObject()->className(),
                   qPrintable(item->objectName()), item->width(), item->height());
  }
  if (leaked == 0) return;
  std::fprintf(stderr, "%d Qt Quick windows or items were never deleted\n", leaked);
  std::fflush(stderr);
  _exit(1);
}

}  // namespace

void Install() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  g_nextAdded = reinterpret_cast<QHooks::AddQObjectCallback>(qtHookData[QHooks::AddQObject]);
  g_nextRemoved = reinterpret_cast<QHooks::RemoveQObjectCallback>(qtHookData[QHooks::RemoveQObject]);
  qtHookData[QHooks::AddQObject] = reinterpret_cast<quintptr>(&Added);
  qtHookData[QHooks::RemoveQObject] = reinterpret_cast<quintptr>(&Removed);
  std::atexit(ReportAtExit);
}

}  // namespace LiveItems
