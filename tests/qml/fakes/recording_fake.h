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

 signals:
  void removeBlackResult(int result);
};

// The group manager as the alerts read it.
class FakeGroupManager : public RecordingFake {
  Q_OBJECT
  Q_PROPERTY(QString groupname MEMBER groupname_ NOTIFY groupnameChanged)

 public:
  explicit FakeGroupManager(QObject* parent = nullptr) : RecordingFake(this, parent) {}

 signals:
  void groupnameChanged();

 private:
  QString groupname_;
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

// The session manager as the message rows and their menus call it.
class FakeSessionManager : public RecordingFake {
  Q_OBJECT
  Q_PROPERTY(QString currentSessionId MEMBER currentSessionId_ NOTIFY currentSessionIdChanged)

 public:
  explicit FakeSessionManager(QObject* parent = nullptr) : RecordingFake(this, parent) {}

  Q_INVOKABLE void recallMsg(int id) { call("recallMsg", {id}); }
  Q_INVOKABLE void removeMsg(const QVariant& id) { call("removeMsg", {id}); }
  Q_INVOKABLE void repeatSendMsg(int id) { call("repeatSendMsg", {id}); }
  Q_INVOKABLE void downloadFile(int id, const QString& url, const QString& path, bool original = false) {
    call("downloadFile", {id, url, path, original});
  }
  Q_INVOKABLE void translate(int id, const QString& from, const QString& to, const QString& text) {
    call("translate", {id, from, to, text});
  }

 signals:
  void currentSessionIdChanged();

 private:
  QString currentSessionId_ = QStringLiteral("conversation");
};
