#include "contacts/im_contacts_manager_proxy.h"

#include "core/singletons.h"
#include "core/stand_in_calls.h"

ImContactsManagerProxy* ImContactsManagerProxy::instance() { return HSingleton<ImContactsManagerProxy>::instance(); }

ImContactsManagerProxy::ImContactsManagerProxy() : QSortFilterProxyModel(nullptr) {
  recordStandInCall("ImContactsManagerProxy");
}

ImContactsManagerProxy::~ImContactsManagerProxy() { recordStandInCall("~ImContactsManagerProxy"); }
