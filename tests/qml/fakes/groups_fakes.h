// Fakes of the group lists the group drawers and pickers read: member,
// admin and child rows given by a test, their marks kept on the rows, every
// call recorded.
#pragma once

#include "fakes/recording_fake.h"

// groupMemberManager, groupAdminManager, groupChildManager.
class FakeGroupMemberList : public RecordingListModel {
  Q_OBJECT

 public:
  using RecordingListModel::RecordingListModel;

  Q_INVOKABLE void wipeData() { call("wipeData"); }
  Q_INVOKABLE bool isListed(const QString& account) const { return indexOf(account) >= 0; }
  Q_INVOKABLE void clearAdded() { call("clearAdded"); }
  Q_INVOKABLE void clearSelected() { call("clearSelected"); }
  Q_INVOKABLE void updateSelected(const QVariant& accounts, bool selected);
  Q_INVOKABLE void updateAdded(const QStringList& accounts, bool added) {
    call("updateAdded", {accounts, added});
  }
};

// atSearchUserManager: the member search's hits.
class FakeSearchUserList : public RecordingListModel {
  Q_OBJECT
  Q_PROPERTY(bool needAddedInfo MEMBER needAddedInfo_ NOTIFY needAddedInfoChanged)

 public:
  using RecordingListModel::RecordingListModel;

  Q_INVOKABLE void wipeData() { call("wipeData"); }
  Q_INVOKABLE void removeData(const QStringList& accounts) { call("removeData", {accounts}); }
  Q_INVOKABLE void retainData(const QStringList& accounts) { call("retainData", {accounts}); }
  Q_INVOKABLE void updateSelected(const QString& account, bool selected) { call("updateSelected", {account, selected}); }

 signals:
  void needAddedInfoChanged();

 private:
  bool needAddedInfo_ = false;
};

// groupSingleUserBanManager: the silenced members.
class FakeSilencedList : public FakeBanListManager {
  Q_OBJECT

 public:
  using FakeBanListManager::FakeBanListManager;

  Q_INVOKABLE void wipeData() { call("wipeData"); }
  Q_INVOKABLE QStringList banUsers() { return answer("banUsers").toStringList(); }

 signals:
  void setUsersBanIsOk(bool isAdd);
};

// The group list fake of a manager name; null for other names.
QObject* NewGroupListFake(const QString& name, QObject* parent);
