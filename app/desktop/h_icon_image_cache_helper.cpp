#include "desktop/h_icon_image_cache_helper.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <cstdio>

#include "core/app_log.h"
#include "core/h_global.h"
#include "core/private_files.h"
#include "core/secret_mask.h"
#include "core/singletons.h"
#include "core/ui_core.h"
#include "core/unasked_fetch_gate.h"
#include "core/web_links.h"

namespace {

constexpr int kDefaultTimeoutSeconds = 30;
std::atomic<int> g_timeoutSeconds{kDefaultTimeoutSeconds};
// A whole picture of the most bytes in two minutes takes 35 KiB/s, which a
// poor mobile link still gives; a server slower than that (one byte just
// within every idle time-out, say) would otherwise hold every later picture
// behind it for as long as it likes.
constexpr int kDefaultDeadlineSeconds = 120;
std::atomic<int> g_deadlineSeconds{kDefaultDeadlineSeconds};
// The core's download results the cache tells apart.
constexpr int kDownloadOk = 0;
constexpr int kDownloadTooLarge = 5;
constexpr int kDownloadRefused = 7;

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

HIconImageCacheHelperWorker::HIconImageCacheHelperWorker(int timeoutSeconds, int deadlineSeconds)
    : m_timeoutSeconds(timeoutSeconds), m_deadlineSeconds(deadlineSeconds) {}

void HIconImageCacheHelperWorker::doDownloadAndSave(const QString& parameter, int dialogID) {
  // Addresses come from other people: only web addresses are fetched, never
  // a local file, a resource or another protocol.
  if (!HGlobal::isImage(parameter) || SafeWebPageLink(parameter).isEmpty()) {
    emit downloadAndSaveReady(parameter, kDefaultPortraitUrl, false);
    return;
  }
  const QString path = HIconImageCacheHelper::hashName(parameter);
  // The body lands beside the cache file and becomes it only as a picture.
  const QString download = path + QStringLiteral(".part");
  constexpr qint64 kMax = HIconImageCacheHelper::kMaxPictureBytes;
  const int result = core()->DownloadFileSync(dialogID, QUrl(parameter).toEncoded(QUrl::RemoveFragment).constData(),
                                              QFile::encodeName(download).constData(), kMax, m_timeoutSeconds,
                                              m_deadlineSeconds);
  VLOG << "picture download result: " << result;
  QString stored = kDefaultPortraitUrl;
  if (result == kDownloadOk) {
    QFile file(download);
    if (file.open(QIODevice::ReadOnly) && storePicture(file.read(kMax), path))
      stored = HGlobal::localPathToUrl(path);
  } else if (result == kDownloadTooLarge) {
    VWARN << "picture larger than " << kMax << " bytes: " << maskSecrets(parameter);
  }
  QFile::remove(download);
  if (result == kDownloadRefused)
    emit downloadAndSaveReady(parameter, QString(), true);
  else
    emit downloadAndSaveReady(parameter, stored, false);
}

HIconImageCacheHelper* HIconImageCacheHelper::instance() { return HSingleton<HIconImageCacheHelper>::instance(); }

HIconImageCacheHelper::HIconImageCacheHelper() {
  auto* worker = new HIconImageCacheHelperWorker(g_timeoutSeconds, g_deadlineSeconds);
  m_worker = worker;
  worker->moveToThread(&m_thread);
  connect(&m_thread, &QThread::finished, worker, &QObject::deleteLater);
  connect(this, &HIconImageCacheHelper::doCache, worker, &HIconImageCacheHelperWorker::doDownloadAndSave);
  connect(worker, &HIconImageCacheHelperWorker::downloadAndSaveReady, this,
          &HIconImageCacheHelper::downloadAndSaveReady);
  m_thread.start();
}

HIconImageCacheHelper::~HIconImageCacheHelper() {
  // A download under way would hold the thread until its server ends it.
  if (m_downloading) core()->AbortSyncCall(m_inFlightDialog);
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

void HIconImageCacheHelper::setDownloadTimeoutSeconds(int timeoutSeconds) { g_timeoutSeconds = timeoutSeconds; }

void HIconImageCacheHelper::setDownloadDeadlineSeconds(int deadlineSeconds) { g_deadlineSeconds = deadlineSeconds; }

QString HIconImageCacheHelper::cacheUrl(const QString& source) {
  const auto cached = m_cachedUrls.constFind(source);
  if (cached != m_cachedUrls.constEnd()) return *cached;
  const QString path = hashName(source);
  if (!QFile::exists(path)) {
    if (!source.endsWith(":/images/default_portrait.png")) fetchUnasked(source);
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

void HIconImageCacheHelper::fetchUnasked(const QString& source) {
  if (m_pendingSources.contains(source) || m_held.contains(source)) return;
  const UnaskedFetchGate::TAnswer answer = UnaskedFetchGate::instance()->ask(source, kMaxPictureBytes, QString());
  if (answer.verdict == UnaskedFetchGate::Fetch) {
    m_unasked.insert(source);
    cache(source);
  } else if (answer.verdict != UnaskedFetchGate::InFlight) {
    m_held.insert(source);
  }
}

void HIconImageCacheHelper::fetchAsked(const QString& source) {
  if (source.isEmpty() || m_pendingSources.contains(source) || QFile::exists(hashName(source))) return;
  m_held.remove(source);
  m_cachedUrls.remove(source);
  m_retryCounts.remove(source);
  cache(source);
}

void HIconImageCacheHelper::cache(const QString& source) {
  if (!m_pendingSources.contains(source)) m_pendingSources.append(source);
  if (m_pendingSources.size() > kMaxPending) {
    const QString dropped = m_pendingSources.takeFirst();
    m_retryWaiting.remove(dropped);
    endUnasked(dropped, HGlobal::DownloadNone, QString());
  }
  startNext();
}

void HIconImageCacheHelper::endUnasked(const QString& source, int state, const QString& stored) {
  if (m_unasked.remove(source))
    UnaskedFetchGate::instance()->end(source, state, stored.isEmpty() ? 0 : QFileInfo(stored).size());
}

void HIconImageCacheHelper::startNext() {
  if (m_downloading) return;
  for (int i = m_pendingSources.size() - 1; i >= 0; --i) {
    const QString& source = m_pendingSources.at(i);
    if (m_retryWaiting.contains(source)) continue;
    m_downloading = true;
    m_inFlight = source;
    m_inFlightDialog = core()->CreateDialogID();
    emit doCache(source, m_inFlightDialog);
    return;
  }
}

void HIconImageCacheHelper::downloadAndSaveReady(const QString& source, const QString& result, bool needRetry) {
  if (source == m_inFlight) {
    m_downloading = false;
    m_inFlight.clear();
    m_inFlightDialog = 0;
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
  const bool fetched = stored != kDefaultPortraitUrl;
  endUnasked(source, fetched ? HGlobal::Downloaded : HGlobal::DownloadFailed,
             fetched ? QUrl(stored).toLocalFile() : QString());
  if (m_pendingSources.removeOne(source)) emit cacheFinished(source, stored);
  startNext();
}
