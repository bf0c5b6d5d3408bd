// The base of the three message list models (open conversation, history
// browser, message search). It turns rows of the account database into
// message maps and maps into ImMsgEntity rows, pages through a conversation
// with the SQL its subclass supplies, downloads message media, recalls
// messages, marks rows as selected, and applies the core's answers that
// concern rows already shown. Its state lives in the head of the
// subclass's private record (sessionData). GUI thread only, except
// readMessageRows, which the search worker may call.
#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include "core/im_base_list_model.h"

class ImMsgEntity;
class TAPIInterface;
struct UIMessage;

// The bound of a message's file: the program sends none this large, and
// fetches none larger.
constexpr qint64 kMaxMessageFileSize = 50 * 1024 * 1024;

// The head of every subclass's private record.
struct ImSessionBasePrivate {
  // The "notify" kind of the last group notification turned into text.
  QString m_sNotify;
  // Message id -> whether the download started last for it is the video.
  QMap<int, bool> m_oIsVideoDownloadMap;
  // Message id -> its row: the test of whether a message is shown.
  QMap<int, ImMsgEntity*> listMap;
  // Send time of the previous row read (showTime rule).
  QDateTime m_oLastMessageTime;
  QString m_sCurrentSessionId;
  int m_nCurrentSessionType = 0;
  int m_nPageCount = 0;
  // Rows read so far: the offset of the next page.
  int m_nLoadedCount = 0;
  bool m_bNoMoreMsg = false;
  // Rows whose unasked fetch the gate answered Later: message id -> the
  // address, asked again when a running fetch ends.
  QMap<int, QString> m_oWaitingForRoom;
};

// Rows of one query handle as plain maps: the columns, showTime and the
// remark's per-type keys, nothing that needs the GUI thread. rowsRead counts
// every row looked at, recall notices included, so the next page starts
// after all of them.
struct TMessageRows {
  QList<QVariantMap> maps;
  int rowsRead = 0;
};

// Reads the rows of handle (see parseSqlParamToMsgs); lastTime carries the
// send time of the previous row in and out. Any thread.
TMessageRows readMessageRows(TAPIInterface* db, long handle, int fromMsgid, bool isGroupNotifyAccount,
                             QDateTime* lastTime);

class ImSessionBase : public ImBaseListModel {
  Q_OBJECT
  Q_PROPERTY(QString currentSessionId READ currentSessionId WRITE setCurrentSessionId NOTIFY currentSessionIdChanged)
  Q_PROPERTY(int currentSessionType READ currentSessionType WRITE setCurrentSessionType NOTIFY currentSessionTypeChanged)
  Q_PROPERTY(bool noMoreMsg READ noMoreMsg WRITE setNoMoreMsg NOTIFY noMoreMsgChanged)

 public:
  ImSessionBase(QObject* parent, QList<QObject*>* list);
  ~ImSessionBase() override;

  // The SQL of one page of rows in the column order of the message map; ""
  // when there is nothing to query.
  virtual QString getQuerySql(const QString& account, int type, int offset, int count) = 0;
  // The signed-in account.
  virtual QString getMyAccount() = 0;
  // The subclass's private record, whose head is ImSessionBasePrivate.
  virtual ImSessionBasePrivate* sessionData() = 0;

  QString currentSessionId();
  void setCurrentSessionId(const QString& id);
  int currentSessionType();
  void setCurrentSessionType(int type);
  bool noMoreMsg();
  void setNoMoreMsg(bool noMore);

  // Rows of a query handle as finished message maps (contacts, sentences,
  // local paths, downloads of missing media); rows after the one whose
  // msgid is fromMsgid are dropped when fromMsgid > 0.
  QList<QVariantMap> parseSqlParamToMsgs(long sqlparam, int fromMsgid, bool isgroupnotifyaccount);
  QList<QVariantMap> parseSqlParamToMsgs(long sqlparam, bool isgroupnotifyaccount);
  // One page as maps; empty for an empty SQL or a failed query.
  QList<QVariantMap> queryMessages(const QString& account, int type, int offset, int count);
  // Appends the maps not shown yet as rows; returns the number of maps, or
  // 0 when none was new. The offset grows by the number of maps.
  int parseData(const QList<QVariantMap>& array, bool noRowSignals);
  // Reads and appends the next page; returns the rows read (recall notices
  // and rows already shown included), 0 only at the end of the history.
  int loadMessage(const QString& account, int type, int offset, bool noRowSignals, int count);
  // Moves the offset past one row the subclass put in the list itself, so
  // the next page does not read it again.
  void noteRowInserted();
  // Moves it back over one shown row the store no longer lists, so the next
  // page does not skip one.
  void noteRowRemoved();

  // Fetches a message's file (its video with isVideo) into filePath, as the
  // person asked: from any http or https address, bounded by the size the
  // message announces plus 64 KiB (at most kMaxMessageFileSize); a larger
  // body keeps nothing and the row reads DownloadTooLarge.
  Q_INVOKABLE void downloadFile(int id, QString url, QString filePath, bool isVideo = false);
  Q_INVOKABLE QString getGroupNotifyContent(QString content);
  Q_INVOKABLE QString getRevokeMsgRemarkString(QString revokerAccount, QString msgFromAccount, int sendFlag);
  Q_INVOKABLE bool checkFileExists(QString path);
  Q_INVOKABLE void setSelected(int id, bool selected);
  // Selects rows fromIndex..toIndex (either order) except notices, money
  // rows and recalled rows; returns how many were selected.
  Q_INVOKABLE int select(int fromIndex, int toIndex);
  Q_INVOKABLE void recallMsg(int id);
  Q_INVOKABLE void recallSelectedMsg();
  Q_INVOKABLE bool checkVideoDownloadMap(int id);
  Q_INVOKABLE void removeFromVideoDownloadMap(int id);
  // Clears both counters, then the rows.
  Q_INVOKABLE void resetStatus();
  // Deletes every row when any is shown.
  Q_INVOKABLE void wipeData();

  // Store the chosen local path of message id; false when the update fails.
  bool updateLocalPath(int id, const QString& path);
  bool updateORILocalPath(int id, const QString& path);
  bool isGroupNotifyAccount(const QString& account);
  int loadedCount();

 signals:
  void currentSessionIdChanged();
  void currentSessionTypeChanged();
  void noMoreMsgChanged();
  void recallMsgNotify(int dialogID);

 public slots:
  // Not virtual: a subclass connects its own onNotify, and both run, this
  // one first.
  void onNotify(const UIMessage* pMsg);

 protected:
  // Contacts, sentences, local paths and downloads for maps read off the
  // GUI thread.
  void finishMaps(QList<QVariantMap>* maps);
  // Row objects for the maps whose id no row has yet, entered in listMap
  // (not yet in the model).
  QList<QObject*> newRows(const QList<QVariantMap>& array);
  // A video row without a usable place for its full file gets one (the
  // video folder, named by the file's address), stored with the row.
  void chooseVideoPath(QVariantMap* map);
  // True for the core's answer to a request of a session that is no longer
  // current (another account's send or recall, held over a switch): it
  // names another account's row and must reach no view of this one.
  static bool isEndedSessionAnswer(const UIMessage* pMsg);
  // Fetches the file of a row the person has not asked for (a picture, a
  // voice message, a video's frame), bounded by what its message announces,
  // as the unasked-fetch gate allows: an address elsewhere than the
  // service's storage leaves the row's placeholder until the person clicks
  // it; an address fetched already (or being fetched) gives the row that
  // file; a failed one, or one past today's budget, shows why in the row's
  // state (set in *row and on its shown row, if any); one that must wait
  // for a running fetch to end shows as downloading and is asked again then.
  void fetchUnasked(QVariantMap* row, const QString& url, const QString& filePath);

 private:
  void finishFileRow(QVariantMap* map);
  // Sets the file state of a row in *row and on its shown row, if any; a
  // path given becomes the row's file, stored with its message.
  void showFileState(QVariantMap* row, int state, const QString& path);
  // An unasked fetch into path ended in state: the shown rows waiting for
  // that file take the state.
  void applyUnaskedEnd(const QString& path, int state);
  // Asks the gate again for the shown rows it answered Later, newest first;
  // those no longer shown, or whose file is on its way, are dropped.
  void askAgainForWaitingRows();
  // Registers and starts the download of message id's file (its video with
  // isVideo) into filePath, of at most bound bytes; an unasked one's end
  // reaches the unasked-fetch gate, and one asked for goes ahead of every
  // unasked one.
  void startDownload(int id, const QString& url, const QString& filePath, bool isVideo, qint64 bound, bool unasked);
  // Reads one page; the rows read are counted in rowsRead.
  TMessageRows readPage(const QString& account, int type, int offset, int count);
  int appendRows(const QList<QVariantMap>& array, int rowsRead, bool noRowSignals);
  bool updatePath(const char* column, int id, const QString& path);
  void applyRecallReply(const UIMessage* pMsg);
};
