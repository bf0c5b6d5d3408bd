// The sending worker thread of the open conversation: one QThread with one
// MsgWorker moved to it, started at construction and stopped (quit, then an
// unlimited wait) at destruction. The worker is reached only through queued
// signals; it has no work of its own yet, so the thread waits idle.
#pragma once

#include <QObject>
#include <QThread>

class MsgWorker : public QObject {
  Q_OBJECT
 public:
  MsgWorker() = default;
};

class ImMsgThread : public QObject {
  Q_OBJECT
 public:
  explicit ImMsgThread(QObject* parent = nullptr);
  ~ImMsgThread() override;

  bool isRunning() const { return m_thread.isRunning(); }
  MsgWorker* worker() const { return m_pWorker; }

 private:
  QThread m_thread;
  MsgWorker* m_pWorker;
};
