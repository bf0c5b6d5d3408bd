#include "core/first_frame_work.h"

#include <QObject>
#include <QQuickWindow>
#include <QSqlDatabase>
#include <QThreadPool>
#include <memory>
#include <utility>

void startAfterFirstFrame(QQuickWindow* window, std::function<void()> work) {
  if (!window || !work) return;
  // The frame may be swapped on the render thread: the start goes through the
  // window's own thread, once.
  auto once = std::make_shared<QMetaObject::Connection>();
  *once = QObject::connect(
      window, &QQuickWindow::frameSwapped, window,
      [once, work = std::move(work)] {
        QObject::disconnect(*once);
        QThreadPool::globalInstance()->start(work);
      },
      Qt::QueuedConnection);
}

void waitForPoolWork() { QThreadPool::globalInstance()->waitForDone(); }

void loadSqliteDriver() {
  const QString name = QStringLiteral("vorda-driver-load");
  QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
  QSqlDatabase::removeDatabase(name);
}
