#include "groups/im_group_manager_proxy.h"

#include "core/singletons.h"
#include "core/stand_in_calls.h"

ImGroupManagerProxy* ImGroupManagerProxy::instance() { return HSingleton<ImGroupManagerProxy>::instance(); }

ImGroupManagerProxy::ImGroupManagerProxy() : QSortFilterProxyModel(nullptr) {
  recordStandInCall("ImGroupManagerProxy");
}

ImGroupManagerProxy::~ImGroupManagerProxy() { recordStandInCall("~ImGroupManagerProxy"); }
