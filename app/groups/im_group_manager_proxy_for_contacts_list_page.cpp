#include "groups/im_group_manager_proxy_for_contacts_list_page.h"

#include "core/singletons.h"
#include "core/stand_in_calls.h"

ImGroupManagerProxyForContactsListPage* ImGroupManagerProxyForContactsListPage::instance() { return HSingleton<ImGroupManagerProxyForContactsListPage>::instance(); }

ImGroupManagerProxyForContactsListPage::ImGroupManagerProxyForContactsListPage() : ImGroupManagerProxy() {
  recordStandInCall("ImGroupManagerProxyForContactsListPage");
}

ImGroupManagerProxyForContactsListPage::~ImGroupManagerProxyForContactsListPage() { recordStandInCall("~ImGroupManagerProxyForContactsListPage"); }
