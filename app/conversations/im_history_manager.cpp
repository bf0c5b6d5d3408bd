#include "conversations/im_history_manager.h"

#include "core/singletons.h"
#include "core/stand_in_calls.h"
#include "core/im_ui_interface.h"
#include "core/ui_message.h"

ImHistoryManager* ImHistoryManager::instance() { return HSingleton<ImHistoryManager>::instance(); }

ImHistoryManager::ImHistoryManager() : ImSessionBase(nullptr, &m_rows), d(std::make_unique<ImHistoryManagerPrivate>()) {
  recordStandInCall("ImHistoryManager");
  subscribeToNotify(this);
}

ImHistoryManager::~ImHistoryManager() {
  recordStandInCall("~ImHistoryManager");
  clearData();
}

void ImHistoryManager::onNotify(const UIMessage* pMsg) { recordStandInCall(QString("ImHistoryManager::onNotify %1").arg(pMsg->m_Method)); }

QString ImHistoryManager::getQuerySql(const QString&, int, int, int) { return QString(); }

QString ImHistoryManager::getMyAccount() { return QString::fromUtf8(ImUiInterface::instance()->GetMyAccount()); }

ImSessionBasePrivate* ImHistoryManager::sessionData() { return d.get(); }

void ImHistoryManager::addDataToView(QVariantMap map) {
  recordStandInCall(QString("ImHistoryManager::addDataToView %1").arg(map.value("id").toInt()));
}

void ImHistoryManager::updateRemark(int id, const QString& remark) {
  recordStandInCall(QString("ImHistoryManager::updateRemark %1 %2").arg(id).arg(remark));
}

void ImHistoryManager::removeData(int id) { recordStandInCall(QString("ImHistoryManager::removeData %1").arg(id)); }
