#include "groups/im_group_child_manager_proxy.h"

#include "core/singletons.h"
#include "core/stand_in_calls.h"

ImGroupChildManagerProxy* ImGroupChildManagerProxy::instance() { return HSingleton<ImGroupChildManagerProxy>::instance(); }

ImGroupChildManagerProxy::ImGroupChildManagerProxy() : QSortFilterProxyModel(nullptr) {
  recordStandInCall("ImGroupChildManagerProxy");
}

ImGroupChildManagerProxy::~ImGroupChildManagerProxy() { recordStandInCall("~ImGroupChildManagerProxy"); }
