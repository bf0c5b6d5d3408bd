// The state of the group list model.
#pragma once

#include <QMap>
#include <QString>
#include <QVariantList>

class ImGroupEntity;

class ImGroupManagerPrivate {
 public:
  // Every group read from vd_group by groupid, also those the user is no
  // longer in (not rows of the list). The manager owns the entities.
  QMap<QString, ImGroupEntity*> m_oGroupMap;

  // Pending dialog ids, one per request kind (0 when idle).
  int m_nCreateGroupDid = 0;
  int m_nSetCodeDid = 0;
  int m_nGetByCodeDid = 0;
  int m_nLeaveGroupDid = 0;
  int m_nRemoveMemberDid = 0;
  int m_nAddMemberDid = 0;
  int m_nBanUserDid = 0;
  int m_nGetInfoDid = 0;
  int m_nGetVersionDid = 0;
  int m_nGetUserDid = 0;
  int m_nSearchDid = 0;
  int m_nGrantUserDid = 0;
  int m_nJoinDid = 0;
  int m_nGetChildDid = 0;
  int m_nReleaseDid = 0;
  int m_nDestroyDid = 0;
  int m_nMuteDid = 0;
  int m_nDenyDid = 0;
  int m_nGetBanDid = 0;
  int m_nUsersBanDid = 0;

  // The current group.
  QString m_sGroupname;
  QString m_sInfo;
  QString m_sGroupIcon;
  int m_nMemberCount = 0;
  int m_nMaxmember = 0;
  int m_nType = 0;
  QString m_sBoard;
  QString m_sNick;
  QString m_sOwner;
  QString m_sCode;
  int m_nCountdown = 0;
  QString m_sParentName;
  int m_nChildSize = 0;

  // Written by every "getinfo" request; the shared pending slot.
  bool m_bFromInfoPage = true;
  int m_nSharedDid = 0;
  int m_nOpKind = 0;

  QString m_sTopmsg;
  int m_nTitle = 0;
  int m_nRole = 0;
  QString m_sAdmins;
  bool m_bIsOwner = false;
  bool m_bIsAdmin = false;
  bool m_bIsSuper = false;
  QVariantList m_oCreateGroupUsers;
  // The groupid of the last "leave" request.
  QString m_sLeavingGroupId;
};
