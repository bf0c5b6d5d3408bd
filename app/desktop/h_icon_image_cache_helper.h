// The picture cache ("hIconImageCacheHelper") of avatars and card pictures:
// a page asks cacheUrl for a picture's address and gets a file in the cache
// folder, or the default portrait while the picture downloads; cacheFinished
// then names the local URL that stands for the address. The cache is the
// signed-in account's (a folder of its data, and what it remembers, both
// dropped at an account switch), so one account never shows another what
// that one fetched. A picture is fetched unasked only as the unasked-fetch
// gate allows, asked as its download starts (from the service's storage,
// within today's budget); any other waits, showing the default, until the
// person clicks it (fetchAsked). Downloads run one at
// a time on a thread of their own through the IM core's bounded download,
// each of at most kMaxPictureBytes however the body is sent and given up
// when its server goes quiet or is too slow to finish in time; all
// bookkeeping stays on the GUI thread.
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThread>

template <class T>
class HSingleton;

// Downloads one address at a time and stores the picture in the cache
// folder. Lives on the cache's thread.
class HIconImageCacheHelperWorker : public QObject {
  Q_OBJECT

 public:
  HIconImageCacheHelperWorker(int timeoutSeconds, int deadlineSeconds);

 signals:
  // result: the local URL or the default portrait; needRetry: the server
  // refused the request (access denied), nothing is stored; bytes: what
  // the download read of the body.
  void downloadAndSaveReady(QString source, QString result, bool needRetry, qint64 bytes);

 public slots:
  // Downloads parameter under dialogID, which the core's AbortSyncCall
  // ends, and stores it as path (its folder made when missing).
  void doDownloadAndSave(const QString& parameter, const QString& path, int dialogID);

 private:
  const int m_timeoutSeconds;
  const int m_deadlineSeconds;
};

class HIconImageCacheHelper : public QObject {
  Q_OBJECT
  // What cacheUrl gives for a picture not here (yet).
  Q_PROPERTY(QString defaultPortrait READ defaultPortrait CONSTANT)

 public:
  static HIconImageCacheHelper* instance();
  ~HIconImageCacheHelper() override;

  static QString defaultPortrait();
  // The cache folder: the signed-in account's, "" before any.
  QString cacheFolder() const;
  // The cache file of an address in the cache folder: the MD5 of the whole
  // address and the text after its last dot (".png" when there is none);
  // "" without a folder.
  QString hashName(const QString& source) const;
  // Another account's folders are in use now: the cache is folder (its
  // "cache_icon" folder, made as a picture is stored), and what the cache
  // remembered, waited for or was fetching goes.
  void useAccountFolder(const QString& folder);
  // How long one download may go without data before the default portrait
  // stands in (30 s); for cache objects created afterwards.
  static void setDownloadTimeoutSeconds(int timeoutSeconds);
  // How long one download may take in all, however steadily its bytes come,
  // before the default portrait stands in and the next address goes (120 s);
  // for cache objects created afterwards.
  static void setDownloadDeadlineSeconds(int deadlineSeconds);
  // The most bytes one picture may take: a longer announced length is
  // refused before its body, a longer body cut off as it comes.
  static constexpr qint64 kMaxPictureBytes = 4 * 1024 * 1024;
  // Requests the server refused before the default portrait stands in.
  static constexpr int kMaxRequests = 7;
  static constexpr int kRetryDelayMs = 500;
  static constexpr int kMaxPending = 200;

  Q_INVOKABLE QString cacheUrl(const QString& source);
  // cacheUrl for a picture that has a stand-in of its own (a card's): ""
  // instead of the default portrait while it downloads or when it fails.
  Q_INVOKABLE QString cachedPicture(const QString& source);
  // The person clicked the picture: it is fetched from wherever it is (a
  // web address still), unless it is here or on its way already; one that
  // failed is tried again.
  Q_INVOKABLE void fetchAsked(const QString& source);

 signals:
  void cacheFinished(QString sourceIcon, QString resultIcon);
  void doCache(QString source, QString path, int dialogID);

 public slots:
  void downloadAndSaveReady(const QString& source, const QString& result, bool needRetry, qint64 bytes);

 private:
  friend class HSingleton<HIconImageCacheHelper>;
  friend class HIconImageCacheTestAccess;
  HIconImageCacheHelper();
  // Queues source for download, the newest first.
  void cache(const QString& source);
  // Starts the newest waiting address the gate lets go unless a download
  // runs; an unasked one the gate holds for a click leaves the queue.
  void startNext();
  // Queues source as a fetch nobody asked for.
  void fetchUnasked(const QString& source);

  QThread m_thread;
  QPointer<HIconImageCacheHelperWorker> m_worker;
  QHash<QString, QString> m_cachedUrls;
  QStringList m_pendingSources;
  QHash<QString, int> m_retryCounts;
  // Refused addresses waiting for their retry.
  QSet<QString> m_retryWaiting;
  // Addresses waiting for a click.
  QSet<QString> m_held;
  // Waiting or running addresses nobody asked for.
  QSet<QString> m_unasked;
  QString m_folder;
  // The address downloading, "" while a download of another account's
  // cache ends.
  QString m_inFlight;
  int m_inFlightDialog = 0;
  bool m_downloading = false;
  // The download running is one the gate let through.
  bool m_inFlightUnasked = false;
};
