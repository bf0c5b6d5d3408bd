#include "conversations/im_history_manager.h"

#include "core/singletons.h"
#include "core/stand_in_calls.h"
#include "core/ui_message.h"

ImHistoryManager* ImHistoryManager::instance() { return HSingleton<ImHistoryManager>::instance(); }

ImHistoryManager::ImHistoryManager() : ImSessionBase(nullptr, &m_rows) {
  recordStandInCall("ImHistoryManager");
  subscribeToNotify(this);
}

ImHistoryManager::~ImHistoryManager() { recordStandInCall("~ImHistoryManager"); }

void ImHistoryManager::onNotify(const UIMessage* pMsg) { recordStandInCall(QString("ImHistoryManager::onNotify %1").arg(pMsg->m_Method)); }
