#include "groups/im_group_admin_manager.h"

#include <QJsonObject>

#include "core/singletons.h"
#include "core/stand_in_calls.h"
#include "core/ui_message.h"

ImGroupAdminManager* ImGroupAdminManager::instance() { return HSingleton<ImGroupAdminManager>::instance(); }

ImGroupAdminManager::ImGroupAdminManager() : ImBaseListModel(nullptr, &m_rows) {
  recordStandInCall("ImGroupAdminManager");
  subscribeToNotify(this);
}

ImGroupAdminManager::~ImGroupAdminManager() { recordStandInCall("~ImGroupAdminManager"); }

void ImGroupAdminManager::initData(const QJsonArray& array) {
  QStringList accounts;
  for (const QJsonValue& value : array) accounts << value.toObject().value("account").toString();
  recordStandInCall("ImGroupAdminManager::initData " + accounts.join(','));
}

void ImGroupAdminManager::wipeData() { recordStandInCall("ImGroupAdminManager::wipeData"); }

void ImGroupAdminManager::onNotify(const UIMessage* pMsg) { recordStandInCall(QString("ImGroupAdminManager::onNotify %1").arg(pMsg->m_Method)); }
