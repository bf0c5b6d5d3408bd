// Stand-in for the file save dialog (QML type "HFileSaveDialog"): its
// properties, signals and enumerations, without behaviour until the dialog
// lands (nothing opens, nothing is saved).
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

class HFileSaveDialog : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
  Q_PROPERTY(QStringList nameFilters READ nameFilters WRITE setNameFilters NOTIFY nameFiltersChanged)
  Q_PROPERTY(QString filename READ filename WRITE setFilename NOTIFY filenameChanged)
  Q_PROPERTY(QUrl fileUrl READ fileUrl NOTIFY fileUrlChanged)

 public:
  enum HSaveAsType { NoneSaveAs = 0, ChatRightMenu = 1, SaveTemplate = 2, ScreenCapture = 3 };
  Q_ENUM(HSaveAsType)
  enum HOpenFileType { NoneOpened = 0, EditUserIcon = 1, ChooseTemplate = 2, EditGroupIcon = 3, SendFile = 4 };
  Q_ENUM(HOpenFileType)

  explicit HFileSaveDialog(QObject* parent = nullptr) : QObject(parent) {}

  QString title() const { return m_title; }
  void setTitle(const QString& title);
  QStringList nameFilters() const { return m_nameFilters; }
  void setNameFilters(const QStringList& filters);
  QString filename() const { return m_filename; }
  void setFilename(const QString& filename);
  QUrl fileUrl() const { return QUrl(); }

  Q_INVOKABLE void open() {}
  Q_INVOKABLE bool saveAs(const QString&, const QString&) { return false; }
  Q_INVOKABLE void saveVCardFile(const QString&) {}
  Q_INVOKABLE void saveAsScreenCapture(const QString&) {}

 signals:
  void titleChanged();
  void nameFiltersChanged();
  void filenameChanged();
  void fileUrlChanged();
  void accepted();
  void rejected();
  void saveAsResult(bool successed);
  void saveVCardFileResult(bool successed);
  void saveAsScreenCaptureResult(bool successed);

 private:
  QString m_title;
  QStringList m_nameFilters;
  QString m_filename;
};
