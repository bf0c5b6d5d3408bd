#include "desktop/h_icon_image_cache_helper.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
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

// The picture in the reply body stored at path: re-encoded where Qt writes
// the format, else the bytes as received; written beside and renamed over.
bool storePicture(const QByteArray& body, const QString& path) {
  const QImage image = QImage::fromData(body);
  if (image.isNull()) return false;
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

void HIconImageCacheHelperWorker::doDownloadAndSave(const QString& parameter, const QString& path, int dialogID) {
  // Addresses come from other people: only web addresses are fetched, never
  // a local file, a resource or another protocol.
  if (!HGlobal::isImage(parameter) || SafeWebPageLink(parameter).isEmpty()) {
    emit downloadAndSaveReady(parameter, kDefaultPortraitUrl, false, 0);
    return;
  }
  const QString folder = QFileInfo(path).absolutePath();
  if (!makePrivateFolder(folder)) {
    VWARN << folder << "dir make failed";
    emit downloadAndSaveReady(parameter, kDefaultPortraitUrl, false, 0);
    return;
  }
  // The body lands beside the cache file and becomes it only as a picture.
  const QString download = path + QStringLiteral(".part");
  constexpr qint64 kMax = HIconImageCacheHelper::kMaxPictureBytes;
  long long bytes = 0;
  const int result = core()->DownloadFileSync(dialogID, QUrl(parameter).toEncoded(QUrl::RemoveFragment).constData(),
                                              QFile::encodeName(download).constData(), kMax, m_timeoutSeconds,
                                              m_deadlineSeconds, &bytes);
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
    emit downloadAndSaveReady(parameter, QString(), true, bytes);
  else
    emit downloadAndSaveReady(parameter, stored, false, bytes);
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
  connect(UnaskedFetchGate::instance(), &UnaskedFetchGate::roomMade, this, &HIconImageCacheHelper::startNext);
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

QString HIconImageCacheHelper::cacheFolder() const { return m_folder; }

QString HIconImageCacheHelper::hashName(const QString& source) const {
  if (m_folder.isEmpty()) return QString();
  const int dot = source.lastIndexOf('.');
  QString suffix = dot < 0 ? QString() : source.mid(dot + 1);
  if (suffix.isEmpty() || suffix.contains('/')) suffix = QStringLiteral("png");
  return m_folder + QCryptographicHash::hash(source.toUtf8(), QCryptographicHash::Md5).toHex() + "." + suffix;
}

void HIconImageCacheHelper::useAccountFolder(const QString& folder) {
  // A download of the cache before lands in that cache's folder only; its
  // end changes nothing here.
  if (m_downloading) core()->AbortSyncCall(m_inFlightDialog);
  m_inFlight.clear();
  m_inFlightUnasked = false;
  m_folder = folder.isEmpty() ? QString() : folder + QStringLiteral("/cache_icon/");
  m_cachedUrls.clear();
  m_pendingSources.clear();
  m_retryCounts.clear();
  m_retryWaiting.clear();
  m_held.clear();
  m_unasked.clear();
}

void HIconImageCacheHelper::setDownloadTimeoutSeconds(int timeoutSeconds) { g_timeoutSeconds = timeoutSeconds; }

void HIconImageCacheHelper::setDownloadDeadlineSeconds(int deadlineSeconds) { g_deadlineSeconds = deadlineSeconds; }

QString HIconImageCacheHelper::cacheUrl(const QString& source) {
  if (m_folder.isEmpty()) return kDefaultPortraitUrl;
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
  m_unasked.insert(source);
  cache(source);
}

void HIconImageCacheHelper::fetchAsked(const QString& source) {
  if (source.isEmpty() || m_folder.isEmpty() || source == m_inFlight || QFile::exists(hashName(source))) return;
  // Waiting already as a fetch the person asked for.
  if (m_pendingSources.contains(source) && !m_unasked.contains(source)) return;
  m_unasked.remove(source);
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
    m_unasked.remove(dropped);
  }
  startNext();
}

void HIconImageCacheHelper::startNext() {
  if (m_downloading) return;
  for (int i = m_pendingSources.size() - 1; i >= 0; --i) {
    const QString source = m_pendingSources.at(i);
    if (m_retryWaiting.contains(source)) continue;
    const bool unasked = m_unasked.contains(source);
    if (unasked) {
      const UnaskedFetchGate::Verdict verdict =
          UnaskedFetchGate::instance()->ask(source, kMaxPictureBytes, QString()).verdict;
      // Another fetch of it runs, or the running ones leave no room: it
      // waits for one to end.
      if (verdict == UnaskedFetchGate::Later || verdict == UnaskedFetchGate::InFlight) continue;
      if (verdict != UnaskedFetchGate::Fetch) {
        m_pendingSources.removeAt(i);
        m_unasked.remove(source);
        m_held.insert(source);
        continue;
      }
    }
    m_downloading = true;
    m_inFlight = source;
    m_inFlightUnasked = unasked;
    m_inFlightDialog = core()->CreateDialogID();
    emit doCache(source, hashName(source), m_inFlightDialog);
    return;
  }
}

void HIconImageCacheHelper::downloadAndSaveReady(const QString& source, const QString& result, bool needRetry,
                                                 qint64 bytes) {
  const bool current = source == m_inFlight;
  const bool unasked = current && m_inFlightUnasked;
  m_downloading = false;
  m_inFlight.clear();
  m_inFlightDialog = 0;
  m_inFlightUnasked = false;
  if (!current) {
    startNext();
    return;
  }
  UnaskedFetchGate* gate = UnaskedFetchGate::instance();
  QString stored = result;
  if (needRetry) {
    // The first refusal leaves 5 retries; a refusal with none left gives up.
    auto count = m_retryCounts.find(source);
    if (count == m_retryCounts.end() || *count > 0) {
      // No picture came: an unasked retry asks the gate again.
      if (unasked) gate->end(source, HGlobal::DownloadNone, bytes);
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
  m_unasked.remove(source);
  if (unasked) gate->end(source, stored != kDefaultPortraitUrl ? HGlobal::Downloaded : HGlobal::DownloadFailed, bytes);
  if (m_pendingSources.removeOne(source)) emit cacheFinished(source, stored);
  startNext();
}
