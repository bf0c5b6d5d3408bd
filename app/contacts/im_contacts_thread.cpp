#include "contacts/im_contacts_thread.h"

#include "core/app_log.h"

ImContactsThread::ImContactsThread(QObject* parent) : QObject(parent), m_pWorker(new ContactsWorker) {
  m_pWorker->moveToThread(&m_thread);
  m_thread.setObjectName("contacts worker");
  m_thread.start();
}

// The worker is deleted here, once its thread has ended: a deferred deletion
// would wait for an event loop that no longer runs.
ImContactsThread::~ImContactsThread() {
  VLOG;
  m_thread.quit();
  m_thread.wait();
  delete m_pWorker;
}
