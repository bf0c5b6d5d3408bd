// The friends list that QML shows as "contactsManager", and the program-wide
// lookup of a user's display data by account: the signed-in account answers
// from the IM core's own profile, a friend from its row, anyone else from
// the IM core's contact cache. Rows are ImUserEntity objects loaded from the
// account database's contact table. Besides the rows it keeps the marks of
// the friends (synchronisation, selection, added to a group) and the detail
// properties the contact card binds to. GUI thread only.
#pragma once

#include <QJsonArray>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>

#include "core/im_base_list_model.h"

template <class T>
class HSingleton;
struct UIMessage;
class ImUserEntity;
class ImContactsManagerPrivate;

class ImContactsManager : public ImBaseListModel {
  Q_OBJECT
  Q_PROPERTY(QString account READ account WRITE setAccount NOTIFY accountChanged)
  Q_PROPERTY(QString logo READ logo WRITE setLogo NOTIFY logoChanged)
  Q_PROPERTY(int champflag READ champflag WRITE setChampflag NOTIFY champflagChanged)
  Q_PROPERTY(int crownType READ crownType WRITE setCrownType NOTIFY crownTypeChanged)
  Q_PROPERTY(int authType READ authType WRITE setAuthType NOTIFY authTypeChanged)
  Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
  Q_PROPERTY(QString legalizetag READ legalizetag WRITE setLegalizetag NOTIFY legalizetagChanged)
  Q_PROPERTY(QString summary READ summary WRITE setSummary NOTIFY summaryChanged)
  Q_PROPERTY(int userid READ userid WRITE setUserid NOTIFY useridChanged)
  Q_PROPERTY(bool updateFinished READ updateFinished WRITE setUpdateFinished NOTIFY updateFinishedChanged)
  Q_PROPERTY(QVariantList commonGroups READ commonGroups WRITE setCommonGroups NOTIFY commonGroupsChanged)
  Q_PROPERTY(bool hasNewFriendReq READ hasNewFriendReq WRITE setHasNewFriendReq NOTIFY hasNewFriendReqChanged)

 public:
  static ImContactsManager* instance();
  // Clears the rows as wipeData does and stops the worker thread.
  ~ImContactsManager() override;

  // ---- Loading and clearing ----
  // Adds the friends of the account database that are not rows yet (above
  // the rows present, in query order), drops the rows of former friends and
  // stores the synchronisation marks. Without a database it changes nothing.
  Q_INVOKABLE void initData();
  // Drops the rows of accounts the database no longer marks as friends.
  void ensureFriend();
  // Drops the friend's row and entity; nothing for an account not a friend.
  void removeContact(const QString& account);
  // Drops every row; properties, dialog ids and the program-wide lists stay.
  Q_INVOKABLE void wipeData();
  // Forgets the account as accepted during this run (its first occurrence).
  Q_INVOKABLE void removeData(const QString& account);
  // The friend accounts in load order, each once (the member check pages
  // through them).
  QStringList friendAccounts() const;

  // ---- Lookup by account (any account) ----
  Q_INVOKABLE QString getName(const QString& account);
  Q_INVOKABLE QString getSummary(const QString& account);
  Q_INVOKABLE QString getLogo(const QString& account);
  // 0 when unknown.
  Q_INVOKABLE int getChampflag(const QString& account);
  // -1 when unknown.
  Q_INVOKABLE int getCrownType(const QString& account);
  Q_INVOKABLE int getAuthType(const QString& account);
  // The account's "name", "icon", "champflag", "crowntype" and "authtype"
  // (the getters above) put into map.
  void insertUserCard(const QString& account, QVariantMap* map);
  // Empty unless the account's champion flag enables the tag.
  Q_INVOKABLE QString getLegalizeTag(const QString& account);
  // Own user id, the friend's, else the number before "@" (0 when none).
  Q_INVOKABLE int getUserid(const QString& account);
  // The friend's row object, or null.
  Q_INVOKABLE ImUserEntity* getUserEntity(const QString& account);
  Q_INVOKABLE bool getLegalizeTagEnabled(int champflag);
  // The remark the user gave the account, "" when none or without a database.
  Q_INVOKABLE QString getRemark(const QString& account) const;
  // The name a person sees for a member of a group: the own name for the
  // own account; else the remark given to the account, the friend's name,
  // the member's nick in the group, the account's own name (as given, else
  // from its cached detail), the first of them not empty; else the account.
  Q_INVOKABLE QString memberName(const QString& account, const QString& nick, const QString& name = QString());
  // The black-list text split at ",", empty parts kept.
  Q_INVOKABLE QStringList getBlackList();
  // The non-empty entries that are not groups.
  Q_INVOKABLE QStringList getContactsBlackList();
  // Whether the account is one whole entry of the black list.
  Q_INVOKABLE bool inBlackList(const QString& account);
  // Whether the account's notifications are muted ("" is never muted).
  Q_INVOKABLE bool checkMute(const QString& account);

  // ---- Synchronisation and selection marks ----
  // The stored synchronised contacts, after trimming contacts and groups
  // together to 50 entries, contacts first.
  Q_INVOKABLE QStringList savedSyncAccounts();
  Q_INVOKABLE QStringList isSyncAccounts();
  Q_INVOKABLE void saveIsSyncAccounts(const QStringList& accounts);
  Q_INVOKABLE void saveIsSyncAccounts();
  Q_INVOKABLE void setAllIsSync(bool isSync);
  Q_INVOKABLE void updateIsSync(const QString& account, bool isSync);
  Q_INVOKABLE QStringList selectedAccounts();
  Q_INVOKABLE void setAllSelected(bool selected);
  Q_INVOKABLE void updateSelected(const QString& account, bool selected);
  Q_INVOKABLE void resetAllAddState(bool state);
  // Clears the added mark of every friend the member-check reply lists.
  void updateAddState(const QJsonArray& users);

  // ---- Requests to the service ----
  // Each takes a new dialog id for its kind and returns at once; only the
  // answer to the latest request of a kind is acted on (onNotify).
  Q_INVOKABLE void addFriend(const QString& account, const QString& msg);
  Q_INVOKABLE void acceptFriend(const QString& account, const QString& cacheName = QString());
  Q_INVOKABLE void delFriend(const QString& account);
  Q_INVOKABLE void getFriendNotifyList(int pageSize, int startIndex);
  Q_INVOKABLE void hasNewFriend();
  Q_INVOKABLE void addBlack(const QString& account);
  Q_INVOKABLE void removeBlack(const QString& account);
  Q_INVOKABLE void setRemark(const QString& account, const QString& remark);
  // For the open conversation's account, updateFinished goes false until
  // the answer is applied.
  Q_INVOKABLE void getDetail(const QString& account);
  // Empties the user search list, which the answer fills again.
  Q_INVOKABLE void searchAccount(const QString& key);
  // Invites the numbers by SMS; an empty list reports 0 at once.
  Q_INVOKABLE void doBatchInvite(const QStringList& mobiles);
  Q_INVOKABLE void getCommonGroups(const QString& account);
  // Asks which of the accounts (and of every accepted one) are not members;
  // an empty list sends nothing.
  Q_INVOKABLE void checkMoreMembers(const QString& groupid, const QStringList& accounts);
  // The next page of friend accounts; nothing once the pages are exhausted.
  Q_INVOKABLE void checkMoreMembers(const QString& groupid);
  Q_INVOKABLE void setUnjoingroup(int unJoin);
  // Avatars given as "file:" URLs are sent as local paths.
  Q_INVOKABLE void updateUserInfo(const QString& name, const QString& summary, const QString& logo,
                                  const QString& bigLog);
  Q_INVOKABLE void updateUsersInfo();
  // Reads the contacts file on the worker thread, then invites its non-empty
  // numbers; a file that cannot be read or holds none sends nothing and
  // reports kUnreadableContactsFile.
  Q_INVOKABLE void batchInvite(const QString& filePath);
  static constexpr int kUnreadableContactsFile = 9999;

  // ---- Local operations ----
  // Mutes or unmutes the account; the unread total follows the
  // conversation row's mute mark when that mark changes.
  Q_INVOKABLE void muteNotifications(const QString& account, bool isMute);
  Q_INVOKABLE bool checkIsFriend(const QString& account);
  Q_INVOKABLE bool containsUserEntity(const QString& account);
  Q_INVOKABLE QString cacheAcceptFriendAccount();
  Q_INVOKABLE QString cacheAcceptFriendName();
  Q_INVOKABLE void cacheRequestAccounts(const QString& account);
  Q_INVOKABLE bool cacheRequestAccountsContains(const QString& account);
  Q_INVOKABLE void cacheRequestAccountsClear();

  // ---- Properties ----
  QString account() const;
  QString logo() const;
  int champflag() const;
  int crownType() const;
  int authType() const;
  QString name() const;
  QString legalizetag() const;
  QString summary() const;
  int userid() const;
  bool updateFinished() const;
  QVariantList commonGroups() const;
  bool hasNewFriendReq() const;
  QString setAccount(const QString& value);
  QString setLogo(const QString& value);
  int setChampflag(int value);
  int setCrownType(int value);
  int setAuthType(int value);
  QString setName(const QString& value);
  QString setLegalizetag(const QString& value);
  QString setSummary(const QString& value);
  int setUserid(int value);
  bool setUpdateFinished(bool value);
  // Always replaces the list and announces it, even when unchanged.
  QVariantList setCommonGroups(const QVariantList& value);
  bool setHasNewFriendReq(bool value);

 signals:
  void broadcastIconChange(QString userid, QString iconPath);
  void updateUserInfoSuccess();
  void updateUserInfoFailure();
  void checkMoreMembersResult(int result);
  void batchInviteComplete(int result);
  void addBlackResult(int result);
  void removeBlackResult(int result);
  void setRemarkResult(int result);
  void searchAccountResult(int result);
  void getCommonGroupsResult(int count);
  void getDetailResult(QString result);
  void isSyncAccountsChanged();
  void accountChanged();
  void logoChanged();
  void champflagChanged();
  void crownTypeChanged();
  void authTypeChanged();
  void nameChanged();
  void legalizetagChanged();
  void summaryChanged();
  void useridChanged();
  void updateFinishedChanged();
  void hasNewFriendReqChanged();
  void commonGroupsChanged();
  void getFriendNotifyListResult(QString result);
  void acceptFriendResult(QString result);
  // The service's answer with "account", the friend the request named.
  void delFriendResult(QString result);
  void addFriendResult(QString result);

 public slots:
  void onNotify(const UIMessage* pMsg);

 private:
  friend class HSingleton<ImContactsManager>;
  explicit ImContactsManager(QObject* parent = nullptr);

  // The friend's entity, null when the account is not a friend.
  ImUserEntity* friendOf(const QString& account) const;
  // getName and getLogo for an account known to be the user's own or not.
  QString nameOf(const QString& account, bool own) const;
  QString logoOf(const QString& account, bool own) const;
  void clearRows();

  // One HTTP request: the body gets "transid" (and "language" when asked),
  // the dialog id goes into *did.
  void sendPost(const char* path, int* did, QVariantMap body, bool language);
  // The answers and events onNotify hands on.
  // The numbers the worker read from a contacts file.
  void onMobilesRead(const QStringList& read);
  void onResultCodeAnswer(const UIMessage* pMsg, const char* field, void (ImContactsManager::*signal)(int));
  void onSearchAnswer(const UIMessage* pMsg);
  void onRemarkAnswer(const UIMessage* pMsg);
  void onFriendAnswer(const UIMessage* pMsg, const char* field, void (ImContactsManager::*signal)(QString));
  void onDelFriendAnswer(const UIMessage* pMsg);
  void onHasNewAnswer(const UIMessage* pMsg);
  void onGroupCommandAnswer(const UIMessage* pMsg);
  void onFriendNotify(const UIMessage* pMsg);
  void onDetailAnswer(const UIMessage* pMsg);
  void onProfileCommandAnswer(const UIMessage* pMsg);
  void onMyDetailEvent(const UIMessage* pMsg);
  void clearDetail();

  QList<QObject*> m_rows;
  std::unique_ptr<ImContactsManagerPrivate> d;
};
