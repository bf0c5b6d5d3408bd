#include "groups/im_group_single_user_ban_manager_proxy.h"

#include "core/singletons.h"
#include "core/stand_in_calls.h"

ImGroupSingleUserBanManagerProxy* ImGroupSingleUserBanManagerProxy::instance() { return HSingleton<ImGroupSingleUserBanManagerProxy>::instance(); }

ImGroupSingleUserBanManagerProxy::ImGroupSingleUserBanManagerProxy() : QSortFilterProxyModel(nullptr) {
  recordStandInCall("ImGroupSingleUserBanManagerProxy");
}

ImGroupSingleUserBanManagerProxy::~ImGroupSingleUserBanManagerProxy() { recordStandInCall("~ImGroupSingleUserBanManagerProxy"); }
