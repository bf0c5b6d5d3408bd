// The one list model of the signed-in account's groups ("groupManager"):
// every row of vd_group becomes an ImGroupEntity kept in a map by groupid;
// the groups the user is still in (groupstate 0) are the rows of the list,
// newest load on top. It answers questions about a group from its entity,
// or from the core's group cache when the group is not listed, keeps the
// groups chosen for synchronisation in the settings, and holds the
// properties of the current group (the one whose conversation is open).
// The manager owns every entity of its map, listed or not, and deletes them
// in removeData and wipeData. GUI thread only.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <optional>

#include "core/im_base_list_model.h"
#include "groups/group_pending.h"

template <class T>
class HSingleton;
class ImGroupEntity;
class ImGroupManagerPrivate;
class QJsonObject;
struct UIMessage;

class ImGroupManager : public ImBaseListModel {
  Q_OBJECT
  Q_PROPERTY(QString groupname READ groupname WRITE setGroupname NOTIFY groupnameChanged)
  Q_PROPERTY(QString info READ info WRITE setInfo NOTIFY infoChanged)
  Q_PROPERTY(QString groupIcon READ groupIcon WRITE setGroupIcon NOTIFY groupIconChanged)
  Q_PROPERTY(int type READ type WRITE setType NOTIFY typeChanged)
  Q_PROPERTY(int memberCount READ memberCount WRITE setMemberCount NOTIFY memberCountChanged)
  Q_PROPERTY(QString board READ board WRITE setBoard NOTIFY boardChanged)
  Q_PROPERTY(QString nick READ nick WRITE setNick NOTIFY nickChanged)
  Q_PROPERTY(QString owner READ owner WRITE setOwner NOTIFY ownerChanged)
  Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
  Q_PROPERTY(int countdown READ countdown WRITE setCountdown NOTIFY countdownChanged)
  Q_PROPERTY(QString parentName READ parentName WRITE setParentName NOTIFY parentNameChanged)
  Q_PROPERTY(int childSize READ childSize WRITE setChildSize NOTIFY childSizeChanged)
  Q_PROPERTY(int title READ title WRITE setTitle NOTIFY titleChanged)
  Q_PROPERTY(QString topmsg READ topmsg WRITE setTopmsg NOTIFY topmsgChanged)
  Q_PROPERTY(int role READ role WRITE setRole NOTIFY roleChanged)
  // The current group's admin accounts joined with "," ("a@x,b@x").
  Q_PROPERTY(QString admins READ admins WRITE setAdmins NOTIFY adminsChanged)
  Q_PROPERTY(bool isOwner READ isOwner WRITE setIsOwner NOTIFY isOwnerChanged)
  Q_PROPERTY(bool isAdmin READ isAdmin WRITE setIsAdmin NOTIFY isAdminChanged)
  Q_PROPERTY(bool isSuper READ isSuper WRITE setIsSuper NOTIFY isSuperChanged)
  Q_PROPERTY(QVariantList createGroupUsers READ createGroupUsers WRITE setCreateGroupUsers NOTIFY
                 createGroupUsersChanged)
  Q_PROPERTY(int maxmember READ maxmember WRITE setMaxmember NOTIFY maxmemberChanged)

 public:
  static ImGroupManager* instance();
  ~ImGroupManager() override;

  // ---- Loading ----
  // Reads vd_group: groups not yet in the map become entities; those the
  // user is in go on top of the list in table order. Listed entities keep
  // their values. Nothing changes when the database cannot be read.
  Q_INVOKABLE void initData();
  // Names each child after its listed parent, then puts the list on top.
  void parseData(const QList<QObject*>& itemList);

  // ---- Queries (a group is listed when the map holds it) ----
  // The entity, owned by the manager; null when not listed.
  Q_INVOKABLE ImGroupEntity* getGroupEntity(const QString& groupid);
  Q_INVOKABLE bool containsGroup(const QString& groupid);
  Q_INVOKABLE bool groupIsExisting(const QString& groupid);
  Q_INVOKABLE QString getGroupname(const QString& groupid);
  Q_INVOKABLE int getUsercount(const QString& groupid);
  // Listed: the entity's value; else the core's cached group, and when the
  // core has none, one "getinfo" request and the empty value.
  Q_INVOKABLE QString getGroupIcon(const QString& groupid);
  Q_INVOKABLE QString getGrouplogo(const QString& groupid);
  Q_INVOKABLE QString getOwner(const QString& groupid);
  Q_INVOKABLE int getRole(const QString& groupid);
  Q_INVOKABLE int getTitle(const QString& groupid);
  // Always from the core's cache, listed or not.
  Q_INVOKABLE QString getAdmins(const QString& groupid);
  // The cached "usercount" when not 0, else the listed entity's; never
  // sends a request.
  int getMemberCount(const QString& groupid);
  // Muted groups are entries of the core's black list.
  Q_INVOKABLE bool checkMute(const QString& groupid);
  Q_INVOKABLE int joinGroupType(const QString& groupid);
  Q_INVOKABLE bool isBanall(const QString& groupid);
  Q_INVOKABLE bool isBanuser(const QString& groupid);
  Q_INVOKABLE bool isBanUrls(const QString& groupid);
  Q_INVOKABLE bool isBanPics(const QString& groupid);
  Q_INVOKABLE bool isBanChat(const QString& groupid);
  Q_INVOKABLE bool isBanscreenshot(const QString& groupid);
  // Counted over the whole map, whatever the groupstate.
  Q_INVOKABLE int getRoleCount(int role);
  Q_INVOKABLE int getRoleOwnerCount();
  Q_INVOKABLE int getRoleAdminCount();
  Q_INVOKABLE int getRoleMemberCount();
  Q_INVOKABLE bool hasRole(int role);
  // Whole entries of the admins text: "12@x" is not an admin when "112@x"
  // is, and the empty account never is.
  Q_INVOKABLE bool adminsContains(const QString& account);
  Q_INVOKABLE bool getIsAdmin(const QString& account);
  Q_INVOKABLE bool getIsOwner(const QString& account);

  // ---- Synchronised groups ----
  // Groupids of the map whose isSync is set, in map order.
  Q_INVOKABLE QStringList isSyncAccounts();
  // The stored list, shortened so that contacts and groups together stay
  // within 50 (contacts first).
  Q_INVOKABLE QStringList savedSyncAccounts();
  // Stores the accounts as "SYNC_GROUPS_LIST", then announces them.
  Q_INVOKABLE void saveIsSyncAccounts(const QStringList& accounts);
  Q_INVOKABLE void saveIsSyncAccounts();
  Q_INVOKABLE void resetAllGroupsAdded();

  // ---- Removing, selection and sync marks ----
  // Refreshes a group's icon from the core's cache (its "grouplogo") after
  // msec, or 5000 ms; the core's cache missing, from the server. Calls for
  // one group within the delay refresh it once.
  Q_INVOKABLE void updateGroupIconDelay(const QString& groupid, int msec);
  Q_INVOKABLE void updateGroupIconDelay(const QString& groupid);
  // Sets the icon of the current group, the listed entity and the
  // conversation row; nothing when either argument is empty.
  Q_INVOKABLE void updateGroupIcon(const QString& groupid, const QString& groupicon);

  Q_INVOKABLE void removeData(const QString& groupid);
  // Deletes every entity of the map (listed or not) and empties the list.
  Q_INVOKABLE void wipeData();
  Q_INVOKABLE void setAllSelected(bool selected);
  Q_INVOKABLE void setAllSelected(bool selected, int role);
  Q_INVOKABLE void updateSelected(const QString& account, bool selected);
  Q_INVOKABLE QStringList selectedAccounts();
  Q_INVOKABLE void setAllIsSync(bool isSync);
  Q_INVOKABLE void updateIsSync(const QString& groupid, bool isSync);
  Q_INVOKABLE void setGroupAdded(const QString& groupid, bool added);

  // ---- The current group ----
  // Each setter stores and announces a changed value and returns the value.
  QString groupname() const;
  QString setGroupname(const QString& value);
  QString info() const;
  QString setInfo(const QString& value);
  QString groupIcon() const;
  QString setGroupIcon(const QString& value);
  int type() const;
  int setType(int value);
  int memberCount() const;
  int setMemberCount(int value);
  int maxmember() const;
  int setMaxmember(int value);
  QString board() const;
  QString setBoard(const QString& value);
  QString nick() const;
  QString setNick(const QString& value);
  QString owner() const;
  // An empty owner is ignored; isOwner follows whether it is the signed-in
  // account.
  QString setOwner(const QString& value);
  QString code() const;
  QString setCode(const QString& value);
  int countdown() const;
  int setCountdown(int value);
  QString parentName() const;
  QString setParentName(const QString& value);
  int childSize() const;
  int setChildSize(int value);
  int title() const;
  int setTitle(int value);
  QString topmsg() const;
  QString setTopmsg(const QString& value);
  int role() const;
  int setRole(int value);
  QString admins() const;
  // isAdmin follows whether the signed-in account is an entry of the text.
  QString setAdmins(const QString& value);
  bool isOwner() const;
  bool setIsOwner(bool value);
  bool isAdmin() const;
  bool setIsAdmin(bool value);
  bool isSuper() const;
  bool setIsSuper(bool value);
  QVariantList createGroupUsers() const;
  // Replaces the list and always announces it.
  QVariantList setCreateGroupUsers(const QVariantList& value);

  // ---- Group requests: builders and their pending table (im_group_commands.cpp) ----
  // Every builder checks its arguments, then sends one group command with a
  // fresh dialog id (its JSON: "transid", "language", "cmd", "groupid" and
  // the command's own members) and records it as pending. A builder that
  // refuses emits its result signal with 9999, when it has one, and sends
  // nothing.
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
  // Sends the text exactly as typed (test builds only; elsewhere nothing);
  // the reply is only logged.
  Q_INVOKABLE void testGroupCommand(const QString& testCommand);

  // The pending requests: the per-kind slots and the table by dialog id.
  const ImGroupPending& pendingRequests() const { return m_oPending; }
  // The request a reply with this dialog id answers, removed from the
  // pending table; none when it is not pending.
  std::optional<ImGroupRequest> takeGroupRequest(int did) { return m_oPending.take(did); }
  // The dialog id of the last test command (0 before the first).
  static int testCommandDid();

  // ---- end of group requests ----

 signals:
  void groupnameChanged();
  void infoChanged();
  void groupIconChanged();
  void typeChanged();
  // Also re-announced when the conversation list has loaded.
  void memberCountChanged();
  void maxmemberChanged();
  void boardChanged();
  void nickChanged();
  void ownerChanged();
  void codeChanged();
  void countdownChanged();
  void parentNameChanged();
  void childSizeChanged();
  void titleChanged();
  void topmsgChanged();
  void roleChanged();
  void adminsChanged();
  void isOwnerChanged();
  void isAdminChanged();
  void isSuperChanged();
  void createGroupUsersChanged();
  void isSyncAccountsChanged();

  // ---- Group request signals ----
  void setGroupPasswordResult(int result);
  void getGroupByPasswordResult(int result, QString groupid);
  void delGroupMemResult(int result);
  void noLongerAcceptGroupMemberResult(int result);
  void addGroupMemResult(int result, int status, int code, QString resultJson);
  void banuserResult(int result);
  void setUsersBanResult(int result);
  void setGrantInfoResult(int result);

  // ---- Reply signals: "result" is 0 on success (the server's code, 1, for
  // getbycode, release, destroy, join codes and deduplicate); a transport
  // failure gives the failure status (9999 for getbycode, release and
  // destroy), a refusal the server's code (9999 when the server gave 0 or 1,
  // which would read as success) ----
  void createGroupResult(int result, QString groupid, QString groupname, QString parentid, int code,
                         QString errormsg);
  void leaveGroupResult(int result);
  // The group is left: after an accepted "leave", or a "leave" notice that
  // names the signed-in account.
  void leaveGroupNotify(QString groupid);
  // Another member dissolved the group (a "destroy" notice whose actor is
  // not the signed-in account; the own disband is answered by its reply).
  void groupDissolvedNotify(QString groupid);
  void getGroupInfoResult(int result, QString groupid);
  // The current group's "member" of an information page's "getinfo", as
  // compact JSON ("" when none).
  void currentGroupMembersChanged(QString currentGroupMembers);
  void getGroupVersionResult(int result);
  void loadMoreMembersResult(int result, int fromid);
  void searchMembersResult(int result, int fromid);
  void setGroupInfoBoardResult(bool setGroupInfoBoardOk);
  void approveResult(int id, int status);
  void setGroupInfoCodeResult(int result);
  void transferGroupResult(int result);
  void addGroupAdminsResult(int result);
  void delGroupAdminsResult(int result);
  void deduplicateResult(int result);
  void getDeduplicateResult(QString result);
  void getUserInfoResult(QString result);
  void getInfoByCodeResult(QString result);
  void getInactiveMembersResult(QString result, int endid);
  // A settings request failed: the server's message and code, or an empty
  // message and the transport status.
  void setGroupInfoError(QString errorMsg, int errorCode);
  void joinGroupResult(int result);
  void releaseResult(int result);
  void destroyResult(int result);
  void muteResult(int result);
  void getChildGroupsResult(int result, int fromid);

  // ---- Notice signals ----
  void banallChanged(int result, QString groupId, QString changerId, QString changerNick);
  void banChanged(int result, QString groupId, QString changerId, QString changerNick);
  void delGroupAdminsNotify();
  void joinGroupNotifyReceived(QString groupid);
  // The admins or the owner of a group that is not current changed.
  void otherGroupAdminsChanged();
  void otherGroupOwnerChanged();
  void addGroupMemResultError(QString errorJson);

  // ---- end of group request signals ----

 public slots:
  void onNotify(const UIMessage* pMsg);

 private:
  friend class HSingleton<ImGroupManager>;
  explicit ImGroupManager(QObject* parent = nullptr);

  ImGroupEntity* entityOf(const QString& groupid) const;
  // Empties the map and the list, deleting every entity; nothing when the
  // map is empty.
  void deleteEntities();
  // The core's cached group as a JSON object; when the core has none, one
  // "getinfo" request and an empty object.
  QJsonObject cachedGroup(const QString& groupid);

  QList<QObject*> m_rows;
  std::unique_ptr<ImGroupManagerPrivate> d;

  // ---- Group requests: private part ----
  enum class CommandLanguage { kChinese, kCurrent, kNone };
  // Sends one command: members plus "transid", "language" and "cmd",
  // written by QJsonDocument::toJson(). The dialog id goes into *slot (when
  // given) and, with the request, into the pending table; returned.
  int sendGroupCommand(const QString& cmd, QVariantMap members, CommandLanguage language, int* slot,
                       ImGroupRequest request);
  // "banuser" with one switch ("chat", "screenshot") sent as a number when
  // the value is not empty; 9999 without a group.
  void sendBanSwitch(const QString& groupid, const char* name, const QString& value);
  // Sends one command on the shared slot and records its kind there.
  void sendSharedCommand(GroupOpKind kind, const QString& cmd, QVariantMap members,
                         CommandLanguage language = CommandLanguage::kChinese);

  // The groupids of the selected groups, in groupid order.
  QStringList selectedGroupIds() const;

  ImGroupPending m_oPending;
  // ---- end of group requests: private part ----

  // ---- Notices and replies (im_group_notices.cpp, im_group_replies.cpp) ----
  bool isCurrent(const QString& groupid) const;
  void onGroupNotice(const UIMessage* pMsg);
  void applyMemberChange(const QString& kind, const QJsonObject& notice);
  void applyApproval(const QJsonObject& notice);
  void applyAdminChange(const QString& kind, const QJsonObject& notice);
  void applySetNotice(const QJsonObject& notice);
  void applyChangeOwner(const QJsonObject& notice);
  // A new owner or admin of the open group ("members" of the notice) is
  // muted no more: its row leaves the mute list.
  void dropFromMuteList(const QJsonObject& notice);
  // The name of the group on the current group, its entity and its row.
  void updateName(const QString& groupid, const QString& name);
  // The group's state on its entity and its row (0 member, 1 gone).
  void updateState(const QString& groupid, int state);
  // The admins text of a group that is not current on its entity, with
  // otherGroupAdminsChanged when it differs.
  void updateOtherAdmins(const QString& groupid, const QString& admins);
  // The board's "content" on the entity and, when current, the property.
  void updateBoard(const QString& groupid, const QString& boardJson);
  void refreshGroupIcon(const QString& groupid);

  void onMuteReply(const UIMessage* pMsg, const ImGroupRequest& request);
  void onCommandReply(const UIMessage* pMsg, const ImGroupRequest& request);
  void onCreateReply(const QJsonObject& reply);
  void onLeaveReply(int result, const ImGroupRequest& request);
  void onAddMemberReply(int result, const QJsonObject& reply);
  void onInfoReply(const QJsonObject& result, const ImGroupRequest& request);
  void onChildReply(int result, const QJsonObject& reply, const ImGroupRequest& request);
  void onSharedReply(int status, const QJsonObject& reply, const ImGroupRequest& request);
  // Leaves the next queued group after 500 ms, unless the queue is emptied first.
  void continueLeaveQueue();
};
