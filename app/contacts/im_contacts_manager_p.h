// The state of the contacts model, and the program-wide lists that belong
// to it but outlive any one model (they last for the whole run).
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>
#include <optional>

class ImUserEntity;
class ImContactsThread;

class ImContactsManagerPrivate {
 public:
  ImContactsManagerPrivate();
  ~ImContactsManagerPrivate();

  // The friends by account; the entities are rows of the model. A hash: a
  // load of many friends looks each one up once; the lists taken from it
  // are sorted by account.
  QHash<QString, ImUserEntity*> friendMap;
  QVariantList commonGroups;
  // Every friend account loaded, in load order, each once.
  QStringList friendAccounts;
  QString account;
  QString logo;
  QString name;
  QString legalizetag;
  QString summary;
  QString m_sDetailAccount;
  std::unique_ptr<ImContactsThread> worker;
  int m_nUpdateUserInfoDid = 0;
  int m_nGetCommonGroupsDid = 0;
  int m_nCheckMoreMembersDid = 0;
  int m_nCheckMoreMembersPage = 0;
  int m_nCheckMoreMembersPageSize = 100;
  int m_nBatchInviteDid = 0;
  int m_nAddBlackDid = 0;
  int m_nRemoveBlackDid = 0;
  int m_nSetRemarkDid = 0;
  // The friend the remark in flight names; its answer renames the row.
  QString m_sRemarkAccount;
  // Every stored remark by account, read in one query when first asked (each
  // conversation row's name asks) and again after a remark is set or the
  // rows are reloaded.
  std::optional<QHash<QString, QString>> remarks;
  int m_nSearchAccountDid = 0;
  int m_nSetUnjoingroupDid = 0;
  int m_nGetDetail = 0;
  int m_nFriendAddDid = 0;
  int m_nFriendDelDid = 0;
  // The friend the deletion in flight names; its answer carries it on.
  QString m_sFriendDelAccount;
  int m_nFriendAcceptDid = 0;
  int m_nFriendGetListDid = 0;
  int m_nFriendHasNewDid = 0;
  int m_nUpdateUsersInfoDid = 0;
  int champflag = 0;
  int crownType = -1;
  int authType = -1;
  int userid = 0;
  bool updateFinished = false;
  bool m_bSessionListLoaded = false;
  bool hasNewFriendReq = false;
};

// Accounts accepted as friends during this run.
QStringList& acceptedAccounts();
// The account and name given to the last friend acceptance.
QString& cachedAcceptAccount();
QString& cachedAcceptName();
// Accounts the pages mark as having a pending friend request.
QStringList& requestAccounts();
