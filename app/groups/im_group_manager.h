// Stand-in for the group list model: the class with its base, its accessor and the
// members other code calls, doing nothing but noting each call
// (core/stand_in_calls.h).
#pragma once

#include <QString>
#include <QStringList>
#include <QMap>
#include <QVariantMap>
#include <optional>

#include "core/im_base_list_model.h"
#include "groups/group_pending.h"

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
  // The listed group, or null.
  Q_INVOKABLE ImGroupEntity* getGroupEntity(const QString& groupid);
  // Tests list a group (owned by the caller; null unlists it).
  void setStandInGroup(const QString& groupid, ImGroupEntity* group);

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
  QMap<QString, ImGroupEntity*> m_oStandInGroups;

  // ==== Group requests (im_group_commands.cpp) ====
  // Every builder checks its arguments, then sends one group command with a
  // fresh dialog id (its JSON: "transid", "language", "cmd", "groupid" and
  // the command's own members) and records it as pending. A builder that
  // refuses emits its result signal with 9999, when it has one, and sends
  // nothing.
 public:
  Q_INVOKABLE void createGroup(const QString& parentid, const QString& groupname, const QString& type,
                               const QStringList& userList);
  Q_INVOKABLE void setGroupPassword(const QString& groupid, const QString& password);
  Q_INVOKABLE void getGroupByPassword(const QString& password, const QString& reason = QString());
  Q_INVOKABLE void leaveGroup(const QString& groupid);
  // Removes members; with noLongerAccept also bars them from joining again.
  Q_INVOKABLE void deleteGroupMember(const QString& groupid, const QStringList& userList, bool noLongerAccept = false);
  Q_INVOKABLE void noLongerAcceptGroupMember(const QString& groupid, const QStringList& userList);
  Q_INVOKABLE void addGroupMembers(const QString& groupid, const QStringList& userList);
  // isAll, url, pic: the first non-empty one is sent as a number.
  Q_INVOKABLE void banuser(const QString& groupid, const QString& isAll, const QString& url, const QString& pic,
                           const QStringList& ban = QStringList(), const QStringList& allow = QStringList());
  Q_INVOKABLE void banChat(const QString& groupid, const QString& chat);
  Q_INVOKABLE void banScreenshot(const QString& groupid, const QString& screenshot);
  Q_INVOKABLE void setUsersBan(const QString& groupid, const QStringList& users, bool isBan = true);
  // Asks for the group's information. A call from elsewhere than the
  // information page (isFromGroupInfoPage false) sends nothing while a
  // "getinfo" of the same group is pending.
  Q_INVOKABLE void getGroupInfo(const QString& groupid, bool isFromGroupInfoPage = true);
  Q_INVOKABLE void getGroupVersion(const QString& groupid);
  Q_INVOKABLE void loadMoreMembers(const QString& groupid, int fromid);
  Q_INVOKABLE void searchMembers(const QString& groupid, const QString& nick, int fromid, bool ban = false);
  Q_INVOKABLE void setGrantInfo(const QString& groupid, const QStringList& owner = QStringList(),
                                const QStringList& admin = QStringList(), const QStringList& member = QStringList());
  Q_INVOKABLE void joinGroup(const QString& groupid, const QString& nick);
  Q_INVOKABLE void getChildGroups(const QString& groupid, int fromid);
  Q_INVOKABLE void releaseGroup(const QString& groupid, const QString& parentid, const QStringList& childList);
  Q_INVOKABLE void destroyGroup(const QString& groupid);
  Q_INVOKABLE void getBanUsers(const QString& groupid, int fromid = 0);
  // The settings requests share one slot; a refused one emits nothing.
  Q_INVOKABLE void setGroupInfoName(const QString& groupid, const QString& groupName);
  // A "file:" URL is sent as its local path.
  Q_INVOKABLE void setGroupInfoLogo(const QString& groupid, const QString& logopath);
  Q_INVOKABLE void setGroupInfoInfo(const QString& groupid, const QString& info);
  Q_INVOKABLE void setGroupInfoType(const QString& groupid, int type);
  Q_INVOKABLE void setGroupInfoCoinname(const QString& groupid, const QString& coinname);
  // The board goes out as the compact JSON text {"content": board}.
  Q_INVOKABLE void setGroupInfoBoard(const QString& groupid, const QString& groupBoard);
  Q_INVOKABLE void approve(const QString& id, const QString& status);
  Q_INVOKABLE void setGroupInfoCode(const QString& groupid, const QString& code);
  Q_INVOKABLE void requestGroupInfoCode(const QString& groupid);
  Q_INVOKABLE void removeGroupInfoCode(const QString& groupid);
  // The id is not sent.
  Q_INVOKABLE void setGroupInfoTopmsg(const QString& groupid, int id, const QString& content);
  Q_INVOKABLE void removeGroupInfoTopmsg(const QString& groupid);
  // Sends the transfer and makes newOwner the owner at once.
  Q_INVOKABLE void transferGroup(const QString& groupid, const QString& newOwner);
  Q_INVOKABLE void addGroupAdmins(const QString& groupid, const QStringList& admins);
  Q_INVOKABLE void delGroupAdmins(const QString& groupid, const QStringList& members);
  Q_INVOKABLE void deduplicate(const QString& groupid, const QStringList& deduplicate = QStringList());
  Q_INVOKABLE void getDeduplicate(const QString& groupid);
  Q_INVOKABLE void getUserInfo(const QString& groupid, const QString& account);
  Q_INVOKABLE void getInactiveMembers(const QString& groupid, int days = 14, int num = 40, int fromid = 0);
  Q_INVOKABLE void getInfoByCode(const QString& groupcode);
  // Posts setblack.do (adduser or deluser), then marks the listed group and
  // its conversation row at once; the unread total moves by the row's count
  // only when the row's mark changes.
  Q_INVOKABLE void muteNotifications(const QString& groupid, bool isMute);
  // Queues the selected groups in groupid order and leaves the first;
  // whatever was queued before is dropped.
  Q_INVOKABLE void leaveSelectedGroups();
  Q_INVOKABLE int leaveSelectedGroupsSize();
  // Empties the queue; a leave already sent is not recalled.
  Q_INVOKABLE void cancelLeaveSelectedGroups();
  // Sends the text exactly as typed; the reply is only logged.
  Q_INVOKABLE void testGroupCommand(const QString& testCommand);

  // The pending requests: the per-kind slots and the table by dialog id.
  const ImGroupPending& pendingRequests() const { return m_oPending; }
  // The request a reply with this dialog id answers, removed from the
  // pending table; none when it is not pending.
  std::optional<ImGroupRequest> takeGroupRequest(int did) { return m_oPending.take(did); }
  // The dialog id of the last test command (0 before the first).
  static int testCommandDid();

 signals:
  void setGroupPasswordResult(int result);
  void getGroupByPasswordResult(int result, QString groupid);
  void delGroupMemResult(int result);
  void noLongerAcceptGroupMemberResult(int result);
  void addGroupMemResult(int result, int status, int code, QString resultJson);
  void banuserResult(int result);
  void setUsersBanResult(int result);
  void setGrantInfoResult(int result);

 private:
  enum class CommandLanguage { kChinese, kCurrent, kNone };
  // Sends one command: members plus "transid", "language" and "cmd",
  // written by QJsonDocument::toJson(). The dialog id goes into *slot (when
  // given) and, with the request, into the pending table; returned.
  int sendGroupCommand(const QString& cmd, QVariantMap members, CommandLanguage language, int* slot,
                       ImGroupRequest request);
  // The same on the shared slot, with its kind.
  void sendSharedCommand(GroupOpKind kind, const QString& cmd, QVariantMap members,
                         CommandLanguage language = CommandLanguage::kChinese);

  // The groupids of the selected groups, in groupid order.
  QStringList selectedGroupIds() const;

  ImGroupPending m_oPending;
  // ==== end of group requests ====
};
