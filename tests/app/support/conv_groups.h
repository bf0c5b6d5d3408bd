// Groups of an offline account as the conversation models see them: rows
// of vd_group loaded by the real group model.
#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class TOfflineAccount;

// Groups the group model lists: their entity values (maps keyed as the
// entity names them: groupid, groupname, grouplogo, groupinfo, topmsg,
// title, type, role, owner, admins, maxmember), member counts by groupid,
// the muted ones and the ones chosen for synchronisation.
struct TGroupFacts {
  QStringList muted;
  QList<QVariantMap> groups;
  QMap<QString, int> memberCounts;
  QStringList syncAccounts;
};
// Writes the groups' vd_group rows (groups the user is in) and reloads the
// group model; their entities are muted or not and flagged for
// synchronisation or not. The core's group cache, loaded when the database
// opened, does not know them, and the model's checkMute answers from the
// account's saved "BLACK" list. A group already listed keeps its values.
void GiveGroups(const TOfflineAccount& owner, const TGroupFacts& facts);
// One group by name, muted or not, with a member count.
void GiveGroup(const TOfflineAccount& owner, const QString& account, bool mute, int memberCount, const QString& name);
