/*
 * Stands between the QML tests and the desktop. From construction to destruction it is the
 * QDesktopServices handler of the schemes below, so a page's request arrives at open() and ends in
 * openedUrls_ with a change signal. Fixture files share one temporary folder that lives as long as
 * the object. Held warnings stay in QmlWarningGate's process-wide list, which the destructor
 * empties.
 */
#include "support/qml_test_support.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QDirIterator>
#include <QDir>
#include <QFile>
#include <QResource>
#include <QTemporaryDir>
#include <QtTest/qtestcase.h>

#include "support/qml_warning_gate.h"

namespace {

const char* const kRecordedSchemes[] = {"file", "http", "https", "mailto"};

}  // namespace

QmlTestSupport::QmlTestSupport(QObject* parent) : QObject(parent), fixtures_(new QTemporaryDir) {
  // The slot is found by its name at run time, so renaming open() or changing its QUrl parameter
  // would still compile.
  for (const char* scheme : kRecordedSchemes) QDesktopServices::setUrlHandler(scheme, this, "open");
}

QmlTestSupport::~QmlTestSupport() {
  // Warnings a test held and never took would pass unseen.
  for (const QString& line : QmlWarningGate::TakeHeld())
    QTest::qFail(qPrintable("a warning held and never taken: " + line), __FILE__, __LINE__);
  for (const char* scheme : kRecordedSchemes) QDesktopServices::unsetUrlHandler(scheme);
  delete fixtures_;
}

QStringList QmlTestSupport::qmlFiles() const {
  QStringList files;
  // The iterator promises no order, hence the sort below. It yields paths such as
  // ":/qml/Main.qml", which the prefix turns into "qrc:/qml/Main.qml".
  QDirIterator it(":/qml", {"*.qml"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) files << "qrc" + it.next();
  files.sort();
  return files;
}

int QmlTestSupport::sourceQmlCount() const {
#ifdef VORDA_QML_SOURCE_DIR
  int count = 0;
  QDirIterator it(VORDA_QML_SOURCE_DIR, {"*.qml"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    ++count;
  }
  return count;
#else
  return -1;
#endif
}

void QmlTestSupport::clearOpenedUrls() {
  openedUrls_.clear();
  emit openedUrlsChanged();
}

int QmlTestSupport::windowCount() const { return QGuiApplication::allWindows().size(); }

qint64 QmlTestSupport::resourceSize(const QString& path) const {
  QFile file(path);
  // QFile::size() gives 0 for a missing file as for an empty one, so existence decides first.
  return file.exists() ? file.size() : -1;
}

QString QmlTestSupport::writeFixture(const QString& name, const QString& hexContent) {
  const QString path = fixtures_->filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return {};
  // fromHex skips characters that are not hex digits, so "89 50" gives two bytes. The QFile's
  // destructor closes and flushes the file on return.
  file.write(QByteArray::fromHex(hexContent.toLatin1()));
  return path;
}

QString QmlTestSupport::screenshotPath(const QString& area, const QString& name) const {
  const QString folder = QStringLiteral(VORDA_SCREENSHOT_DIR "/") + area;
  QDir().mkpath(folder);
  return folder + "/" + name + ".png";
}

QString QmlTestSupport::missingFixture(const QString& name) const { return fixtures_->filePath("missing-" + name); }

void QmlTestSupport::open(const QUrl& url) {
  openedUrls_ << url.toString();
  emit openedUrlsChanged();
}

QColor QmlTestSupport::pixel(const QVariant& image, int x, int y) const {
  const QImage picture = image.value<QImage>();
  // A variant without an image gives a null QImage, for which valid() is false.
  return picture.valid(x, y) ? picture.pixelColor(x, y) : QColor(Qt::transparent);
}

void QmlTestSupport::setClipboard(const QVariantMap& formats) {
  auto* data = new QMimeData;
  if (formats.contains("html")) data->setHtml(formats.value("html").toString());
  if (formats.contains("text")) data->setText(formats.value("text").toString());
  if (formats.contains("urls")) {
    QList<QUrl> urls;
    for (const QVariant& url : formats.value("urls").toList()) urls << QUrl(url.toString());
    data->setUrls(urls);
  }
  if (formats.contains("image")) data->setImageData(QImage(formats.value("image").toString()));
  // The clipboard takes ownership of data, so it is not deleted here.
  QGuiApplication::clipboard()->setMimeData(data);
}

void QmlTestSupport::holdWarnings() { QmlWarningGate::Hold(); }

QStringList QmlTestSupport::takeHeldWarnings() { return QmlWarningGate::TakeHeld(); }
