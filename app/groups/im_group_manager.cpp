#include "groups/im_group_manager.h"

#include "core/singletons.h"
#include "core/stand_in_calls.h"
#include "core/ui_message.h"

ImGroupManager* ImGroupManager::instance() { return HSingleton<ImGroupManager>::instance(); }

ImGroupManager::ImGroupManager() : ImBaseListModel(nullptr, &m_rows) {
  recordStandInCall("ImGroupManager");
  subscribeToNotify(this);
}

ImGroupManager::~ImGroupManager() { recordStandInCall("~ImGroupManager"); }

void ImGroupManager::wipeData() { recordStandInCall("ImGroupManager::wipeData"); }

bool ImGroupManager::getIsAdmin(const QString& account) {
  recordStandInCall("ImGroupManager::getIsAdmin " + account);
  return false;
}

bool ImGroupManager::getIsOwner(const QString& account) {
  recordStandInCall("ImGroupManager::getIsOwner " + account);
  return false;
}

void ImGroupManager::saveIsSyncAccounts(const QStringList& accounts) {
  recordStandInCall("ImGroupManager::saveIsSyncAccounts " + accounts.join(','));
}

void ImGroupManager::onNotify(const UIMessage* pMsg) { recordStandInCall(QString("ImGroupManager::onNotify %1").arg(pMsg->m_Method)); }
