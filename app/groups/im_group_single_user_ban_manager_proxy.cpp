#include "groups/im_group_single_user_ban_manager_proxy.h"

#include "contacts/im_user_entity.h"
#include "core/app_log.h"
#include "core/call_trace.h"
#include "core/im_base_list_model.h"
#include "core/singletons.h"

namespace {
constexpr int kBanShownMatches = 3;
}

int ImGroupSingleUserBanManagerProxy::s_nBanFilterHits = 0;

ImGroupSingleUserBanManagerProxy* ImGroupSingleUserBanManagerProxy::instance() {
  return HSingleton<ImGroupSingleUserBanManagerProxy>::instance();
}

// The construction and the destruction are noted as every manager's are, so
// the factory's order can be checked.
ImGroupSingleUserBanManagerProxy::ImGroupSingleUserBanManagerProxy() : QSortFilterProxyModel(nullptr) {
  traceCall("ImGroupSingleUserBanManagerProxy");
}

ImGroupSingleUserBanManagerProxy::~ImGroupSingleUserBanManagerProxy() {
  traceCall("~ImGroupSingleUserBanManagerProxy");
}

void ImGroupSingleUserBanManagerProxy::startFilter(const QString& text) {
  VLOG << text;
  // The rows shown now would be tested before the others and could take
  // the three places from earlier rows: a first pass hides every row, so
  // the second tests them all in row order.
  m_bHideAll = true;
  setFilterFixedString(text);
  m_bHideAll = false;
  s_nBanFilterHits = 0;
  m_sText = text.toLower();
  invalidateFilter();
}

// Once three rows have matched, the rest are refused without being read.
bool ImGroupSingleUserBanManagerProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
  if (m_bHideAll) return false;
  if (m_sText.isEmpty()) return true;
  if (s_nBanFilterHits > kBanShownMatches) return false;
  QObject* row = sourceModel()->data(sourceModel()->index(sourceRow, 0, sourceParent), ImBaseListModel::kObjectRole)
                     .value<QObject*>();
  auto* user = qobject_cast<ImUserEntity*>(row);
  if (!user || !user->matchLowered(m_sText)) return false;
  return ++s_nBanFilterHits <= kBanShownMatches;
}
