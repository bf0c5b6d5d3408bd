// The contacts worker's thread: started with its owner's creation, stopped
// and joined with its deletion. The worker lives on that thread, reads the
// contacts files handed to it there and hands the numbers it found back by
// a signal, so nothing of the owner is touched off the GUI thread.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

class ContactsWorker : public QObject {
  Q_OBJECT
 public:
  ContactsWorker() = default;

  // The telephone number of each card of a contacts file (a path or a
  // "file:" URL), spaces removed; cards without a valid number give none.
  static QStringList readMobiles(const QString& filePath);

 public slots:
  // Reads the file and emits mobilesRead; an empty path does nothing.
  void doBatchInvite(QString filePath);

 signals:
  void mobilesRead(QStringList mobiles);
};

class ImContactsThread : public QObject {
  Q_OBJECT
 public:
  explicit ImContactsThread(QObject* parent = nullptr);
  // Stops the thread's event loop, waits for it, then deletes the worker.
  ~ImContactsThread() override;

 signals:
  // Queued to the worker's thread.
  void batchInvite(QString filePath);
  // The worker's numbers, emitted on the worker's thread.
  void mobilesRead(QStringList mobiles);

 private:
  QThread m_thread;
  ContactsWorker* m_pWorker;
};
