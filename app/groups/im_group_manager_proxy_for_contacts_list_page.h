// Stand-in for the group proxy of the contacts page: the class with its base, its accessor and the
// members other code calls, doing nothing but noting each call
// (core/stand_in_calls.h).
#pragma once

#include "groups/im_group_manager_proxy.h"

template <class T>
class HSingleton;

class ImGroupManagerProxyForContactsListPage : public ImGroupManagerProxy {
  Q_OBJECT
 public:
  static ImGroupManagerProxyForContactsListPage* instance();
  ~ImGroupManagerProxyForContactsListPage() override;

 private:
  friend class HSingleton<ImGroupManagerProxyForContactsListPage>;
  ImGroupManagerProxyForContactsListPage();
};
