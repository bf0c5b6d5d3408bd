#include "contacts/im_search_user_manager.h"

#include "core/singletons.h"
#include "core/stand_in_calls.h"
#include "core/ui_message.h"

ImSearchUserManager* ImSearchUserManager::instance() { return HSingleton<ImSearchUserManager>::instance(); }

ImSearchUserManager::ImSearchUserManager() : ImBaseListModel(nullptr, &m_rows) {
  recordStandInCall("ImSearchUserManager");
  subscribeToNotify(this);
}

ImSearchUserManager::~ImSearchUserManager() { recordStandInCall("~ImSearchUserManager"); }

void ImSearchUserManager::onNotify(const UIMessage* pMsg) { recordStandInCall(QString("ImSearchUserManager::onNotify %1").arg(pMsg->m_Method)); }
