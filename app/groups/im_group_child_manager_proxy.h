// Stand-in for the child-group proxy: the class with its base, its accessor and the
// members other code calls, doing nothing but noting each call
// (core/stand_in_calls.h).
#pragma once

#include <QSortFilterProxyModel>

template <class T>
class HSingleton;

class ImGroupChildManagerProxy : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  static ImGroupChildManagerProxy* instance();
  ~ImGroupChildManagerProxy() override;

 private:
  friend class HSingleton<ImGroupChildManagerProxy>;
  ImGroupChildManagerProxy();
};
