#include "groups/im_group_child_manager_proxy.h"

#include "core/app_log.h"
#include "core/call_trace.h"
#include "core/im_base_list_model.h"
#include "core/singletons.h"
#include "groups/im_group_entity.h"

namespace {
constexpr int kChildShownMatches = 3;
}

int ImGroupChildManagerProxy::s_nChildFilterHits = 0;

ImGroupChildManagerProxy* ImGroupChildManagerProxy::instance() { return HSingleton<ImGroupChildManagerProxy>::instance(); }

// The construction and the destruction are noted as every manager's are, so
// the factory's order can be checked.
ImGroupChildManagerProxy::ImGroupChildManagerProxy() : QSortFilterProxyModel(nullptr) {
  traceCall("ImGroupChildManagerProxy");
}

ImGroupChildManagerProxy::~ImGroupChildManagerProxy() { traceCall("~ImGroupChildManagerProxy"); }

void ImGroupChildManagerProxy::startFilter(const QString& text) {
  VLOG << text;
  // The rows shown now would be tested before the others and could take
  // the three places from earlier rows: a first pass hides every row, so
  // the second tests them all in row order.
  m_bHideAll = true;
  setFilterFixedString(text);
  m_bHideAll = false;
  s_nChildFilterHits = 0;
  m_sText = text;
  invalidateFilter();
}

bool ImGroupChildManagerProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
  if (m_bHideAll) return false;
  if (m_sText.isEmpty()) return true;
  QObject* row = sourceModel()->data(sourceModel()->index(sourceRow, 0, sourceParent), ImBaseListModel::kObjectRole)
                     .value<QObject*>();
  auto* group = qobject_cast<ImGroupEntity*>(row);
  if (!group || !group->matches(m_sText)) return false;
  return ++s_nChildFilterHits <= kChildShownMatches;
}
