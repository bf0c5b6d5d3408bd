#include "groups/im_group_manager.h"

#include "core/h_config.h"
#include "core/singletons.h"
#include "core/stand_in_calls.h"
#include "core/store_if_changed.h"
#include "core/ui_message.h"
#include "groups/im_group_entity.h"

ImGroupManager* ImGroupManager::instance() { return HSingleton<ImGroupManager>::instance(); }

ImGroupManager::ImGroupManager() : ImBaseListModel(nullptr, &m_rows) {
  recordStandInCall("ImGroupManager");
  subscribeToNotify(this);
}

ImGroupManager::~ImGroupManager() { recordStandInCall("~ImGroupManager"); }

void ImGroupManager::wipeData() { recordStandInCall("ImGroupManager::wipeData"); }

void ImGroupManager::setOwner(const QString& owner) { storeIfChanged(this, m_sOwner, owner, &ImGroupManager::ownerChanged); }

void ImGroupManager::setAdmins(const QString& admins) {
  storeIfChanged(this, m_sAdmins, admins, &ImGroupManager::adminsChanged);
}

bool ImGroupManager::getIsAdmin(const QString& account) {
  return !account.isEmpty() && m_sAdmins.split(',').contains(account);
}

bool ImGroupManager::getIsOwner(const QString& account) { return !account.isEmpty() && account == m_sOwner; }

void ImGroupManager::saveIsSyncAccounts(const QStringList& accounts) {
  recordStandInCall("ImGroupManager::saveIsSyncAccounts " + accounts.join(','));
  HConfig::instance()->setValue("SYNC_GROUPS_LIST", accounts);
  emit isSyncAccountsChanged();
}

void ImGroupManager::onNotify(const UIMessage* pMsg) { recordStandInCall(QString("ImGroupManager::onNotify %1").arg(pMsg->m_Method)); }

ImGroupEntity* ImGroupManager::getGroupEntity(const QString& groupid) { return m_oStandInGroups.value(groupid); }

void ImGroupManager::setStandInGroup(const QString& groupid, ImGroupEntity* group) {
  if (group)
    m_oStandInGroups.insert(groupid, group);
  else
    m_oStandInGroups.remove(groupid);
}
