#include "conversations/im_session_list_manager.h"

#include "conversations/im_msg_entity.h"
#include "core/singletons.h"
#include "core/stand_in_calls.h"
#include "core/ui_message.h"

ImSessionListManager* ImSessionListManager::instance() { return HSingleton<ImSessionListManager>::instance(); }

ImSessionListManager::ImSessionListManager() : ImBaseListModel(nullptr, &m_rows) {
  recordStandInCall("ImSessionListManager");
  subscribeToNotify(this);
}

ImSessionListManager::~ImSessionListManager() { recordStandInCall("~ImSessionListManager"); }

void ImSessionListManager::initData() { recordStandInCall("ImSessionListManager::initData"); }

void ImSessionListManager::wipeData() { recordStandInCall("ImSessionListManager::wipeData"); }

bool ImSessionListManager::containsSession(const QString& account) {
  recordStandInCall("ImSessionListManager::containsSession " + account);
  return m_sessions.contains(account);
}

ImMsgEntity* ImSessionListManager::getSession(const QString& account) {
  recordStandInCall("ImSessionListManager::getSession " + account);
  return m_sessions.value(account);
}

void ImSessionListManager::setSession(const QString& account, ImMsgEntity* row) {
  if (row)
    m_sessions.insert(account, row);
  else
    m_sessions.remove(account);
}

void ImSessionListManager::updateData(QVariantMap map, bool isEmpty) {
  recordStandInCall(QString("ImSessionListManager::updateData %1 %2").arg(map.value("id").toInt()).arg(isEmpty));
}

// ---- Stand-in: what the open conversation calls ----
void ImSessionListManager::resetUnReadMsgCount(const QString& account) {
  recordStandInCall("ImSessionListManager::resetUnReadMsgCount " + account);
  if (ImMsgEntity* row = m_sessions.value(account)) row->setUnReadMsgCount(0);
}

void ImSessionListManager::resetAtflag(const QString& account) {
  recordStandInCall("ImSessionListManager::resetAtflag " + account);
  if (ImMsgEntity* row = m_sessions.value(account)) row->setAtflag(0);
}

void ImSessionListManager::doUpdateUnReadMsgCount() { recordStandInCall("ImSessionListManager::doUpdateUnReadMsgCount"); }
// ---- end ----

void ImSessionListManager::onNotify(const UIMessage* pMsg) { recordStandInCall(QString("ImSessionListManager::onNotify %1").arg(pMsg->m_Method)); }
