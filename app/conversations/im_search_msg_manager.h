// The message results of the global search: for a search text, one row per
// conversation whose plain text messages hold its letters, digits and
// ideographs in order (its newest match, with the conversation's name,
// picture and number of matches), newest conversation first; for one
// conversation, every matching message. filterMsg and filterMsgByAccount
// search on the calling thread; grepMsg runs the conversation search on the
// search thread and adds its rows when they come back, unless a later
// search has started. Rows change on the GUI thread only; each search
// starts by dropping the rows of the last one.
#pragma once

#include <QList>
#include <QVariantMap>
#include <memory>

#include "conversations/im_session_base.h"

template <class T>
class HSingleton;
class ImSearchMsgThread;

// The private record: the base's head, the search thread, and the ticket of
// the latest search, which a grepMsg's answer must carry to be shown.
struct ImSearchMsgManagerPrivate : ImSessionBasePrivate {
  std::unique_ptr<ImSearchMsgThread> m_pThread;
  quint64 m_nTicket = 0;
};

class ImSearchMsgManager : public ImSessionBase {
  Q_OBJECT
 public:
  static ImSearchMsgManager* instance();
  // Drops the rows, then stops the search thread (waiting for a search
  // under way); its answer is never shown.
  ~ImSearchMsgManager() override;

  // This model does not page: the empty query.
  QString getQuerySql(const QString& account, int type, int offset, int count) override;
  // The core's signed-in account.
  QString getMyAccount() override;
  ImSessionBasePrivate* sessionData() override;

  // The conversation search at once: up to size conversations (20 when
  // size <= 0). A key without letters, digits or ideographs only clears the
  // rows. grepMsgFinished follows in every case.
  Q_INVOKABLE void filterMsg(QString key, int size = 3);
  // The matching messages of one conversation at once; grepMsgFinished
  // follows in every case.
  Q_INVOKABLE void filterMsgByAccount(QString key, QString sAccountId, bool isGroup);
  // The conversation search on the search thread; the rows and
  // grepMsgFinished come later, and never for a search superseded by
  // another one meanwhile. A key without a pattern clears the rows and
  // finishes at once.
  Q_INVOKABLE void grepMsg(QString key, int size = 3);

 signals:
  void grepMsgFinished();

 public slots:
  // A search thread's answer: shown when ticket is the latest search's.
  void onFinished(QList<QVariantMap> maps, quint64 ticket);

 private:
  friend class HSingleton<ImSearchMsgManager>;
  ImSearchMsgManager();

  // Starts a search: drops the rows and any answer on its way; returns the
  // new search's ticket.
  quint64 startSearch();
  // Finishes maps read off the GUI thread (senders, conversations' names
  // and pictures), adds them as rows and emits grepMsgFinished.
  void showConversations(QList<QVariantMap> maps);

  QList<QObject*> m_rows;
  std::unique_ptr<ImSearchMsgManagerPrivate> d;
};
