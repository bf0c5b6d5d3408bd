#include "groups/im_group_admin_manager.h"

#include <algorithm>

#include "contacts/im_user_entity.h"
#include "core/app_log.h"
#include "core/call_trace.h"
#include "core/im_ui_interface.h"
#include "core/singletons.h"

ImGroupAdminManager* ImGroupAdminManager::instance() { return HSingleton<ImGroupAdminManager>::instance(); }

// The construction and the destruction are noted as every manager's are, so
// the factory's order can be checked.
ImGroupAdminManager::ImGroupAdminManager() : ImGroupKeyedList("account") {
  traceCall("ImGroupAdminManager");
  subscribeToNotify(this);
}

ImGroupAdminManager::~ImGroupAdminManager() { traceCall("~ImGroupAdminManager"); }

void ImGroupAdminManager::initData(const QJsonArray& array) {
  VLOG << array.size();
  QList<QObject*> made = listNew(array, [](const QVariantMap& map) { return new ImUserEntity(map, nullptr); });
  if (made.isEmpty()) return;
  // Each goes to row 0 in turn: the last of the reversed batch, the first of
  // the array, ends on top.
  std::reverse(made.begin(), made.end());
  prependList(made, false);
}

void ImGroupAdminManager::updateSelected(const QString& account, bool selected) {
  VLOG << account << selected;
  setFlag(account, "selected", selected);
}

void ImGroupAdminManager::onNotify(const UIMessage*) {}
