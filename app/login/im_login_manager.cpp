#include "login/im_login_manager.h"

#include "core/singletons.h"
#include "core/stand_in_calls.h"
#include "core/ui_message.h"

ImLoginManager* ImLoginManager::instance() { return HSingleton<ImLoginManager>::instance(); }

ImLoginManager::ImLoginManager() : QObject(nullptr) {
  recordStandInCall("ImLoginManager");
  subscribeToNotify(this);
}

ImLoginManager::~ImLoginManager() { recordStandInCall("~ImLoginManager"); }

void ImLoginManager::logout() { recordStandInCall("ImLoginManager::logout"); }

void ImLoginManager::wipeData() { recordStandInCall("ImLoginManager::wipeData"); }

void ImLoginManager::setNetworkState(bool state) {
  recordStandInCall(QString("ImLoginManager::setNetworkState %1").arg(state));
}

void ImLoginManager::setSocketStatus(bool status) {
  recordStandInCall(QString("ImLoginManager::setSocketStatus %1").arg(status));
}

bool ImLoginManager::isRelogin() {
  recordStandInCall("ImLoginManager::isRelogin");
  return false;
}

void ImLoginManager::onNotify(const UIMessage* pMsg) { recordStandInCall(QString("ImLoginManager::onNotify %1").arg(pMsg->m_Method)); }
