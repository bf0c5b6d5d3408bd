// What a file's content says it is, from the system's MIME database: the
// one helper behind the picture utilities and the file-kind tests. Any
// thread (the database locks its own state).
#pragma once

#include <QMimeType>
#include <QString>

class HContentType {
 public:
  // The preferred suffix of the MIME type found from the content, else of
  // the type found from the name's extension ("" when neither has one).
  static QString format(const QString& path);
  // The name of the MIME type found from the content
  // ("application/octet-stream" for what the database does not recognise).
  static QString mimeType(const QString& path);
  // The MIME type found from the content, as mimeType names it.
  static QMimeType contentType(const QString& path);
  // The MIME type the database gives a name with this suffix (no dot);
  // "application/octet-stream" for a suffix it does not know.
  static QMimeType suffixType(const QString& suffix);
  // Whether a format names JPEG: the MIME database prefers "jpg" on some
  // systems and "jpeg" on others.
  static bool isJpeg(const QString& format);
};
