#include "contacts/im_contacts_manager.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QSet>

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "base/deployment.h"
#include "contacts/im_contacts_manager_p.h"
#include "contacts/im_contacts_thread.h"
#include "contacts/im_user_entity.h"
#include "core/app_log.h"
#include "core/call_trace.h"
#include "core/h_config.h"
#include "core/im_ui_interface.h"
#include "core/layer_links.h"
#include "core/singletons.h"
#include "core/sql_literal.h"
#include "core/store_if_changed.h"
#include "core/ui_core.h"
#include "core/ui_message.h"

namespace {

constexpr int kSyncLimit = 50;
const char kSyncContactsKey[] = "SYNC_CONTACTS_LIST";
const char kSyncGroupsKey[] = "SYNC_GROUPS_LIST";

const char kFriendQuery[] =
    "SELECT userid, account, mobile, email, name, summary, logo, biglogo, isfriend, version, modifytime, champflag, "
    "fullspell, initspell, crowntype, authtype FROM vd_contact where isfriend = 1;";
const char kFormerFriendQuery[] = "SELECT account FROM vd_contact where isfriend = 0;";

// The columns of kFriendQuery.
enum TFriendColumn {
  kUserid, kAccount, kMobile, kEmail, kName, kSummary, kLogo, kBigLogo, kIsfriend, kVersion, kModifytime,
  kChampflag, kFullspell, kInitspell, kCrownType, kAuthType, kFriendColumns
};

// An empty text shares one static empty string: many columns of a friend
// are empty, and a load of many friends then allocates none for them.
QString fromCore(const char* text) { return text && *text ? QString::fromUtf8(text) : QStringLiteral(""); }

// One row of kFriendQuery as the core hands it over.
struct TFriendTexts {
  const char* const* at;
  QString text(TFriendColumn column) const { return fromCore(at[column]); }
  // A decimal number as the core's DBGetIntValue reads it.
  int number(TFriendColumn column) const {
    qint64 value = 0;
    return plainDecimal(column, 9, &value) ? static_cast<int>(value) : std::atoi(at[column]);
  }
  // The three flags are stored as text and read as QVariant reads a number
  // from a text (the whole text as a decimal 64-bit number, cut to int; 0
  // when it is none).
  int flag(TFriendColumn column) const {
    qint64 value = 0;
    return static_cast<int>(plainDecimal(column, 18, &value) ? value : text(column).toLongLong());
  }
  // The common case of both readings, without making a text: the whole
  // text is an optional "-" and 1 to `digits` decimal digits.
  bool plainDecimal(TFriendColumn column, int digits, qint64* value) const {
    const char* digit = at[column];
    const bool negative = *digit == '-';
    if (negative) ++digit;
    int length = 0;
    for (; *digit >= '0' && *digit <= '9' && length < digits; ++digit, ++length) *value = *value * 10 + (*digit - '0');
    if (*digit != '\0' || length == 0) return false;
    if (negative) *value = -*value;
    return true;
  }
};

// Runs the query, handing each row's texts to visit(values, count) as it is
// read; false when the query fails.
template <class Visit>
bool selectRows(const char* sql, Visit& visit) {
  const TAPIRowVisitor call = [](void* context, const char* const* values, int count) {
    (*static_cast<Visit*>(context))(values, count);
  };
  return core()->DBSelectRows(sql, call, &visit) != 0;
}

// QSet::contains hashes the key even when the set is empty (a set built
// from a range has buckets), and a load asks two mostly empty sets per row.
bool holds(const QSet<QString>& set, const QString& key) { return !set.isEmpty() && set.contains(key); }

// One row of kFriendQuery whose account was read already.
TUserRow friendRow(const TFriendTexts& texts, const QString& account) {
  TUserRow user;
  user.userid = texts.number(kUserid);
  user.account = account;
  user.mobile = texts.text(kMobile);
  user.email = texts.text(kEmail);
  user.name = texts.text(kName);
  user.summary = texts.text(kSummary);
  user.logo = texts.text(kLogo);
  user.bigLogo = texts.text(kBigLogo);
  user.isfriend = texts.number(kIsfriend) != 0;
  user.version = texts.number(kVersion);
  user.modifytime = texts.text(kModifytime);
  user.champflag = texts.flag(kChampflag);
  user.fullspell = texts.text(kFullspell);
  user.initspell = texts.text(kInitspell);
  user.crownType = texts.flag(kCrownType);
  user.authType = texts.flag(kAuthType);
  return user;
}

QByteArray toCore(const QString& text) { return text.toUtf8(); }

// The plugin's cached field of a user that is not a friend.
QString cachedUserInfo(const QString& account, int type) {
  return fromCore(core()->GetUserInfo(toCore(account).constData(), type));
}

// A cached number, or the given value when the cache has nothing.
int cachedUserNumber(const QString& account, int type, int whenEmpty) {
  const QString text = cachedUserInfo(account, type);
  return text.isEmpty() ? whenEmpty : text.toInt();
}

bool isOwnAccount(const QString& account) { return account == HConfig::instance()->currentAccount(); }

// A peer flag: the core's own value for the user, else the plugin's cached
// number of its type, or whenEmpty when the cache has none.
struct TPeerFlagLookup {
  int (TAPIInterface::*own)();
  int type;
  int whenEmpty;
};
const TPeerFlagLookup kChampflagLookup{&TAPIInterface::GetChampFlag, 4, 0};
const TPeerFlagLookup kCrownTypeLookup{&TAPIInterface::GetCrownType, 6, -1};
const TPeerFlagLookup kAuthTypeLookup{&TAPIInterface::GetAuthType, 7, -1};

int peerFlag(const QString& account, bool own, const TPeerFlagLookup& flag) {
  return own ? (core()->*flag.own)() : cachedUserNumber(account, flag.type, flag.whenEmpty);
}

// The built-in accounts that never become rows: numbers 4000002 to 4000005
// in the domain of the service's notice account.
bool isBuiltInAccount(const QString& account) {
  static const QStringList accounts = [] {
    const std::string_view notice(kSystemNoticeAccount);
    const QString domain = QString::fromLatin1(notice.substr(notice.find('@')).data());
    QStringList list;
    for (const char* number : {"4000002", "4000003", "4000004", "4000005"}) list << QLatin1String(number) + domain;
    return list;
  }();
  return accounts.contains(account);
}

// The accounts of the friends that have the mark, in account order.
QStringList markedAccounts(const QHash<QString, ImUserEntity*>& friends, bool (ImUserEntity::*mark)() const) {
  QStringList accounts;
  for (auto it = friends.cbegin(); it != friends.cend(); ++it)
    if ((it.value()->*mark)()) accounts << it.key();
  std::sort(accounts.begin(), accounts.end());
  return accounts;
}

}  // namespace

ImContactsManagerPrivate::ImContactsManagerPrivate() : worker(std::make_unique<ImContactsThread>()) {}

ImContactsManagerPrivate::~ImContactsManagerPrivate() = default;

QStringList& acceptedAccounts() {
  static QStringList list;
  return list;
}

QString& cachedAcceptAccount() {
  static QString account;
  return account;
}

QString& cachedAcceptName() {
  static QString name;
  return name;
}

QStringList& requestAccounts() {
  static QStringList list;
  return list;
}

ImContactsManager* ImContactsManager::instance() { return HSingleton<ImContactsManager>::instance(); }

// The construction and the destruction are noted as every manager's are, so
// the factory's order can be checked. The model owns its rows' lives: an
// entity is deleted only by removeContact, after its row, or by clearData.
ImContactsManager::ImContactsManager(QObject* parent)
    : ImBaseListModel(parent, &m_rows, RowLife::OwnedByModel), d(std::make_unique<ImContactsManagerPrivate>()) {
  traceCall("ImContactsManager");
  qRegisterMetaType<ImContactsManager*>("ImContactsManager*");
  qRegisterMetaType<ImUserEntity*>("ImUserEntity*");
  subscribeToNotify(this);
  // The worker's numbers come back queued, to be sent from this thread.
  connect(d->worker.get(), &ImContactsThread::mobilesRead, this, &ImContactsManager::onMobilesRead,
          Qt::QueuedConnection);
}

ImContactsManager::~ImContactsManager() {
  clearRows();
  // A file still being read must not reach a manager that is going away.
  disconnect(d->worker.get(), nullptr, this, nullptr);
  d->worker.reset();
  traceCall("~ImContactsManager");
}

ImUserEntity* ImContactsManager::friendOf(const QString& account) const { return d->friendMap.value(account); }

// ---- Loading and clearing ----

void ImContactsManager::initData() {
  d->remarks.reset();
  // Read before the query and changing nothing: the saved marks as
  // savedSyncAccounts gives them (it stores its trimming once the query has
  // succeeded), the own account, and the mute list once for all rows.
  const QStringList savedList = HConfig::instance()->value(kSyncContactsKey).toStringList().mid(0, kSyncLimit);
  const QSet<QString> saved(savedList.cbegin(), savedList.cend());
  const QString own = fromCore(core()->GetMyAccount());
  const QStringList mutedList = HConfig::instance()->mutePeoples();
  const QSet<QString> muted(mutedList.cbegin(), mutedList.cend());
  const int accountsBefore = d->friendAccounts.size();
  const bool hadFriends = !d->friendMap.isEmpty();
  QList<QObject*> added;
  QStringList synced;
  // Each row becomes an entity as it is read; rows already present are
  // skipped before the rest of their columns is converted.
  auto visit = [&](const char* const* values, int count) {
    if (count < kFriendColumns) return;
    const TFriendTexts texts{values};
    const QString account = texts.text(kAccount);
    if (account == own || isBuiltInAccount(account)) return;
    // One search finds the row present or makes its place.
    ImUserEntity*& entity = d->friendMap[account];
    if (entity) return;
    entity = new ImUserEntity(friendRow(texts, account), !account.isEmpty() && holds(muted, account), nullptr);
    const bool sync = holds(saved, account);
    entity->setIsSync(sync);
    if (sync) synced << account;
    added.prepend(entity);
    d->friendAccounts << account;
  };
  if (!selectRows(kFriendQuery, visit)) {
    // A query that fails part way leaves nothing of the rows it read.
    for (QObject* row : qAsConst(added)) {
      auto* entity = static_cast<ImUserEntity*>(row);
      d->friendMap.remove(entity->account());
      delete entity;
    }
    d->friendAccounts.erase(d->friendAccounts.begin() + accountsBefore, d->friendAccounts.end());
    return;
  }
  savedSyncAccounts();
  VLOG << "new friends = " << added.size();
  if (!added.isEmpty()) prependList(added, false);
  ensureFriend();
  // The marks of the friends already present stay stored beside the new
  // ones (on a first load every friend is new, and its mark is in synced).
  if (hadFriends) {
    const QSet<QString> newlySynced(synced.cbegin(), synced.cend());
    for (const QString& account : isSyncAccounts())
      if (!newlySynced.contains(account)) synced << account;
  }
  saveIsSyncAccounts(synced);
}

void ImContactsManager::ensureFriend() {
  if (d->friendMap.isEmpty()) return;
  const long handle = core()->DBSelectSql(kFormerFriendQuery);
  if (handle != 0) {
    const int count = core()->DBGetRecordCount(handle);
    for (int row = 0; row < count; ++row) removeContact(fromCore(core()->DBGetStrValue(handle, row, 0)));
  }
  core()->DBRelease(handle);
}

void ImContactsManager::removeContact(const QString& account) {
  ImUserEntity* entity = account.isEmpty() ? nullptr : d->friendMap.value(account);
  if (!entity) return;
  remove(entity);
  d->friendMap.remove(account);
  d->friendAccounts.removeAll(account);
  delete entity;
}

void ImContactsManager::clearRows() {
  d->remarks.reset();
  if (d->friendMap.isEmpty()) return;
  d->friendMap.clear();
  d->friendAccounts.clear();
  clearData();
}

void ImContactsManager::wipeData() {
  VLOG;
  traceCall("ImContactsManager::wipeData");  // the login manager's wipe order is observed here
  clearRows();
}

void ImContactsManager::removeData(const QString& account) { acceptedAccounts().removeOne(account); }

QStringList ImContactsManager::friendAccounts() const { return d->friendAccounts; }

// ---- Lookup ----

QString ImContactsManager::getName(const QString& account) { return nameOf(account, isOwnAccount(account)); }

QString ImContactsManager::getSummary(const QString& account) {
  if (isOwnAccount(account)) return fromCore(core()->GetMySummary());
  if (ImUserEntity* entity = friendOf(account); entity && !entity->summary().isEmpty()) return entity->summary();
  return cachedUserInfo(account, 1);
}

QString ImContactsManager::getLogo(const QString& account) { return logoOf(account, isOwnAccount(account)); }

int ImContactsManager::getChampflag(const QString& account) {
  return peerFlag(account, isOwnAccount(account), kChampflagLookup);
}

int ImContactsManager::getCrownType(const QString& account) {
  return peerFlag(account, isOwnAccount(account), kCrownTypeLookup);
}

int ImContactsManager::getAuthType(const QString& account) {
  return peerFlag(account, isOwnAccount(account), kAuthTypeLookup);
}

// Whether the account is the user's own is read from the settings once for
// the whole card.
void ImContactsManager::insertUserCard(const QString& account, QVariantMap* map) {
  const bool own = isOwnAccount(account);
  map->insert(QStringLiteral("name"), nameOf(account, own));
  map->insert(QStringLiteral("icon"), logoOf(account, own));
  map->insert(QStringLiteral("champflag"), peerFlag(account, own, kChampflagLookup));
  map->insert(QStringLiteral("crowntype"), peerFlag(account, own, kCrownTypeLookup));
  map->insert(QStringLiteral("authtype"), peerFlag(account, own, kAuthTypeLookup));
}

// The name the user gave a friend wins over the friend's own.
QString ImContactsManager::nameOf(const QString& account, bool own) const {
  if (own) return fromCore(core()->GetMyName());
  if (const QString remark = getRemark(account); !remark.isEmpty()) return remark;
  if (ImUserEntity* entity = friendOf(account); entity && !entity->name().isEmpty()) return entity->name();
  return cachedUserInfo(account, 0);
}

QString ImContactsManager::logoOf(const QString& account, bool own) const {
  if (own) return fromCore(core()->GetMyLogo());
  if (ImUserEntity* entity = friendOf(account); entity && !entity->logo().isEmpty()) return entity->logo();
  return cachedUserInfo(account, 2);
}

QString ImContactsManager::getLegalizeTag(const QString& account) {
  if (!getLegalizeTagEnabled(getChampflag(account))) return QString();
  QString tag;
  if (isOwnAccount(account)) tag = fromCore(core()->GetLegalizeTag());
  if (tag.isEmpty()) tag = cachedUserInfo(account, 5);
  return tag;
}

int ImContactsManager::getUserid(const QString& account) {
  if (isOwnAccount(account)) return fromCore(core()->GetMyUserID()).toInt();
  QString text = "0";
  if (ImUserEntity* entity = friendOf(account)) text = QString::number(entity->userid());
  if (text == "0") text = account.section('@', 0, 0);
  return text.toInt();
}

ImUserEntity* ImContactsManager::getUserEntity(const QString& account) {
  VLOG << "friends = " << d->friendMap.size();
  return keepOwnedByCpp(friendOf(account));
}

bool ImContactsManager::getLegalizeTagEnabled(int champflag) { return (champflag & 2) || (champflag & 4); }

QString ImContactsManager::getRemark(const QString& account) const {
  if (!d->remarks) {
    QHash<QString, QString> remarks;
    const long handle = core()->DBSelectSql("SELECT account, name FROM vd_remark");
    if (handle == 0) return QString();
    const int count = core()->DBGetRecordCount(handle);
    for (int row = 0; row < count; ++row)
      remarks.insert(fromCore(core()->DBGetStrValue(handle, row, 0)), fromCore(core()->DBGetStrValue(handle, row, 1)));
    core()->DBRelease(handle);
    d->remarks = std::move(remarks);
  }
  return d->remarks->value(account);
}

QString ImContactsManager::memberName(const QString& account, const QString& nick, const QString& name) {
  if (isOwnAccount(account)) {
    const QString own = fromCore(core()->GetMyName());
    if (!own.isEmpty()) return own;
  }
  if (account.isEmpty()) return !nick.isEmpty() ? nick : name;
  if (const QString remark = getRemark(account); !remark.isEmpty()) return remark;
  if (ImUserEntity* entity = friendOf(account); entity && !entity->name().isEmpty()) return entity->name();
  if (!nick.isEmpty()) return nick;
  if (!name.isEmpty()) return name;
  const QString cached = cachedUserInfo(account, 0);
  return cached.isEmpty() ? account : cached;
}

QStringList ImContactsManager::getBlackList() { return fromCore(core()->GetBlackList()).split(','); }

QStringList ImContactsManager::getContactsBlackList() {
  QStringList accounts;
  for (const QString& entry : getBlackList())
    if (!entry.isEmpty() && !entry.contains("@group")) accounts << entry;
  VLOG << " end : " << accounts;
  return accounts;
}

// An empty account is never an entry, though an empty list splits into one
// empty entry.
bool ImContactsManager::inBlackList(const QString& account) {
  return !account.isEmpty() && getBlackList().contains(account);
}

bool ImContactsManager::checkMute(const QString& account) {
  const bool muted = !account.isEmpty() && HConfig::instance()->isMutePeople(account);
  VLOG << account << muted;
  return muted;
}

// ---- Synchronisation and selection marks ----

QStringList ImContactsManager::savedSyncAccounts() {
  HConfig* config = HConfig::instance();
  const QStringList contacts = config->value(kSyncContactsKey).toStringList();
  const QStringList groups = config->value(kSyncGroupsKey).toStringList();
  if (contacts.size() + groups.size() < kSyncLimit) return contacts;
  if (contacts.size() < kSyncLimit) {
    ImGroupLink::installed()->saveIsSyncAccounts(groups.mid(0, kSyncLimit - contacts.size()));
    return contacts;
  }
  const QStringList kept = contacts.mid(0, kSyncLimit);
  saveIsSyncAccounts(kept);
  return kept;
}

QStringList ImContactsManager::isSyncAccounts() { return markedAccounts(d->friendMap, &ImUserEntity::isSync); }

void ImContactsManager::saveIsSyncAccounts(const QStringList& accounts) {
  HConfig::instance()->setValue(kSyncContactsKey, accounts);
  emit isSyncAccountsChanged();
}

void ImContactsManager::saveIsSyncAccounts() { saveIsSyncAccounts(isSyncAccounts()); }

void ImContactsManager::setAllIsSync(bool isSync) {
  for (ImUserEntity* entity : qAsConst(d->friendMap)) entity->setIsSync(isSync);
}

void ImContactsManager::updateIsSync(const QString& account, bool isSync) {
  if (ImUserEntity* entity = friendOf(account)) entity->setIsSync(isSync);
}

QStringList ImContactsManager::selectedAccounts() { return markedAccounts(d->friendMap, &ImUserEntity::selected); }

void ImContactsManager::setAllSelected(bool selected) {
  for (ImUserEntity* entity : qAsConst(d->friendMap)) entity->setSelected(selected);
}

void ImContactsManager::updateSelected(const QString& account, bool selected) {
  if (ImUserEntity* entity = friendOf(account)) entity->setSelected(selected);
}

void ImContactsManager::resetAllAddState(bool state) {
  d->m_nCheckMoreMembersPage = 0;
  if (d->friendMap.isEmpty()) return;
  for (ImUserEntity* entity : qAsConst(d->friendMap)) entity->setAdded(state);
  VLOG << " end";
}

void ImContactsManager::updateAddState(const QJsonArray& users) {
  for (const QJsonValue& user : users) {
    const QJsonObject object = user.toObject();
    if (!user.isObject() || !object.contains("id")) continue;
    if (ImUserEntity* entity = friendOf(object.value("id").toString())) entity->setAdded(false);
  }
}

// ---- Properties ----

QString ImContactsManager::account() const { return d->account; }
QString ImContactsManager::logo() const { return d->logo; }
int ImContactsManager::champflag() const { return d->champflag; }
int ImContactsManager::crownType() const { return d->crownType; }
int ImContactsManager::authType() const { return d->authType; }
QString ImContactsManager::name() const { return d->name; }
QString ImContactsManager::legalizetag() const { return d->legalizetag; }
QString ImContactsManager::summary() const { return d->summary; }
int ImContactsManager::userid() const { return d->userid; }
bool ImContactsManager::updateFinished() const { return d->updateFinished; }
QVariantList ImContactsManager::commonGroups() const { return d->commonGroups; }
bool ImContactsManager::hasNewFriendReq() const { return d->hasNewFriendReq; }

QString ImContactsManager::setAccount(const QString& value) {
  storeIfChanged(this, d->account, value, &ImContactsManager::accountChanged);
  return value;
}

QString ImContactsManager::setLogo(const QString& value) {
  storeIfChanged(this, d->logo, value, &ImContactsManager::logoChanged);
  return value;
}

int ImContactsManager::setChampflag(int value) {
  storeIfChanged(this, d->champflag, value, &ImContactsManager::champflagChanged);
  return value;
}

int ImContactsManager::setCrownType(int value) {
  storeIfChanged(this, d->crownType, value, &ImContactsManager::crownTypeChanged);
  return value;
}

int ImContactsManager::setAuthType(int value) {
  storeIfChanged(this, d->authType, value, &ImContactsManager::authTypeChanged);
  return value;
}

QString ImContactsManager::setName(const QString& value) {
  VLOG << value;
  storeIfChanged(this, d->name, value, &ImContactsManager::nameChanged);
  return value;
}

QString ImContactsManager::setLegalizetag(const QString& value) {
  VLOG << value;
  storeIfChanged(this, d->legalizetag, value, &ImContactsManager::legalizetagChanged);
  return value;
}

QString ImContactsManager::setSummary(const QString& value) {
  storeIfChanged(this, d->summary, value, &ImContactsManager::summaryChanged);
  return value;
}

int ImContactsManager::setUserid(int value) {
  storeIfChanged(this, d->userid, value, &ImContactsManager::useridChanged);
  return value;
}

bool ImContactsManager::setUpdateFinished(bool value) {
  VLOG << value;
  storeIfChanged(this, d->updateFinished, value, &ImContactsManager::updateFinishedChanged);
  return value;
}

QVariantList ImContactsManager::setCommonGroups(const QVariantList& value) {
  d->commonGroups.clear();
  d->commonGroups = value;
  emit commonGroupsChanged();
  QStringList shown;
  for (const QVariant& group : value) shown << group.toString();
  VLOG << "(" + shown.join(", ") + ")";
  return value;
}

bool ImContactsManager::setHasNewFriendReq(bool value) {
  storeIfChanged(this, d->hasNewFriendReq, value, &ImContactsManager::hasNewFriendReqChanged);
  return value;
}
