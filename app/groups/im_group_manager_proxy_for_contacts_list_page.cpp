/*
 * Narrows the list to one role by starting a search with an empty text, the one case in which the
 * base filter looks at the role.
 */
#include "groups/im_group_manager_proxy_for_contacts_list_page.h"

#include "core/app_log.h"
#include "core/singletons.h"

ImGroupManagerProxyForContactsListPage* ImGroupManagerProxyForContactsListPage::instance() { return HSingleton<ImGroupManagerProxyForContactsListPage>::instance(); }

ImGroupManagerProxyForContactsListPage::ImGroupManagerProxyForContactsListPage()
    : ImGroupManagerProxy(QStringLiteral("ImGroupManagerProxyForContactsListPage")) {}

ImGroupManagerProxyForContactsListPage::~ImGroupManagerProxyForContactsListPage() = default;

void ImGroupManagerProxyForContactsListPage::sortByRole(int role) {
  VLOG << role;
  // Set before the search starts, because that refilters immediately.
  m_nFilterRole = role;
  startFilterBase(QString(), false, false);
}
