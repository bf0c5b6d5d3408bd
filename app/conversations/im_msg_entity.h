// A conversation or message row over one QVariantMap, exposed to QML through
// notifying properties. Each property reads its value from the map under its
// key; a setter stores a changed value and emits the property's signal.
// Three flags live beside the map: `selected`, and the group marks
// `isOwner`/`isAdmin`, which follow the group manager's owner and admins of
// the current group 9000 ms after they change.
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include "core/map_entity.h"

// The map-backed properties: X(type, name, Setter, key, announced by
// updateData). Rows 0-49 in declared order; the three tail rows follow the
// flags.
#define IM_MSG_ENTITY_HEAD(X)                                   \
  X(int, id, Id, "id", 1)                                       \
  X(int, msgid, Msgid, "msgid", 1)                              \
  X(int, msgtype, Msgtype, "msgtype", 1)                        \
  X(QString, fromuser, Fromuser, "fromuser", 1)                 \
  X(QString, fromgroup, Fromgroup, "fromgroup", 1)              \
  X(QString, fromver, Fromver, "fromver", 1)                    \
  X(int, device, Device, "device", 1)                           \
  X(QString, touser, Touser, "touser", 1)                       \
  X(int, totype, Totype, "totype", 1)                           \
  X(QString, content, Content, "content", 1)                    \
  X(QString, remark, Remark, "remark", 1)                       \
  X(QString, localpath, Localpath, "localpath", 1)              \
  X(QString, fileurl, Fileurl, "fileurl", 1)                    \
  X(int, sendflag, Sendflag, "sendflag", 1)                     \
  X(int, sendstate, Sendstate, "sendstate", 1)                  \
  X(int, localsend, Localsend, "localsend", 1)                  \
  X(int, seeflag, Seeflag, "seeflag", 1)                        \
  X(int, atflag, Atflag, "atflag", 1)                           \
  X(int, cancelflag, Cancelflag, "cancelflag", 1)               \
  X(QString, sendtime, Sendtime, "sendtime", 1)                 \
  X(int, deleted, Deleted, "deleted", 1)                        \
  X(QString, name, Name, "name", 1)                             \
  X(QString, icon, Icon, "icon", 1)                             \
  X(QString, account, Account, "account", 1)                    \
  X(int, unReadMsgCount, UnReadMsgCount, "unReadMsgCount", 1)   \
  X(int, sendMsgCount, SendMsgCount, "sendMsgCount", 0)         \
  X(int, downloadState, DownloadState, "downloadState", 1)      \
  X(QString, audioText, AudioText, "audiotext", 1)              \
  X(int, playflag, Playflag, "playflag", 1)                     \
  X(int, seconds, Seconds, "seconds", 1)                        \
  X(int, progress, Progress, "progress", 1)                     \
  X(int, width, Width, "width", 1)                              \
  X(int, height, Height, "height", 1)                           \
  X(QString, fileName, FileName, "fileName", 1)                 \
  X(QString, fileSize, FileSize, "fileSize", 1)                 \
  X(bool, showTime, ShowTime, "showTime", 1)                    \
  X(QString, translation, Translation, "translation", 1)        \
  X(int, title, Title, "title", 1)                              \
  X(int, revokeflag, Revokeflag, "revokeflag", 1)               \
  X(QString, fromName, FromName, "fromName", 1)                 \
  X(QString, parentName, ParentName, "parentName", 1)           \
  X(int, groupstate, Groupstate, "groupstate", 1)               \
  X(bool, isMute, IsMute, "isMute", 1)                          \
  X(QString, coin, Coin, "coin", 1)                             \
  X(QString, coinImg, CoinImg, "coinImg", 1)                    \
  X(float, amount, Amount, "amount", 1)                         \
  X(float, high, High, "high", 1)                               \
  X(float, low, Low, "low", 1)                                  \
  X(float, close, Close, "close", 1)                            \
  X(int, champflag, Champflag, "champflag", 1)

// Peer flags stored as text or number, read as a decimal integer.
#define IM_MSG_ENTITY_FLAGS_AS_TEXT(X) \
  X(int, crownType, CrownType, "crowntype", 1) \
  X(int, authType, AuthType, "authtype", 1)

#define IM_MSG_ENTITY_TAIL(X)                                     \
  X(QString, orilocalpath, Orilocalpath, "orilocalpath", 0)       \
  X(int, oriDownloadState, OriDownloadState, "oriDownloadState", 0) \
  X(bool, topFlag, TopFlag, "topFlag", 1)

class ImMsgEntity : public QObject {
  Q_OBJECT
  IM_MSG_ENTITY_HEAD(MAP_ENTITY_PROPERTY)
  IM_MSG_ENTITY_FLAGS_AS_TEXT(MAP_ENTITY_PROPERTY)
  Q_PROPERTY(bool isOwner READ isOwner NOTIFY isOwnerChanged)
  Q_PROPERTY(bool isAdmin READ isAdmin NOTIFY isAdminChanged)
  Q_PROPERTY(bool selected READ selected WRITE setSelected NOTIFY selectedChanged)
  IM_MSG_ENTITY_TAIL(MAP_ENTITY_PROPERTY)

 public:
  // Who calls updateIsOwner/updateIsAdmin when the group manager's owner or
  // admins change: the entity through connections of its own, or the model
  // that holds it, through one connection for all its rows.
  enum class GroupMarks { FollowedByEntity, FollowedByModel };
  // Parentless entities stay owned by C++ even after QML was handed one.
  explicit ImMsgEntity(const QVariantMap& map, QObject* parent = nullptr,
                       GroupMarks marks = GroupMarks::FollowedByEntity);
  ~ImMsgEntity() override;

  IM_MSG_ENTITY_HEAD(MAP_ENTITY_ACCESSORS)
  IM_MSG_ENTITY_FLAGS_AS_TEXT(MAP_ENTITY_ACCESSORS)
  IM_MSG_ENTITY_TAIL(MAP_ENTITY_ACCESSORS)
  // Group rows only: a one-to-one row reads false whatever the flags hold.
  bool isOwner() const;
  bool isAdmin() const;
  bool selected() const;
  bool setSelected(const bool& value);

  QVariantMap getData() const;
  // Replaces the map, clears `selected`, recomputes the group marks, and
  // announces every property.
  void updateData(const QVariantMap& map);

 signals:
  IM_MSG_ENTITY_HEAD(MAP_ENTITY_SIGNAL)
  void isOwnerChanged();
  void isAdminChanged();
  void selectedChanged();
  void orilocalpathChanged();
  void oriDownloadStateChanged();
  void authTypeChanged();
  void crownTypeChanged();
  void topFlagChanged();

 public slots:
  // Re-check the mark 9000 ms later on the program clock; a one-to-one row
  // schedules nothing, as it never shows the marks.
  void updateIsOwner();
  void updateIsAdmin();

 private:
  void recheckOwner();
  void recheckAdmin();

  QVariantMap m_data;
  bool m_bSelected = false;
  bool m_bIsOwner = false;
  bool m_bIsAdmin = false;
};
