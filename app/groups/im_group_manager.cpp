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
  qDeleteAll(m_oEntities);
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

// ---- Stand-in: what the conversation models call ----
void ImGroupManager::setStandInFacts(const TStandInFacts& facts) {
  m_oFacts = facts;
  qDeleteAll(m_oEntities);
  m_oEntities.clear();
  for (auto it = facts.groups.begin(); it != facts.groups.end(); ++it) makeEntity(it.key());
  m_oCurrent.clear();
}

void ImGroupManager::setStandInGroup(const QString& groupid, bool mute, int memberCount, const QString& name) {
  m_oFacts.groups.insert(groupid, {{"groupid", groupid}, {"groupname", name}});
  if (mute)
    m_oFacts.muted.insert(groupid);
  else
    m_oFacts.muted.remove(groupid);
  m_oFacts.memberCounts.insert(groupid, memberCount);
  makeEntity(groupid);
}

void ImGroupManager::makeEntity(const QString& groupid) {
  delete m_oEntities.take(groupid);
  auto* group = new ImGroupEntity(m_oFacts.groups.value(groupid));
  group->setIsMute(m_oFacts.muted.contains(groupid));
  m_oEntities.insert(groupid, group);
}

bool ImGroupManager::checkMute(const QString& groupid) { return m_oFacts.muted.contains(groupid); }

ImGroupEntity* ImGroupManager::getGroupEntity(const QString& groupid) { return m_oEntities.value(groupid); }

int ImGroupManager::getMemberCount(const QString& groupid) { return m_oFacts.memberCounts.value(groupid); }

QStringList ImGroupManager::isSyncAccounts() { return m_oFacts.syncAccounts; }

void ImGroupManager::getGroupInfo(const QString& groupid, bool isFromGroupInfoPage) {
  recordStandInCall(QString("ImGroupManager::getGroupInfo %1 %2").arg(groupid).arg(isFromGroupInfoPage ? 1 : 0));
}

void ImGroupManager::storeCurrent(const char* key, const QVariant& value) {
  recordStandInCall(QString("ImGroupManager::set%1%2 %3").arg(QChar(key[0]).toUpper()).arg(key + 1).arg(value.toString()));
  m_oCurrent.insert(key, value);
}

void ImGroupManager::setGroupname(const QString& value) { storeCurrent("groupname", value); }
void ImGroupManager::setGroupIcon(const QString& value) { storeCurrent("groupIcon", value); }
void ImGroupManager::setTitle(int value) { storeCurrent("title", value); }
void ImGroupManager::setMemberCount(int value) { storeCurrent("memberCount", value); }
void ImGroupManager::setInfo(const QString& value) { storeCurrent("info", value); }
void ImGroupManager::setBoard(const QString& value) { storeCurrent("board", value); }
void ImGroupManager::setTopmsg(const QString& value) { storeCurrent("topmsg", value); }
void ImGroupManager::setType(int value) { storeCurrent("type", value); }
void ImGroupManager::setRole(int value) { storeCurrent("role", value); }
void ImGroupManager::setMaxmember(int value) { storeCurrent("maxmember", value); }
// ---- end of the open conversation's stand-in ----
