// The unread-count worker: one QThread owned by ImSessionThread with one
// SessionWorker moved to it. The worker reads a conversation's stored unread
// count or its @ mark through the core, off the GUI thread; requests and
// results travel only as queued signals, and every count request carries a
// ticket that its result returns, so the list can drop results it asked for
// before a reset.
#pragma once

#include <QHash>
#include <QObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>

class QThread;

class SessionWorker : public QObject {
  Q_OBJECT
 public:
  // issued is the last ticket handed to a count request (owned by the
  // caller, raised before each request is sent); it tells the worker how
  // many requests wait behind the one it reads.
  explicit SessionWorker(const std::atomic<quint64>* issued, QObject* parent = nullptr);

 signals:
  void msgCountChange(QString account, int count, quint64 ticket);
  void msgAtFlagChange(QString account, int nFlag);

 public slots:
  // The requests of a list, in order: accounts[i] of types[i] with the
  // ticket firstTicket + i (doUpdateMsgCount).
  void doUpdateMsgCounts(QStringList accounts, QList<int> types, quint64 firstTicket);
  // doUpdateAtFlag for each account, in order.
  void doUpdateAtFlags(QStringList accounts);

 private:
  // Reports the stored unread count of the conversation, also when it is 0;
  // nothing for a type other than 0 (one-to-one) or 1 (group), or when the
  // query fails. With many requests waiting, every conversation's count is
  // read at once and answers the requests sent before that read.
  void doUpdateMsgCount(const QString& account, int type, quint64 ticket);
  // Reports 1 when a stored group message mentions the user, else 2 when
  // one mentions everybody, else 0.
  void doUpdateAtFlag(const QString& account);
  // Reads every stored count into m_counts; false when the query fails.
  bool readAllCounts();

  const std::atomic<quint64>* m_issued;
  // Every conversation's count as read when the requests up to
  // m_countsCover had been sent.
  QHash<QString, int> m_counts;
  quint64 m_countsCover = 0;
};

class ImSessionThread : public QObject {
  Q_OBJECT
 public:
  // Starts the thread at once, at the creating thread's priority.
  explicit ImSessionThread(QObject* parent = nullptr);
  // Asks the thread to quit and waits for it without a limit.
  ~ImSessionThread() override;

  // The first of count consecutive tickets for count requests: raise them,
  // then emit updateMsgCounts with it.
  quint64 nextTickets(quint64 count) { return m_issued.fetch_add(count, std::memory_order_release) + 1; }

 signals:
  // Requests go as lists, one queued call each: a load asks for thousands,
  // and one call each kept both threads waking each other.
  void updateMsgCounts(QStringList accounts, QList<int> types, quint64 firstTicket);
  void updateAtFlags(QStringList accounts);
  void msgCountChange(QString account, int count, quint64 ticket);
  void msgAtFlagChange(QString account, int nFlag);

 private:
  std::atomic<quint64> m_issued{0};
  QThread* m_pThread;
  SessionWorker* m_pWorker;
};
