#include "contacts/im_contacts_thread.h"

#include "core/app_log.h"

ImContactsThread::ImContactsThread(QObject* parent) : QObject(parent), m_pWorker(new ContactsWorker) {
  m_pWorker->moveToThread(&m_thread);
  connect(&m_thread, &QThread::finished, m_pWorker, &QObject::deleteLater);
  m_thread.setObjectName("contacts worker");
  m_thread.start();
}

ImContactsThread::~ImContactsThread() {
  VLOG;
  m_thread.quit();
  m_thread.wait();
}
