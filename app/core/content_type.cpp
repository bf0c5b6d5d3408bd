#include "core/content_type.h"

#include <QMimeDatabase>

#include "core/app_log.h"

QString HContentType::format(const QString& path) {
  const QMimeDatabase database;
  QString suffix = database.mimeTypeForFile(path, QMimeDatabase::MatchContent).preferredSuffix();
  if (suffix.isEmpty()) suffix = database.mimeTypeForFile(path, QMimeDatabase::MatchExtension).preferredSuffix();
  return suffix;
}

QString HContentType::mimeType(const QString& path) {
  const QString name = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchContent).name();
  VLOG << "sMimeType: " << name;
  return name;
}

bool HContentType::isJpeg(const QString& format) {
  return format.compare("jpeg", Qt::CaseInsensitive) == 0 || format.compare("jpg", Qt::CaseInsensitive) == 0;
}
