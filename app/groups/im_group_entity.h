// One group in every group list of the interface, over one QVariantMap:
// notifying properties read the map under their keys, four flags live
// beside it, and the pinyin of the group name lets a typed text find a
// Chinese name by its syllables or initials.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "core/map_entity.h"

// X(type, name, Setter, key, kind): kind MAP reads the map, LOGGED likewise
// with its setter logged, FLAG a member, NAME is the group name, whose
// change rebuilds the pinyin.
#define IM_GROUP_ENTITY_TABLE(X)                              \
  X(QString, groupid, Groupid, "groupid", MAP)                \
  X(QString, parentid, Parentid, "parentid", MAP)             \
  X(QString, path, Path, "path", MAP)                         \
  X(QString, craccount, Craccount, "craccount", MAP)          \
  X(QString, groupname, Groupname, "groupname", NAME)         \
  X(QString, grouplogo, Grouplogo, "grouplogo", MAP)          \
  X(QString, groupinfo, Groupinfo, "groupinfo", MAP)          \
  X(int, usercount, Usercount, "usercount", MAP)              \
  X(QString, entrytime, Entrytime, "entrytime", MAP)          \
  X(int, version, Version, "version", MAP)                    \
  X(int, userversion, Userversion, "userversion", MAP)        \
  X(int, groupstate, Groupstate, "groupstate", LOGGED)         \
  X(bool, selected, Selected, "", FLAG)                       \
  X(int, banall, Banall, "banall", MAP)                       \
  X(int, banuser, Banuser, "banuser", MAP)                    \
  X(bool, isSync, IsSync, "", FLAG)                           \
  X(int, title, Title, "title", MAP)                          \
  X(int, banUrl, BanUrl, "banUrl", MAP)                       \
  X(int, banPic, BanPic, "banPic", MAP)                       \
  X(QString, parentName, ParentName, "parentName", MAP)       \
  X(QString, ownerId, OwnerId, "owner", MAP)                  \
  X(QString, ownerName, OwnerName, "name", MAP)               \
  X(QString, ownerLogo, OwnerLogo, "logo", MAP)               \
  X(bool, isMute, IsMute, "", FLAG)                           \
  X(int, banChat, BanChat, "banChat", MAP)                    \
  X(int, type, Type, "type", MAP)                             \
  X(int, banscreenshot, Banscreenshot, "banscreenshot", MAP)  \
  X(QString, board, Board, "groupboard", MAP)                 \
  X(QString, topmsg, Topmsg, "topmsg", MAP)                   \
  X(int, role, Role, "role", MAP)                             \
  X(QString, admins, Admins, "admins", MAP)                   \
  X(int, maxmember, Maxmember, "maxmember", MAP)              \
  X(bool, added, Added, "", FLAG)                             \
  X(QString, nick, Nick, "nick", MAP)                         \
  X(int, membercount, Membercount, "membercount", MAP)        \
  X(QString, surl, Surl, "surl", MAP)

class ImGroupEntity : public QObject {
  Q_OBJECT
  IM_GROUP_ENTITY_TABLE(MAP_ENTITY_PROPERTY)

 public:
  // Spells the name and reads the mute mark from the black list (no signal).
  explicit ImGroupEntity(const QVariantMap& map, QObject* parent = nullptr);

  IM_GROUP_ENTITY_TABLE(MAP_ENTITY_ACCESSORS)

  QVariantMap getData() const { return m_data; }
  // Whether a typed text finds the group: by its name, the joined
  // syllables, the initials, or the start of a syllable, in any case.
  Q_INVOKABLE bool matches(const QString& text) const;
  // Rebuilds the pinyin from the map's group name.
  void updateSpell();

 signals:
  IM_GROUP_ENTITY_TABLE(MAP_ENTITY_SIGNAL)

 private:
  QVariantMap m_data;
  bool m_bSelected = false;
  bool m_bIsSync = false;
  bool m_bIsMute = false;
  bool m_bAdded = false;
  QString m_sNameLower;  // the group name in lower case, for the search
  QString m_sFullSpell;
  QString m_sInitialSpell;
  QStringList m_oSpellList;
};
