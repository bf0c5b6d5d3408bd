#include "groups/im_group_manager.h"

#include "core/h_config.h"
#include "groups/im_group_entity.h"
#include "core/singletons.h"
#include "core/stand_in_calls.h"
#include "core/store_if_changed.h"
#include "core/ui_message.h"

ImGroupManager* ImGroupManager::instance() { return HSingleton<ImGroupManager>::instance(); }

ImGroupManager::ImGroupManager() : ImBaseListModel(nullptr, &m_rows) {
  recordStandInCall("ImGroupManager");
  subscribeToNotify(this);
}

ImGroupManager::~ImGroupManager() {
  recordStandInCall("~ImGroupManager");
  qDeleteAll(m_standInGroups);
}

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

// ---- Stand-in group facts for the conversation models ----
ImGroupEntity* ImGroupManager::getGroupEntity(const QString& groupid) { return m_standInGroups.value(groupid); }

bool ImGroupManager::checkMute(const QString& groupid) {
  ImGroupEntity* group = getGroupEntity(groupid);
  return group && group->isMute();
}

int ImGroupManager::getMemberCount(const QString& groupid) { return m_standInMemberCounts.value(groupid); }

QStringList ImGroupManager::isSyncAccounts() {
  QStringList accounts;
  for (auto it = m_standInGroups.cbegin(); it != m_standInGroups.cend(); ++it)
    if (it.value()->isSync()) accounts << it.key();
  return accounts;
}

void ImGroupManager::getGroupInfo(const QString& groupid, bool isFromGroupInfoPage) {
  recordStandInCall(QString("ImGroupManager::getGroupInfo %1 %2").arg(groupid).arg(isFromGroupInfoPage));
}

void ImGroupManager::setStandInGroup(const QString& groupid, bool mute, int memberCount, const QString& name) {
  delete m_standInGroups.take(groupid);
  auto* group = new ImGroupEntity({{"groupid", groupid}, {"groupname", name}});
  group->setIsMute(mute);
  m_standInGroups.insert(groupid, group);
  m_standInMemberCounts.insert(groupid, memberCount);
}
// ---- end of stand-in group facts ----
