/*
 * Works out the fallback folder first, then sends one asynchronous D-Bus call naming the path. The
 * answer arrives later through the event loop: success needs nothing more, while an error, like a
 * bus that is not connected, ends in OpenFolder with that folder.
 */
#include "core/h_file_manager.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include "core/app_log.h"

namespace {

const QString kService = QStringLiteral("org.freedesktop.FileManager1");
const QString kObjectPath = QStringLiteral("/org/freedesktop/FileManager1");

void OpenFolder(const QUrl& folder) {
  VLOG << "open folder: " << folder.toString();
  QDesktopServices::openUrl(folder);
}

}  // namespace

HDesktopFileManager::HDesktopFileManager(const QDBusConnection& bus) : m_bus(bus) {}

void HDesktopFileManager::showInFolder(const QString& path, bool isFolder) {
  const QUrl folder = QUrl::fromLocalFile(isFolder ? path : QFileInfo(path).absolutePath());
  if (!m_bus.isConnected()) {
    OpenFolder(folder);
    return;
  }
  QDBusMessage call =
      QDBusMessage::createMethodCall(kService, kObjectPath, kService, isFolder ? "ShowFolders" : "ShowItems");
  // The URIs to show, and the start-up notification id (none).
  call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
  // The watcher has no parent and the lambda copies only the folder, so the answer may arrive
  // after this object is gone. deleteLater frees the watcher once its own signal has returned.
  auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [folder](QDBusPendingCallWatcher* finished) {
    if (finished->isError()) {
      VWARN << finished->error().message();
      OpenFolder(folder);
    }
    finished->deleteLater();
  });
}
