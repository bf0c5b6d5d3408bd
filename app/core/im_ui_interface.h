// The program's one door to the IM core: the subclass of the library's
// facade, created before main and kept for the whole run. It starts and stops
// the core, turns every delivery of the core's callback into a UIMessage
// broadcast on the GUI thread through ImNotifyManager, builds request URLs
// from request paths, and offers the managers small file, time, size, JSON
// and picture utilities.
#pragma once

#include <QMap>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <shared_mutex>

#include "api/api_interface.h"
#include "core/im_notify_manager.h"
#include "core/ui_message.h"

// The callback registered with the core: copies the delivery into a
// UIMessage and hands it to the hub. Code 100001 is only logged.
void ui_CallBack(int method, int status, int dialogID, int timer, const char* text);

class ImUiInterface : public TAPIInterface {
 public:
  // The single object; never null once static initialisation is over.
  static ImUiInterface* instance();

  // The hub; null after releaseInterface.
  ImNotifyManager* notifyManager() const;

  // Starts the core in its fixed order (Init, callback, TLS unless the build
  // type is 1, HTTP log, nation prefixes, server, device type, request
  // paths, Run, then the product configuration download unless the build
  // type is 1). VORDA_SERVER=host:port, when valid, replaces the server
  // first. Results of the core's calls are not checked.
  void initInterface();
  // Stops the core: no delivery reaches the hub from the start of this call,
  // the core's threads are joined, then the hub (with any delivery still
  // queued to it) is deleted.
  void releaseInterface();

  // Index 0: the first IPv4 address of the host that is not 127.0.0.1, else
  // "127.0.0.1"; any other index: "". The text stays valid until this
  // thread's next call.
  const char* GetIPAddress(int index) override;

  // Takes one message over and queues it to the hub (utf8 as the hub's
  // post takes it); dropped (freed) once releaseInterface has begun.
  void notify(std::unique_ptr<UIMessage> pMsg, QByteArray utf8 = QByteArray());

  // ---- Request URLs ----
  // The full URL of a known request path on its server kind, the open-API
  // host joined with one of the two web-page paths, else "".
  QString getUrl(const QString& path);
  // Stores the web-page host without one trailing "/".
  void setOpenApiHost(const QString& host);
  // The first value of `key` in the URL's query, decoded after the query is
  // split ("" when either argument is empty or the key is absent).
  QString queryUrlItemValue(const QString& url, const QString& key);
  // Takes the server host and port from the product configuration file an
  // earlier run downloaded: an "IM_SERVER_URL" that is a non-empty text and
  // an "IM_SERVER_PORT" that is a number in 1-65535 replace the values in
  // force; anything else leaves them.
  void initServerConfig();
  bool isTest() const;

  // The server handed to the core (built-in, product configuration,
  // VORDA_SERVER, in that order of precedence from last to first).
  QString serverAddress() const { return m_sServerAddress; }
  int serverPort() const { return m_nServerPort; }
  QString productCfgPath() const { return m_sProductCfgPath; }

  // ---- Utilities (any thread) ----
  // A "file:" URL is read as its local path; any other text is a path.
  static QString removeFilePrefix(const QString& url);
  // True when the path (after removeFilePrefix) names an existing regular file.
  static bool checkFileExists(const QString& path);
  // The members of a JSON object text; empty for anything else.
  static QVariantMap convJsonToVariantMap(const QString& json);
  // A free name beside an existing file: complete base name + "_n" + "." +
  // suffix (no dot when there is no suffix), n from 1. A path that does not
  // name an existing file comes back unchanged.
  static QString distinct(const QString& file);
  // Runs one statement on the account database; true on success.
  bool execSql(const QString& sql);
  // The name without any "/" or "\".
  static QString formatFileName(const QString& name);
  // The other party of a one-to-one message: touser unless it is the own
  // account, then fromuser.
  static QString getSessionAccount(const QString& fromuser, const QString& touser);
  static QString getCurrentTime();
  static QString getCurrentMSecs();
  // The file name of an existing file, "" otherwise.
  static QString getFileName(const QString& path);
  // The size of an existing file, 0 otherwise.
  static qint64 getFileSize(const QString& path);
  // The displayed size of a picture (orientation applied for JPEG), or
  // -1 x -1 when the file does not exist or cannot be read.
  static QSize getImageSize(const QString& path);
  // The size as a whole number of its largest unit above 1024: "1024B",
  // "1KB", "1023KB", "4MB", up to "TB".
  static QString getSizeStr(qint64 size);
  // Creates the folder with its parents; true when it exists afterwards.
  static bool makePath(const QString& path);
  // Re-encodes a picture with its orientation applied; with compress also
  // shrinks it into 720 wide (landscape) or 1280 high by at most 720 wide.
  // Returns newPath on success, else pathIn (also for GIFs and, with
  // compress, for non-picture suffixes).
  static QString reducePixel(const QString& pathIn, const QString& newPath, bool compress);
  // Deletes an existing file; false when there is none or deletion fails.
  static bool removeFile(const QString& path);

 private:
  ImUiInterface();
  void fillRequestPaths();
  // VORDA_SERVER=host:port, when set and valid, becomes the server.
  void applyServerOverride();

  QString m_sServerAddress;
  int m_nServerPort;
  std::unique_ptr<ImNotifyManager> m_pNotifyManager;
  QMap<QString, QString> m_requestPaths;
  QString m_sOpenApiHost;
  QString m_sProductCfgPath;

  // Guards the hand-over to the hub against its deletion: deliveries share
  // it, the stop takes it alone.
  mutable std::shared_mutex m_hubMutex;
  bool m_bClosing = false;

  static QStringList s_sizeUnits;
};

// Connects the hub's notify to the manager's onNotify (automatic mode), as
// every manager does in its constructor; nothing once the hub is gone.
template <class T>
void subscribeToNotify(T* manager) {
  if (ImNotifyManager* hub = ImUiInterface::instance()->notifyManager())
    QObject::connect(hub, &ImNotifyManager::notify, manager, &T::onNotify);
}
