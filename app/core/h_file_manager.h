// How the global helper shows a file in its folder. The desktop's file
// manager is asked over the session bus (org.freedesktop.FileManager1:
// ShowItems selects a file in its folder, ShowFolders opens a folder); when
// none answers, the folder is opened with the desktop's default handler.
// Tests and the QML harness put a recorder in place (HGlobal::setFileManager).
#pragma once

#include <QDBusConnection>
#include <QString>

class HFileManager {
 public:
  virtual ~HFileManager() = default;
  // Shows the local path: a file selected in its folder, a folder opened.
  // Returns at once; GUI thread.
  virtual void showInFolder(const QString& path, bool isFolder) = 0;
};

// The desktop's file manager on the given bus (the session bus by default).
class HDesktopFileManager : public HFileManager {
 public:
  explicit HDesktopFileManager(const QDBusConnection& bus = QDBusConnection::sessionBus());
  // Asks the bus without waiting; on an error answer (no file manager, no
  // bus) opens the folder that is or holds the path.
  void showInFolder(const QString& path, bool isFolder) override;

 private:
  QDBusConnection m_bus;
};
