#include "core/private_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "core/app_log.h"
#include "core/h_config.h"

namespace {

constexpr mode_t kGroupAndOther = 077;
constexpr mode_t kCommonUmask = 022;

// Takes group and other rights from one entry; links stay as they are.
void tighten(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  struct stat st {};
  if (::lstat(name.constData(), &st) != 0 || S_ISLNK(st.st_mode) || (st.st_mode & kGroupAndOther) == 0) return;
  if (::chmod(name.constData(), st.st_mode & 07777 & ~kGroupAndOther) != 0) VWARN << path << "keeps its rights";
}

}  // namespace

int openPrivateFile(const QString& path, int flags) {
  return ::open(QFile::encodeName(path).constData(), flags | O_CREAT | O_CLOEXEC, kPrivateFileMode);
}

bool makePrivateFolder(const QString& path) {
  if (path.isEmpty()) return false;
  const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  if (!MakePrivateFolders(QFile::encodeName(absolute).toStdString())) return false;
  tighten(absolute);
  return true;
}

void tightenPrivateTree(const QString& root) {
  if (!QFileInfo::exists(root)) return;
  tighten(root);
  QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) tighten(it.next());
}

void securePrivateFolders() {
  const QString settings = HConfig::storeFile();
  for (const QString& folder : {QStandardPaths::writableLocation(QStandardPaths::AppDataLocation),
                                QFileInfo(settings).absolutePath(),
                                QStandardPaths::writableLocation(QStandardPaths::CacheLocation)}) {
    if (!makePrivateFolder(folder)) VWARN << folder << "dir make failed";
    tightenPrivateTree(folder);
  }
  // Made empty here, the settings file keeps its mode through every later
  // save, which replaces it with a copy of the same rights.
  const int fd = openPrivateFile(settings, O_RDONLY);
  if (fd >= 0) ::close(fd);
}

mode_t usualFileMode() {
  // The umask is read from the process's status: setting it to read it
  // would change it for every thread meanwhile.
  QFile status(QStringLiteral("/proc/self/status"));
  mode_t mask = kCommonUmask;
  if (status.open(QIODevice::ReadOnly)) {
    for (QByteArray line; !(line = status.readLine()).isEmpty();) {
      if (!line.startsWith("Umask:")) continue;
      bool ok = false;
      const uint value = line.mid(6).trimmed().toUInt(&ok, 8);
      if (ok) mask = static_cast<mode_t>(value);
      break;
    }
  }
  return 0666 & ~mask;
}
