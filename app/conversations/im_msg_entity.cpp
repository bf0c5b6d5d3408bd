/*
 * Keeps a row's values in one map and generates the getters and setters over it from the macro
 * lists in the header. The owner and admin marks come from the group manager instead: they are
 * looked up when a group row is built, when updateData replaces its map, and after a delay when
 * either slot is called. Their getters mask them on one-to-one rows, so stale flags need no
 * clearing there.
 */
#include "conversations/im_msg_entity.h"

#include <QQmlEngine>
#include <cstring>

#include "core/app_log.h"

#include "core/h_global.h"
#include "core/store_if_changed.h"
#include "groups/im_group_manager.h"

namespace {

// How long after a change of the current group's owner or admins the marks
// are read again.
constexpr int kRecheckMs = 9000;

// Peer flags arrive as numbers or as their decimal text.
int readIntText(const QVariantMap& map, const QString& key) { return map.value(key).toString().toInt(); }

// The setters whose new values the log shows.
void logSet(const char* key, const QVariant& value) {
  if (!strcmp(key, "content") || !strcmp(key, "downloadState") || !strcmp(key, "sendMsgCount")) {
    VLOG << "key = " << value.toString();
  } else if (!strcmp(key, "groupstate")) {
    VLOG << "setGroupstate:" << value.toInt();
  }
}

}  // namespace

ImMsgEntity::ImMsgEntity(const QVariantMap& map, QObject* parent, GroupMarks marks) : QObject(parent), m_data(map) {
  VLOG;
  QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
  ImGroupManager* groups = ImGroupManager::instance();
  // With FollowedByModel nothing is connected, so the holder must call updateIsOwner and
  // updateIsAdmin itself, or the marks stay as they are until the next updateData.
  if (marks == GroupMarks::FollowedByEntity) {
    connect(groups, &ImGroupManager::ownerChanged, this, &ImMsgEntity::updateIsOwner);
    connect(groups, &ImGroupManager::adminsChanged, this, &ImMsgEntity::updateIsAdmin);
  }
  if (totype() == 1) {
    recheckOwner();
    recheckAdmin();
  }
}

ImMsgEntity::~ImMsgEntity() { VLOG; }

// For the content row this yields content() and setContent(), which hands the old value, the new
// one and contentChanged to mapEntityStore. The log line comes before the store, so it appears
// even for an unchanged value.
#define IM_MSG_ENTITY_DEFINE(type, name, Setter, key, announced)                       \
  type ImMsgEntity::name() const { return mapEntityRead<type>(m_data, QStringLiteral(key)); }           \
  type ImMsgEntity::set##Setter(const type& value) {                                     \
    logSet(key, QVariant::fromValue(value));                                             \
    return mapEntityStore(this, m_data, QStringLiteral(key), name(), value, &ImMsgEntity::name##Changed); \
  }
IM_MSG_ENTITY_HEAD(IM_MSG_ENTITY_DEFINE)
IM_MSG_ENTITY_TAIL(IM_MSG_ENTITY_DEFINE)
#undef IM_MSG_ENTITY_DEFINE

#define IM_MSG_ENTITY_DEFINE_TEXT(type, name, Setter, key, announced)                   \
  int ImMsgEntity::name() const { return readIntText(m_data, QStringLiteral(key)); }                     \
  int ImMsgEntity::set##Setter(const int& value) {                                        \
    return mapEntityStore(this, m_data, QStringLiteral(key), name(), value, &ImMsgEntity::name##Changed); \
  }
IM_MSG_ENTITY_FLAGS_AS_TEXT(IM_MSG_ENTITY_DEFINE_TEXT)
#undef IM_MSG_ENTITY_DEFINE_TEXT

bool ImMsgEntity::isOwner() const { return totype() != 0 && m_bIsOwner; }

bool ImMsgEntity::isAdmin() const { return totype() != 0 && m_bIsAdmin; }

bool ImMsgEntity::selected() const { return m_bSelected; }

bool ImMsgEntity::setSelected(const bool& value) {
  storeIfChanged(this, m_bSelected, value, &ImMsgEntity::selectedChanged);
  return value;
}

QVariantMap ImMsgEntity::getData() const { return m_data; }

// The map goes in first, because totype() and fromuser() in the checks below read it. The
// selection is cleared without a signal here, as selectedChanged follows once the new state is in
// place.
void ImMsgEntity::updateData(const QVariantMap& map) {
  m_data = map;
  m_bSelected = false;
  if (totype() == 1) {
    recheckOwner();
    recheckAdmin();
  }
// Rows marked 0, such as sendMsgCount, emit nothing here, so their bindings are not told of a new
// map.
#define IM_MSG_ENTITY_ANNOUNCE(type, name, Setter, key, announced) \
  if (announced) emit name##Changed();
  IM_MSG_ENTITY_HEAD(IM_MSG_ENTITY_ANNOUNCE)
  emit isOwnerChanged();
  emit isAdminChanged();
  emit selectedChanged();
  // These two belong to the text-flag list, which is not expanded here, so they are announced by
  // hand.
  emit crownTypeChanged();
  emit authTypeChanged();
  IM_MSG_ENTITY_TAIL(IM_MSG_ENTITY_ANNOUNCE)
#undef IM_MSG_ENTITY_ANNOUNCE
}

void ImMsgEntity::updateIsOwner() {
  if (totype() == 0) return;
  // The sender is read when the check runs, so a map replaced during the wait is judged by its new
  // fromuser.
  HGlobal::instance()->singleShot(kRecheckMs, this, [this] { recheckOwner(); });
}

void ImMsgEntity::updateIsAdmin() {
  if (totype() == 0) return;
  HGlobal::instance()->singleShot(kRecheckMs, this, [this] { recheckAdmin(); });
}

void ImMsgEntity::recheckOwner() {
  storeIfChanged(this, m_bIsOwner, ImGroupManager::instance()->getIsOwner(fromuser()), &ImMsgEntity::isOwnerChanged);
}

void ImMsgEntity::recheckAdmin() {
  storeIfChanged(this, m_bIsAdmin, ImGroupManager::instance()->getIsAdmin(fromuser()), &ImMsgEntity::isAdminChanged);
}
