// The message search's statements and its worker thread. The searches read
// rows into plain maps only (columns, remark keys, the conversation's
// account and match count), nothing that needs the GUI thread, so the same
// functions serve the GUI thread's searches and the worker. ImSearchMsgThread
// owns one QThread with one SearchMsgWorker moved to it; a search travels
// there and its maps come back only as queued signals, each with the ticket
// of the search that asked, so the model can drop a superseded search.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class QThread;

class SearchMsgWorker : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  // The LIKE pattern of a key, matching a text that contains the key as
  // typed (ASCII letters in either case): the key between two "%", its own
  // "%", "_" and "\\" escaped with "\\"; "" for an empty key.
  static QString searchPattern(const QString& key);
  // The conversation search: one map per conversation whose plain text
  // messages match key (system accounts, deleted and recalled messages and
  // groups the user is not in left out): its newest match (send time, then
  // id) with "account" (peer or group id) and "sendMsgCount" (its matches),
  // newest conversation first, at most size conversations (20 when size <=
  // 0). me is the signed-in account. Empty for a key without a pattern or
  // when a statement fails. Any thread.
  static QList<QVariantMap> grepConversations(const QString& key, int size, const QString& me);
  // The matching plain text messages of one conversation (a group's only
  // while the user is in it), newest first (send time, then id). Empty for a
  // key without a pattern or when the statement fails. Any thread.
  static QList<QVariantMap> doFilterMsgByAccount(const QString& key, const QString& sAccountId, bool isGroup);

  // The statements of the searches, the pattern bound to their one "?". The
  // conversation search's rows are (id of the newest match, account, match
  // count), newest first; its messages are then read by id.
  static QString conversationSearchSql(int size, const QString& me);
  static QString messagesByIdSql(const QStringList& ids);
  static QString accountSearchSql(const QString& sAccountId, bool isGroup);

 signals:
  void grepMsgFinished(QList<QVariantMap> maps, quint64 ticket);

 public slots:
  // grepConversations, answered with the ticket.
  void doGrepMsg(QString key, int size, QString me, quint64 ticket);
};

class ImSearchMsgThread : public QObject {
  Q_OBJECT
 public:
  // Starts the thread at once, at the creating thread's priority.
  explicit ImSearchMsgThread(QObject* parent = nullptr);
  // Asks the thread to quit and waits for it without a limit; answers not
  // yet delivered are dropped with this object.
  ~ImSearchMsgThread() override;

 signals:
  void grepMsg(QString key, int size, QString me, quint64 ticket);
  void grepMsgFinished(QList<QVariantMap> maps, quint64 ticket);

 private:
  QThread* m_pThread;
  SearchMsgWorker* m_pWorker;
};
