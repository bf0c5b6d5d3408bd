// Fakes of the managers the pages reach through the root context. Each is a
// property map (later pages give it the properties they read) that records
// every call made through call() and answers with canned results.
#pragma once

#include <QQmlPropertyMap>
#include <QStringList>
#include <QVariantMap>

#include "core/im_base_list_model.h"

// A forward declaration is enough, as FakeClassManager holds just a pointer to it here.
class QQmlContext;

// Base of the fakes that are not lists. A canned result is handed back as it was set: unlike in
// RecordingListModel, a map is not searched by the first argument.
class RecordingFake : public QQmlPropertyMap {
  Q_OBJECT
  Q_PROPERTY(QStringList calls READ calls NOTIFY callsChanged)

 public:
  explicit RecordingFake(QObject* parent = nullptr);

  // Texts in call order, growing until clearCalls(). A test that compares the whole list clears it
  // before the action it checks.
  QStringList calls() const { return calls_; }
  // Records "name(arguments joined by ,)" and returns the canned result of
  // name (undefined when none was set).
  Q_INVOKABLE QVariant call(const QString& name, const QVariantList& arguments = {});
  // The last result set for a name stays in force for later calls. Nothing is emitted, so a
  // binding that has already read the old answer keeps it until something else makes it run again.
  Q_INVOKABLE void setResult(const QString& name, const QVariant& result) { results_[name] = result; }
  // Drops the answers but keeps the recorded calls; clearCalls() does the reverse.
  Q_INVOKABLE void clearResults() { results_.clear(); }
  Q_INVOKABLE void clearCalls();

 signals:
  // Emitted by call() before the result is looked up, so a directly connected handler already sees
  // the new entry and can still change the answer.
  void callsChanged();

 protected:
  // For fakes with invokables of their own: the map serves the derived
  // class's meta-object.
  template <class Derived>
  RecordingFake(Derived* derived, QObject* parent) : QQmlPropertyMap(derived, parent) {}

 private:
  QStringList calls_;
  // Keyed by the bare method name, without arguments, so overloads of one name share an answer.
  QVariantMap results_;
};

// The login manager: records the calls of the login window and lets a test
// emit its answers. Each QR text is new, an address with "?" and "&" as
// the real manager's.
class FakeLoginManager : public RecordingFake {
  Q_OBJECT
  Q_PROPERTY(QString lastQRcodeString READ lastQRcodeString NOTIFY callsChanged)
  Q_PROPERTY(bool isRelogin MEMBER isRelogin_ NOTIFY isReloginChanged)

 public:
  // Uses the protected constructor. The public one would give the map RecordingFake's meta-object,
  // and QML would not find login() and the other invokables of this class.
  explicit FakeLoginManager(QObject* parent = nullptr) : RecordingFake(this, parent) {}

  // Records and does nothing more; the outcome is a loginSuccess() or loginFailure() that the test
  // emits. login("555", "44", "1234") is kept as "login(555,44,1234)".
  Q_INVOKABLE void login(const QString& phone, const QString& nationCode, const QString& verifyCode) {
    call("login", {phone, nationCode, verifyCode});
  }
  Q_INVOKABLE void sendGetVerifycode(const QString& phone, const QString& nationCode) {
    call("sendGetVerifycode", {phone, nationCode});
  }
  // Makes up its answer and ignores what call() returns, so a result set for this name has no
  // effect. The id is the running count, padded on the left with 7 to 40 characters: the first one
  // is 39 sevens and a 1.
  Q_INVOKABLE QString getQRcodeString();
  Q_INVOKABLE void getTicket() { call("getTicket"); }
  // An empty string when the test has set no result.
  Q_INVOKABLE QString getDefaultProUrlAndCheckUsefulUrl() {
    return call("getDefaultProUrlAndCheckUsefulUrl").toString();
  }
  // Empty until the first getQRcodeString().
  QString lastQRcodeString() const { return lastQRcodeString_; }

 signals:
  // The fake's own code emits none of these signals. isReloginChanged comes from the MEMBER
  // property when a write changes the value; the others are for the test to emit.
  void logging();
  void loginSuccess();
  void loginFailure(QString failureMsg);
  void qrcodeInvalid();
  void recvKickOut(int reason, QString msg);
  void isReloginChanged();
  void getTicketResult(QString result);
  void getCurrentProUrlOnThreadResult(QString result);

 private:
  bool isRelogin_ = false;
  // Raised before the text is built, so the first id ends in 1 and not in 0.
  int qrCodes_ = 0;
  QString lastQRcodeString_;
};

// A list model of fixture rows (property maps made from maps) that records
// the calls of its invokables and answers them with canned results as
// RecordingFake does; a canned map answers by the call's first argument.
class RecordingListModel : public ImBaseListModel {
  Q_OBJECT
  Q_PROPERTY(QStringList calls READ calls NOTIFY callsChanged)

 public:
  explicit RecordingListModel(QObject* parent = nullptr);
  ~RecordingListModel() override;

  QStringList calls() const { return calls_; }
  // A map answers by the first argument, another value answers whatever the arguments are. With
  // {a1: "Ann"} set for getName, getName("a1") gives "Ann" and getName("a2") an empty string; with
  // plain "Ann" set, both give "Ann".
  Q_INVOKABLE void setResult(const QString& name, const QVariant& result) { results_[name] = result; }
  Q_INVOKABLE void clearResults() { results_.clear(); }
  // Leaves rows and canned results as they are, so a test can clear between two actions on the
  // same fixture.
  Q_INVOKABLE void clearCalls();
  // Replaces the rows with one object per map.
  Q_INVOKABLE void setRows(const QVariantList& rows);
  Q_INVOKABLE QObject* row(int index) { return get(index); }

 signals:
  void callsChanged();

 protected:
  // Protected and not invokable, unlike RecordingFake::call(): QML records through the named
  // methods of a subclass. Each such method picks call() or this class's answer(), and that choice
  // decides whether a read shows up in calls.
  QVariant call(const QString& name, const QVariantList& arguments = {});
  // A canned result, read without recording a call.
  QVariant result(const QString& name) const { return results_.value(name); }
  // What a read answers (as call() does), not recorded: pages read on every
  // binding, and the tests follow the actions.
  QVariant answer(const QString& name, const QVariantList& arguments = {}) const;
  // A row's property as text, and the row of an account (-1 when none).
  QString rowValue(int index, const char* key) const;
  // Linear search that returns the first of duplicate accounts. Rows without an account read as
  // empty text, so an empty argument finds the first of those.
  int indexOf(const QString& account) const;

 private:
  // The base model works on this list through the address given to its constructor. Change rows
  // with setRows(), which goes through the base's clearData() and appendList(), since a direct
  // edit would bypass the model's notifications.
  QList<QObject*> rows_;
  QStringList calls_;
  QVariantMap results_;
};

// The contacts manager as the pages reach it: the friends as rows, the
// request cache kept for real, everything else recorded.
class FakeContactsManager : public RecordingListModel {
  Q_OBJECT
  Q_PROPERTY(bool hasNewFriendReq MEMBER hasNewFriendReq_ NOTIFY hasNewFriendReqChanged)
  Q_PROPERTY(QVariantList commonGroups MEMBER commonGroups_ NOTIFY commonGroupsChanged)
  // The open conversation's account and what its detail answered.
  Q_PROPERTY(QString account MEMBER account_ NOTIFY accountChanged)
  Q_PROPERTY(QString logo MEMBER logo_ NOTIFY logoChanged)
  Q_PROPERTY(int champflag MEMBER champflag_ NOTIFY champflagChanged)
  Q_PROPERTY(int crownType MEMBER crownType_ NOTIFY crownTypeChanged)
  Q_PROPERTY(int authType MEMBER authType_ NOTIFY authTypeChanged)
  Q_PROPERTY(QString legalizetag MEMBER legalizetag_ NOTIFY legalizetagChanged)
  Q_PROPERTY(QString summary MEMBER summary_ NOTIFY summaryChanged)
  Q_PROPERTY(int userid MEMBER userid_ NOTIFY useridChanged)
  Q_PROPERTY(bool updateFinished MEMBER updateFinished_ NOTIFY updateFinishedChanged)

 public:
  explicit FakeContactsManager(QObject* parent = nullptr) : RecordingListModel(parent) {}

  // Leaves hasNewFriendReq alone; a test that wants the badge state writes the property itself.
  Q_INVOKABLE void hasNewFriend() { call("hasNewFriend"); }
  // Blocking and unblocking do not feed back into inBlackList() or getContactsBlackList(). Those
  // keep their canned answers until the test sets new ones.
  Q_INVOKABLE void removeBlack(const QString& account) { call("removeBlack", {account}); }
  Q_INVOKABLE void addBlack(const QString& account) { call("addBlack", {account}); }
  Q_INVOKABLE void addFriend(const QString& account, const QString& msg) { call("addFriend", {account, msg}); }
  // The rows stay as they were. The test emits acceptFriendResult() and, if the list should
  // change, calls setRows().
  Q_INVOKABLE void acceptFriend(const QString& account) { call("acceptFriend", {account}); }
  Q_INVOKABLE void delFriend(const QString& account) { call("delFriend", {account}); }
  // Numbers are recorded in decimal: getFriendNotifyList(20, 0) gives "getFriendNotifyList(20,0)".
  Q_INVOKABLE void getFriendNotifyList(int pageSize, int startIndex) {
    call("getFriendNotifyList", {pageSize, startIndex});
  }
  Q_INVOKABLE void updateUsersInfo() { call("updateUsersInfo"); }
  // Does not fill account, logo and the other detail properties. To play an answer, the test
  // writes them first and then emits getDetailResult(), so that a handler reads the new values.
  Q_INVOKABLE void getDetail(const QString& account) { call("getDetail", {account}); }
  Q_INVOKABLE void searchAccount(const QString& key) { call("searchAccount", {key}); }
  Q_INVOKABLE void getCommonGroups(const QString& account) { call("getCommonGroups", {account}); }
  // getRemark() does not pick up the new remark; its answer comes from setResult().
  Q_INVOKABLE void setRemark(const QString& account, const QString& remark) { call("setRemark", {account, remark}); }
  // A bool is recorded as a word: muteNotifications("a1", true) gives
  // "muteNotifications(a1,true)". checkMute() is not affected.
  Q_INVOKABLE void muteNotifications(const QString& account, bool isMute) {
    call("muteNotifications", {account, isMute});
  }
  Q_INVOKABLE void batchInvite(const QString& filePath) { call("batchInvite", {filePath}); }
  Q_INVOKABLE void saveIsSyncAccounts() { call("saveIsSyncAccounts"); }
  // An empty list when no result is set. updateIsSync() does not add to it.
  Q_INVOKABLE QStringList isSyncAccounts() { return call("isSyncAccounts").toStringList(); }
  // This and the lookups down to getLogo() go through call(), so a binding that uses them adds an
  // entry each time it runs. Setting plain true answers true for whatever account is asked.
  Q_INVOKABLE bool inBlackList(const QString& account) { return call("inBlackList", {account}).toBool(); }
  Q_INVOKABLE bool checkMute(const QString& account) { return call("checkMute", {account}).toBool(); }
  Q_INVOKABLE bool checkIsFriend(const QString& account) { return call("checkIsFriend", {account}).toBool(); }
  Q_INVOKABLE bool containsUserEntity(const QString& account) {
    return call("containsUserEntity", {account}).toBool();
  }
  // The number is turned into text to search a canned map: with {"3": true}, 3 gives true and 4
  // gives false.
  Q_INVOKABLE bool getLegalizeTagEnabled(int champflag) { return call("getLegalizeTagEnabled", {champflag}).toBool(); }
  Q_INVOKABLE QString getRemark(const QString& account) { return call("getRemark", {account}).toString(); }
  Q_INVOKABLE QString getName(const QString& account) { return call("getName", {account}).toString(); }
  Q_INVOKABLE QString getLogo(const QString& account) { return call("getLogo", {account}).toString(); }
  // From here to getChampflag() the reads use answer() and leave no trace in calls, so a test
  // cannot check that they happened.
  Q_INVOKABLE QString getLegalizeTag(const QString& account) { return answer("getLegalizeTag", {account}).toString(); }
  // An account not in the canned map gives 0, the same as a value that is not a number.
  Q_INVOKABLE int getUserid(const QString& account) { return answer("getUserid", {account}).toInt(); }
  Q_INVOKABLE int getCrownType(const QString& account) { return answer("getCrownType", {account}).toInt(); }
  Q_INVOKABLE int getAuthType(const QString& account) { return answer("getAuthType", {account}).toInt(); }
  Q_INVOKABLE int getChampflag(const QString& account) { return answer("getChampflag", {account}).toInt(); }
  Q_INVOKABLE QStringList getContactsBlackList() { return call("getContactsBlackList").toStringList(); }
  Q_INVOKABLE void setUnjoingroup(int unJoin) { call("setUnjoingroup", {unJoin}); }
  // Empty arguments keep their place in the record: updateUserInfo("Ann", "", "", "") gives
  // "updateUserInfo(Ann,,,)". The test answers with updateUserInfoSuccess() or
  // updateUserInfoFailure().
  Q_INVOKABLE void updateUserInfo(const QString& name, const QString& summary, const QString& logo,
                                  const QString& extra) {
    call("updateUserInfo", {name, summary, logo, extra});
  }
  Q_INVOKABLE void resetAllAddState(bool state) { call("resetAllAddState", {state}); }
  // A canned answer, not connected to the request cache below.
  Q_INVOKABLE QString cacheAcceptFriendAccount() { return call("cacheAcceptFriendAccount").toString(); }
  // Works on the real cache and is not recorded. Duplicates are kept, which changes nothing for
  // the lookup and the clearing.
  Q_INVOKABLE void cacheRequestAccounts(const QString& account) { requestCache_ << account; }
  // Compares the whole account, case included. A result set under this name is ignored.
  Q_INVOKABLE bool cacheRequestAccountsContains(const QString& account) { return requestCache_.contains(account); }
  // Both recorded and carried out. The record comes first, so a handler of callsChanged still
  // finds the old accounts in the cache.
  Q_INVOKABLE void cacheRequestAccountsClear() {
    call("cacheRequestAccountsClear");
    requestCache_.clear();
  }
  Q_INVOKABLE QString getSummary(const QString& account) { return answer("getSummary", {account}).toString(); }
  // Takes no row away; the fixture changes through setRows().
  Q_INVOKABLE void removeData(const QString& account) { call("removeData", {account}); }
  Q_INVOKABLE void setAllSelected(bool selected) { call("setAllSelected", {selected}); }
  // Canned, not worked out from the rows: setAllSelected() has no influence on it.
  Q_INVOKABLE QStringList selectedAccounts() { return call("selectedAccounts").toStringList(); }
  // The list is joined here, so it is recorded without the brackets CallText() puts round a string
  // list: ("g1", ["a", "b"]) gives "checkMoreMembers(g1,a|b)". An empty list gives
  // "checkMoreMembers(g1,)", which differs from the one-argument overload's
  // "checkMoreMembers(g1)".
  Q_INVOKABLE void checkMoreMembers(const QString& groupid, const QStringList& accounts) {
    call("checkMoreMembers", {groupid, accounts.join("|")});
  }
  Q_INVOKABLE void checkMoreMembers(const QString& groupid) { call("checkMoreMembers", {groupid}); }
  Q_INVOKABLE void updateIsSync(const QString& account, bool isSync) { call("updateIsSync", {account, isSync}); }

 signals:
  // No property stands behind this signal and setResult() does not send it. A test sets the new
  // list for isSyncAccounts first and emits this afterwards.
  void isSyncAccountsChanged();
  // This and the signals down to updateFinishedChanged() belong to MEMBER properties, which emit
  // them when a write changes the value. Writing the same value again emits nothing.
  void accountChanged();
  void logoChanged();
  void champflagChanged();
  void crownTypeChanged();
  void authTypeChanged();
  void legalizetagChanged();
  void summaryChanged();
  void useridChanged();
  void updateFinishedChanged();
  // The fake never answers a request by itself. The test emits this and the other result signals,
  // which lets it choose the moment and the outcome.
  void checkMoreMembersResult(int result);
  void removeBlackResult(int result);
  void hasNewFriendReqChanged();
  void commonGroupsChanged();
  void getFriendNotifyListResult(QString result);
  void acceptFriendResult(QString result);
  void getDetailResult(QString result);
  void searchAccountResult(int result);
  void getCommonGroupsResult(int count);
  void batchInviteComplete(int result);
  void setRemarkResult(int result);
  void updateUserInfoSuccess();
  void updateUserInfoFailure();
  void delFriendResult(QString result);
  void addFriendResult(QString result);
  void addBlackResult(int result);

 private:
  bool hasNewFriendReq_ = false;
  QVariantList commonGroups_;
  // Outlives setRows(), clearCalls() and clearResults(); cacheRequestAccountsClear() is what
  // empties it between tests that share the fake.
  QStringList requestCache_;
  QString account_;
  QString logo_;
  int champflag_ = 0;
  int crownType_ = 0;
  int authType_ = 0;
  QString legalizetag_;
  QString summary_;
  int userid_ = 0;
  bool updateFinished_ = false;
};

// The group manager as the pages reach it: every member of the real one
// they use (app_contacts_request_fakes_test checks).
class FakeGroupManager : public RecordingListModel {
  Q_OBJECT
  Q_PROPERTY(QString groupname MEMBER groupname_ NOTIFY groupnameChanged)
  Q_PROPERTY(int role MEMBER role_ NOTIFY roleChanged)
  Q_PROPERTY(int title MEMBER title_ NOTIFY titleChanged)
  Q_PROPERTY(QString topmsg MEMBER topmsg_ NOTIFY topmsgChanged)
  Q_PROPERTY(int memberCount MEMBER memberCount_ NOTIFY memberCountChanged)
  Q_PROPERTY(QString groupIcon MEMBER groupIcon_ NOTIFY groupIconChanged)
  Q_PROPERTY(QString board MEMBER board_ NOTIFY boardChanged)
  Q_PROPERTY(bool isOwner MEMBER isOwner_ NOTIFY isOwnerChanged)
  Q_PROPERTY(bool isSuper MEMBER isSuper_ NOTIFY isSuperChanged)
  Q_PROPERTY(bool isAdmin MEMBER isAdmin_ NOTIFY isAdminChanged)
  Q_PROPERTY(QString owner MEMBER owner_ NOTIFY ownerChanged)
  Q_PROPERTY(QString admins MEMBER admins_ NOTIFY adminsChanged)
  Q_PROPERTY(QString code MEMBER code_ NOTIFY codeChanged)
  Q_PROPERTY(int countdown MEMBER countdown_ NOTIFY countdownChanged)
  Q_PROPERTY(QString info MEMBER info_ NOTIFY infoChanged)
  Q_PROPERTY(int type MEMBER type_ NOTIFY typeChanged)
  Q_PROPERTY(QString parentName MEMBER parentName_ NOTIFY parentNameChanged)
  Q_PROPERTY(int maxmember MEMBER maxmember_ NOTIFY maxmemberChanged)
  Q_PROPERTY(QVariantList createGroupUsers MEMBER createGroupUsers_ NOTIFY createGroupUsersChanged)

 public:
  explicit FakeGroupManager(QObject* parent = nullptr) : RecordingListModel(parent) {}

  // Neither the rows nor the group properties are reset by this.
  Q_INVOKABLE void wipeData() { call("wipeData"); }
  Q_INVOKABLE void initData() { call("initData"); }
  // The role is passed as text, so a canned map needs keys such as "2". hasRole(2) is recorded as
  // "hasRole(2)" and does not look at the role property.
  Q_INVOKABLE bool hasRole(int role) { return call("hasRole", {QString::number(role)}).toBool(); }
  Q_INVOKABLE void setAllSelected(bool selected) { call("setAllSelected", {selected}); }
  // The record tells the overloads apart: "setAllSelected(true)" without a role,
  // "setAllSelected(true,2)" with role 2.
  Q_INVOKABLE void setAllSelected(bool selected, int role) { call("setAllSelected", {selected, role}); }
  Q_INVOKABLE void leaveSelectedGroups() { call("leaveSelectedGroups"); }
  // deleteGroupMember("g1", ["a", "b"], true) gives "deleteGroupMember(g1,a|b,true)".
  Q_INVOKABLE void deleteGroupMember(const QString& groupid, const QStringList& userList, bool noLongerAccept) {
    call("deleteGroupMember", {groupid, userList.join("|"), noLongerAccept});
  }
  // Has its own canned answer, 0 when unset; it does not count selected rows.
  Q_INVOKABLE int leaveSelectedGroupsSize() { return call("leaveSelectedGroupsSize").toInt(); }
  Q_INVOKABLE void cancelLeaveSelectedGroups() { call("cancelLeaveSelectedGroups"); }
  Q_INVOKABLE void saveIsSyncAccounts() { call("saveIsSyncAccounts"); }
  Q_INVOKABLE QStringList isSyncAccounts() { return call("isSyncAccounts").toStringList(); }

  Q_INVOKABLE void getGroupInfo(const QString& groupid) { call("getGroupInfo", {groupid}); }
  Q_INVOKABLE void muteNotifications(const QString& groupid, bool isMute) {
    call("muteNotifications", {groupid, isMute});
  }

  // Answers per group id and is not recorded. The isAdmin property is separate, so a test that
  // needs both to agree sets both.
  Q_INVOKABLE bool getIsAdmin(const QString& id) { return answer("getIsAdmin", {id}).toBool(); }
  Q_INVOKABLE bool getIsOwner(const QString& id) { return answer("getIsOwner", {id}).toBool(); }
  // This and the next three checks are recorded, while isBanChat() and isBanscreenshot() are not.
  // Moving one between call() and answer() changes the lists that tests compare.
  Q_INVOKABLE bool isBanall(const QString& id) { return call("isBanall", {id}).toBool(); }
  Q_INVOKABLE bool isBanuser(const QString& id) { return call("isBanuser", {id}).toBool(); }
  Q_INVOKABLE bool isBanUrls(const QString& id) { return call("isBanUrls", {id}).toBool(); }
  Q_INVOKABLE bool isBanPics(const QString& id) { return call("isBanPics", {id}).toBool(); }
  Q_INVOKABLE bool isBanChat(const QString& id) { return answer("isBanChat", {id}).toBool(); }
  Q_INVOKABLE void searchMembers(const QString& id, const QString& text, int fromid) {
    call("searchMembers", {id, text, fromid});
  }
  Q_INVOKABLE void removeData(const QString& groupid) { call("removeData", {groupid}); }
  Q_INVOKABLE void updateIsSync(const QString& groupid, bool isSync) { call("updateIsSync", {groupid, isSync}); }
  // Both arguments are text here, whereas approveResult() carries two ints.
  Q_INVOKABLE void approve(const QString& id, const QString& status) { call("approve", {id, status}); }
  Q_INVOKABLE QString getGroupIcon(const QString& groupid) { return answer("getGroupIcon", {groupid}).toString(); }
  Q_INVOKABLE int getTitle(const QString& groupid) { return answer("getTitle", {groupid}).toInt(); }
  Q_INVOKABLE QStringList selectedAccounts() { return call("selectedAccounts").toStringList(); }
  Q_INVOKABLE QString getGroupname(const QString& groupid) { return answer("getGroupname", {groupid}).toString(); }
  // Not recorded, in contrast to checkMute() of FakeContactsManager.
  Q_INVOKABLE bool checkMute(const QString& groupid) { return answer("checkMute", {groupid}).toBool(); }
  Q_INVOKABLE bool isBanscreenshot(const QString& groupid) { return answer("isBanscreenshot", {groupid}).toBool(); }
  Q_INVOKABLE void updateSelected(const QString& account, bool selected) { call("updateSelected", {account, selected}); }
  Q_INVOKABLE void resetAllGroupsAdded() { call("resetAllGroupsAdded"); }
  Q_INVOKABLE void setGroupAdded(const QString& groupid, bool added) { call("setGroupAdded", {groupid, added}); }
  // The type travels as text, but as an int in setGroupInfoType(). An empty parent leaves its
  // place open: ("", "Team", "0", ["a", "b"]) gives "createGroup(,Team,0,a|b)".
  Q_INVOKABLE void createGroup(const QString& parentid, const QString& groupname, const QString& type,
                               const QStringList& userList) {
    call("createGroup", {parentid, groupname, type, userList.join("|")});
  }
  // The default reason is still recorded as an empty last argument: getGroupByPassword("pw") gives
  // "getGroupByPassword(pw,)".
  Q_INVOKABLE void getGroupByPassword(const QString& password, const QString& reason = QString()) {
    call("getGroupByPassword", {password, reason});
  }
  Q_INVOKABLE void getInfoByCode(const QString& groupcode) { call("getInfoByCode", {groupcode}); }
  Q_INVOKABLE void leaveGroup(const QString& groupid) { call("leaveGroup", {groupid}); }
  Q_INVOKABLE void addGroupMembers(const QString& groupid, const QStringList& userList) {
    call("addGroupMembers", {groupid, userList.join("|")});
  }
  // Six arguments are recorded however few the page passes. With ban ["a", "b"] and no allow list,
  // ("g1", "1", "0", "0") gives "banuser(g1,1,0,0,a|b,)"; the last comma marks the empty allow
  // list.
  Q_INVOKABLE void banuser(const QString& groupid, const QString& isAll, const QString& url, const QString& pic,
                           const QStringList& ban = QStringList(), const QStringList& allow = QStringList()) {
    call("banuser", {groupid, isAll, url, pic, ban.join("|"), allow.join("|")});
  }
  Q_INVOKABLE void banChat(const QString& groupid, const QString& chat) { call("banChat", {groupid, chat}); }
  Q_INVOKABLE void banScreenshot(const QString& groupid, const QString& screenshot) {
    call("banScreenshot", {groupid, screenshot});
  }
  // Adds no rows. The test supplies them and emits loadMoreMembersResult(), choosing the fromid it
  // reports.
  Q_INVOKABLE void loadMoreMembers(const QString& groupid, int fromid) { call("loadMoreMembers", {groupid, fromid}); }
  Q_INVOKABLE void getChildGroups(const QString& groupid, int fromid) { call("getChildGroups", {groupid, fromid}); }
  Q_INVOKABLE void releaseGroup(const QString& groupid, const QString& parentid, const QStringList& childList) {
    call("releaseGroup", {groupid, parentid, childList.join("|")});
  }
  Q_INVOKABLE void destroyGroup(const QString& groupid) { call("destroyGroup", {groupid}); }
  // Called with just the id, it is recorded as "getBanUsers(g1,0)".
  Q_INVOKABLE void getBanUsers(const QString& groupid, int fromid = 0) { call("getBanUsers", {groupid, fromid}); }
  // None of the setGroupInfo calls writes the matching property. A test that plays a successful
  // change sets groupname, board or the like itself.
  Q_INVOKABLE void setGroupInfoName(const QString& groupid, const QString& groupName) {
    call("setGroupInfoName", {groupid, groupName});
  }
  Q_INVOKABLE void setGroupInfoLogo(const QString& groupid, const QString& logopath) {
    call("setGroupInfoLogo", {groupid, logopath});
  }
  Q_INVOKABLE void setGroupInfoInfo(const QString& groupid, const QString& info) {
    call("setGroupInfoInfo", {groupid, info});
  }
  Q_INVOKABLE void setGroupInfoType(const QString& groupid, int type) { call("setGroupInfoType", {groupid, type}); }
  Q_INVOKABLE void setGroupInfoBoard(const QString& groupid, const QString& groupBoard) {
    call("setGroupInfoBoard", {groupid, groupBoard});
  }
  Q_INVOKABLE void setGroupInfoCode(const QString& groupid, const QString& code) {
    call("setGroupInfoCode", {groupid, code});
  }
  Q_INVOKABLE void requestGroupInfoCode(const QString& groupid) { call("requestGroupInfoCode", {groupid}); }
  Q_INVOKABLE void removeGroupInfoCode(const QString& groupid) { call("removeGroupInfoCode", {groupid}); }
  Q_INVOKABLE void setGroupInfoTopmsg(const QString& groupid, int id, const QString& content) {
    call("setGroupInfoTopmsg", {groupid, id, content});
  }
  Q_INVOKABLE void removeGroupInfoTopmsg(const QString& groupid) { call("removeGroupInfoTopmsg", {groupid}); }
  Q_INVOKABLE void transferGroup(const QString& groupid, const QString& newOwner) {
    call("transferGroup", {groupid, newOwner});
  }
  Q_INVOKABLE void addGroupAdmins(const QString& groupid, const QStringList& admins) {
    call("addGroupAdmins", {groupid, admins.join("|")});
  }
  Q_INVOKABLE void delGroupAdmins(const QString& groupid, const QStringList& members) {
    call("delGroupAdmins", {groupid, members.join("|")});
  }
  // Without a list the record is "deduplicate(g1,)".
  Q_INVOKABLE void deduplicate(const QString& groupid, const QStringList& deduplicate = QStringList()) {
    call("deduplicate", {groupid, deduplicate.join("|")});
  }
  Q_INVOKABLE void getDeduplicate(const QString& groupid) { call("getDeduplicate", {groupid}); }
  // Defaults are part of the record: getInactiveMembers("g1") gives
  // "getInactiveMembers(g1,14,40,0)", so changing a default here changes the text tests expect.
  Q_INVOKABLE void getInactiveMembers(const QString& groupid, int days = 14, int num = 40, int fromid = 0) {
    call("getInactiveMembers", {groupid, days, num, fromid});
  }
  Q_INVOKABLE void testGroupCommand(const QString& testCommand) { call("testGroupCommand", {testCommand}); }

 signals:
  void isSyncAccountsChanged();
  void isAdminChanged();
  void codeChanged();
  void countdownChanged();
  void infoChanged();
  void typeChanged();
  void parentNameChanged();
  void maxmemberChanged();
  void createGroupUsersChanged();
  void ownerChanged();
  void adminsChanged();
  // Carries the members as text and has no property behind it, so it comes from the test and not
  // from a write.
  void currentGroupMembersChanged(QString currentGroupMembers);
  void addGroupAdminsResult(int result);
  void addGroupMemResult(int result, int status, int code, QString resultJson);
  void createGroupResult(int result, QString groupid, QString groupname, QString parentid, int code,
                         QString errormsg);
  void deduplicateResult(int result);
  void delGroupAdminsNotify();
  void delGroupAdminsResult(int result);
  void destroyResult(int result);
  void getChildGroupsResult(int result, int fromid);
  void getDeduplicateResult(QString result);
  void getGroupByPasswordResult(int result, QString groupid);
  void getInactiveMembersResult(QString result, int endid);
  void getInfoByCodeResult(QString result);
  void joinGroupNotifyReceived(QString groupid);
  void loadMoreMembersResult(int result, int fromid);
  void releaseResult(int result);
  // Reports success as a bool, while setGroupInfoCodeResult() reports an int.
  void setGroupInfoBoardResult(bool setGroupInfoBoardOk);
  void setGroupInfoCodeResult(int result);
  void setGroupInfoError(QString errorMsg, int errorCode);
  void setUsersBanResult(int result);
  void transferGroupResult(int result);
  void groupnameChanged();
  void roleChanged();
  void getGroupInfoResult(int result, QString groupid);
  void getUserInfoResult(QString userInfo);
  void delGroupMemResult(int result);
  void leaveGroupResult(int result);
  void searchMembersResult(int result, int fromid);
  void titleChanged();
  void topmsgChanged();
  void leaveGroupNotify(QString groupid);
  void groupDissolvedNotify(QString groupid);
  void approveResult(int id, int status);
  void addGroupMemResultError(QString errorJson);
  void memberCountChanged();
  void groupIconChanged();
  void boardChanged();
  void isOwnerChanged();
  void isSuperChanged();

 private:
  QString groupname_;
  // role_ and the isOwner_, isSuper_ and isAdmin_ flags are independent; writing one does not
  // adjust the others, so a fixture has to set a consistent combination.
  int role_ = 0;
  int title_ = 0;
  QString topmsg_;
  int memberCount_ = 0;
  QString groupIcon_;
  QString board_;
  bool isOwner_ = false;
  bool isSuper_ = false;
  bool isAdmin_ = false;
  QString owner_;
  QString admins_;
  QString code_;
  int countdown_ = 0;
  QString info_;
  int type_ = 0;
  QString parentName_;
  int maxmember_ = 0;
  // Kept for the pages to write and read; createGroup() records its own userList and does not look
  // here.
  QVariantList createGroupUsers_;
};


// A filter proxy: its rows are the fixture's, the filter calls recorded.
class FakeFilterModel : public RecordingListModel {
  Q_OBJECT

 public:
  explicit FakeFilterModel(QObject* parent = nullptr) : RecordingListModel(parent) {}

  // Filters nothing: the rows stay those of setRows(), so a test that expects fewer rows sets
  // them. The overloads are recorded as "startFilter(an)" and "startFilter(an,true)".
  Q_INVOKABLE void startFilter(const QString& text) { call("startFilter", {text}); }
  Q_INVOKABLE void startFilter(const QString& text, bool more) { call("startFilter", {text, more}); }
  Q_INVOKABLE void startFilterAll(const QString& text) { call("startFilterAll", {text}); }
};

// The group proxy adds the larger search.
class FakeGroupFilterModel : public FakeFilterModel {
  Q_OBJECT

 public:
  explicit FakeGroupFilterModel(QObject* parent = nullptr) : FakeFilterModel(parent) {}

  Q_INVOKABLE void startFilterMore(const QString& text) { call("startFilterMore", {text}); }
};

// The contacts page's group proxy adds the role choice.
class FakeGroupRoleFilterModel : public FakeGroupFilterModel {
  Q_OBJECT

 public:
  explicit FakeGroupRoleFilterModel(QObject* parent = nullptr) : FakeGroupFilterModel(parent) {}

  // The rows keep the order in which setRows() got them.
  Q_INVOKABLE void sortByRole(int role) { call("sortByRole", {role}); }
};

// The banned-members list as the avatar menu reaches it.
class FakeBanListManager : public RecordingListModel {
  Q_OBJECT

 public:
  using RecordingListModel::RecordingListModel;

  // isBan is recorded even when left out: setUsersBan("g1", ["a", "b"]) gives
  // "setUsersBan(g1,a|b,true)".
  Q_INVOKABLE void setUsersBan(const QString& groupid, const QStringList& users, bool isBan = true) {
    call("setUsersBan", {groupid, users.join("|"), isBan});
  }
};

// The manager factory: createPostClass() publishes the post-login fakes,
// each once, under the names the pages use.
class FakeClassManager : public RecordingFake {
  Q_OBJECT

 public:
  // Publishes nothing yet. The context is not owned and has to be alive whenever createPostClass()
  // runs.
  FakeClassManager(QQmlContext* rootContext, QObject* parent = nullptr);

  Q_INVOKABLE void createPostClass();
  // Gives a test the same object the pages see, to set results or emit signals on. Null before
  // createPostClass() and for a name it does not publish.
  Q_INVOKABLE QObject* manager(const QString& name) const;

 private:
  QQmlContext* rootContext_;
  // Plain pointers by published name; the map deletes nothing, and the fakes are created with this
  // object as parent.
  QMap<QString, QObject*> managers_;
};

