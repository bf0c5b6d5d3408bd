#include "support/qml_test_support.h"

#include <QDesktopServices>
#include <QDirIterator>
#include <QDir>
#include <QFile>
#include <QResource>
#include <QTemporaryDir>

namespace {

const char* const kRecordedSchemes[] = {"file", "http", "https", "mailto"};

}  // namespace

QmlTestSupport::QmlTestSupport(QObject* parent) : QObject(parent), fixtures_(new QTemporaryDir) {
  for (const char* scheme : kRecordedSchemes) QDesktopServices::setUrlHandler(scheme, this, "open");
}

QmlTestSupport::~QmlTestSupport() {
  for (const char* scheme : kRecordedSchemes) QDesktopServices::unsetUrlHandler(scheme);
  delete fixtures_;
}

QStringList QmlTestSupport::qmlFiles() const {
  QStringList files;
  QDirIterator it(":/qml", {"*.qml"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) files << "qrc" + it.next();
  files.sort();
  return files;
}

void QmlTestSupport::clearOpenedUrls() {
  openedUrls_.clear();
  emit openedUrlsChanged();
}

qint64 QmlTestSupport::resourceSize(const QString& path) const {
  QFile file(path);
  return file.exists() ? file.size() : -1;
}

QString QmlTestSupport::writeFixture(const QString& name, const QString& hexContent) {
  const QString path = fixtures_->filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return {};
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
