#include "groups/im_group_manager.h"

#include "core/h_config.h"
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
  return m_admins.contains(account);
}

bool ImGroupManager::getIsOwner(const QString& account) {
  recordStandInCall("ImGroupManager::getIsOwner " + account);
  return m_owners.contains(account);
}

void ImGroupManager::saveIsSyncAccounts(const QStringList& accounts) {
  recordStandInCall("ImGroupManager::saveIsSyncAccounts " + accounts.join(','));
  HConfig::instance()->setValue("SYNC_GROUPS_LIST", accounts);
  emit isSyncAccountsChanged();
}

void ImGroupManager::setStandInRoles(const QStringList& admins, const QStringList& owners) {
  m_admins = admins;
  m_owners = owners;
}

void ImGroupManager::onNotify(const UIMessage* pMsg) { recordStandInCall(QString("ImGroupManager::onNotify %1").arg(pMsg->m_Method)); }
