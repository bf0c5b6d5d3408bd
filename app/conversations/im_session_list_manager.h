// The conversation list: one ImMsgEntity row per conversation (peer account
// or group id), loaded from vd_messagenew, with the pinned conversations in
// a block at the top and the others newest first. It follows every message
// the other models hand it, pins and unpins on the server, and keeps rows'
// unread counts and @ marks through the count worker (ImSessionThread). The
// total unread count it publishes is always the sum over the rows that are
// not muted. GUI thread only.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>

#include "core/im_base_list_model.h"

template <class T>
class HSingleton;
struct UIMessage;
class ImMsgEntity;
struct ImSessionListManagerPrivate;

class ImSessionListManager : public ImBaseListModel {
  Q_OBJECT
  Q_PROPERTY(int toppedSessionCount READ toppedSessionCount WRITE setToppedSessionCount NOTIFY toppedSessionCountChanged)
 public:
  static ImSessionListManager* instance();
  ~ImSessionListManager() override;

  // Rebuilds the list from the account database; emits dataComplete unless
  // the query fails (the list then stays empty).
  Q_INVOKABLE void initData();
  // Removes every row (nothing when there is none).
  Q_INVOKABLE void wipeData();
  // Applies one message map: the conversation's row takes its preview and
  // moves up (with "Auto_Move_To_Top"), or a new row is placed by time.
  // isEmpty only makes sure the row exists (opening a conversation): an
  // existing row keeps its preview and its place.
  Q_INVOKABLE void updateData(QVariantMap map, bool isEmpty = false);
  // Unpins (on the server too), then deletes the stored conversation and its
  // row; the row goes even when the statements fail.
  Q_INVOKABLE void removeSession(QString account);
  // Asks the worker for the stored unread count; type 0 one-to-one, 1 group.
  Q_INVOKABLE void updateMsgCount(QString account, int type);
  // Asks the worker for the @ mark of a group conversation.
  Q_INVOKABLE void updateAtFlag(QString account);
  // Marks a conversation read: its count 0, its stored messages read, and
  // any count asked for before now dropped when it comes back.
  Q_INVOKABLE void resetUnReadMsgCount(QString account);
  Q_INVOKABLE void clearAllUnReadMsgCount();
  Q_INVOKABLE int unReadMsgCount(QString account);
  Q_INVOKABLE void resetAtflag(QString account);
  // The first row with unread messages; 0 when none.
  Q_INVOKABLE int getNextUnReadIndex();
  // Fields of the row at index; "" or 0 out of range.
  Q_INVOKABLE QString getSessionAccount(int index);
  Q_INVOKABLE QString getSessionName(int index);
  Q_INVOKABLE QString getSessionIcon(int index);
  Q_INVOKABLE int getSessionTotype(int index);
  Q_INVOKABLE int getSessionTitle(int index);
  Q_INVOKABLE int getSessionChampFlag(int index);
  // The account's row index; -1 without a row.
  Q_INVOKABLE int getSessionIndex(QString account);
  Q_INVOKABLE int getSessionTotypeByAccount(QString account);
  // The account's row, or null.
  Q_INVOKABLE ImMsgEntity* getSession(const QString& account);
  Q_INVOKABLE bool containsSession(const QString& account);
  Q_INVOKABLE void setSessionName(QString account, QString name);
  // 1 when a stored group message of the conversation carries atflag = flag.
  Q_INVOKABLE int searchAtMsg(QString account, int flag);
  // The sum of the unread counts of the rows that are not muted.
  Q_INVOKABLE int getAllUnReadMsgCount();
  // Pins at once and asks the server; beyond the limit only
  // setTopSessionExceedAllowMaximum is emitted. A refusal restores the
  // core's list.
  Q_INVOKABLE void setTop(QString account);
  Q_INVOKABLE void cancelTop(QString account);
  Q_INVOKABLE bool checkTop(QString account);

  int toppedSessionCount();
  int setToppedSessionCount(int count);

  // Publishes the recomputed total through the open conversation's model.
  void doUpdateUnReadMsgCount();
  // Adds the display keys of a conversation (names, icons, mute, recall text).
  void updateMap(QVariantMap& map, const QString& account);
  // Places loaded rows (newest first) with the pinned ones on top.
  void parseData(const QList<QObject*>& itemList);
  // Deletes the stored conversation and marks its messages deleted and
  // read; false when a statement fails (the second is skipped then).
  bool removeSessionFromDB(const QString& account);
  // Re-forms the pinned block after the core's pinned list changed.
  void resetCurentTopList();
  // The row for a new unpinned conversation: above the first unpinned row
  // that is not newer.
  int findInsertRow(ImMsgEntity* entity);

 signals:
  void dataComplete();
  void currentSessionUnReadMsgReceived(int unReadMsgCount);
  void setTopSessionExceedAllowMaximum();
  void toppedSessionCountChanged();
  void delFriendSignal(QStringList accounts);

 public slots:
  void onNotify(const UIMessage* pMsg);
  // A count the worker read for the ticket's request: dropped when the row
  // is gone or was reset after the request; otherwise the row takes it (or,
  // for the conversation open in the active window, it is announced).
  void onMsgCountChange(QString account, int count, quint64 ticket);
  void onMsgAtFlagChange(QString account, int atFlag);

 private:
  friend class HSingleton<ImSessionListManager>;
  ImSessionListManager();

  // Whether a conversation's unread count shows on its row: not while it is
  // open in the active window.
  bool countsHere(const QString& account) const;
  // The asks of updateMsgCount and updateAtFlag, a whole list (a load's) in
  // one call to the worker.
  void updateMsgCounts(const QStringList& accounts, const QList<int>& types);
  void updateAtFlags(const QStringList& accounts);

  // Empties a list that has rows: rows, pinned lists, counts on their way.
  void wipeRows();
  // A new row of the map, its group marks following the group manager
  // through the list (see followGroupMarks).
  ImMsgEntity* makeRow(const QVariantMap& map);
  // Enters a new row in the account map and follows its count and mute.
  void adopt(const QString& account, ImMsgEntity* entity);
  // Moves a row to the top of its block (pinned or not).
  void moveToBlockTop(ImMsgEntity* entity);
  void sendTopRequest(const char* member, const QString& account);
  void onTopReply(const UIMessage* pMsg);
  // Takes the core's pinned list again and reshapes the block.
  void reloadTopList();
  // Publishes the total again once the current event has been handled.
  void queuePublish();

  QList<QObject*> m_rows;
  std::unique_ptr<ImSessionListManagerPrivate> d;
};
