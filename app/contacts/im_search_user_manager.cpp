/*
 * Fills and empties a list model of found users, keeping the same row objects in two places:
 * m_rows, which the model shows in insertion order, and d->rows, which finds a row by account.
 * addData builds the rows and hands them to both; dropAccount and wipeData take rows out of both
 * before deleting them. needAddedInfo has to be set before a batch of group members arrives, since
 * addData reads it on entry and clears it once members were marked.
 */
#include "contacts/im_search_user_manager.h"

#include <QJsonObject>
#include <QMap>

#include "contacts/im_user_entity.h"
#include "core/app_log.h"
#include "core/call_trace.h"
#include "core/im_ui_interface.h"
#include "core/layer_links.h"
#include "core/singletons.h"
#include "core/store_if_changed.h"
#include "core/ui_message.h"

class ImSearchUserManagerPrivate {
 public:
  // The rows by account; an account listed twice maps to its later row.
  QMap<QString, ImUserEntity*> rows;
  bool needAddedInfo = false;
};

ImSearchUserManager* ImSearchUserManager::instance() { return HSingleton<ImSearchUserManager>::instance(); }

// The construction and the destruction are noted as every manager's are, so
// the factory's order can be checked.
ImSearchUserManager::ImSearchUserManager(QObject* parent)
    : ImBaseListModel(parent, &m_rows), d(std::make_unique<ImSearchUserManagerPrivate>()) {
  traceCall("ImSearchUserManager");
  qRegisterMetaType<ImSearchUserManager*>("ImSearchUserManager*");
  VLOG;
  subscribeToNotify(this);
}

ImSearchUserManager::~ImSearchUserManager() {
  wipeData();
  traceCall("~ImSearchUserManager");
}

void ImSearchUserManager::onNotify(const UIMessage* pMsg) {
}

void ImSearchUserManager::addData(const QJsonArray& array) {
  VLOG << array.size() << array;
  if (array.isEmpty()) return;
  const QString own = QString::fromUtf8(ImUiInterface::instance()->GetMyAccount());
  // Read once, so the whole batch is treated alike; the flag is cleared only after the loop.
  const bool marking = d->needAddedInfo;
  bool marked = false;
  QList<ImUserEntity*> kept;
  for (const QJsonValue& element : array) {
    const QVariantMap map = element.toObject().toVariantMap();
    VLOG << map;
    // Held by the unique_ptr until release() below, so a user skipped by a continue is freed
    // there.
    auto entity = std::make_unique<ImUserEntity>(map, nullptr);
    const QString account = entity->account();
    if (account == own) continue;
    if (marking) {
      ImGroupLink* groups = ImGroupLink::installed();
      if (groups->isOwnerOrAdmin(account)) continue;
      // Marked before the row joins the model, so a view first sees it with its marks set.
      entity->setSelected(groups->isSelectedMember(account));
      entity->setAdded(groups->isAddedMember(account));
      marked = true;
    }
    d->rows.insert(account, entity.get());
    kept << entity.release();
  }
  // A batch of nobody but the own account, the owner and admins leaves the flag set for the next
  // one.
  if (marked) setNeedAddedInfo(false);
  VLOG << "kept = " << kept.size();
  if (kept.isEmpty()) return;
  // One insertion for the whole answer: a view lays its rows out once.
  appendList(QList<QObject*>(kept.cbegin(), kept.cend()), false);
}

// One reset empties the list before the rows are deleted, so no row leaves
// with signals of its own: each search text replaces thousands of hits.
void ImSearchUserManager::wipeData() {
  VLOG;
  if (d->rows.isEmpty()) return;
  d->rows.clear();
  // The copy keeps the pointers for qDeleteAll, since the reset empties m_rows.
  const QList<QObject*> rows = m_rows;
  reset();
  qDeleteAll(rows);
  VLOG << " end";
}

void ImSearchUserManager::dropAccount(const QString& account) {
  ImUserEntity* entity = d->rows.take(account);
  if (!entity) return;
  // Taken out of the model first, as deleting earlier would leave it a dangling pointer.
  remove(entity);
  delete entity;
}

void ImSearchUserManager::removeData(const QStringList& accounts) {
  for (const QString& account : accounts) dropAccount(account);
}

void ImSearchUserManager::retainData(const QStringList& accounts) {
  if (accounts.isEmpty()) return;
  // keys() returns a separate list, so dropAccount may change the map during the loop.
  for (const QString& account : d->rows.keys())
    if (!accounts.contains(account)) dropAccount(account);
}

QString ImSearchUserManager::name(const QString& account) const {
  VLOG << account;
  ImUserEntity* entity = account.isEmpty() ? nullptr : d->rows.value(account);
  return entity ? entity->name() : QString();
}

void ImSearchUserManager::updateSelected(const QString& account, bool selected) {
  if (ImUserEntity* entity = d->rows.value(account)) entity->setSelected(selected);
}

QStringList ImSearchUserManager::selectedAccounts() {
  QStringList accounts;
  for (auto it = d->rows.cbegin(); it != d->rows.cend(); ++it)
    if (it.value()->selected()) accounts << it.key();
  return accounts;
}

bool ImSearchUserManager::needAddedInfo() const { return d->needAddedInfo; }

void ImSearchUserManager::setNeedAddedInfo(bool value) {
  storeIfChanged(this, d->needAddedInfo, value, &ImSearchUserManager::needAddedInfoChanged);
}
