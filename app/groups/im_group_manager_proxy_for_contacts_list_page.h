// The group list of the contacts page
// ("groupManagerproxyForContactsListPage"): the same filter, with the
// groups of one role chosen by sortByRole. The role is this proxy's own.
#pragma once

#include "groups/im_group_manager_proxy.h"

template <class T>
class HSingleton;

class ImGroupManagerProxyForContactsListPage : public ImGroupManagerProxy {
  Q_OBJECT
 public:
  static ImGroupManagerProxyForContactsListPage* instance();
  ~ImGroupManagerProxyForContactsListPage() override;

 public slots:
  // Shows the groups of the role (0: every group) and clears the text.
  void sortByRole(int role);

 private:
  friend class HSingleton<ImGroupManagerProxyForContactsListPage>;
  ImGroupManagerProxyForContactsListPage();
};
