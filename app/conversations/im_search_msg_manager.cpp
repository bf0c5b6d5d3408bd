#include "conversations/im_search_msg_manager.h"

#include "core/singletons.h"
#include "core/stand_in_calls.h"
#include "core/im_ui_interface.h"
#include "core/ui_message.h"

ImSearchMsgManager* ImSearchMsgManager::instance() { return HSingleton<ImSearchMsgManager>::instance(); }

ImSearchMsgManager::ImSearchMsgManager() : ImSessionBase(nullptr, &m_rows), d(std::make_unique<ImSearchMsgManagerPrivate>()) {
  recordStandInCall("ImSearchMsgManager");
  subscribeToNotify(this);
}

ImSearchMsgManager::~ImSearchMsgManager() {
  recordStandInCall("~ImSearchMsgManager");
  clearData();
}

void ImSearchMsgManager::onNotify(const UIMessage* pMsg) { recordStandInCall(QString("ImSearchMsgManager::onNotify %1").arg(pMsg->m_Method)); }

QString ImSearchMsgManager::getQuerySql(const QString&, int, int, int) { return QString(); }

QString ImSearchMsgManager::getMyAccount() { return QString::fromUtf8(ImUiInterface::instance()->GetMyAccount()); }

ImSessionBasePrivate* ImSearchMsgManager::sessionData() { return d.get(); }
