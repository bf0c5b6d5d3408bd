/*
 * Holds a group's values in a map and answers whether a typed text finds the group. The header's
 * table is expanded here into a getter and a setter for each row, the row's kind choosing how the
 * value is stored. The constructor and a changed group name both run updateSpell, which prepares
 * the texts that matches() searches.
 */
#include "groups/im_group_entity.h"

#include <QQmlEngine>
#include <string>

#include "contacts/im_contacts_manager.h"
#include "core/app_log.h"
#include "core/im_ui_interface.h"
#include "core/store_if_changed.h"

ImGroupEntity::ImGroupEntity(const QVariantMap& map, QObject* parent) : QObject(parent), m_data(map) {
  // The group lists delete these objects themselves. Without this mark the QML engine may take
  // over a parentless object returned by an invokable method and delete it too.
  QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
  updateSpell();
  // Muted groups are entries of the core's black list.
  m_bIsMute = ImContactsManager::instance()->inBlackList(groupid());
}

#define IM_GROUP_ENTITY_DEFINE_MAP(type, name, Setter, key) MAP_ENTITY_DEFINE(ImGroupEntity, type, name, Setter, key, )
#define IM_GROUP_ENTITY_DEFINE_LOGGED(type, name, Setter, key)                             \
  type ImGroupEntity::name() const { return mapEntityRead<type>(m_data, QStringLiteral(key)); }             \
  type ImGroupEntity::set##Setter(const type& value) {                                       \
    VLOG << "setGroupstate:" << value;                                                       \
    return mapEntityStore(this, m_data, QStringLiteral(key), name(), value, &ImGroupEntity::name##Changed); \
  }
// The member's name is pasted from Setter, so a row with IsMute needs a member m_bIsMute; the key
// is not used.
#define IM_GROUP_ENTITY_DEFINE_FLAG(type, name, Setter, key) \
  type ImGroupEntity::name() const { return m_b##Setter; }   \
  type ImGroupEntity::set##Setter(const type& value) {       \
    storeIfChanged(this, m_b##Setter, value, &ImGroupEntity::name##Changed); \
    return value;                                            \
  }
// The map is written before updateSpell, which reads the name back from it. The signal comes last,
// so a handler that calls matches() already searches the new name.
#define IM_GROUP_ENTITY_DEFINE_NAME(type, name, Setter, key)                  \
  type ImGroupEntity::name() const { return mapEntityRead<type>(m_data, QStringLiteral(key)); } \
  type ImGroupEntity::set##Setter(const type& value) {                          \
    if (name() == value) return value;                                          \
    m_data.insert(QStringLiteral(key), value);                                   \
    updateSpell();                                                              \
    emit name##Changed();                                                       \
    return value;                                                               \
  }
#define IM_GROUP_ENTITY_DEFINE(type, name, Setter, key, kind) IM_GROUP_ENTITY_DEFINE_##kind(type, name, Setter, key)
IM_GROUP_ENTITY_TABLE(IM_GROUP_ENTITY_DEFINE)
#undef IM_GROUP_ENTITY_DEFINE

void ImGroupEntity::updateSpell() {
  if (!m_data.contains(QStringLiteral("groupname"))) return;
  m_sNameLower = groupname().toLower();
  std::string out;
  ImUiInterface::instance()->getPinyingLetters(groupname().toUtf8().toStdString(), out);
  m_oSpellList = QString::fromUtf8(out.c_str()).toLower().split(',');
  m_sFullSpell.clear();
  m_sInitialSpell.clear();
  for (const QString& syllable : m_oSpellList) {
    // Splitting an empty text yields one empty entry, on which at(0) would be out of range. The
    // entries "zhong" and "guo" give "zhongguo" and "zg".
    if (syllable.isEmpty()) continue;
    m_sFullSpell += syllable;
    m_sInitialSpell += syllable.at(0);
  }
}

// The texts searched were lowered when the name was spelt.
bool ImGroupEntity::matches(const QString& text) const {
  const QString t = text.toLower();
  // An empty text is contained in any string, so it matches every group.
  if (m_sNameLower.contains(t) || m_sFullSpell.contains(t) || m_sInitialSpell.contains(t)) return true;
  for (const QString& syllable : m_oSpellList) {
    if (syllable.startsWith(t)) return true;
  }
  return false;
}
