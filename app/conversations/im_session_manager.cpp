#include "conversations/im_session_manager.h"

#include "core/singletons.h"
#include "core/stand_in_calls.h"
#include "core/im_ui_interface.h"
#include "core/ui_message.h"

ImSessionManager* ImSessionManager::instance() { return HSingleton<ImSessionManager>::instance(); }

ImSessionManager::ImSessionManager() : ImSessionBase(nullptr, &m_rows), d(std::make_unique<ImSessionManagerPrivate>()) {
  recordStandInCall("ImSessionManager");
  subscribeToNotify(this);
}

ImSessionManager::~ImSessionManager() {
  recordStandInCall("~ImSessionManager");
  clearData();
}

int ImSessionManager::unReadMsgCount() {
  recordStandInCall("ImSessionManager::unReadMsgCount");
  return m_unReadMsgCount;
}

void ImSessionManager::setUnReadMsgCount(const int& count) {
  recordStandInCall(QString("ImSessionManager::setUnReadMsgCount %1").arg(count));
  if (count != m_unReadMsgCount) {
    m_unReadMsgCount = count;
    emit unReadMsgCountChanged();
  }
}

void ImSessionManager::onNotify(const UIMessage* pMsg) { recordStandInCall(QString("ImSessionManager::onNotify %1").arg(pMsg->m_Method)); }

QString ImSessionManager::getQuerySql(const QString&, int, int, int) { return QString(); }

QString ImSessionManager::getMyAccount() { return QString::fromUtf8(ImUiInterface::instance()->GetMyAccount()); }

ImSessionBasePrivate* ImSessionManager::sessionData() { return d.get(); }

void ImSessionManager::wipeData() {
  recordStandInCall("ImSessionManager::wipeData");
  ImSessionBase::wipeData();
}

// ---- Stand-in read marks for the conversation list ----
void ImSessionManager::setAllMessageRead(const QString& account, int type) {
  recordStandInCall(QString("ImSessionManager::setAllMessageRead %1 %2").arg(account).arg(type));
}

void ImSessionManager::setAllMessageRead() { recordStandInCall("ImSessionManager::setAllMessageRead"); }
// ---- end of stand-in read marks ----
