/*
 * Asks the MIME database about a file by its content, with the name's extension as a fallback only
 * in format.
 */
#include "core/content_type.h"

#include <QMimeDatabase>

#include "core/app_log.h"

QString HContentType::format(const QString& path) {
  QString suffix = contentType(path).preferredSuffix();
  if (suffix.isEmpty()) suffix = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).preferredSuffix();
  return suffix;
}

QString HContentType::mimeType(const QString& path) {
  const QString name = contentType(path).name();
  VLOG << "sMimeType: " << name;
  return name;
}

QMimeType HContentType::contentType(const QString& path) {
  return QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchContent);
}

QMimeType HContentType::suffixType(const QString& suffix) {
  // The "x." only makes a file name out of the suffix; MatchExtension looks at the name, so no
  // such file has to exist.
  return QMimeDatabase().mimeTypeForFile("x." + suffix, QMimeDatabase::MatchExtension);
}

bool HContentType::isJpeg(const QString& format) {
  return format.compare("jpeg", Qt::CaseInsensitive) == 0 || format.compare("jpg", Qt::CaseInsensitive) == 0;
}
