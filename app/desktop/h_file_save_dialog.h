// The file-save dialog item (QML type "HFileSaveDialog") and its three save
// operations: a file copied where the user chose, the last screen capture,
// and the contact-import template. Where the platform theme offers no
// native dialog a window-modal QFileDialog with the same options stands in.
#pragma once

#include <QQuickItem>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>

class HFileSaveDialog : public QQuickItem {
  Q_OBJECT
  Q_PROPERTY(bool valid READ valid NOTIFY validChanged)
  Q_PROPERTY(QUrl fileUrl READ fileUrl NOTIFY fileUrlChanged)
  Q_PROPERTY(QString filename READ filename WRITE setFilename NOTIFY filenameChanged)
  Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
  Q_PROPERTY(QStringList nameFilters READ nameFilters WRITE setNameFilters NOTIFY nameFiltersChanged)
  // What the dialog saves (HSaveAsType); it chooses the folder it starts in.
  Q_PROPERTY(int saveAsType READ saveAsType WRITE setSaveAsType NOTIFY saveAsTypeChanged)

 public:
  enum HSaveAsType { NoneSaveAs = 0, ChatRightMenu = 1, SaveTemplate = 2, ScreenCapture = 3 };
  Q_ENUM(HSaveAsType)
  enum HOpenFileType { NoneOpened = 0, EditUserIcon = 1, ChooseTemplate = 2, EditGroupIcon = 3, SendFile = 4 };
  Q_ENUM(HOpenFileType)

  explicit HFileSaveDialog(QQuickItem* parent = nullptr);
  ~HFileSaveDialog() override;

  bool valid() const;
  QUrl fileUrl() const;
  QString filename() const;
  void setFilename(const QString& filename);
  QString title() const;
  void setTitle(const QString& title);
  QStringList nameFilters() const;
  void setNameFilters(const QStringList& filters);
  int saveAsType() const;
  void setSaveAsType(int type);

  // The folder where a person keeps pictures (or documents), made when it
  // is missing: the file dialogs start there, never in the working
  // directory.
  Q_INVOKABLE static QUrl startFolder(bool pictures);

  // Shows the dialog with the file name in the start folder (pictures for a
  // picture's name or a screen capture, documents otherwise); a path
  // chosen before starts in its own folder.
  Q_INVOKABLE void open();
  Q_INVOKABLE void close();
  // Copies the file: the same file is left as it is (true); otherwise the
  // copy is written beside the target and renamed over it, so a failure
  // keeps the old target. The result is writable by its owner.
  Q_INVOKABLE bool saveAs(const QString& sourcePath, const QString& targetPath);
  Q_INVOKABLE void saveVCardFile(const QString& savePath);
  Q_INVOKABLE void saveAsScreenCapture(const QString& targetPath);

 signals:
  void validChanged();
  void fileUrlChanged();
  void filenameChanged();
  void titleChanged();
  void nameFiltersChanged();
  void saveAsTypeChanged();
  void accepted();
  void rejected();
  void aboutToOpen();
  void aboutToClose();
  void saveVCardFileResult(bool successed);
  void saveAsResult(bool successed);
  void saveAsScreenCaptureResult(bool successed);

 protected slots:
  virtual void accept();
  virtual void reject();

 private:
  struct Private;
  std::unique_ptr<Private> d;
};
