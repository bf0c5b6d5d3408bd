#include "groups/im_group_manager_proxy.h"

#include "core/singletons.h"
#include "core/stand_in_calls.h"

ImGroupManagerProxy* ImGroupManagerProxy::instance() { return HSingleton<ImGroupManagerProxy>::instance(); }

ImGroupManagerProxy::ImGroupManagerProxy() : ImGroupManagerProxy(QStringLiteral("ImGroupManagerProxy")) {}

ImGroupManagerProxy::ImGroupManagerProxy(const QString& standInName)
    : QSortFilterProxyModel(nullptr), m_standInName(standInName) {
  recordStandInCall(m_standInName);
}

ImGroupManagerProxy::~ImGroupManagerProxy() { recordStandInCall("~" + m_standInName); }
