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

 private:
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
  // The chat page's reads of the open person and its sync targets.
  Q_INVOKABLE QVariant getCrownType(const QString& account) { return call("getCrownType", {account}); }
  Q_INVOKABLE QVariant getAuthType(const QString& account) { return call("getAuthType", {account}); }
  Q_INVOKABLE QVariant getChampflag(const QString& account) { return call("getChampflag", {account}); }
  Q_INVOKABLE QVariant getLegalizeTag(const QString& account) { return call("getLegalizeTag", {account}); }
  Q_INVOKABLE QVariant getSummary(const QString& account) { return call("getSummary", {account}); }
  Q_INVOKABLE QVariant getUserid(const QString& account) { return call("getUserid", {account}); }
  Q_INVOKABLE QVariant isSyncAccounts() { return call("isSyncAccounts"); }
  Q_INVOKABLE void getDetail(const QString& account) { call("getDetail", {account}); }

 signals:
  void removeBlackResult(int result);
};

// The group manager as the alerts and the chat page read it.
class FakeGroupManager : public RecordingFake {
  Q_OBJECT
  Q_PROPERTY(QString groupname MEMBER groupname_ NOTIFY groupnameChanged)
  Q_PROPERTY(int title MEMBER title_ NOTIFY titleChanged)
  Q_PROPERTY(QString topmsg MEMBER topmsg_ NOTIFY topmsgChanged)

 public:
  explicit FakeGroupManager(QObject* parent = nullptr) : RecordingFake(this, parent) {}

  Q_INVOKABLE QVariant getIsAdmin(const QString& id) { return call("getIsAdmin", {id}); }
  Q_INVOKABLE QVariant getIsOwner(const QString& id) { return call("getIsOwner", {id}); }
  Q_INVOKABLE QVariant isBanall(const QString& id) { return call("isBanall", {id}); }
  Q_INVOKABLE QVariant isBanuser(const QString& id) { return call("isBanuser", {id}); }
  Q_INVOKABLE QVariant isBanUrls(const QString& id) { return call("isBanUrls", {id}); }
  Q_INVOKABLE QVariant isBanPics(const QString& id) { return call("isBanPics", {id}); }
  Q_INVOKABLE QVariant isSyncAccounts() { return call("isSyncAccounts"); }
  Q_INVOKABLE void getGroupInfo(const QString& id) { call("getGroupInfo", {id}); }
  Q_INVOKABLE void searchMembers(const QString& id, const QString& text, int fromid) {
    call("searchMembers", {id, text, fromid});
  }

 signals:
  void groupnameChanged();
  void searchMembersResult(int result, int fromid);
  void titleChanged();
  void topmsgChanged();

 private:
  QString groupname_;
  int title_ = 0;
  QString topmsg_;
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
