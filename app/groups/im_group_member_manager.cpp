#include "groups/im_group_member_manager.h"

#include "core/singletons.h"
#include "core/stand_in_calls.h"
#include "core/ui_message.h"

ImGroupMemberManager* ImGroupMemberManager::instance() { return HSingleton<ImGroupMemberManager>::instance(); }

ImGroupMemberManager::ImGroupMemberManager() : ImBaseListModel(nullptr, &m_rows) {
  recordStandInCall("ImGroupMemberManager");
  subscribeToNotify(this);
}

ImGroupMemberManager::~ImGroupMemberManager() { recordStandInCall("~ImGroupMemberManager"); }

void ImGroupMemberManager::addData(const QJsonArray& array) {
  recordStandInCall(QString("ImGroupMemberManager::addData %1").arg(array.size()));
}

bool ImGroupMemberManager::isAdded(const QString& account) {
  recordStandInCall("ImGroupMemberManager::isAdded " + account);
  return m_added.contains(account);
}

bool ImGroupMemberManager::isSelected(const QString& account) {
  recordStandInCall("ImGroupMemberManager::isSelected " + account);
  return m_selected.contains(account);
}

void ImGroupMemberManager::setStandInMarks(const QStringList& added, const QStringList& selected) {
  m_added = added;
  m_selected = selected;
}

void ImGroupMemberManager::onNotify(const UIMessage* pMsg) { recordStandInCall(QString("ImGroupMemberManager::onNotify %1").arg(pMsg->m_Method)); }
