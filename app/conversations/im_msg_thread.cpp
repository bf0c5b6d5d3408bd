#include "conversations/im_msg_thread.h"

ImMsgThread::ImMsgThread(QObject* parent) : QObject(parent), m_pWorker(new MsgWorker) {
  m_thread.setObjectName("ImMsgThread");
  m_pWorker->moveToThread(&m_thread);
  // The worker dies on its own thread once the loop ends.
  connect(&m_thread, &QThread::finished, m_pWorker, &QObject::deleteLater);
  m_thread.start();
}

ImMsgThread::~ImMsgThread() {
  m_thread.quit();
  m_thread.wait();
}
