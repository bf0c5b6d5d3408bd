// Stand-in for the group list model: the class with its base, its accessor and the
// members other code calls, doing nothing but noting each call
// (core/stand_in_calls.h).
#pragma once

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include "core/im_base_list_model.h"

template <class T>
class HSingleton;
struct UIMessage;
class ImGroupEntity;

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

  // ---- Stand-in: what the conversation models call ----
  // Answers come from the facts tests give (setStandInFacts); getGroupInfo
  // and the current-group setters are noted ("ImGroupManager::setGroupname
  // <value>", "ImGroupManager::getGroupInfo <groupid> <0|1>").
  struct TStandInFacts {
    QSet<QString> muted;
    // Group entities by groupid, as the group list would hold them.
    QMap<QString, QVariantMap> groups;
    QMap<QString, int> memberCounts;
    QStringList syncAccounts;
  };
  void setStandInFacts(const TStandInFacts& facts);
  // Lists one group (replacing an earlier one): muted or not, its member
  // count and its name.
  void setStandInGroup(const QString& groupid, bool mute, int memberCount, const QString& name);
  Q_INVOKABLE bool checkMute(const QString& groupid);
  Q_INVOKABLE ImGroupEntity* getGroupEntity(const QString& groupid);
  int getMemberCount(const QString& groupid);
  Q_INVOKABLE QStringList isSyncAccounts();
  Q_INVOKABLE void getGroupInfo(const QString& groupid, bool isFromGroupInfoPage = true);
  QString groupname() const { return m_oCurrent.value("groupname").toString(); }
  QString groupIcon() const { return m_oCurrent.value("groupIcon").toString(); }
  int memberCount() const { return m_oCurrent.value("memberCount").toInt(); }
  void setGroupname(const QString& value);
  void setGroupIcon(const QString& value);
  void setTitle(int value);
  void setMemberCount(int value);
  void setInfo(const QString& value);
  void setBoard(const QString& value);
  void setTopmsg(const QString& value);
  void setType(int value);
  void setRole(int value);
  void setMaxmember(int value);
  // ---- end of the open conversation's stand-in ----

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
  // ---- Stand-in: the conversation models' facts and current group ----
  void storeCurrent(const char* key, const QVariant& value);
  void makeEntity(const QString& groupid);
  TStandInFacts m_oFacts;
  QMap<QString, ImGroupEntity*> m_oEntities;
  QVariantMap m_oCurrent;
  // ---- end ----
};
