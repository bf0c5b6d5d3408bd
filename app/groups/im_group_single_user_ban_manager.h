// The banned members of the current group ("groupSingleUserBanManager"):
// user rows keyed by account. A ban-list reply's user objects are
// converted into row maps on a thread of the list's own; only the row
// objects are made on the GUI thread. Banning and lifting bans go through
// the group manager; a result of 0 refreshes or trims the list.
#pragma once

#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "groups/im_group_keyed_list.h"

class QThread;
template <class T>
class HSingleton;
struct UIMessage;

// Lives on the ban thread; reached only through queued signals.
class ImGroupSingleUserBanManagerWorker : public QObject {
  Q_OBJECT
 public slots:
  // Converts each object element with an "account" that is neither in
  // listed (a copy of the accounts the list held when it was asked) nor
  // met earlier in the array, and whose "role" is not the owner's (1) or an
  // admin's (2): "account", "name", "logo" as texts,
  // "champflag", "crowntype", "authtype", "userid" as integers (given as
  // numbers or as decimal texts; anything else reads as 0). Always answers,
  // also with no maps.
  void doGetUserInfoMap(const QJsonArray& array, const QStringList& listed);

 signals:
  void getUserInfoMapFinished(const QList<QVariantMap>& maps);
};

class ImGroupSingleUserBanManager : public ImGroupKeyedList {
  Q_OBJECT
 public:
  static ImGroupSingleUserBanManager* instance();
  // Clears the list, then stops the ban thread (waiting for it) and deletes
  // the worker.
  ~ImGroupSingleUserBanManager() override;

  // Starts the conversion of a ban-list reply's members; an empty array
  // answers initDataFinished(0) at once.
  void initData(const QJsonArray& array);
  // Also drops the conversions still on their way, so a list wiped (its
  // drawer closed) is not filled again by an older reply.
  void wipeData() override;

  Q_INVOKABLE void updateSelected(const QString& account, bool selected);
  Q_INVOKABLE bool containsAccount(const QString& account);
  // The listed accounts in account order.
  Q_INVOKABLE QStringList banUsers();
  // Bans (isBan) or lifts the ban of the users through the group manager,
  // remembering the request until its result arrives.
  Q_INVOKABLE void setUsersBan(const QString& groupid, const QStringList& users, bool isBan);
  Q_INVOKABLE void setUsersBan(const QString& groupid, const QStringList& users);

  // Whether a setUsersBan waits for its result.
  static bool usersBanPending() { return s_bUsersBanPending; }

 signals:
  // To the worker: the array and a copy of the accounts listed now.
  void getUserInfoMap(const QJsonArray& array, const QStringList& listed);
  // The number of rows a reply added.
  void initDataFinished(int result);
  // A ban (true) or a lift (false) the server accepted.
  void setUsersBanIsOk(bool isAdd);

 public slots:
  // Lists the converted users not listed yet (each account once), appended
  // in reverse order of arrival, and reports how many.
  void doInitData(const QList<QVariantMap>& maps);
  // The group manager's result of the pending setUsersBan. Only 0 changes
  // the list: a ban asks for the ban list again, a lift removes the rows;
  // both only while the group's conversation is open, and both then emit
  // setUsersBanIsOk. Any result ends the pending request; nothing when none
  // is pending.
  void setUsersBanResult(int result);
  // The events reach every manager; this list acts on none of them.
  void onNotify(const UIMessage* pMsg);

 private:
  friend class HSingleton<ImGroupSingleUserBanManager>;
  ImGroupSingleUserBanManager();

  QThread* m_pThread;
  ImGroupSingleUserBanManagerWorker* m_pWorker;
  // The last setUsersBan.
  QString m_sPendingGroupId;
  QStringList m_oPendingUsers;
  bool m_bPendingBan = true;
  static bool s_bUsersBanPending;
  // Conversions sent and answered, counted so that the answers to those
  // sent before the last wipe (answers come back in order) are dropped.
  int m_nConversionsSent = 0;
  int m_nConversionsDone = 0;
  int m_nDroppedUpTo = 0;
};
