#include "contacts/im_contacts_manager_proxy.h"

#include <limits>

#include "contacts/im_user_entity.h"
#include "core/app_log.h"
#include "core/call_trace.h"
#include "core/h_config.h"
#include "core/im_base_list_model.h"
#include "core/singletons.h"

namespace {

constexpr int kShownMatches = 3;
constexpr int kShownMoreMatches = 20;

// Shared by every evaluation of the filter, for the whole run.
int g_matchCount = 0;
int g_matchLimit = kShownMatches;

}  // namespace

ImContactsManagerProxy* ImContactsManagerProxy::instance() { return HSingleton<ImContactsManagerProxy>::instance(); }

// The construction and the destruction are noted as every manager's are, so
// the factory's order can be checked.
ImContactsManagerProxy::ImContactsManagerProxy() : QSortFilterProxyModel(nullptr) {
  traceCall("ImContactsManagerProxy");
  HConfig* config = HConfig::instance();
  m_ownAccount = config->currentAccount();
  connect(config, &HConfig::currentAccountChanged, this, [this, config] { m_ownAccount = config->currentAccount(); });
}

ImContactsManagerProxy::~ImContactsManagerProxy() { traceCall("~ImContactsManagerProxy"); }

void ImContactsManagerProxy::startFilter(const QString& text, bool filterMore) {
  VLOG << text << filterMore;
  startFilterLimited(text, filterMore ? kShownMoreMatches : kShownMatches);
}

void ImContactsManagerProxy::startFilterAll(const QString& text) {
  VLOG << text;
  startFilterLimited(text, std::numeric_limits<int>::max());
}

void ImContactsManagerProxy::startFilterLimited(const QString& text, int limit) {
  g_matchLimit = limit;
  g_matchCount = 0;
  m_shown.clear();
  m_ownAccount = HConfig::instance()->currentAccount();
  m_loweredText = text.toLower();
  setFilterRegExp(text);
}

void ImContactsManagerProxy::startFilter(const QString& text) { startFilter(text, false); }

// The signed-in account is tested after the text, which leaves the result
// and the count as they are and spares reading the account of rows that
// do not match.
bool ImContactsManagerProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
  if (m_loweredText.isEmpty()) return true;
  const QVariant row = sourceModel()->data(sourceModel()->index(sourceRow, 0, sourceParent), ImBaseListModel::kObjectRole);
  // The object is taken out as stored and cast once (value<QObject*> would
  // cast it a first time).
  QObject* object = row.userType() == QMetaType::QObjectStar ? *static_cast<QObject* const*>(row.constData()) : nullptr;
  auto* entity = qobject_cast<ImUserEntity*>(object);
  if (!entity || !entity->matchLowered(m_loweredText) || entity->account() == m_ownAccount) return false;
  // A row shown under this text stays shown when it is asked again (its
  // data changed, or the list was read again): counting it a second time
  // would push it and the other matches out of the result.
  if (m_shown.contains(entity->account())) return true;
  if (g_matchCount >= g_matchLimit) return false;
  ++g_matchCount;
  m_shown.insert(entity->account());
  return true;
}
