/*
 * Keeps one entity for each group read from the local database, in a map by group id, and shows
 * those with groupstate 0 as model rows. Loading adds the groups not yet in the map, restores
 * their sync marks from the configuration and fills in parent names before the rows appear.
 * Queries look in the map, and some turn to the core's group information when the group is not
 * there. The values of the current group are held apart from the entities, each with its own
 * change signal. Rows and map share the same objects, so removal and wiping must clear both before
 * an object is gone.
 */
#include "groups/im_group_manager.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "contacts/im_contacts_manager.h"
#include "core/app_log.h"
#include "core/call_trace.h"
#include "core/copied_rows.h"
#include "core/h_config.h"
#include "core/im_ui_interface.h"
#include "core/singletons.h"
#include "core/store_if_changed.h"
#include "core/ui_core.h"
#include "core/ui_message.h"
#include "groups/im_group_entity.h"
#include "groups/im_group_manager_p.h"

namespace {

// The limit applies to the saved contacts and groups together, not to each list.
constexpr int kGroupSyncLimit = 50;
const char kGroupSyncContactsKey[] = "SYNC_CONTACTS_LIST";
const char kGroupSyncGroupsKey[] = "SYNC_GROUPS_LIST";

// The columns are read by position, so their order must match kGroupColumns entry by entry. The
// names may differ: gmsg is stored under "topmsg" and banurl under "banUrl".
const char kGroupQuery[] =
    "SELECT groupid, parentid, path, craccount, groupname, grouplogo, groupinfo, usercount, entrytime, version, "
    "userversion, groupstate, banall, banuser, title, banurl, banpic, banchat, banscreenshot, type, gmsg, role, "
    "admins, maxmember, surl FROM vd_group;";

// The row map's keys in column order; the integer columns are read as numbers.
struct TGroupColumn {
  const char* key;
  bool integer;
};
const TGroupColumn kGroupColumns[] = {
    {"groupid", false},    {"parentid", false},     {"path", false},     {"craccount", false}, {"groupname", false},
    {"grouplogo", false},  {"groupinfo", false},    {"usercount", true}, {"entrytime", false}, {"version", true},
    {"userversion", true}, {"groupstate", true},    {"banall", true},    {"banuser", true},    {"title", true},
    {"banUrl", true},      {"banPic", true},        {"banChat", true},   {"banscreenshot", true}, {"type", true},
    {"topmsg", false},     {"role", true},          {"admins", false},   {"maxmember", true},  {"surl", false},
};
// These are positions in kGroupColumns and in the query, and must move with them.
constexpr int kGroupidColumn = 0;
constexpr int kCraccountColumn = 3;

QString groupText(const char* text) { return QString::fromUtf8(text ? text : ""); }

// The setter of a current-group value that returns it.
template <class Value, class Signal>
Value storeAndReturn(ImGroupManager* owner, Value& stored, const Value& value, Signal changed) {
  storeIfChanged(owner, stored, value, changed);
  return value;
}

}  // namespace

ImGroupManager* ImGroupManager::instance() { return HSingleton<ImGroupManager>::instance(); }

// The construction and the destruction are noted as every manager's are, so
// the factory's order can be checked.
ImGroupManager::ImGroupManager(QObject* parent)
    : ImBaseListModel(parent, &m_rows), d(std::make_unique<ImGroupManagerPrivate>()) {
  traceCall("ImGroupManager");
  qRegisterMetaType<ImGroupEntity*>("ImGroupEntity*");
  qRegisterMetaType<ImGroupManager*>("ImGroupManager*");
  subscribeToNotify(this);
}

ImGroupManager::~ImGroupManager() {
  // Done in the destructor's body, while the rows and the private data the deletion reads still
  // exist.
  deleteEntities();
  traceCall("~ImGroupManager");
}

ImGroupEntity* ImGroupManager::entityOf(const QString& groupid) const {
  return groupid.isEmpty() ? nullptr : d->m_oGroupMap.value(groupid);
}

// ---- Loading ----

void ImGroupManager::initData() {
  VLOG;
  // The rows' texts are copied while the library holds the database, and
  // become entities after it has let go.
  TCopiedRows rows;
  // A failed query leaves the groups, the rows and the saved sync choices as they were.
  if (!rows.select(kGroupQuery, int(std::size(kGroupColumns)))) return;
  // Read before any entity is made, since the save further down overwrites the stored list. The
  // call can itself shorten that list to the limit.
  const QStringList saved = savedSyncAccounts();
  const QSet<QString> savedSet(saved.cbegin(), saved.cend());
  // The map's keys with their columns ("owner" repeats the creator's), made
  // once and in the map's order, so that each row's map is built by appends.
  static const std::vector<std::pair<QString, int>> keys = [] {
    std::vector<std::pair<QString, int>> list;
    for (int column = 0; column < int(std::size(kGroupColumns)); ++column)
      list.emplace_back(QLatin1String(kGroupColumns[column].key), column);
    list.emplace_back(QStringLiteral("owner"), kCraccountColumn);
    // The order is that of QString comparison, where capitals come before small letters: "banUrl"
    // stands before "banall". It has to agree with the map's own order for the insert hint at the
    // end to be right.
    std::sort(list.begin(), list.end());
    return list;
  }();
  QList<QObject*> added;
  for (int row = 0; row < rows.size(); ++row) {
    const char* const* values = rows.row(row);
    // Rows already present are skipped before the rest of their columns is read.
    const QString groupid = groupText(values[kGroupidColumn]);
    // A second load therefore only adds groups; it does not refresh the values of an entity that
    // already exists.
    if (d->m_oGroupMap.contains(groupid)) continue;
    QVariantMap map;
    for (const auto& [key, column] : keys) {
      // A number is read as the library's DBGetIntValue reads it.
      map.insert(map.cend(), key,
                 kGroupColumns[column].integer ? QVariant(std::atoi(values[column])) : QVariant(groupText(values[column])));
    }
    auto* entity = new ImGroupEntity(map, nullptr);
    d->m_oGroupMap.insert(groupid, entity);
    // A group in another state stays in the map, where lookups and role counts find it, but gets
    // no row and no sync mark.
    if (entity->groupstate() == 0) {
      entity->setIsSync(savedSet.contains(groupid));
      // Prepending reverses the query's order: groups read as 1, 2, 3 are handed on as 3, 2, 1.
      added.prepend(entity);
    }
  }
  VLOG << "new groups = " << added.size();
  // The stored choices stay, unless their group is known and left; a group
  // flagged since the last save is kept too.
  QStringList kept;
  // With A unknown, B in state 0 and C in state 1, a saved list of A, B, C becomes A, B. An
  // unknown id may belong to a group that is not loaded yet, so it is not dropped.
  for (const QString& groupid : saved) {
    const ImGroupEntity* entity = d->m_oGroupMap.value(groupid);
    if (!entity || entity->groupstate() == 0) kept << groupid;
  }
  // Only ids outside the saved list are added, so a group whose mark was just restored from it is
  // not listed twice.
  for (const QString& groupid : isSyncAccounts())
    if (!savedSet.contains(groupid)) kept << groupid;
  // Saved on each load that gets this far, even with no new group, so isSyncAccountsChanged is
  // emitted as well.
  saveIsSyncAccounts(kept);
  parseData(added);
}

void ImGroupManager::parseData(const QList<QObject*>& itemList) {
  if (itemList.isEmpty()) return;
  for (QObject* item : itemList) {
    auto* entity = qobject_cast<ImGroupEntity*>(item);
    if (!entity || entity->parentid().isEmpty()) continue;
    // The parent is looked up in the whole map, which initData has filled by now, so the order of
    // parent and child in the query does not matter. With no parent found, the name stays as it
    // is.
    if (const ImGroupEntity* parent = d->m_oGroupMap.value(entity->parentid()))
      entity->setParentName(parent->groupname());
  }
  // The rows go in after the parent names are set, so they are complete when first shown.
  prependList(itemList, false);
}

// ---- Queries ----

ImGroupEntity* ImGroupManager::getGroupEntity(const QString& groupid) { return entityOf(groupid); }

// True also for a group that is in the map but has no row because of its groupstate.
bool ImGroupManager::containsGroup(const QString& groupid) { return entityOf(groupid) != nullptr; }

bool ImGroupManager::groupIsExisting(const QString& groupid) { return containsGroup(groupid); }

QString ImGroupManager::getGroupname(const QString& groupid) {
  const ImGroupEntity* entity = entityOf(groupid);
  return entity ? entity->groupname() : QString();
}

int ImGroupManager::getUsercount(const QString& groupid) {
  const ImGroupEntity* entity = entityOf(groupid);
  return entity ? entity->usercount() : 0;
}

// Reads the core's text for a group. When that is not a JSON object, getGroupInfo is called and an
// empty object returned, so the calling getter yields an empty text or 0 this time.
QJsonObject ImGroupManager::cachedGroup(const QString& groupid) {
  const QByteArray text(core()->GetGroupInfo(groupid.toUtf8().constData(), 1));
  const QJsonDocument document = QJsonDocument::fromJson(text);
  if (document.isObject()) return document.object();
  getGroupInfo(groupid, false);
  return QJsonObject();
}

QString ImGroupManager::getGroupIcon(const QString& groupid) {
  // An entity's answer is final even when it is empty; the core is asked only for a group outside
  // the map. getOwner, getRole and getTitle follow the same order.
  if (const ImGroupEntity* entity = entityOf(groupid)) return entity->grouplogo();
  return cachedGroup(groupid).value("grouplogo").toString();
}

QString ImGroupManager::getGrouplogo(const QString& groupid) { return getGroupIcon(groupid); }

QString ImGroupManager::getOwner(const QString& groupid) {
  if (const ImGroupEntity* entity = entityOf(groupid)) return entity->craccount();
  return cachedGroup(groupid).value("craccount").toString();
}

int ImGroupManager::getRole(const QString& groupid) {
  if (const ImGroupEntity* entity = entityOf(groupid)) return entity->role();
  return cachedGroup(groupid).value("role").toInt();
}

int ImGroupManager::getTitle(const QString& groupid) {
  if (const ImGroupEntity* entity = entityOf(groupid)) return entity->title();
  return cachedGroup(groupid).value("title").toInt();
}

// Goes to the core's text even for a group in the map, so unlike getRole it can lead to a
// getGroupInfo call for a loaded group.
QString ImGroupManager::getAdmins(const QString& groupid) { return cachedGroup(groupid).value("admins").toString(); }

// Here the core's number comes first and the entity's is the fallback. A cached 0 counts as no
// answer: with 12 in the entity the result is 12. The text is parsed here and not through
// cachedGroup, so a miss does not call getGroupInfo.
int ImGroupManager::getMemberCount(const QString& groupid) {
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray(core()->GetGroupInfo(groupid.toUtf8().constData(), 1)));
  const int cached = document.isObject() ? document.object().value("usercount").toInt() : 0;
  if (cached != 0) return cached;
  const ImGroupEntity* entity = entityOf(groupid);
  return entity ? entity->usercount() : 0;
}

bool ImGroupManager::checkMute(const QString& groupid) {
  // Asks the black list itself, so the answer does not depend on the entity's isMute flag, which
  // is read once at construction.
  return !groupid.isEmpty() && ImContactsManager::instance()->inBlackList(groupid);
}

int ImGroupManager::joinGroupType(const QString& groupid) {
  const ImGroupEntity* entity = entityOf(groupid);
  return entity ? entity->type() : 0;
}

// Defines one query for each ban value. Only a value above 0 counts as a ban, and an unknown group
// reads as not banned.
#define IM_GROUP_BAN_QUERY(Query, getter)                  \
  bool ImGroupManager::Query(const QString& groupid) {     \
    const ImGroupEntity* entity = entityOf(groupid);       \
    return entity && entity->getter() > 0;                 \
  }
IM_GROUP_BAN_QUERY(isBanall, banall)
IM_GROUP_BAN_QUERY(isBanuser, banuser)
IM_GROUP_BAN_QUERY(isBanUrls, banUrl)
IM_GROUP_BAN_QUERY(isBanPics, banPic)
IM_GROUP_BAN_QUERY(isBanChat, banChat)
IM_GROUP_BAN_QUERY(isBanscreenshot, banscreenshot)
#undef IM_GROUP_BAN_QUERY

int ImGroupManager::getRoleCount(int role) {
  // Counts over the whole map, including groups without a row, and walks it on each call.
  int count = 0;
  for (const ImGroupEntity* entity : qAsConst(d->m_oGroupMap))
    if (entity->role() == role) ++count;
  return count;
}

int ImGroupManager::getRoleOwnerCount() { return getRoleCount(1); }

int ImGroupManager::getRoleAdminCount() { return getRoleCount(2); }

int ImGroupManager::getRoleMemberCount() { return getRoleCount(3); }

bool ImGroupManager::hasRole(int role) { return getRoleCount(role) > 0; }

bool ImGroupManager::adminsContains(const QString& account) {
  // Whole entries are compared, so "12" is not found in "123,45". The check for an empty account
  // is needed because an empty admin text splits into one empty entry, which would match it.
  return !account.isEmpty() && d->m_sAdmins.split(',').contains(account);
}

bool ImGroupManager::getIsAdmin(const QString& account) { return adminsContains(account); }

// Before an owner is set the stored text is empty, and an empty account would otherwise compare
// equal to it.
bool ImGroupManager::getIsOwner(const QString& account) { return !account.isEmpty() && account == d->m_sOwner; }

// ---- Synchronised groups ----

QStringList ImGroupManager::isSyncAccounts() {
  QStringList accounts;
  for (auto it = d->m_oGroupMap.cbegin(); it != d->m_oGroupMap.cend(); ++it)
    if (it.value()->isSync()) accounts << it.key();
  return accounts;
}

// Returns the stored group choices, cut so that contacts and groups together stay within the
// limit. Contacts take precedence: groups only get the places they leave free.
QStringList ImGroupManager::savedSyncAccounts() {
  HConfig* config = HConfig::instance();
  const QStringList contacts = config->value(kGroupSyncContactsKey, QVariant()).toStringList();
  const QStringList groups = config->value(kGroupSyncGroupsKey, QVariant()).toStringList();
  if (contacts.size() + groups.size() < kGroupSyncLimit) return groups;
  if (contacts.size() < kGroupSyncLimit) {
    // With 30 contacts and 25 groups, the first 20 groups are kept and written back.
    const QStringList kept = groups.mid(0, kGroupSyncLimit - contacts.size());
    saveIsSyncAccounts(kept);
    return kept;
  }
  // The contacts alone fill the limit, so they are cut to its size and no group is returned. The
  // stored group list is not rewritten here; initData does that with its own save.
  ImContactsManager::instance()->saveIsSyncAccounts(contacts.mid(0, kGroupSyncLimit));
  return QStringList();
}

// Writes the given list without touching the entities' marks. The form without an argument
// collects the ids from those marks instead.
void ImGroupManager::saveIsSyncAccounts(const QStringList& accounts) {
  VLOG << accounts;
  HConfig::instance()->setValue(kGroupSyncGroupsKey, accounts);
  emit isSyncAccountsChanged();
}

void ImGroupManager::saveIsSyncAccounts() { saveIsSyncAccounts(isSyncAccounts()); }

void ImGroupManager::resetAllGroupsAdded() {
  for (ImGroupEntity* entity : qAsConst(d->m_oGroupMap)) entity->setAdded(false);
}

// ---- Removing, selection and sync marks ----

void ImGroupManager::removeData(const QString& groupid) {
  ImGroupEntity* entity = entityOf(groupid);
  if (!entity) return;
  // The entity leaves the rows and the map before it is deleted, so neither can hand out a dead
  // pointer. The stored sync list is not rewritten, though the signal is sent because a marked
  // group may have gone.
  remove(entity);
  d->m_oGroupMap.remove(groupid);
  delete entity;
  emit isSyncAccountsChanged();
}

void ImGroupManager::wipeData() {
  VLOG;
  traceCall("ImGroupManager::wipeData");  // the login manager's wipe order is observed here
  deleteEntities();
}

// The rows go inside one model reset; the groups that are not rows are
// deleted after it.
void ImGroupManager::deleteEntities() {
  // Makes a repeated call harmless, as when the destructor runs after wipeData.
  if (d->m_oGroupMap.isEmpty()) return;
  const QSet<QObject*> rows(m_rows.cbegin(), m_rows.cend());
  QList<ImGroupEntity*> others;
  // Entities without a row must be gathered before the map is cleared, as the map is what holds
  // them. Of five groups with three rows, clearData deletes three and qDeleteAll the other two.
  for (ImGroupEntity* entity : qAsConst(d->m_oGroupMap))
    if (!rows.contains(entity)) others << entity;
  // Cleared before the reset, so that a lookup made while views react finds no entity that is
  // being deleted.
  d->m_oGroupMap.clear();
  clearData();
  qDeleteAll(others);
}

void ImGroupManager::setAllSelected(bool selected) {
  // Groups without a row are selected too, and selectedAccounts will return them.
  for (ImGroupEntity* entity : qAsConst(d->m_oGroupMap)) entity->setSelected(selected);
}

void ImGroupManager::setAllSelected(bool selected, int role) {
  for (ImGroupEntity* entity : qAsConst(d->m_oGroupMap))
    if (entity->role() == role) entity->setSelected(selected);
}

void ImGroupManager::updateSelected(const QString& account, bool selected) {
  // The account is a group id here, as it is looked up in the group map.
  if (ImGroupEntity* entity = entityOf(account)) entity->setSelected(selected);
}

QStringList ImGroupManager::selectedAccounts() {
  QStringList accounts;
  for (auto it = d->m_oGroupMap.cbegin(); it != d->m_oGroupMap.cend(); ++it)
    if (it.value()->selected()) accounts << it.key();
  return accounts;
}

void ImGroupManager::setAllIsSync(bool isSync) {
  for (ImGroupEntity* entity : qAsConst(d->m_oGroupMap)) entity->setIsSync(isSync);
}

void ImGroupManager::updateIsSync(const QString& groupid, bool isSync) {
  // Changes the mark in memory only; saveIsSyncAccounts() has to follow for it to reach the
  // configuration.
  if (ImGroupEntity* entity = entityOf(groupid)) entity->setIsSync(isSync);
}

void ImGroupManager::setGroupAdded(const QString& groupid, bool added) {
  if (ImGroupEntity* entity = entityOf(groupid)) entity->setAdded(added);
}

// ---- The current group ----

#define IM_GROUP_CURRENT(type, name, Setter, member)                                      \
  type ImGroupManager::name() const { return d->member; }                                 \
  type ImGroupManager::set##Setter(const type& value) {                                   \
    return storeAndReturn(this, d->member, value, &ImGroupManager::name##Changed);        \
  }
// Differs from the macro above only in taking the value by copy, for the int and bool values.
#define IM_GROUP_CURRENT_INT(type, name, Setter, member)                                  \
  type ImGroupManager::name() const { return d->member; }                                 \
  type ImGroupManager::set##Setter(type value) {                                          \
    return storeAndReturn(this, d->member, value, &ImGroupManager::name##Changed);        \
  }
IM_GROUP_CURRENT(QString, groupname, Groupname, m_sGroupname)
IM_GROUP_CURRENT(QString, info, Info, m_sInfo)
IM_GROUP_CURRENT(QString, groupIcon, GroupIcon, m_sGroupIcon)
IM_GROUP_CURRENT_INT(int, type, Type, m_nType)
IM_GROUP_CURRENT_INT(int, memberCount, MemberCount, m_nMemberCount)
IM_GROUP_CURRENT_INT(int, maxmember, Maxmember, m_nMaxmember)
IM_GROUP_CURRENT(QString, board, Board, m_sBoard)
IM_GROUP_CURRENT(QString, nick, Nick, m_sNick)
IM_GROUP_CURRENT(QString, code, Code, m_sCode)
IM_GROUP_CURRENT_INT(int, countdown, Countdown, m_nCountdown)
IM_GROUP_CURRENT(QString, parentName, ParentName, m_sParentName)
IM_GROUP_CURRENT_INT(int, childSize, ChildSize, m_nChildSize)
IM_GROUP_CURRENT_INT(int, title, Title, m_nTitle)
IM_GROUP_CURRENT(QString, topmsg, Topmsg, m_sTopmsg)
IM_GROUP_CURRENT_INT(int, role, Role, m_nRole)
IM_GROUP_CURRENT_INT(bool, isOwner, IsOwner, m_bIsOwner)
IM_GROUP_CURRENT_INT(bool, isAdmin, IsAdmin, m_bIsAdmin)
IM_GROUP_CURRENT_INT(bool, isSuper, IsSuper, m_bIsSuper)
#undef IM_GROUP_CURRENT
#undef IM_GROUP_CURRENT_INT

QString ImGroupManager::owner() const { return d->m_sOwner; }

QString ImGroupManager::setOwner(const QString& value) {
  // An empty value is ignored, so a known owner cannot be cleared through this setter.
  if (value.isEmpty() || value == d->m_sOwner) return value;
  // isOwner is updated first, so a handler of ownerChanged sees both values new. A handler of
  // isOwnerChanged still reads the previous owner.
  setIsOwner(value == HConfig::instance()->currentAccount());
  d->m_sOwner = value;
  emit ownerChanged();
  return value;
}

QString ImGroupManager::admins() const { return d->m_sAdmins; }

QString ImGroupManager::setAdmins(const QString& value) {
  if (value == d->m_sAdmins) return value;
  const QString own = HConfig::instance()->currentAccount();
  // The own account is tested for being empty because an empty list splits into one empty entry.
  // Unlike the owner, the list can be emptied, which also turns isAdmin off.
  setIsAdmin(!own.isEmpty() && value.split(',').contains(own));
  d->m_sAdmins = value;
  emit adminsChanged();
  return value;
}

QVariantList ImGroupManager::createGroupUsers() const { return d->m_oCreateGroupUsers; }

QVariantList ImGroupManager::setCreateGroupUsers(const QVariantList& value) {
  // Stored and announced without a comparison, so setting an equal list also emits the signal.
  d->m_oCreateGroupUsers = value;
  emit createGroupUsersChanged();
  return value;
}
