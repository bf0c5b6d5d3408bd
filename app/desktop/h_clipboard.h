// Stand-in for the clipboard service ("hClipboard"): the interface the pages
// bind to, without behaviour until the desktop services land.
#pragma once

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

  Q_INVOKABLE bool hasText() const { return false; }
  Q_INVOKABLE bool hasHtml() const { return false; }
  Q_INVOKABLE bool hasUrls() const { return false; }
  Q_INVOKABLE bool hasImage() const { return false; }
  Q_INVOKABLE QString text() const { return QString(); }
  Q_INVOKABLE QString html() const { return QString(); }
  Q_INVOKABLE QList<QUrl> urls() const { return {}; }
  Q_INVOKABLE void setText(const QString&) {}
  Q_INVOKABLE void setHtml(const QString&) {}
  Q_INVOKABLE void setImagePath(const QString&) {}
  Q_INVOKABLE void setFile(const QString&) {}
  Q_INVOKABLE QString saveClipboardImageToTempDir() { return QString(); }
  Q_INVOKABLE void deleteTempImages() {}

 private:
  friend class HSingleton<HClipboard>;
  HClipboard() = default;
};
