#include "conversations/im_session_entity.h"

#include <QQmlEngine>

ImSessionEntity::ImSessionEntity(const QVariantMap& map, QObject* parent) : QObject(parent), m_data(map) {
  QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
}

#define IM_SESSION_ENTITY_DEFINE(type, name, Setter, key, extra) \
  MAP_ENTITY_DEFINE(ImSessionEntity, type, name, Setter, key, extra)
IM_SESSION_ENTITY_TABLE(IM_SESSION_ENTITY_DEFINE)
#undef IM_SESSION_ENTITY_DEFINE

QVariantMap ImSessionEntity::getData() const { return m_data; }
