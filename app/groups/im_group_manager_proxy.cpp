/*
 * Decides which groups of the source list are visible, by text, by role or in de-duplicate mode.
 * Searches end in startFilterLimited, which clears the shown set and its count, fills them in
 * source order and then makes Qt refilter. The walk and filterAcceptsRow both decide through
 * acceptMatch, so they share one count.
 */
#include "groups/im_group_manager_proxy.h"

#include <limits>

#include "core/app_log.h"
#include "core/call_trace.h"
#include "core/im_base_list_model.h"
#include "core/layer_links.h"
#include "core/singletons.h"
#include "groups/im_group_entity.h"

namespace {

constexpr int kShownGroupMatches = 3;
constexpr int kShownMoreGroupMatches = 20;

bool isManaged(const ImGroupEntity* entity) { return entity->role() == 1 || entity->role() == 2; }

}  // namespace

ImGroupManagerProxy* ImGroupManagerProxy::instance() { return HSingleton<ImGroupManagerProxy>::instance(); }

ImGroupManagerProxy::ImGroupManagerProxy() : ImGroupManagerProxy(QStringLiteral("ImGroupManagerProxy")) {}

// The construction and the destruction are noted as every manager's are, so
// the factory's order can be checked.
ImGroupManagerProxy::ImGroupManagerProxy(const QString& traceName)
    : QSortFilterProxyModel(nullptr), m_traceName(traceName) {
  traceCall(qPrintable(m_traceName));
}

ImGroupManagerProxy::~ImGroupManagerProxy() { traceCall(qPrintable("~" + m_traceName)); }

// A reset source (a reload) is searched again from its first row.
void ImGroupManagerProxy::setSourceModel(QAbstractItemModel* model) {
  // Also drops the reset handler below; otherwise a reset of the former source would clear the
  // count kept for the new one.
  if (QAbstractItemModel* old = sourceModel()) disconnect(old, nullptr, this, nullptr);
  if (model) {
    // Cleared before the rows are reloaded, so groups of the old load do not use up the limit.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
      m_oShown.clear();
      m_nFilterHits = 0;
    });
  }
  QSortFilterProxyModel::setSourceModel(model);
}

ImGroupEntity* ImGroupManagerProxy::entityAt(int sourceRow, const QModelIndex& sourceParent) const {
  const QAbstractItemModel* source = sourceModel();
  return qobject_cast<ImGroupEntity*>(
      source->data(source->index(sourceRow, 0, sourceParent), ImBaseListModel::kObjectRole).value<QObject*>());
}

// The pass walks the source in its order first, so the groups shown are the
// first that match, whichever rows the view asks about first.
void ImGroupManagerProxy::startFilterBase(const QString& text, bool crossGroupRemoveDuplicateMembers,
                                          bool filterMore) {
  VLOG << text << crossGroupRemoveDuplicateMembers << filterMore;
  startFilterLimited(text, crossGroupRemoveDuplicateMembers, filterMore ? kShownMoreGroupMatches : kShownGroupMatches);
}

void ImGroupManagerProxy::startFilterAll(const QString& text) {
  VLOG << text;
  startFilterLimited(text, false, std::numeric_limits<int>::max());
}

void ImGroupManagerProxy::startFilterLimited(const QString& text, bool crossGroupRemoveDuplicateMembers, int limit) {
  m_bCrossGroupRemoveDuplicateMembers = crossGroupRemoveDuplicateMembers;
  m_nLimit = limit;
  m_sText = text;
  m_oShown.clear();
  m_nFilterHits = 0;
  // An empty text and de-duplicate mode have no limit, so neither needs the walk.
  if (QAbstractItemModel* source = sourceModel(); source && !text.isEmpty() && !crossGroupRemoveDuplicateMembers) {
    const int rows = source->rowCount();
    // With limit 3 and matches in rows 2, 5, 9 and 12, the walk stops after row 9; row 12 is then
    // refused even if the view asks about it first.
    for (int row = 0; row < rows && m_nFilterHits < m_nLimit; ++row)
      if (const ImGroupEntity* entity = entityAt(row, QModelIndex())) acceptMatch(entity);
  }
  // Must stay last: it refilters at once with the fields set above. The pattern itself decides
  // nothing, since filterAcceptsRow compares with m_sText.
  setFilterRegExp(text);
}

void ImGroupManagerProxy::startFilter(const QString& text, bool crossGroupRemoveDuplicateMembers) {
  startFilterBase(text, crossGroupRemoveDuplicateMembers, false);
}

void ImGroupManagerProxy::startFilterMore(const QString& text) { startFilterBase(text, false, true); }

bool ImGroupManagerProxy::acceptMatch(const ImGroupEntity* entity) const {
  const QString groupid = entity->groupid();
  // Comes before the limit check, so a counted group stays accepted when its row is asked about
  // again and is not counted twice.
  if (m_oShown.contains(groupid)) return true;
  if (m_nFilterHits >= m_nLimit || !entity->matches(m_sText)) return false;
  m_oShown.insert(groupid);
  ++m_nFilterHits;
  return true;
}

bool ImGroupManagerProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
  const ImGroupEntity* entity = entityAt(sourceRow, sourceParent);
  if (!entity) return false;
  if (m_bCrossGroupRemoveDuplicateMembers) {
    if (!isManaged(entity) || entity->groupid() == ImConversationLink::installed()->currentSessionId()) return false;
    return m_sText.isEmpty() || entity->matches(m_sText);
  }
  // The role matters only here; once there is a text, groups of every role can match.
  if (m_sText.isEmpty()) return m_nFilterRole <= 0 || entity->role() == m_nFilterRole;
  return acceptMatch(entity);
}
