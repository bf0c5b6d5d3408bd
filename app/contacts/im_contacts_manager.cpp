#include "contacts/im_contacts_manager.h"

#include "core/singletons.h"
#include "core/stand_in_calls.h"
#include "core/ui_message.h"

ImContactsManager* ImContactsManager::instance() { return HSingleton<ImContactsManager>::instance(); }

ImContactsManager::ImContactsManager() : ImBaseListModel(nullptr, &m_rows) {
  recordStandInCall("ImContactsManager");
  subscribeToNotify(this);
}

ImContactsManager::~ImContactsManager() { recordStandInCall("~ImContactsManager"); }

QString ImContactsManager::getSummary(const QString& account) {
  recordStandInCall("ImContactsManager::getSummary " + account);
  return QString();
}

int ImContactsManager::getUserid(const QString& account) {
  recordStandInCall("ImContactsManager::getUserid " + account);
  return 0;
}

int ImContactsManager::getChampflag(const QString& account) {
  recordStandInCall("ImContactsManager::getChampflag " + account);
  return 0;
}

void ImContactsManager::onNotify(const UIMessage* pMsg) { recordStandInCall(QString("ImContactsManager::onNotify %1").arg(pMsg->m_Method)); }

void ImContactsManager::wipeData() { recordStandInCall("ImContactsManager::wipeData"); }
