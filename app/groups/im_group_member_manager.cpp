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

bool ImGroupMemberManager::isAdded(const QString& account) {
  recordStandInCall("ImGroupMemberManager::isAdded " + account);
  return false;
}

bool ImGroupMemberManager::isSelected(const QString& account) {
  recordStandInCall("ImGroupMemberManager::isSelected " + account);
  return false;
}

void ImGroupMemberManager::onNotify(const UIMessage* pMsg) { recordStandInCall(QString("ImGroupMemberManager::onNotify %1").arg(pMsg->m_Method)); }
