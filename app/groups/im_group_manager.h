// Stand-in for the group list model: the class with its base, its accessor and the
// members other code calls, doing nothing but noting each call
// (core/stand_in_calls.h).
#pragma once

#include <QString>
#include <QStringList>
#include "core/im_base_list_model.h"

template <class T>
class HSingleton;
struct UIMessage;

class ImGroupManager : public ImBaseListModel {
  Q_OBJECT
 public:
  static ImGroupManager* instance();
  ~ImGroupManager() override;

  Q_INVOKABLE void wipeData();
  Q_INVOKABLE bool getIsAdmin(const QString& account);
  Q_INVOKABLE bool getIsOwner(const QString& account);
  // Stores the accounts as "SYNC_GROUPS_LIST", then announces them.
  Q_INVOKABLE void saveIsSyncAccounts(const QStringList& accounts);
  // What getIsAdmin and getIsOwner answer until the group list is built.
  void setStandInRoles(const QStringList& admins, const QStringList& owners);

 signals:
  // Member counts changed (also re-announced when the conversation list has loaded).
  void memberCountChanged();
  void isSyncAccountsChanged();

 public slots:
  void onNotify(const UIMessage* pMsg);

 private:
  friend class HSingleton<ImGroupManager>;
  ImGroupManager();

  QList<QObject*> m_rows;
  QStringList m_admins;
  QStringList m_owners;
};
