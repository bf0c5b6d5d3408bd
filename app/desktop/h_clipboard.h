// The system clipboard for the pages ("hClipboard"): text, HTML, images and
// file URLs, and clipboard images turned into temporary JPEG files that the
// chat input inserts like any picture. GUI thread only.
#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

template <class T>
class HSingleton;

class HClipboard : public QObject {
  Q_OBJECT

 public:
  static HClipboard* instance();

  // Name prefix of the temporary pictures in the temporary folder.
  static QString tempImagePrefix();

 public slots:
  // Puts HTML (or a file URL) on the clipboard keeping the other formats
  // already there.
  void setHtml(const QString& html);
  bool hasHtml() const;
  QString html() const;
  // Also in the selection clipboard and the find buffer where they exist.
  void setText(const QString& text);
  bool hasText() const;
  QString text() const;
  void setImage(const QImage& image);
  // A file that does not load puts a null image.
  void setImagePath(const QString& imagePath);
  bool hasImage() const;
  QImage image() const;
  void setFile(const QString& fileName);
  bool hasUrls() const;
  QList<QUrl> urls() const;
  // The clipboard image as a temporary picture; "" without an image.
  QString saveClipboardImageToTempDir();
  // A new owner-only file "VordaChat_tmp_<ms>[_n].jpg" in the temporary
  // folder, created exclusively (never over an existing name or a link);
  // its path, or "" on failure.
  QString saveImageToTempDir(const QImage& image);
  // Deletes this user's temporary pictures; links are left alone.
  void deleteTempImages();

 public:
  // Deletes one temporary picture of this user's once its message holds a
  // copy of its own; any other path, and a link, is left alone.
  static void deleteSentTempImage(const QString& path);

 private:
  friend class HSingleton<HClipboard>;
  HClipboard();
};
