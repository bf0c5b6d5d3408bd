#include "desktop/h_icon_image_cache_helper.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTimer>
#include <atomic>
#include <cstdio>

#include "core/app_log.h"
#include "core/h_global.h"
#include "core/private_files.h"
#include "core/secret_mask.h"
#include "core/singletons.h"
#include "core/tls_defaults.h"
#include "core/web_links.h"

namespace {

constexpr int kDefaultTimeoutMs = 30000;
constexpr qint64 kReadPieceBytes = 64 * 1024;
std::atomic<int> g_timeoutMs{kDefaultTimeoutMs};

const QString kDefaultPortraitUrl = QStringLiteral("qrc:/images/default_portrait.png");

// Creates the folder once it is known missing; a failure is only logged.
void ensureFolder() {
  static std::atomic<bool> made{false};
  if (made) return;
  const QString folder = HIconImageCacheHelper::cacheFolder();
  if (makePrivateFolder(folder))
    made = true;
  else
    VWARN << folder << "dir make failed";
}

// The picture in the reply body stored at path: re-encoded where Qt writes
// the format, else the bytes as received; written beside and renamed over.
bool storePicture(const QByteArray& body, const QString& path) {
  const QImage image = QImage::fromData(body);
  if (image.isNull()) return false;
  ensureFolder();
  const QByteArray format = path.section('.', -1).toLower().toLatin1();
  QTemporaryFile temp(path + ".XXXXXX");
  if (!temp.open()) return false;
  bool written;
  if (QImageWriter::supportedImageFormats().contains(format)) {
    QImageWriter writer(&temp, format);
    writer.setQuality(100);
    written = writer.write(image);
  } else {
    written = temp.write(body) == body.size();
  }
  if (!written || !temp.flush()) return false;
  temp.close();
  if (std::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
    return false;
  temp.setAutoRemove(false);
  return true;
}

}  // namespace

HIconImageCacheHelperWorker::HIconImageCacheHelperWorker(int timeoutMs) : m_timeoutMs(timeoutMs) {}

void HIconImageCacheHelperWorker::doDownloadAndSave(const QString& parameter) {
  // Addresses come from other people: only web addresses are fetched, never
  // a local file, a resource or another protocol.
  if (!HGlobal::isImage(parameter) || SafeWebPageLink(parameter).isEmpty()) {
    emit downloadAndSaveReady(parameter, kDefaultPortraitUrl, false);
    return;
  }
  if (!m_manager) m_manager = new ImNetworkAccessManager(this);
  QNetworkRequest request{QUrl(parameter)};
  request.setTransferTimeout(m_timeoutMs);
  QNetworkReply* reply = m_manager->get(request);
  // Qt holds at most this much unread; the body is taken as it comes.
  reply->setReadBufferSize(kReadPieceBytes);
  connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] { bound(reply); });
  connect(reply, &QNetworkReply::readyRead, this, [this, reply] { bound(reply); });
  connect(reply, &QNetworkReply::finished, this, [this, reply, parameter] { finish(reply, parameter); });
}

void HIconImageCacheHelperWorker::bound(QNetworkReply* reply) {
  constexpr qint64 kMax = HIconImageCacheHelper::kMaxPictureBytes;
  bool announced = false;
  const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&announced);
  QByteArray& body = m_bodies[reply];
  if (!(announced && length > kMax)) body += reply->read(kMax + 1 - body.size());
  if ((announced && length > kMax) || body.size() > kMax) {
    VWARN << "picture larger than " << kMax << " bytes: " << maskSecrets(reply->url().toString());
    m_bodies.remove(reply);
    m_tooLarge.insert(reply);
    reply->abort();
  }
}

void HIconImageCacheHelperWorker::finish(QNetworkReply* reply, const QString& source) {
  reply->deleteLater();
  // What is still unread comes under the bound too.
  if (!m_tooLarge.contains(reply)) bound(reply);
  const bool tooLarge = m_tooLarge.remove(reply);
  const QByteArray body = m_bodies.take(reply);
  const QNetworkReply::NetworkError error = reply->error();
  VLOG << "reply error: " << QVariant::fromValue(error).toString();
  if (error == QNetworkReply::ContentAccessDenied && !tooLarge) {
    emit downloadAndSaveReady(source, QString(), true);
    return;
  }
  QString result = kDefaultPortraitUrl;
  const QString path = HIconImageCacheHelper::hashName(source);
  if (error == QNetworkReply::NoError && !tooLarge && storePicture(body, path))
    result = HGlobal::localPathToUrl(path);
  emit downloadAndSaveReady(source, result, false);
}

HIconImageCacheHelper* HIconImageCacheHelper::instance() { return HSingleton<HIconImageCacheHelper>::instance(); }

HIconImageCacheHelper::HIconImageCacheHelper() {
  auto* worker = new HIconImageCacheHelperWorker(g_timeoutMs);
  m_worker = worker;
  worker->moveToThread(&m_thread);
  connect(&m_thread, &QThread::finished, worker, &QObject::deleteLater);
  connect(this, &HIconImageCacheHelper::doCache, worker, &HIconImageCacheHelperWorker::doDownloadAndSave);
  connect(worker, &HIconImageCacheHelperWorker::downloadAndSaveReady, this,
          &HIconImageCacheHelper::downloadAndSaveReady);
  m_thread.start();
}

HIconImageCacheHelper::~HIconImageCacheHelper() {
  m_thread.quit();
  m_thread.wait();
  // A thread that ends after the application object has gone leaves its
  // deferred deletions undone.
  delete m_worker.data();
}

QString HIconImageCacheHelper::defaultPortrait() { return kDefaultPortraitUrl; }

QString HIconImageCacheHelper::cacheFolder() {
  static const QString folder =
      QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/data/" + "cache_icon" + "/";
  return folder;
}

QString HIconImageCacheHelper::hashName(const QString& source) {
  ensureFolder();
  const int dot = source.lastIndexOf('.');
  QString suffix = dot < 0 ? QString() : source.mid(dot + 1);
  if (suffix.isEmpty() || suffix.contains('/')) suffix = QStringLiteral("png");
  return cacheFolder() + QCryptographicHash::hash(source.toUtf8(), QCryptographicHash::Md5).toHex() + "." + suffix;
}

void HIconImageCacheHelper::setDownloadTimeoutMs(int timeoutMs) { g_timeoutMs = timeoutMs; }

QString HIconImageCacheHelper::cacheUrl(const QString& source) {
  const auto cached = m_cachedUrls.constFind(source);
  if (cached != m_cachedUrls.constEnd()) return *cached;
  const QString path = hashName(source);
  if (!QFile::exists(path)) {
    if (!source.endsWith(":/images/default_portrait.png")) cache(source);
    return kDefaultPortraitUrl;
  }
  const QString url = HGlobal::localPathToUrl(path);
  m_cachedUrls.insert(source, url);
  return url;
}

QString HIconImageCacheHelper::cachedPicture(const QString& source) {
  const QString url = cacheUrl(source);
  return url == kDefaultPortraitUrl ? QString() : url;
}

void HIconImageCacheHelper::cache(const QString& source) {
  if (!m_pendingSources.contains(source)) m_pendingSources.append(source);
  if (m_pendingSources.size() > kMaxPending) m_retryWaiting.remove(m_pendingSources.takeFirst());
  startNext();
}

void HIconImageCacheHelper::startNext() {
  if (m_downloading) return;
  for (int i = m_pendingSources.size() - 1; i >= 0; --i) {
    const QString& source = m_pendingSources.at(i);
    if (m_retryWaiting.contains(source)) continue;
    m_downloading = true;
    m_inFlight = source;
    emit doCache(source);
    return;
  }
}

void HIconImageCacheHelper::downloadAndSaveReady(const QString& source, const QString& result, bool needRetry) {
  if (source == m_inFlight) {
    m_downloading = false;
    m_inFlight.clear();
  }
  QString stored = result;
  if (needRetry) {
    // The first refusal leaves 5 retries; a refusal with none left gives up.
    auto count = m_retryCounts.find(source);
    if (count == m_retryCounts.end() || *count > 0) {
      if (count == m_retryCounts.end())
        m_retryCounts.insert(source, kMaxRequests - 2);
      else
        --*count;
      m_retryWaiting.insert(source);
      QTimer::singleShot(kRetryDelayMs, this, [this, source] {
        if (!m_retryWaiting.remove(source)) return;
        // Due now: next in line.
        m_pendingSources.removeOne(source);
        m_pendingSources.append(source);
        startNext();
      });
      startNext();
      return;
    }
    stored = kDefaultPortraitUrl;
  }
  m_cachedUrls.insert(source, stored);
  if (m_pendingSources.removeOne(source)) emit cacheFinished(source, stored);
  startNext();
}
