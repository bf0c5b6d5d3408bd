// Fakes of the managers the pages reach through the root context. Each is a
// property map (later pages give it the properties they read) that records
// every call made through call() and answers with canned results.
#pragma once

#include <QQmlPropertyMap>
#include <QStringList>
#include <QVariantMap>

class QQmlContext;

class RecordingFake : public QQmlPropertyMap {
  Q_OBJECT
  Q_PROPERTY(QStringList calls READ calls NOTIFY callsChanged)

 public:
  explicit RecordingFake(QObject* parent = nullptr);

  QStringList calls() const { return calls_; }
  // Records "name(arguments joined by ,)" and returns the canned result of
  // name (undefined when none was set).
  Q_INVOKABLE QVariant call(const QString& name, const QVariantList& arguments = {});
  Q_INVOKABLE void setResult(const QString& name, const QVariant& result) { results_[name] = result; }
  Q_INVOKABLE void clearCalls();
  Q_INVOKABLE void clearResults() { results_.clear(); }

 signals:
  void callsChanged();

 protected:
  const QVariantMap& results() const { return results_; }
  // For fakes with invokables of their own: the map serves the derived
  // class's meta-object.
  template <class Derived>
  RecordingFake(Derived* derived, QObject* parent) : QQmlPropertyMap(derived, parent) {}

 private:
  QStringList calls_;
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
  explicit FakeLoginManager(QObject* parent = nullptr) : RecordingFake(this, parent) {}

  Q_INVOKABLE void login(const QString& phone, const QString& nationCode, const QString& verifyCode) {
    call("login", {phone, nationCode, verifyCode});
  }
  Q_INVOKABLE void sendGetVerifycode(const QString& phone, const QString& nationCode) {
    call("sendGetVerifycode", {phone, nationCode});
  }
  Q_INVOKABLE QString getQRcodeString();
  QString lastQRcodeString() const { return lastQRcodeString_; }
  Q_INVOKABLE QString getDefaultProUrlAndCheckUsefulUrl() {
    return call("getDefaultProUrlAndCheckUsefulUrl").toString();
  }
  Q_INVOKABLE void getTicket() { call("getTicket"); }

 signals:
  void logging();
  void loginSuccess();
  void loginFailure(QString failureMsg);
  void qrcodeInvalid();
  void recvKickOut(int reason, QString msg);
  void isReloginChanged();
  void getCurrentProUrlOnThreadResult(QString result);
  void getTicketResult(QString result);

 private:
  bool isRelogin_ = false;
  int qrCodes_ = 0;
  QString lastQRcodeString_;
};

// The contacts manager as the login window and the alerts reach it.
class FakeContactsManager : public RecordingFake {
  Q_OBJECT
  Q_PROPERTY(bool hasNewFriendReq MEMBER hasNewFriendReq_ NOTIFY hasNewFriendReqChanged)

 public:
  explicit FakeContactsManager(QObject* parent = nullptr) : RecordingFake(this, parent) {}

  Q_INVOKABLE void hasNewFriend() { call("hasNewFriend"); }
  Q_INVOKABLE void removeBlack(const QString& account) { call("removeBlack", {account}); }
  Q_INVOKABLE void addFriend(const QString& account, const QString& verifyText) {
    call("addFriend", {account, verifyText});
  }
  // The main window's reads answer from canned results; an unset one is
  // empty or 0.
  Q_INVOKABLE bool getLegalizeTagEnabled(int champflag) {
    return call("getLegalizeTagEnabled", {champflag}).toBool();
  }
  Q_INVOKABLE QString getName(const QString& account) { return results().value("name:" + account).toString(); }
  Q_INVOKABLE QString getLogo(const QString& account) { return results().value("logo:" + account).toString(); }
  Q_INVOKABLE int getChampflag(const QString&) { return 0; }
  Q_INVOKABLE int getCrownType(const QString&) { return 0; }
  Q_INVOKABLE int getAuthType(const QString&) { return 0; }
  Q_INVOKABLE QStringList getContactsBlackList() { return call("getContactsBlackList").toStringList(); }
  Q_INVOKABLE void setUnjoingroup(int unJoin) { call("setUnjoingroup", {unJoin}); }
  Q_INVOKABLE void updateUserInfo(const QString& name, const QString& summary, const QString& logo,
                                  const QString& extra) {
    call("updateUserInfo", {name, summary, logo, extra});
  }
  Q_INVOKABLE void resetAllAddState(bool state) { call("resetAllAddState", {state}); }

 signals:
  void removeBlackResult(int result);
  void hasNewFriendReqChanged();
  void updateUserInfoSuccess();
  void updateUserInfoFailure();

 private:
  bool hasNewFriendReq_ = false;
};

// The group manager as the alerts read it.
class FakeGroupManager : public RecordingFake {
  Q_OBJECT
  Q_PROPERTY(QString groupname MEMBER groupname_ NOTIFY groupnameChanged)

 public:
  explicit FakeGroupManager(QObject* parent = nullptr) : RecordingFake(this, parent) {}

  Q_INVOKABLE void deleteGroupMember(const QString& groupid, const QStringList& userList, bool noLongerAccept) {
    call("deleteGroupMember", {groupid, userList.join("|"), noLongerAccept});
  }
  Q_INVOKABLE void leaveSelectedGroups() { call("leaveSelectedGroups"); }

 signals:
  void groupnameChanged();
  void getUserInfoResult(QString userInfo);
  void delGroupMemResult(int result);

 private:
  QString groupname_;
};

// The open conversation as the main window reads it.
class FakeSessionManager : public RecordingFake {
  Q_OBJECT
  Q_PROPERTY(int unReadMsgCount MEMBER unReadMsgCount_ NOTIFY unReadMsgCountChanged)
  Q_PROPERTY(QString currentSessionId MEMBER currentSessionId_ NOTIFY currentSessionIdChanged)

 public:
  explicit FakeSessionManager(QObject* parent = nullptr) : RecordingFake(this, parent) {}

  Q_INVOKABLE void clearMsg(const QString& sessionId) { call("clearMsg", {sessionId}); }
  Q_INVOKABLE QString getShowGroupInfoListUrl(const QString& groupId, const QString& ticket) {
    call("getShowGroupInfoListUrl", {groupId, ticket});
    return "https://127.0.0.1/list?group=" + groupId + "&ticket=" + ticket;
  }

 signals:
  void unReadMsgCountChanged();
  void currentSessionIdChanged();

 private:
  int unReadMsgCount_ = 0;
  QString currentSessionId_;
};

// The remaining managers' calls of the main window, each only recorded.
class FakeMainWindowCalls : public RecordingFake {
  Q_OBJECT

 public:
  explicit FakeMainWindowCalls(QObject* parent = nullptr) : RecordingFake(this, parent) {}

  Q_INVOKABLE void clearAllUnReadMsgCount() { call("clearAllUnReadMsgCount"); }
  Q_INVOKABLE void startFilter(const QString& text) { call("startFilter", {text}); }
  Q_INVOKABLE void setUsersBan(const QString& groupid, const QStringList& users, bool isBan = true) {
    call("setUsersBan", {groupid, users.join("|"), isBan});
  }
};

// The manager factory: createPostClass() publishes the post-login fakes,
// each once, under the names the pages use.
class FakeClassManager : public RecordingFake {
  Q_OBJECT

 public:
  FakeClassManager(QQmlContext* rootContext, QObject* parent = nullptr);

  Q_INVOKABLE void createPostClass();
  Q_INVOKABLE QObject* manager(const QString& name) const;

 private:
  QQmlContext* rootContext_;
  QMap<QString, RecordingFake*> managers_;
};
