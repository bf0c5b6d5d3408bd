/*
 * Turns the child-group array into ImGroupEntity rows and hands them to the keyed base list, which
 * also sets the selected mark by key. Successive replies add up, since nothing here clears the
 * list.
 */
#include "groups/im_group_child_manager.h"

#include "core/app_log.h"
#include "core/call_trace.h"
#include "core/im_ui_interface.h"
#include "core/singletons.h"
#include "groups/im_group_entity.h"

ImGroupChildManager* ImGroupChildManager::instance() { return HSingleton<ImGroupChildManager>::instance(); }

// The construction and the destruction are noted as every manager's are, so
// the factory's order can be checked.
ImGroupChildManager::ImGroupChildManager() : ImGroupKeyedList("groupid") {
  traceCall("ImGroupChildManager");
  subscribeToNotify(this);
}

ImGroupChildManager::~ImGroupChildManager() { traceCall("~ImGroupChildManager"); }

void ImGroupChildManager::addData(const QJsonArray& array) {
  VLOG << array.size();
  const QList<QObject*> made =
      listNew(array, [](const QVariantMap& map) { return new ImGroupEntity(map, nullptr); });
  // An array that brings no new group leaves the list untouched.
  if (!made.isEmpty()) appendList(made, false);
}

void ImGroupChildManager::updateSelected(const QString& account, bool selected) {
  VLOG << account << selected;
  // The account argument is matched against the list's key, so it must hold a group id.
  setFlag(account, "selected", selected);
}

void ImGroupChildManager::onNotify(const UIMessage*) {}
