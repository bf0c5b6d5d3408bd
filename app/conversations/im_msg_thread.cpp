#include "conversations/im_msg_thread.h"

ImMsgThread::ImMsgThread(QObject* parent) : QObject(parent), m_pWorker(new MsgWorker) {
  m_thread.setObjectName("ImMsgThread");
  m_pWorker->moveToThread(&m_thread);
  m_thread.start();
}

ImMsgThread::~ImMsgThread() {
  m_thread.quit();
  m_thread.wait();
  // The loop has ended, so nothing runs on the worker any more; deleted here
  // rather than by a deferred delete, which needs an event loop that may be
  // gone at the program's end.
  delete m_pWorker;
}
