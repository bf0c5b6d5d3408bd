// Stand-in for the group proxy: the class with its base, its accessor and the
// members other code calls, doing nothing but noting each call
// (core/stand_in_calls.h).
#pragma once

#include <QSortFilterProxyModel>
#include <QString>

template <class T>
class HSingleton;

class ImGroupManagerProxy : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  static ImGroupManagerProxy* instance();
  ~ImGroupManagerProxy() override;

 protected:
  friend class HSingleton<ImGroupManagerProxy>;
  ImGroupManagerProxy();
  // A subclass notes its own name for construction and destruction.
  explicit ImGroupManagerProxy(const QString& standInName);

 private:
  QString m_standInName;
};
