// The unread-count worker: one QThread owned by ImSessionThread with one
// SessionWorker moved to it. The worker reads a conversation's stored unread
// count or its @ mark through the core, off the GUI thread; requests and
// results travel only as queued signals, and every count request carries a
// ticket that its result returns, so the list can drop results it asked for
// before a reset.
#pragma once

#include <QObject>
#include <QString>

class QThread;

class SessionWorker : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

 signals:
  void msgCountChange(QString account, int count, quint64 ticket);
  void msgAtFlagChange(QString account, int nFlag);

 public slots:
  // Reports the stored unread count of the conversation, also when it is 0;
  // nothing for a type other than 0 (one-to-one) or 1 (group), or when the
  // query fails.
  void doUpdateMsgCount(QString account, int type, quint64 ticket);
  // Reports 1 when a stored group message mentions the user, else 2 when
  // one mentions everybody, else 0.
  void doUpdateAtFlag(QString account);
};

class ImSessionThread : public QObject {
  Q_OBJECT
 public:
  // Starts the thread at once, at the creating thread's priority.
  explicit ImSessionThread(QObject* parent = nullptr);
  // Asks the thread to quit and waits for it without a limit.
  ~ImSessionThread() override;

 signals:
  void updateMsgCount(QString account, int type, quint64 ticket);
  void updateAtFlag(QString account);
  void msgCountChange(QString account, int count, quint64 ticket);
  void msgAtFlagChange(QString account, int nFlag);

 private:
  QThread* m_pThread;
  SessionWorker* m_pWorker;
};
