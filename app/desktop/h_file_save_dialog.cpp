/*
 * Runs a save dialog and writes the file it was opened for. The constructor looks for a native
 * dialog helper, and without one a QFileDialog may stand in. open() fills whichever is used from
 * the item's properties, and their accept and reject signals come back to the slots here, which
 * hide the dialog and pass the outcome on. Accepting only records the chosen URL: nothing is
 * written until saveAs, saveVCardFile or saveAsScreenCapture is called. File contents go through
 * replaceFile, so a failed write never leaves half a target.
 */
#include "desktop/h_file_save_dialog.h"

#include <private/qguiapplication_p.h>
#include <qpa/qplatformdialoghelper.h>
#include <qpa/qplatformtheme.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QQuickWindow>
#include <QWindow>
#include <cstdio>
#include <functional>

#include "core/app_log.h"
#include "core/h_global.h"
#include "core/private_files.h"
#include "core/store_if_changed.h"
#include "desktop/h_screen_image.h"

// Holds the property values and the dialog behind them. Only one dialog is ever in use: with a
// helper, open() returns before it would build the fallback.
struct HFileSaveDialog::Private {
  // The last accepted choice; it changes only in accept(), so a rejected dialog keeps the earlier
  // one.
  QUrl fileUrl;
  QString filename;
  QString title;
  QStringList nameFilters;
  int saveAsType = HFileSaveDialog::NoneSaveAs;
  // Null when the platform theme offers no native file dialog.
  std::unique_ptr<QPlatformFileDialogHelper> helper;
  // Stands in for the native dialog where the theme has none (a widgets
  // application only); made at the first opening, as it is slow to build.
  bool fallbackAllowed = false;
  std::unique_ptr<QFileDialog> fallback;
  // Not owned; looked up again at each open(), as the item may have moved to another window.
  QWindow* parentWindow = nullptr;
  Qt::WindowModality modality = Qt::WindowModal;
  // One object refilled at each opening and handed to the helper; the fallback gets the same
  // values through its own setters.
  QSharedPointer<QFileDialogOptions> options = QFileDialogOptions::create();

  void hide() {
    if (helper) helper->hide();
    if (fallback) fallback->hide();
  }
  QList<QUrl> selectedFiles() const {
    if (helper) return helper->selectedFiles();
    return fallback ? fallback->selectedUrls() : QList<QUrl>();
  }
};

namespace {

// Writes the target through `write` into a new file beside it, then renames
// that over the target: a failure leaves the old target as it was. The target
// gets the usual mode of a new file, whatever the source's (a received file
// is owner-only, a resource read-only).
bool replaceFile(const QString& target, const std::function<bool(QFile&)>& write) {
  const QFileInfo info(target);
  // Being in the target's folder keeps the rename within one file system, where it replaces the
  // target in a single step. For "/a/b.txt" the name is "/a/.b.txt." plus six random characters.
  QTemporaryFile temp(info.absolutePath() + "/." + info.fileName() + ".XXXXXX");
  // The flush brings out write errors still held in the buffer, such as a full disk, while the old
  // target is untouched.
  if (!temp.open() || !write(temp) || !temp.flush()) return false;
  // Needs the open handle, so it comes before close(); the target then appears under its name with
  // its final mode.
  if (::fchmod(temp.handle(), usualFileMode()) != 0) return false;
  temp.close();
  if (std::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
    return false;
  // Automatic removal stays on until the rename has succeeded, so each early return deletes the
  // temporary file.
  temp.setAutoRemove(false);
  return true;
}

// Compares paths with links resolved, so a link to a file counts as that file. The canonical path
// of a missing file is empty; the check for that keeps two missing files from passing as the same
// one.
bool sameFile(const QString& a, const QString& b) {
  const QString canonicalA = QFileInfo(a).canonicalFilePath();
  return !canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath();
}

}  // namespace

HFileSaveDialog::HFileSaveDialog(QQuickItem* parent) : QQuickItem(parent), d(new Private) {
  Q_INIT_RESOURCE(desktop);
  if (QPlatformTheme* theme = QGuiApplicationPrivate::platformTheme())
    d->helper.reset(
        static_cast<QPlatformFileDialogHelper*>(theme->createPlatformDialogHelper(QPlatformTheme::FileDialog)));
  if (d->helper) {
    connect(d->helper.get(), &QPlatformDialogHelper::accept, this, &HFileSaveDialog::accept);
    connect(d->helper.get(), &QPlatformDialogHelper::reject, this, &HFileSaveDialog::reject);
  } else {
    // QFileDialog is a widget and cannot exist under a plain QGuiApplication; there valid() stays
    // false and open() does nothing.
    d->fallbackAllowed = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
  }
}

HFileSaveDialog::~HFileSaveDialog() { d->hide(); }

// Settled in the constructor and the same for the item's whole life.
bool HFileSaveDialog::valid() const { return d->helper || d->fallbackAllowed; }

QUrl HFileSaveDialog::fileUrl() const { return d->fileUrl; }

QString HFileSaveDialog::filename() const { return d->filename; }

void HFileSaveDialog::setFilename(const QString& filename) {
  storeIfChanged(this, d->filename, filename, &HFileSaveDialog::filenameChanged);
}

QString HFileSaveDialog::title() const { return d->title; }

void HFileSaveDialog::setTitle(const QString& title) {
  storeIfChanged(this, d->title, title, &HFileSaveDialog::titleChanged);
}

QStringList HFileSaveDialog::nameFilters() const { return d->nameFilters; }

void HFileSaveDialog::setNameFilters(const QStringList& filters) {
  storeIfChanged(this, d->nameFilters, filters, &HFileSaveDialog::nameFiltersChanged);
}

int HFileSaveDialog::saveAsType() const { return d->saveAsType; }

void HFileSaveDialog::setSaveAsType(int type) {
  storeIfChanged(this, d->saveAsType, type, &HFileSaveDialog::saveAsTypeChanged);
}

QUrl HFileSaveDialog::startFolder(bool pictures) {
  const QString folder =
      QStandardPaths::writableLocation(pictures ? QStandardPaths::PicturesLocation : QStandardPaths::DocumentsLocation);
  // A failure is only logged; the URL is returned all the same.
  if (!QDir().mkpath(folder)) VLOG << "cannot make " << folder;
  return QUrl::fromLocalFile(folder);
}

void HFileSaveDialog::open() {
  VLOG << valid();
  if (!valid()) return;
  emit aboutToOpen();
  d->parentWindow = parentItem() ? parentItem()->window() : nullptr;
  // A path keeps its folder. A name goes into the start folder, its last
  // part only: a name from a message never chooses the folder.
  const QFileInfo named(d->filename);
  // A screen capture counts as a picture whatever its name: "x/shot" of that type starts as "shot"
  // in the pictures folder.
  const bool picture = d->saveAsType == ScreenCapture || HGlobal::isImage(d->filename);
  const QString folder = named.isAbsolute() ? named.absolutePath() : startFolder(picture).toLocalFile();
  const QString initial = named.isAbsolute() ? d->filename : QDir(folder).filePath(named.fileName());
  d->options->setFileMode(QFileDialogOptions::AnyFile);
  d->options->setAcceptMode(QFileDialogOptions::AcceptSave);
  d->options->setWindowTitle(d->title);
  d->options->setNameFilters(d->nameFilters);
  VLOG << "Initial file:" << initial;
  d->options->setInitialDirectory(QUrl::fromLocalFile(folder));
  d->options->setInitiallySelectedFiles({QUrl::fromLocalFile(initial)});
  const Qt::WindowFlags flags = d->title.isEmpty() ? Qt::Dialog : (Qt::Dialog | Qt::WindowTitleHint);
  if (d->helper) {
    // The options must be in place before show(), which builds the dialog from them.
    d->helper->setOptions(d->options);
    d->helper->setFilter();
    d->helper->show(flags, d->modality, d->parentWindow);
    return;
  }
  if (!d->fallback) {
    d->fallback = std::make_unique<QFileDialog>();
    connect(d->fallback.get(), &QDialog::accepted, this, &HFileSaveDialog::accept);
    connect(d->fallback.get(), &QDialog::rejected, this, &HFileSaveDialog::reject);
  }
  QFileDialog& dialog = *d->fallback;
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setWindowTitle(d->title);
  dialog.setNameFilters(d->nameFilters);
  dialog.setDirectory(folder);
  dialog.selectFile(initial);
  // Changing the flags can recreate the native window, so this comes before winId().
  dialog.setWindowFlags(flags);
  dialog.setWindowModality(d->modality);
  // Forces the native window into being; before that windowHandle() is null and no transient
  // parent could be set. Window modality blocks the windows the dialog is transient for, so it
  // relies on that parent.
  dialog.winId();
  if (dialog.windowHandle()) dialog.windowHandle()->setTransientParent(d->parentWindow);
  dialog.show();
}

// Closing from the program: emits aboutToClose, which accept() and reject() do not, and leaves
// fileUrl alone.
void HFileSaveDialog::close() {
  if (!valid()) return;
  emit aboutToClose();
  d->hide();
}

void HFileSaveDialog::accept() {
  if (!valid()) return;
  d->hide();
  const QList<QUrl> files = d->selectedFiles();
  // fileUrlChanged is emitted only for a different URL. Saving to the same place twice gives just
  // accepted(), which comes last so that its handlers read the new fileUrl.
  if (!files.isEmpty() && files.first() != d->fileUrl) {
    d->fileUrl = files.first();
    emit fileUrlChanged();
  }
  emit accepted();
}

void HFileSaveDialog::reject() {
  if (!valid()) return;
  d->hide();
  emit rejected();
}

// Takes paths or file URLs. saveAsResult is emitted on every call, also for an empty path or a
// source that cannot be opened, both of which give false.
bool HFileSaveDialog::saveAs(const QString& sourcePath, const QString& targetPath) {
  bool result = false;
  if (!sourcePath.isEmpty() && !targetPath.isEmpty()) {
    const QString source = HGlobal::urlToPath(sourcePath);
    const QString target = HGlobal::urlToPath(targetPath);
    QFile in(source);
    if (sameFile(source, target)) {
      result = true;
    } else if (in.exists() && in.open(QIODevice::ReadOnly)) {
      result = replaceFile(
          target,
          [&in](QFile& out) {
            char buffer[64 * 1024];
            // read() gives 0 at the end and a negative number on an error; an error or a short
            // write makes replaceFile drop the copy. A file of 150000 bytes goes in pieces of
            // 65536, 65536 and 18928.
            for (qint64 n; (n = in.read(buffer, sizeof buffer)) != 0;)
              if (n < 0 || out.write(buffer, n) != n) return false;
            return true;
          });
    }
  }
  VLOG << sourcePath << targetPath << " saveAsResult: " << result;
  emit saveAsResult(result);
  return result;
}

// Copies the built-in template through saveAs, so a non-empty path emits saveAsResult first and
// then saveVCardFileResult; an empty one emits only the latter.
void HFileSaveDialog::saveVCardFile(const QString& savePath) {
  VLOG << savePath;
  const bool result = !savePath.isEmpty() && saveAs(":/res/vCard/contacts.vcf", savePath);
  emit saveVCardFileResult(result);
}

void HFileSaveDialog::saveAsScreenCapture(const QString& targetPath) {
  bool result = false;
  if (!targetPath.isEmpty()) {
    const QImage image = HScreenImage::captureImage();
    const QString target = HGlobal::urlToPath(targetPath);
    if (!image.isNull()) {
      // The format comes from the target's suffix ("shot.png" gives "png") and is passed on
      // explicitly, because the file being written has a temporary name with a random ending. A
      // suffix Qt cannot write makes the save fail and keeps the old target.
      const QByteArray format = QFileInfo(target).suffix().toLatin1();
      result = replaceFile(
          target, [&](QFile& out) { return image.save(&out, format.isEmpty() ? nullptr : format.constData()); });
    }
  }
  VLOG << targetPath << " saveAsScreenCapture: " << result;
  emit saveAsScreenCaptureResult(result);
}
