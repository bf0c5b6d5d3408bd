/*
 * Reads and writes the system clipboard, and keeps pictures as JPEG files in the temporary folder.
 * Setting HTML or a file goes through a copy of the current contents, so the other formats
 * survive, while setting text or an image replaces them. The temporary files are recognised later
 * by folder, name, type and owner alone, so the code that names them and the check before deletion
 * must change together.
 */
#include "desktop/h_clipboard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QMimeData>
#include <QStandardPaths>

#include "core/app_log.h"
#include "core/private_files.h"
#include "core/singletons.h"

namespace {

const QString kTempImageType = QStringLiteral("jpg");

QClipboard* board() { return QGuiApplication::clipboard(); }

// A copy of every format on the clipboard, for a change that keeps them.
QMimeData* copyOfContents() {
  // Setting new mime data replaces the whole clipboard, so the bytes of each format are copied
  // first. The caller owns the result until setMimeData hands it to the clipboard.
  auto* copy = new QMimeData;
  if (const QMimeData* current = board()->mimeData())
    for (const QString& format : current->formats()) copy->setData(format, current->data(format));
  return copy;
}

QString tempFolder() { return QStandardPaths::writableLocation(QStandardPaths::TempLocation); }

// A picture saveImageToTempDir made: in the temporary folder, named as it
// names them, this user's, and no link.
bool isOwnTempImage(const QFileInfo& entry) {
  // The folder is compared as an absolute path, so a file in a subfolder does not match.
  // "VordaChat_tmp_1700000000000_2.jpg" passes the name test, the same name ending in ".png" does
  // not.
  return entry.absolutePath() == QFileInfo(tempFolder()).absoluteFilePath() &&
         entry.fileName().startsWith(HClipboard::tempImagePrefix()) && entry.suffix() == kTempImageType &&
         entry.exists() && !entry.isSymLink() && entry.ownerId() == ::getuid();
}

}  // namespace

HClipboard* HClipboard::instance() { return HSingleton<HClipboard>::instance(); }

HClipboard::HClipboard() = default;

QString HClipboard::tempImagePrefix() { return QStringLiteral("VordaChat_tmp_"); }

void HClipboard::setHtml(const QString& html) {
  QMimeData* data = copyOfContents();
  data->setHtml(html);
  board()->setMimeData(data);
}

bool HClipboard::hasHtml() const { return board()->mimeData() && board()->mimeData()->hasHtml(); }

QString HClipboard::html() const { return board()->mimeData() ? board()->mimeData()->html() : QString(); }

void HClipboard::setText(const QString& text) {
  board()->setText(text);
  // Not every platform has the selection and the find buffer, so each is written only where Qt
  // reports it.
  if (board()->supportsSelection()) board()->setText(text, QClipboard::Selection);
  if (board()->supportsFindBuffer()) board()->setText(text, QClipboard::FindBuffer);
}

bool HClipboard::hasText() const { return board()->mimeData() && board()->mimeData()->hasText(); }

QString HClipboard::text() const { return board()->text(); }

void HClipboard::setImage(const QImage& image) { board()->setImage(image); }

void HClipboard::setImagePath(const QString& imagePath) { setImage(QImage(imagePath)); }

bool HClipboard::hasImage() const { return board()->mimeData() && board()->mimeData()->hasImage(); }

QImage HClipboard::image() const { return board()->image(); }

void HClipboard::setFile(const QString& fileName) {
  QMimeData* data = copyOfContents();
  // Replaces any list of URLs copied from the clipboard; the list now holds this one file.
  data->setUrls({QUrl::fromLocalFile(fileName)});
  board()->setMimeData(data);
}

bool HClipboard::hasUrls() const { return board()->mimeData() && board()->mimeData()->hasUrls(); }

QList<QUrl> HClipboard::urls() const { return board()->mimeData() ? board()->mimeData()->urls() : QList<QUrl>(); }

QString HClipboard::saveClipboardImageToTempDir() {
  if (!hasImage()) return QString();
  return saveImageToTempDir(image());
}

QString HClipboard::saveImageToTempDir(const QImage& image) {
  // Two pictures saved within one millisecond get the same base name; the numbered names below
  // part them.
  const QString base = tempFolder() + "/" + tempImagePrefix() +
                       QString::number(QDateTime::currentMSecsSinceEpoch());
  if (image.isNull()) {
    VWARN << base << " Save image to " << " image is null.";
    return QString();
  }
  VLOG << " image is OK.";
  QString path = base + "." + kTempImageType;
  // Opened exclusively: an existing name, a planted link included, is never
  // opened.
  constexpr int kNewFileOnly = O_WRONLY | O_EXCL | O_NOFOLLOW;
  int fd = openPrivateFile(path, kNewFileOnly);
  // Only a taken name is worth another try; any other error ends the loop at once. After "X.jpg"
  // come "X_1.jpg" to "X_999.jpg", 1000 names in all. The test needs errno as the failed open left
  // it.
  for (int n = 1; fd < 0 && errno == EEXIST && n < 1000; ++n) {
    path = base + "_" + QString::number(n) + "." + kTempImageType;
    fd = openPrivateFile(path, kNewFileOnly);
  }
  if (fd < 0) {
    VWARN << " Save image to " << path << " open failed!";
    return QString();
  }
  QFile file;
  bool saved = file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle) &&
               image.save(&file, kTempImageType.toLatin1().constData());
  // An open QFile closes the descriptor itself; if it did not open, the descriptor is still ours
  // to close.
  if (!file.isOpen()) ::close(fd);
  file.close();
  if (!saved) {
    VWARN << " Save image to " << path << " is false.";
    // A failed save may leave a partial file, which must not stay behind under a name no caller
    // receives.
    QFile::remove(path);
    return QString();
  }
  VLOG << " Save image to " << path << " is true.";
  return path;
}

void HClipboard::deleteTempImages() {
  QDir dir(tempFolder());
  // The filter narrows by name and kind only; the owner is checked for each entry below.
  const QFileInfoList entries = dir.entryInfoList({tempImagePrefix() + "*." + kTempImageType},
                                                  QDir::Files | QDir::NoSymLinks | QDir::Hidden | QDir::System);
  for (const QFileInfo& entry : entries) {
    if (!isOwnTempImage(entry)) continue;
    VLOG << entry.fileName();
    QFile::remove(entry.absoluteFilePath());
  }
}

void HClipboard::deleteSentTempImage(const QString& path) {
  const QFileInfo entry(path);
  // The path may name any picture, so one outside the temporary folder, such as a user's own file,
  // is left alone.
  if (!isOwnTempImage(entry)) return;
  VLOG << entry.fileName();
  QFile::remove(entry.absoluteFilePath());
}
