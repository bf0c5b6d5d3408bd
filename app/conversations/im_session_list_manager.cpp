#include "conversations/im_session_list_manager.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "contacts/im_contacts_manager.h"
#include "contacts/im_user_entity.h"
#include "conversations/im_msg_entity.h"
#include "conversations/im_session_manager.h"
#include "conversations/im_session_thread.h"
#include "core/app_log.h"
#include "core/call_trace.h"
#include "core/copied_rows.h"
#include "core/h_config.h"
#include "core/h_global.h"
#include "core/h_translator.h"
#include "core/im_ui_interface.h"
#include "core/secret_mask.h"
#include "core/singletons.h"
#include "core/sql_literal.h"
#include "core/ui_core.h"
#include "core/ui_message.h"
#include "groups/im_group_entity.h"
#include "groups/im_group_manager.h"

namespace {

QString text(const char* value) { return QString::fromUtf8(value ? value : ""); }

// The conversation key of a message map: the group for a group message,
// else the other party.
QString conversationKey(const QVariantMap& map) {
  if (map.value("totype").toInt() != 0) return map.value("fromgroup").toString();
  return map.value("sendflag").toInt() == 1 ? map.value("touser").toString() : map.value("fromuser").toString();
}

// A comma-separated list without its empty parts: no pins is no entry, and
// a trailing "," names nobody.
QStringList accountList(const QString& joined) { return joined.split(',', Qt::SkipEmptyParts); }

// The shown content of a loaded last message by its type.
QString shownContent(int msgtype, const QString& content) {
  switch (msgtype) {
    case HGlobal::Message:
    case HGlobal::Notify:
    case HGlobal::Revoke:
    case HGlobal::Share:
    case HGlobal::VDNotify:
    case HGlobal::VDRevoke:
      return content;
    case HGlobal::GroupNotify:
      return ImSessionManager::instance()->getGroupNotifyContent(content);
    case HGlobal::Red:
      return HTranslator::instance()->getString("hint_sdhbqzsjsck");
    case HGlobal::HExchange:
      return HTranslator::instance()->getString("hint_sdxx");
    default:
      return HTranslator::instance()->getString("hint_wzlxxx");
  }
}

const char kLoadSql[] =
    "select msgid, lastid, msgtype, fromuser, fromgroup, fromver, device, touser, totype, content, remark, "
    "localpath, fileurl, sendflag, sendstate, localsend, unread, atflag, cancelflag, crtime, deleted, account, "
    "revokeflag from vd_messagenew order by crtime desc";

// Column index -> map key and whether it is read as a number; column 21
// (the key) is read apart.
struct TLoadColumn {
  int column;
  QString key;
  bool number;
};

// The loaded columns in the order of their keys, so that a row's map is
// built by appending each value after the last (no search, no key made).
const std::vector<TLoadColumn>& loadColumns() {
  static const std::vector<TLoadColumn> columns = [] {
    std::vector<TLoadColumn> list = {
        {0, QStringLiteral("id"), true},          {1, QStringLiteral("msgid"), true},
        {2, QStringLiteral("msgtype"), true},     {3, QStringLiteral("fromuser"), false},
        {4, QStringLiteral("fromgroup"), false},  {5, QStringLiteral("fromver"), false},
        {6, QStringLiteral("device"), true},      {7, QStringLiteral("touser"), false},
        {8, QStringLiteral("totype"), true},      {9, QStringLiteral("content"), false},
        {10, QStringLiteral("remark"), false},    {11, QStringLiteral("localpath"), false},
        {12, QStringLiteral("fileurl"), false},   {13, QStringLiteral("sendflag"), true},
        {14, QStringLiteral("sendstate"), true},  {15, QStringLiteral("localsend"), true},
        {16, QStringLiteral("seeflag"), true},    {17, QStringLiteral("atflag"), true},
        {18, QStringLiteral("cancelflag"), true}, {19, QStringLiteral("sendtime"), false},
        {20, QStringLiteral("deleted"), true},    {22, QStringLiteral("revokeflag"), true},
    };
    std::sort(list.begin(), list.end(), [](const TLoadColumn& a, const TLoadColumn& b) { return a.key < b.key; });
    return list;
  }();
  return columns;
}

// The map of one loaded row; numbers read as the core's DBGetIntValue
// reads them.
QVariantMap loadedRow(const char* const* values) {
  QVariantMap map;
  for (const TLoadColumn& column : loadColumns())
    map.insert(map.cend(), column.key,
               column.number ? QVariant(std::atoi(values[column.column])) : QVariant(text(values[column.column])));
  return map;
}
// The columns of kLoadSql, read at once per row.
constexpr int kLoadColumnCount = 23;
constexpr int kKeyColumn = 21;
constexpr int kMsgtypeColumn = 2;
constexpr int kTotypeColumn = 8;
constexpr int kUnreadColumn = 16;

}  // namespace

struct ImSessionListManagerPrivate {
  QMap<QString, ImMsgEntity*> m_oSessionMap;
  std::unique_ptr<ImSessionThread> m_pSessionThread;
  // Pin and unpin requests still unanswered, by dialog id.
  QSet<int> m_oTopDids;
  // A pin request was refused: the rows take the core's list again once no
  // pin request is under way.
  bool m_bTopReloadDue = false;
  QStringList m_oTopList;
  // The pinned accounts that have rows: the pinned block.
  QStringList m_oCurrentTopList;
  int m_nToppedSessionCount = 0;
  bool m_bComeFinish = false;
  // The last ticket handed to a count request; a count result whose ticket
  // is not above its account's (or the whole list's) reset mark is stale.
  quint64 m_nTicket = 0;
  quint64 m_nAllResetTicket = 0;
  QHash<QString, quint64> m_oResetTicket;
  // What each row adds to the total (its count unless muted) and their sum,
  // kept as rows change so the total costs nothing to read.
  QHash<const ImMsgEntity*, int> m_oCounted;
  int m_nTotal = 0;
  bool m_bPublishQueued = false;
  // The group manager whose owner and admin changes the list forwards to
  // its rows (from its first row on).
  QPointer<ImGroupManager> m_pFollowedGroups;

  void initTopList() { m_oTopList = accountList(text(core()->GetMyTop())); }
  void markReset(const QString& account) { m_oResetTicket.insert(account, m_nTicket); }
  bool isStale(const QString& account, quint64 ticket) const {
    return ticket <= m_nAllResetTicket || ticket <= m_oResetTicket.value(account);
  }
  void count(const ImMsgEntity* row) {
    const int now = row->isMute() ? 0 : row->unReadMsgCount();
    int& was = m_oCounted[row];
    m_nTotal += now - was;
    was = now;
  }
  void uncount(const ImMsgEntity* row) { m_nTotal -= m_oCounted.take(row); }
};

ImSessionListManager* ImSessionListManager::instance() { return HSingleton<ImSessionListManager>::instance(); }

// Rows are held once each and deleted only by the list (removeSession,
// clearData): no destruction is watched. Every entity is C++-owned from its
// construction, so getSession hands QML nothing it could collect.
ImSessionListManager::ImSessionListManager()
    : ImBaseListModel(nullptr, &m_rows, RowLife::OwnedByModel), d(std::make_unique<ImSessionListManagerPrivate>()) {
  traceCall("ImSessionListManager");  // the factory's order of construction is observed here
  qRegisterMetaType<ImSessionListManager*>("ImSessionListManager*");
  d->m_pSessionThread = std::make_unique<ImSessionThread>();
  subscribeToNotify(this);
  connect(d->m_pSessionThread.get(), &ImSessionThread::msgCountChange, this, &ImSessionListManager::onMsgCountChange);
  connect(d->m_pSessionThread.get(), &ImSessionThread::msgAtFlagChange, this, &ImSessionListManager::onMsgAtFlagChange);
}

ImSessionListManager::~ImSessionListManager() {
  traceCall("~ImSessionListManager");
  d->m_pSessionThread.reset();
  clearData();
}

// ---- Loading ----

void ImSessionListManager::initData() {
  VLOG;
  wipeRows();
  d->m_oCurrentTopList.clear();
  doUpdateUnReadMsgCount();
  d->initTopList();
  setToppedSessionCount(d->m_oTopList.size());
  TCopiedRows rows;
  if (!rows.select(kLoadSql, kLoadColumnCount)) {
    VLOG << "query failed";
    return;
  }
  const QString me = text(core()->GetMyAccount());
  const QString groupNotify = HGlobal::instance()->accountGroupNotify();
  const QString domain = "@" + groupNotify.section('@', 1);
  const QStringList hidden = {"4000003" + domain, "4000004" + domain, "4000005" + domain, me};
  // Once the history is in, each new row starts from the unread count its
  // own row holds, so that the list's total is whole with the rows; the
  // worker's answers to the counts and @ marks asked for afterwards then
  // confirm them or bring later changes. They are asked once the rows are
  // built, not while: the worker's queries and the rows' building took the
  // core's locks in turn. The counts are asked before the marks: the worker
  // answers in order, and the marks cost two queries per group.
  struct TLoadedKey {
    int row;
    QString key;
    int totype;
  };
  std::vector<TLoadedKey> keys;
  std::vector<int> groups;  // indexes into keys
  const int count = rows.size();
  keys.reserve(count);
  for (int row = 0; row < count; ++row) {
    const char* const* values = rows.row(row);
    QString key = text(values[kKeyColumn]);
    if (hidden.contains(key)) continue;
    const int totype = std::atoi(values[kTotypeColumn]);
    if (totype == 1) groups.push_back(static_cast<int>(keys.size()));
    keys.push_back({row, std::move(key), totype});
  }
  QList<QObject*> items;
  for (const TLoadedKey& loaded : keys) {
    const char* const* values = rows.row(loaded.row);
    const QString& key = loaded.key;
    QVariantMap map = loadedRow(values);
    const bool pinned = checkTop(key);
    map.insert(QStringLiteral("topFlag"), pinned);
    if (pinned && !d->m_oCurrentTopList.contains(key)) d->m_oCurrentTopList.append(key);
    updateMap(map, key);
    const QString content = QStringLiteral("content");
    map.insert(content, shownContent(std::atoi(values[kMsgtypeColumn]), map.value(content).toString()));
    if (ImMsgEntity* existing = d->m_oSessionMap.value(key)) {
      existing->updateData(map);
    } else {
      // The group-notification conversation keeps no count (updateMsgCounts).
      if (d->m_bComeFinish && key != groupNotify && countsHere(key))
        map.insert(QStringLiteral("unReadMsgCount"), std::atoi(values[kUnreadColumn]));
      ImMsgEntity* entity = makeRow(map);
      adopt(key, entity);
      items.prepend(entity);
    }
  }
  parseData(items);
  doUpdateUnReadMsgCount();
  if (d->m_bComeFinish) {
    QStringList accounts;
    QList<int> types;
    accounts.reserve(static_cast<int>(keys.size()));
    types.reserve(static_cast<int>(keys.size()));
    for (const TLoadedKey& loaded : keys) {
      accounts.append(loaded.key);
      types.append(loaded.totype);
    }
    updateMsgCounts(accounts, types);
  }
  QStringList groupKeys;
  groupKeys.reserve(static_cast<int>(groups.size()));
  for (int group : groups) groupKeys.append(keys[static_cast<size_t>(group)].key);
  updateAtFlags(groupKeys);
  emit dataComplete();
  emit itemCountChanged();
}

void ImSessionListManager::parseData(const QList<QObject*>& itemList) {
  QList<QObject*> items;
  QList<QObject*> pinned;
  for (QObject* item : itemList) {
    auto* entity = qobject_cast<ImMsgEntity*>(item);
    (entity && entity->topFlag() ? pinned : items).append(item);
  }
  items += pinned;
  if (!items.isEmpty()) prependList(items, false);
}

void ImSessionListManager::updateMap(QVariantMap& map, const QString& account) {
  if (map.isEmpty()) {
    VLOG << "Error: map is isEmpty";
    return;
  }
  ImContactsManager* contacts = ImContactsManager::instance();
  const QString fromuser = map.value(QStringLiteral("fromuser")).toString();
  const QString isMute = QStringLiteral("isMute");
  if (map.value(QStringLiteral("totype")).toInt() != 0) {
    // The group's short record, its numbers typed as its JSON text reads them.
    TAPIGroupBasic basic;
    if (core()->GetGroupBasicFields(account.toUtf8().constData(), &basic)) {
      map.insert(QStringLiteral("icon"), text(basic.grouplogo));
      map.insert(QStringLiteral("name"), text(basic.groupname));
      map.insert(QStringLiteral("groupstate"), qlonglong(basic.groupstate));
      map.insert(QStringLiteral("title"), qlonglong(basic.title));
      map.insert(QStringLiteral("role"), qlonglong(basic.role));
    } else {
      ImGroupManager::instance()->getGroupInfo(account, false);
    }
    if (ImGroupEntity* group = ImGroupManager::instance()->getGroupEntity(account)) {
      map.insert(QStringLiteral("parentName"), group->parentName());
      map.insert(isMute, group->isMute());
    }
    const QString fromName = QStringLiteral("fromName");
    if (map.value(fromName).toString().isEmpty())
      map.insert(fromName, contacts->getName(fromuser) + QLatin1String(": "));
  } else {
    contacts->insertUserCard(account, &map);
    ImUserEntity* user = contacts->getUserEntity(account);
    map.insert(isMute, user ? user->isMute() : false);
  }
  if (map.value(QStringLiteral("revokeflag")).toInt() == 1) {
    const QString remarkKey = QStringLiteral("remark");
    const QJsonObject remark = QJsonDocument::fromJson(map.value(remarkKey).toString().toUtf8()).object();
    map.insert(remarkKey, ImSessionManager::instance()->getRevokeMsgRemarkString(
                              remark.value(QLatin1String("Revoker")).toString(), fromuser,
                              map.value(QStringLiteral("sendflag")).toInt()));
  }
  map.insert(QStringLiteral("account"), account);
}

void ImSessionListManager::wipeData() {
  traceCall("ImSessionListManager::wipeData");  // the login manager's wipe order is observed here
  wipeRows();
}

void ImSessionListManager::wipeRows() {
  if (d->m_oSessionMap.isEmpty()) return;
  d->m_oCurrentTopList.clear();
  d->m_oTopList.clear();
  d->m_oSessionMap.clear();
  d->m_oCounted.clear();
  d->m_nTotal = 0;
  d->m_nAllResetTicket = d->m_nTicket;
  clearData();
  emit itemCountChanged();
  doUpdateUnReadMsgCount();
}

// The rows' group marks follow the group manager through one connection of
// the list each, made with the first row (the manager then exists already,
// as every row asks it for its marks), instead of two per row.
ImMsgEntity* ImSessionListManager::makeRow(const QVariantMap& map) {
  ImGroupManager* groups = ImGroupManager::instance();
  if (d->m_pFollowedGroups != groups) {
    d->m_pFollowedGroups = groups;
    connect(groups, &ImGroupManager::ownerChanged, this, [this] {
      for (QObject* row : qAsConst(m_rows))
        if (auto* entity = qobject_cast<ImMsgEntity*>(row)) entity->updateIsOwner();
    });
    connect(groups, &ImGroupManager::adminsChanged, this, [this] {
      for (QObject* row : qAsConst(m_rows))
        if (auto* entity = qobject_cast<ImMsgEntity*>(row)) entity->updateIsAdmin();
    });
  }
  return new ImMsgEntity(map, nullptr, ImMsgEntity::GroupMarks::FollowedByModel);
}

// A row's count or mute may change from any model: the total follows at
// once, and is published again once the change's handler has returned, so
// arithmetic of the caller on the published total never sticks.
void ImSessionListManager::adopt(const QString& account, ImMsgEntity* entity) {
  d->m_oSessionMap.insert(account, entity);
  d->count(entity);
  auto changed = [this, entity] {
    d->count(entity);
    queuePublish();
  };
  connect(entity, &ImMsgEntity::unReadMsgCountChanged, this, changed);
  connect(entity, &ImMsgEntity::isMuteChanged, this, changed);
}

// ---- Applying messages ----

void ImSessionListManager::updateData(QVariantMap map, bool isEmpty) {
  if (map.isEmpty()) {
    VLOG << "Error: map is isEmpty";
    return;
  }
  map.insert("atflag", 0);
  const QString key = conversationKey(map);
  const int totype = map.value("totype").toInt();
  VLOG << key << totype << isEmpty;
  const bool pinned = checkTop(key);
  map.insert("topFlag", pinned);
  if (ImMsgEntity* row = d->m_oSessionMap.value(key)) {
    if (!isEmpty) {
      ImContactsManager* contacts = ImContactsManager::instance();
      row->setContent(map.value("content").toString());
      row->setAtflag(0);
      row->setSendtime(map.value("sendtime").toString());
      row->setMsgtype(map.value("msgtype").toInt());
      row->setRevokeflag(map.value("revokeflag").toInt());
      row->setFromName(map.value("fromName").toString());
      row->setChampflag(contacts->getChampflag(key));
      row->setCrownType(contacts->getCrownType(key));
      row->setAuthType(contacts->getAuthType(key));
      row->setRemark(map.value("remark").toString());
      if (HConfig::instance()->autoMoveToTop()) moveToBlockTop(row);
    }
  } else {
    updateMap(map, key);
    ImMsgEntity* entity = makeRow(map);
    if (pinned) {
      insert(0, entity);
      if (!d->m_oCurrentTopList.contains(key)) d->m_oCurrentTopList.append(key);
    } else {
      insert(findInsertRow(entity), entity);
    }
    adopt(key, entity);
    doUpdateUnReadMsgCount();
  }
  if (totype == 1) updateAtFlag(key);
}

int ImSessionListManager::findInsertRow(ImMsgEntity* entity) {
  const int top = d->m_oCurrentTopList.size();
  const int rows = itemCount();
  if (rows <= top) return rows;
  const QString time = entity->sendtime();
  int low = top;
  int high = rows;
  while (low < high) {
    const int mid = low + (high - low) / 2;
    auto* row = qobject_cast<ImMsgEntity*>(m_rows.at(mid));
    if (!row || row->sendtime() > time)
      low = mid + 1;
    else
      high = mid;
  }
  return low;
}

void ImSessionListManager::moveToBlockTop(ImMsgEntity* entity) {
  move(indexOf(entity), entity->topFlag() ? 0 : d->m_oCurrentTopList.size());
}

// ---- Removing ----

void ImSessionListManager::removeSession(QString account) {
  VLOG << account;
  if (account.isEmpty()) return;
  if (checkTop(account)) cancelTop(account);
  ImMsgEntity* row = d->m_oSessionMap.value(account);
  if (!row) return;
  if (removeSessionFromDB(account)) VLOG << "remove from db done! ";
  d->m_oCurrentTopList.removeAll(account);
  d->markReset(account);
  remove(row);
  d->m_oSessionMap.remove(account);
  d->uncount(row);
  delete row;
  doUpdateUnReadMsgCount();
}

bool ImSessionListManager::removeSessionFromDB(const QString& account) {
  const QString quoted = sqlLiteral(account);
  if (!core()->execSql("delete FROM vd_messagenew WHERE account=" + quoted)) return false;
  const QString messages =
      account.contains("@group")
          ? "UPDATE vd_message SET deleted=1,seeflag=1 WHERE totype = 1 and touser=" + quoted
          : "UPDATE vd_message SET deleted=1,seeflag=1 WHERE  totype = 0 and ( fromuser=" + quoted + " or touser=" +
                quoted + " )";
  return core()->execSql(messages);
}

// ---- Unread counts and @ marks ----

void ImSessionListManager::updateMsgCount(QString account, int type) { updateMsgCounts({account}, {type}); }

void ImSessionListManager::updateAtFlag(QString account) { updateAtFlags({account}); }

void ImSessionListManager::updateMsgCounts(const QStringList& accounts, const QList<int>& types) {
  // The group-notification conversation keeps no count of its own here.
  QStringList asked;
  QList<int> askedTypes;
  asked.reserve(accounts.size());
  askedTypes.reserve(accounts.size());
  const QString groupNotify = HGlobal::instance()->accountGroupNotify();
  for (int i = 0; i < accounts.size() && i < types.size(); ++i) {
    if (accounts.at(i) == groupNotify) continue;
    asked.append(accounts.at(i));
    askedTypes.append(types.at(i));
  }
  if (asked.isEmpty()) return;
  const quint64 first = d->m_pSessionThread->nextTickets(static_cast<quint64>(asked.size()));
  d->m_nTicket = first + static_cast<quint64>(asked.size()) - 1;
  emit d->m_pSessionThread->updateMsgCounts(asked, askedTypes, first);
}

void ImSessionListManager::updateAtFlags(const QStringList& accounts) {
  if (!accounts.isEmpty()) emit d->m_pSessionThread->updateAtFlags(accounts);
}

void ImSessionListManager::onMsgCountChange(QString account, int count, quint64 ticket) {
  ImMsgEntity* row = d->m_oSessionMap.value(account);
  if (!row || d->isStale(account, ticket)) return;
  if (!countsHere(account)) {
    emit currentSessionUnReadMsgReceived(count);
    return;
  }
  row->setUnReadMsgCount(count);
  doUpdateUnReadMsgCount();
}

bool ImSessionListManager::countsHere(const QString& account) const {
  return account != ImSessionManager::instance()->currentSessionId() || !HGlobal::instance()->active();
}

void ImSessionListManager::onMsgAtFlagChange(QString account, int atFlag) {
  if (ImMsgEntity* row = d->m_oSessionMap.value(account)) row->setAtflag(atFlag);
}

void ImSessionListManager::resetUnReadMsgCount(QString account) {
  ImMsgEntity* row = account.isEmpty() ? nullptr : d->m_oSessionMap.value(account);
  if (!row) return;
  row->setUnReadMsgCount(0);
  d->markReset(account);
  ImSessionManager::instance()->setAllMessageRead(account, row->totype());
  doUpdateUnReadMsgCount();
}

void ImSessionListManager::clearAllUnReadMsgCount() {
  for (ImMsgEntity* row : qAsConst(d->m_oSessionMap)) row->setUnReadMsgCount(0);
  d->m_nAllResetTicket = d->m_nTicket;
  ImSessionManager::instance()->setAllMessageRead();
  doUpdateUnReadMsgCount();
}

int ImSessionListManager::unReadMsgCount(QString account) {
  ImMsgEntity* row = account.isEmpty() ? nullptr : d->m_oSessionMap.value(account);
  return row ? row->unReadMsgCount() : 0;
}

void ImSessionListManager::resetAtflag(QString account) {
  if (ImMsgEntity* row = account.isEmpty() ? nullptr : d->m_oSessionMap.value(account)) row->setAtflag(0);
}

int ImSessionListManager::getNextUnReadIndex() {
  for (int i = 0; i < m_rows.size(); ++i) {
    auto* row = qobject_cast<ImMsgEntity*>(m_rows.at(i));
    if (row && row->unReadMsgCount() > 0) return i;
  }
  return 0;
}

int ImSessionListManager::getAllUnReadMsgCount() { return d->m_nTotal; }

void ImSessionListManager::doUpdateUnReadMsgCount() {
  d->m_bPublishQueued = false;
  ImSessionManager::instance()->setUnReadMsgCount(getAllUnReadMsgCount());
}

void ImSessionListManager::queuePublish() {
  if (d->m_bPublishQueued) return;
  d->m_bPublishQueued = true;
  QTimer::singleShot(0, this, [this] {
    if (d->m_bPublishQueued) doUpdateUnReadMsgCount();
  });
}

int ImSessionListManager::searchAtMsg(QString account, int flag) {
  return core()->SearchAtMsg(account.toUtf8().constData(), flag);
}

// ---- Row lookups ----

namespace {
template <class T>
T rowField(const QList<QObject*>& rows, int index, T (ImMsgEntity::*field)() const) {
  auto* row = index >= 0 && index < rows.size() ? qobject_cast<ImMsgEntity*>(rows.at(index)) : nullptr;
  return row ? (row->*field)() : T();
}
}  // namespace

QString ImSessionListManager::getSessionAccount(int index) { return rowField(m_rows, index, &ImMsgEntity::account); }
QString ImSessionListManager::getSessionName(int index) { return rowField(m_rows, index, &ImMsgEntity::name); }
QString ImSessionListManager::getSessionIcon(int index) { return rowField(m_rows, index, &ImMsgEntity::icon); }
int ImSessionListManager::getSessionTotype(int index) { return rowField(m_rows, index, &ImMsgEntity::totype); }
int ImSessionListManager::getSessionTitle(int index) { return rowField(m_rows, index, &ImMsgEntity::title); }
int ImSessionListManager::getSessionChampFlag(int index) { return rowField(m_rows, index, &ImMsgEntity::champflag); }

int ImSessionListManager::getSessionIndex(QString account) {
  ImMsgEntity* row = d->m_oSessionMap.value(account);
  return row ? indexOf(row) : -1;
}

int ImSessionListManager::getSessionTotypeByAccount(QString account) {
  ImMsgEntity* row = d->m_oSessionMap.value(account);
  return row ? row->totype() : 0;
}

ImMsgEntity* ImSessionListManager::getSession(const QString& account) { return d->m_oSessionMap.value(account); }

bool ImSessionListManager::containsSession(const QString& account) { return d->m_oSessionMap.contains(account); }

void ImSessionListManager::setSessionName(QString account, QString name) {
  if (ImMsgEntity* row = d->m_oSessionMap.value(account)) row->setName(name);
}

// ---- Pins ----

bool ImSessionListManager::checkTop(QString account) { return d->m_oTopList.contains(account); }

int ImSessionListManager::toppedSessionCount() { return d->m_nToppedSessionCount; }

int ImSessionListManager::setToppedSessionCount(int count) {
  if (count != d->m_nToppedSessionCount) {
    d->m_nToppedSessionCount = count;
    emit toppedSessionCountChanged();
  }
  return count;
}

void ImSessionListManager::setTop(QString account) {
  VLOG << account;
  if (account.isEmpty()) return;
  if (d->m_oTopList.size() >= HConfig::instance()->maxTopSessionSize()) {
    emit setTopSessionExceedAllowMaximum();
    return;
  }
  if (!d->m_oTopList.contains(account)) {
    d->m_oTopList.append(account);
    setToppedSessionCount(d->m_oTopList.size());
  }
  if (ImMsgEntity* row = d->m_oSessionMap.value(account)) {
    if (!d->m_oCurrentTopList.contains(account)) d->m_oCurrentTopList.append(account);
    row->setTopFlag(true);
    move(indexOf(row), 0);
  }
  sendTopRequest("adduser", account);
}

void ImSessionListManager::cancelTop(QString account) {
  VLOG << account;
  d->m_oTopList.removeOne(account);
  d->m_oCurrentTopList.removeOne(account);
  setToppedSessionCount(d->m_oTopList.size());
  if (ImMsgEntity* row = d->m_oSessionMap.value(account)) {
    row->setTopFlag(false);
    move(indexOf(row), d->m_oCurrentTopList.size());
  }
  sendTopRequest("deluser", account);
}

void ImSessionListManager::sendTopRequest(const char* member, const QString& account) {
  const QString url = core()->getUrl("/userinfo/user/settop.do");
  const int did = core()->CreateDialogID();
  d->m_oTopDids.insert(did);
  QJsonObject body;
  body.insert(member, account);
  body.insert("transid", text(core()->NewTransID("")));
  const QByteArray json = QJsonDocument(body).toJson();
  VLOG << maskSecrets(url) << maskSecrets(json);
  core()->SendPost(did, url.toUtf8().constData(), json.constData());
}

// A pin reply: the server's list size on success; on any failure the core
// kept its own list, which the rows take again. They take it once no other
// pin request is under way: a refusal answered before an earlier pin's
// success would otherwise take a list without that pin.
void ImSessionListManager::onTopReply(const UIMessage* pMsg) {
  if (!d->m_oTopDids.remove(pMsg->m_nDialogID)) return;
  const QJsonDocument reply = QJsonDocument::fromJson(pMsg->m_Arg1.toUtf8());
  const QJsonObject top = reply.object();
  if (pMsg->m_nStatus != 0 || !reply.isObject() || top.value("code").toInt() != 1) {
    VLOG << "refused" << pMsg->m_nStatus << maskSecrets(pMsg->m_Arg1);
    d->m_bTopReloadDue = true;
  } else {
    const QJsonObject result = top.value("result").toObject();
    if (result.contains("users")) setToppedSessionCount(accountList(result.value("users").toString()).size());
  }
  if (d->m_bTopReloadDue && d->m_oTopDids.isEmpty()) {
    d->m_bTopReloadDue = false;
    reloadTopList();
  }
}

void ImSessionListManager::reloadTopList() {
  d->initTopList();
  setToppedSessionCount(d->m_oTopList.size());
  resetCurentTopList();
}

void ImSessionListManager::resetCurentTopList() {
  const QStringList current = d->m_oCurrentTopList;
  for (const QString& account : current) {
    if (d->m_oTopList.contains(account)) continue;
    d->m_oCurrentTopList.removeOne(account);
    if (ImMsgEntity* row = d->m_oSessionMap.value(account)) {
      row->setTopFlag(false);
      move(indexOf(row), d->m_oCurrentTopList.size());
    }
  }
  const QStringList pinned = d->m_oTopList;
  for (const QString& account : pinned) {
    ImMsgEntity* row = d->m_oSessionMap.value(account);
    if (!row || d->m_oCurrentTopList.contains(account)) continue;
    d->m_oCurrentTopList.append(account);
    row->setTopFlag(true);
    move(indexOf(row), 0);
  }
  setToppedSessionCount(d->m_oTopList.size());
}

// ---- Events ----

void ImSessionListManager::onNotify(const UIMessage* pMsg) {
  switch (pMsg->m_Method) {
    case 100013:
      d->m_bComeFinish = true;
      if (pMsg->m_nStatus != 0)
        VLOG << "_EVENT_COME_FINISHIMHISTORY false!";
      else
        initData();
      break;
    case 100025:
      updateMsgCount(pMsg->m_Arg1, pMsg->m_Arg1.contains("group", Qt::CaseInsensitive) ? 1 : 0);
      break;
    case 100027:
      reloadTopList();
      break;
    case 100031:
      emit delFriendSignal(accountList(pMsg->m_Arg1));
      break;
    case 200101:
    case 200102:
      onTopReply(pMsg);
      break;
    default:
      break;
  }
}
