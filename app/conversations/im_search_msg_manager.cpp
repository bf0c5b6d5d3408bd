#include "conversations/im_search_msg_manager.h"

#include "core/singletons.h"
#include "core/stand_in_calls.h"
#include "core/ui_message.h"

ImSearchMsgManager* ImSearchMsgManager::instance() { return HSingleton<ImSearchMsgManager>::instance(); }

ImSearchMsgManager::ImSearchMsgManager() : ImSessionBase(nullptr, &m_rows) {
  recordStandInCall("ImSearchMsgManager");
  subscribeToNotify(this);
}

ImSearchMsgManager::~ImSearchMsgManager() { recordStandInCall("~ImSearchMsgManager"); }

void ImSearchMsgManager::onNotify(const UIMessage* pMsg) { recordStandInCall(QString("ImSearchMsgManager::onNotify %1").arg(pMsg->m_Method)); }
