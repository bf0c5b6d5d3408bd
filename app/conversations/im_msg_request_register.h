// The program-wide register of requests whose answers concern a message:
// downloads (the message's main file or its video), sent under the message
// id, and translations, sent under a dialog id of their own that leads to
// the message here. Request dialog ids of the core count from 10001 and can
// meet message ids, so a message model applies an answer only when it is
// registered here; every model showing the message applies the same answer.
//
// A second download of an id waits until the first one's end (200104),
// since the answer tells neither apart. The register hears every download's
// end itself, whether or not a model shows its row: entries end, and
// waiting downloads start, once every model has seen the answer; work that
// must run once per answer is queued with afterBroadcast and runs after the
// broadcast. GUI thread only.
#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <functional>

template <class T>
class HSingleton;
struct UIMessage;

class ImMsgRequestRegister : public QObject {
  Q_OBJECT

 public:
  enum Kind { None = 0, MainDownload, VideoDownload, Translation };

  static ImMsgRequestRegister* instance();
  ~ImMsgRequestRegister() override;

  // The state (an HGlobal::HDownloadState) a download's end leaves its row
  // in, from the core's result (5: its body was larger than its bound).
  static int downloadStateAfter(int result);

  // Registers a download of message id into path and runs start now, or,
  // while another download of id is outstanding, once that one has ended.
  // The same download (id, kind and path) outstanding already, its answer
  // not yet come, is not queued again. unaskedUrl names the address of a
  // download the person did not ask for ("" for one asked for), whose end
  // the unasked-fetch gate hears. Returns true when started now.
  bool startDownload(int id, bool isVideo, const QString& path, const QString& unaskedUrl,
                     std::function<void()> start);
  // Registers a translation request sent under message id.
  void registerTranslation(int id);
  // Registers a translation of message messageId sent under dialogId.
  void registerTranslation(int dialogId, int messageId);
  // The message a translation sent under dialogId is for; 0 when none is
  // outstanding under it.
  int translationMessage(int dialogId) const;
  // The dialog ids of the translations of message messageId still waiting
  // for their replies, in ascending order.
  QList<int> translationDialogs(int messageId) const;
  // The outstanding request under id (the first download when several wait).
  Kind kindOf(int id) const;
  // Whether a download of message id (its video with isVideo) is
  // outstanding, running or waiting; one whose answer came is not.
  bool isDownloading(int id, bool isVideo) const;

  // Runs action once for (answer, key) after the answer's broadcast has
  // reached every model; later calls with the same answer and key are
  // ignored.
  void afterBroadcast(const UIMessage* answer, const QString& key, std::function<void()> action);

  // Ends the outstanding download of id and starts the next waiting one.
  void finishDownload(int id);
  void finishTranslation(int id);

  // The recalled row a model showed during a recall answer, kept for the
  // once-per-answer work; take removes it.
  void keepRecalledRow(int id, const QVariantMap& row);
  QVariantMap takeRecalledRow(int id);

 public slots:
  // A download's end (200104): an unasked one's end reaches the
  // unasked-fetch gate at once, with what it read (the answer's text),
  // before any model can read its rows again; the download's entry ends
  // after the broadcast.
  void onNotify(const UIMessage* pMsg);

 private slots:
  void runPending();

 private:
  friend class HSingleton<ImMsgRequestRegister>;
  ImMsgRequestRegister();

  struct TWaiting {
    bool isVideo;
    QString path;
    QString unaskedUrl;
    std::function<void()> start;
    // Its answer came; it leaves the list once that answer's broadcast ends.
    bool ended = false;
  };
  // Outstanding downloads by id; the front entry is running.
  QMap<int, QList<TWaiting>> m_downloads;
  // Outstanding translations: dialog id -> message id.
  QMap<int, int> m_translations;
  QSet<QString> m_pendingKeys;
  QList<std::function<void()>> m_pending;
  QMap<int, QVariantMap> m_recalledRows;
};
