#include "groups/im_group_single_user_ban_manager.h"

#include "core/singletons.h"
#include "core/stand_in_calls.h"
#include "core/ui_message.h"

ImGroupSingleUserBanManager* ImGroupSingleUserBanManager::instance() { return HSingleton<ImGroupSingleUserBanManager>::instance(); }

ImGroupSingleUserBanManager::ImGroupSingleUserBanManager() : ImBaseListModel(nullptr, &m_rows) {
  recordStandInCall("ImGroupSingleUserBanManager");
  subscribeToNotify(this);
}

ImGroupSingleUserBanManager::~ImGroupSingleUserBanManager() { recordStandInCall("~ImGroupSingleUserBanManager"); }

void ImGroupSingleUserBanManager::initData(const QJsonArray& array) {
  recordStandInCall(QString("ImGroupSingleUserBanManager::initData %1").arg(array.size()));
}

void ImGroupSingleUserBanManager::onNotify(const UIMessage* pMsg) { recordStandInCall(QString("ImGroupSingleUserBanManager::onNotify %1").arg(pMsg->m_Method)); }
