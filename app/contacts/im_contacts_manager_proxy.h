// Stand-in for the contacts filter proxy: the class with its base, its accessor and the
// members other code calls, doing nothing but noting each call
// (core/stand_in_calls.h).
#pragma once

#include <QSortFilterProxyModel>

template <class T>
class HSingleton;

class ImContactsManagerProxy : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  static ImContactsManagerProxy* instance();
  ~ImContactsManagerProxy() override;

 private:
  friend class HSingleton<ImContactsManagerProxy>;
  ImContactsManagerProxy();
};
