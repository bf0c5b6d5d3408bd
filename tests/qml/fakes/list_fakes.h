// Fakes of the list models the conversation column and the global search
// read: rows given by a test as property maps (named as the real rows'
// properties), every invokable recorded as "name(arguments)". Each subclass
// carries only members of the real object it stands for.
#pragma once

#include "fakes/recording_fake.h"

// sessionListManager.
class FakeSessionListModel : public RecordingListModel {
  Q_OBJECT
  Q_PROPERTY(int toppedSessionCount MEMBER toppedSessionCount_ NOTIFY toppedSessionCountChanged)

 public:
  using RecordingListModel::RecordingListModel;

  Q_INVOKABLE QString getSessionAccount(int index) { return rowValue(index, "account"); }
  Q_INVOKABLE int getSessionTotype(int index) { return rowValue(index, "totype").toInt(); }
  Q_INVOKABLE int getSessionIndex(const QString& account) { return indexOf(account); }
  Q_INVOKABLE void wipeData();
  Q_INVOKABLE void removeSession(const QString& account) { call("removeSession", {account}); }
  Q_INVOKABLE void resetUnReadMsgCount(const QString& account) { call("resetUnReadMsgCount", {account}); }
  Q_INVOKABLE int unReadMsgCount(const QString& account) { return answer("unReadMsgCount", {account}).toInt(); }
  Q_INVOKABLE bool checkTop(const QString& account) { return call("checkTop", {account}).toBool(); }
  Q_INVOKABLE void setTop(const QString& account) { call("setTop", {account}); }
  Q_INVOKABLE void cancelTop(const QString& account) { call("cancelTop", {account}); }
  Q_INVOKABLE void clearAllUnReadMsgCount() { call("clearAllUnReadMsgCount"); }
  Q_INVOKABLE int getNextUnReadIndex() { return answer("getNextUnReadIndex").toInt(); }
  Q_INVOKABLE void setSessionName(const QString& account, const QString& name) {
    call("setSessionName", {account, name});
  }

 signals:
  void toppedSessionCountChanged();
  void delFriendSignal(QStringList accounts);
  void setTopSessionExceedAllowMaximum();
  void currentSessionUnReadMsgReceived(int unReadMsgCount);

 private:
  int toppedSessionCount_ = 0;
};

// searchMsgManager.
class FakeSearchMsgModel : public RecordingListModel {
  Q_OBJECT

 public:
  using RecordingListModel::RecordingListModel;

  Q_INVOKABLE void filterMsg(const QString& key, int size = 3) { call("filterMsg", {key, size}); }
  Q_INVOKABLE void filterMsgByAccount(const QString& key, const QString& sAccountId, bool isGroup) {
    call("filterMsgByAccount", {key, sAccountId, isGroup});
  }
};
