// The state of the group list model.
#pragma once

#include <QMap>
#include <QSet>
#include <QString>
#include <QVariantList>

class ImGroupEntity;

class ImGroupManagerPrivate {
 public:
  // Every group read from vd_group by groupid, also those the user is no
  // longer in (not rows of the list). The manager owns the entities.
  QMap<QString, ImGroupEntity*> m_oGroupMap;

  // The pending requests (slots per kind, the shared slot, the info page
  // flag, the group being left) live in the manager's request table
  // (group_pending.h).

  // Groups whose delayed icon refresh has not run yet: one refresh per group
  // however many notices ask for it within the delay.
  QSet<QString> m_oIconRefreshGroups;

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

  QString m_sTopmsg;
  int m_nTitle = 0;
  int m_nRole = 0;
  QString m_sAdmins;
  bool m_bIsOwner = false;
  bool m_bIsAdmin = false;
  bool m_bIsSuper = false;
  QVariantList m_oCreateGroupUsers;
};
