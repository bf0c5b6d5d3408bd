// The contacts worker's thread: started with its owner's creation, stopped
// and joined with its deletion. The worker lives on that thread and handles
// what the owner hands it there.
#pragma once

#include <QObject>
#include <QThread>

class ContactsWorker : public QObject {
  Q_OBJECT
 public:
  ContactsWorker() = default;
};

class ImContactsThread : public QObject {
  Q_OBJECT
 public:
  explicit ImContactsThread(QObject* parent = nullptr);
  // Stops the thread's event loop, waits for it, then deletes the worker.
  ~ImContactsThread() override;

 private:
  QThread m_thread;
  ContactsWorker* m_pWorker;
};
