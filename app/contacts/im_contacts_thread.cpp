#include "contacts/im_contacts_thread.h"

#include <QUrl>

#include "contacts/vcard.h"
#include "core/app_log.h"

QStringList ContactsWorker::readMobiles(const QString& filePath) {
  // A "file:" URL names a local file; its path keeps the leading "/" and
  // has escapes such as "%20" decoded.
  const QString path = filePath.startsWith("file:") ? QUrl(filePath).toLocalFile() : filePath;
  VLOG << "sPath = " << path;
  const QList<vCard> cards = vCard::readFile(path);
  VLOG << "cards = " << cards.size();
  QStringList mobiles;
  for (const vCard& card : cards) {
    const vCardField field = card.findField("TEL");
    if (!field.isValid()) continue;
    const QString value = field.joinedValue().remove(' ');
    VLOG << "sValue = " << value;
    mobiles << value;
  }
  return mobiles;
}

void ContactsWorker::doBatchInvite(QString filePath) {
  VLOG << filePath;
  if (filePath.isEmpty()) return;
  emit mobilesRead(readMobiles(filePath));
}

ImContactsThread::ImContactsThread(QObject* parent) : QObject(parent), m_pWorker(new ContactsWorker) {
  m_pWorker->moveToThread(&m_thread);
  connect(this, &ImContactsThread::batchInvite, m_pWorker, &ContactsWorker::doBatchInvite);
  connect(m_pWorker, &ContactsWorker::mobilesRead, this, &ImContactsThread::mobilesRead, Qt::DirectConnection);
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
