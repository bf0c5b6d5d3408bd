#include "groups/im_group_child_manager.h"

#include "core/singletons.h"
#include "core/stand_in_calls.h"
#include "core/ui_message.h"

ImGroupChildManager* ImGroupChildManager::instance() { return HSingleton<ImGroupChildManager>::instance(); }

ImGroupChildManager::ImGroupChildManager() : ImBaseListModel(nullptr, &m_rows) {
  recordStandInCall("ImGroupChildManager");
  subscribeToNotify(this);
}

ImGroupChildManager::~ImGroupChildManager() { recordStandInCall("~ImGroupChildManager"); }

void ImGroupChildManager::addData(const QJsonArray& array) {
  recordStandInCall(QString("ImGroupChildManager::addData %1").arg(array.size()));
}

void ImGroupChildManager::wipeData() { recordStandInCall("ImGroupChildManager::wipeData"); }

void ImGroupChildManager::onNotify(const UIMessage* pMsg) { recordStandInCall(QString("ImGroupChildManager::onNotify %1").arg(pMsg->m_Method)); }
