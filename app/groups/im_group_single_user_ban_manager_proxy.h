// Stand-in for the banned-member proxy: the class with its base, its accessor and the
// members other code calls, doing nothing but noting each call
// (core/stand_in_calls.h).
#pragma once

#include <QSortFilterProxyModel>

template <class T>
class HSingleton;

class ImGroupSingleUserBanManagerProxy : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  static ImGroupSingleUserBanManagerProxy* instance();
  ~ImGroupSingleUserBanManagerProxy() override;

 private:
  friend class HSingleton<ImGroupSingleUserBanManagerProxy>;
  ImGroupSingleUserBanManagerProxy();
};
