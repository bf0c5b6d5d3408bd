// Stand-in for the group list model: the class with its base, its accessor and the
// members other code calls, doing nothing but noting each call
// (core/stand_in_calls.h).
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include "core/im_base_list_model.h"

template <class T>
class HSingleton;
class ImGroupEntity;
struct UIMessage;

class ImGroupManager : public ImBaseListModel {
  Q_OBJECT
  // The current group's owner account and admins text ("a@x,b@x").
  Q_PROPERTY(QString owner READ owner WRITE setOwner NOTIFY ownerChanged)
  Q_PROPERTY(QString admins READ admins WRITE setAdmins NOTIFY adminsChanged)
 public:
  static ImGroupManager* instance();
  ~ImGroupManager() override;

  Q_INVOKABLE void wipeData();
  QString owner() const { return m_sOwner; }
  void setOwner(const QString& owner);
  QString admins() const { return m_sAdmins; }
  void setAdmins(const QString& admins);
  // Whole entries of the admins text: "12@x" is not an admin when "112@x" is.
  Q_INVOKABLE bool getIsAdmin(const QString& account);
  Q_INVOKABLE bool getIsOwner(const QString& account);
  // Stores the accounts as "SYNC_GROUPS_LIST", then announces them.
  Q_INVOKABLE void saveIsSyncAccounts(const QStringList& accounts);

  // ---- Stand-in group facts for the conversation models ----
  // The listed group's entity, or null.
  Q_INVOKABLE ImGroupEntity* getGroupEntity(const QString& groupid);
  // Whether the group is muted; false for an empty or unlisted id.
  Q_INVOKABLE bool checkMute(const QString& groupid);
  // The group's member count; 0 when unlisted.
  int getMemberCount(const QString& groupid);
  // Groupids of the groups marked for synchronised sending.
  QStringList isSyncAccounts();
  // Noted only: the request for a group's data.
  Q_INVOKABLE void getGroupInfo(const QString& groupid, bool isFromGroupInfoPage = true);
  // Tests list a group with its facts (replacing an earlier one).
  void setStandInGroup(const QString& groupid, bool mute, int memberCount, const QString& name);
  // ---- end of stand-in group facts ----

 signals:
  // Member counts changed (also re-announced when the conversation list has loaded).
  void memberCountChanged();
  void isSyncAccountsChanged();
  void ownerChanged();
  void adminsChanged();

 public slots:
  void onNotify(const UIMessage* pMsg);

 private:
  friend class HSingleton<ImGroupManager>;
  ImGroupManager();

  QList<QObject*> m_rows;
  QString m_sOwner;
  QString m_sAdmins;
  // Stand-in group facts: the listed entities (owned) and their member counts.
  QMap<QString, ImGroupEntity*> m_standInGroups;
  QMap<QString, int> m_standInMemberCounts;
};
