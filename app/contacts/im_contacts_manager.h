// Stand-in for the contacts model and the program-wide lookup of a user's display data: the class with its base, its accessor and the
// members other code calls, doing nothing but noting each call
// (core/stand_in_calls.h).
#pragma once

#include <QString>
#include "core/im_base_list_model.h"

template <class T>
class HSingleton;
struct UIMessage;

class ImContactsManager : public ImBaseListModel {
  Q_OBJECT
 public:
  static ImContactsManager* instance();
  ~ImContactsManager() override;

  // A user's display data by account ("" and 0 here).
  Q_INVOKABLE QString getSummary(const QString& account);
  Q_INVOKABLE int getUserid(const QString& account);
  Q_INVOKABLE int getChampflag(const QString& account);
  // Forgets the account's contacts (the login manager's wipe).
  Q_INVOKABLE void wipeData();

 public slots:
  void onNotify(const UIMessage* pMsg);

 private:
  friend class HSingleton<ImContactsManager>;
  ImContactsManager();

  QList<QObject*> m_rows;
};
