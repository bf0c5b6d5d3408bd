// A conversation summary over one QVariantMap, the same pattern as the
// message row; keys equal the property names.
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include "core/map_entity.h"

// A conversation summary over one QVariantMap; keys equal property names.
#define IM_SESSION_ENTITY_TABLE(X)              \
  X(QString, account, Account, "account", 1)    \
  X(int, msgid, Msgid, "msgid", 1)              \
  X(int, isservice, Isservice, "isservice", 1)  \
  X(int, servtype, Servtype, "servtype", 1)     \
  X(QString, crtime, Crtime, "crtime", 1)       \
  X(QString, content, Content, "content", 1)    \
  X(QString, msgtype, Msgtype, "msgtype", 1)    \
  X(int, msgNum, MsgNum, "msgNum", 1)           \
  X(QString, icon, Icon, "icon", 1)             \
  X(QString, name, Name, "name", 1)

class ImSessionEntity : public QObject {
  Q_OBJECT
  IM_SESSION_ENTITY_TABLE(MAP_ENTITY_PROPERTY)

 public:
  explicit ImSessionEntity(const QVariantMap& map, QObject* parent = nullptr);

  IM_SESSION_ENTITY_TABLE(MAP_ENTITY_ACCESSORS)
  QVariantMap getData() const;

 signals:
  IM_SESSION_ENTITY_TABLE(MAP_ENTITY_SIGNAL)

 private:
  QVariantMap m_data;
};
