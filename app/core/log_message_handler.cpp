/*
 * Turns a Qt message into one time-stamped line and appends it to the log file, which is opened
 * and closed again for that line alone. One mutex covers the path, the level and the line count as
 * well as the writing, so lines from several threads do not mix.
 */
#include "core/log_message_handler.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <cstdlib>

#include "core/private_files.h"

namespace {

constexpr quint64 kLinesBetweenChecks = 5000;
constexpr qint64 kMaxLogSize = 52428800;  // 50 MiB

}  // namespace

HLogFile::HLogFile() : m_path(QDateTime::currentDateTime().toString("yyyyMMddhhmmss") + ".log") {}

void HLogFile::setPath(const QString& path) {
  if (path.isEmpty()) return;
  QMutexLocker lock(&m_mutex);
  m_path = path;
}

QString HLogFile::path() const {
  QMutexLocker lock(&m_mutex);
  return m_path;
}

void HLogFile::setLevel(int level) {
  QMutexLocker lock(&m_mutex);
  m_level = level;
}

void HLogFile::write(QtMsgType type, const QString& message) {
  QString format;
  switch (type) {
    case QtWarningMsg:
      format = QStringLiteral("%1[Warning]:%2");
      break;
    case QtCriticalMsg:
      format = QStringLiteral("%1[Critical]:%2");
      break;
    case QtFatalMsg:
      format = QStringLiteral("%1[Fatal]:%2");
      break;
    default:  // debug is below any level in use; info has no line
      return;
  }
  // One arg call fills both places, so a %1 within the message stays as it is.
  const QString line = format.arg(QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss"), message);

  QMutexLocker lock(&m_mutex);
  if (static_cast<int>(type) < m_level) return;
  // The count is compared before it grows: 0 to 5000 pass, and the 5002nd line finds 5001 and
  // triggers the check.
  if (m_lineCount++ > kLinesBetweenChecks) {
    if (QFileInfo(m_path).size() > kMaxLogSize) QFile::remove(m_path);
    m_lineCount = 0;
  }
  const int fd = openPrivateFile(m_path, O_WRONLY | O_APPEND);
  if (fd < 0) return;
  QFile file;
  if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return;
  }
  QTextStream out(&file);
  out.setCodec("UTF-8");
  out << line << "\n";
}

HLogFile& processLogFile() {
  static HLogFile* const log = new HLogFile;  // used until the very end of the process
  return *log;
}

void logMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
  processLogFile().write(type, message);
  // write has closed the file by now, so the fatal line is out before the process ends.
  if (type == QtFatalMsg) std::abort();
}
