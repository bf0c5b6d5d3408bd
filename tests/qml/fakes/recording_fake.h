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

 signals:
  void callsChanged();

 protected:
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

 signals:
  void logging();
  void loginSuccess();
  void loginFailure(QString failureMsg);
  void qrcodeInvalid();
  void recvKickOut(int reason, QString msg);
  void isReloginChanged();

 private:
  bool isRelogin_ = false;
  int qrCodes_ = 0;
  QString lastQRcodeString_;
};

// The contacts manager as the login window and the alerts reach it.
class FakeContactsManager : public RecordingFake {
  Q_OBJECT

 public:
  explicit FakeContactsManager(QObject* parent = nullptr) : RecordingFake(this, parent) {}

  Q_INVOKABLE void hasNewFriend() { call("hasNewFriend"); }
  Q_INVOKABLE void removeBlack(const QString& account) { call("removeBlack", {account}); }
  Q_INVOKABLE void addFriend(const QString& account, const QString& verifyText) {
    call("addFriend", {account, verifyText});
  }
  Q_INVOKABLE void getDetail(const QString& account) { call("getDetail", {account}); }
  Q_INVOKABLE void muteNotifications(const QString& account, bool isMute) {
    call("muteNotifications", {account, isMute});
  }

 signals:
  void removeBlackResult(int result);
};

// The group manager as the alerts and the conversation column reach it.
class FakeGroupManager : public RecordingFake {
  Q_OBJECT
  Q_PROPERTY(QString groupname MEMBER groupname_ NOTIFY groupnameChanged)
  Q_PROPERTY(int role MEMBER role_ NOTIFY roleChanged)

 public:
  explicit FakeGroupManager(QObject* parent = nullptr) : RecordingFake(this, parent) {}

  Q_INVOKABLE void getGroupInfo(const QString& groupid) { call("getGroupInfo", {groupid}); }
  Q_INVOKABLE void muteNotifications(const QString& groupid, bool isMute) {
    call("muteNotifications", {groupid, isMute});
  }

 signals:
  void groupnameChanged();
  void roleChanged();
  void getGroupInfoResult(int result, QString groupid);

 private:
  QString groupname_;
  int role_ = 0;
};

// The open conversation's model as the conversation column drives it.
class FakeSessionManager : public RecordingFake {
  Q_OBJECT

 public:
  explicit FakeSessionManager(QObject* parent = nullptr) : RecordingFake(this, parent) {}

  Q_INVOKABLE void entrySession(const QString& account, int totype, bool isFromContact, const QString& name,
                                const QString& icon) {
    call("entrySession", {account, totype, isFromContact, name, icon});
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
  QMap<QString, QObject*> managers_;
};
