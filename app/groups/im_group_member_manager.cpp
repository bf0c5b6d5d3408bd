/*
 * Turns pages of member JSON into user rows and keeps two independent marks on them, "added" and
 * "selected". Pages come in through addData; the marks are set and read by account through the
 * base list's setFlag and flag. The clear calls and selectedAccounts walk listedKeys, so they
 * reach just the accounts listed at that moment, and a page added later is not covered by an
 * earlier clear.
 */
#include "groups/im_group_member_manager.h"

#include <algorithm>

#include "contacts/im_user_entity.h"
#include "core/app_log.h"
#include "core/call_trace.h"
#include "core/im_ui_interface.h"
#include "core/singletons.h"

ImGroupMemberManager* ImGroupMemberManager::instance() { return HSingleton<ImGroupMemberManager>::instance(); }

// The construction and the destruction are noted as every manager's are, so
// the factory's order can be checked.
ImGroupMemberManager::ImGroupMemberManager() : ImGroupKeyedList("account") {
  traceCall("ImGroupMemberManager");
  subscribeToNotify(this);
}

ImGroupMemberManager::~ImGroupMemberManager() { traceCall("~ImGroupMemberManager"); }

void ImGroupMemberManager::addData(const QJsonArray& array) {
  VLOG << array.size();
  QList<QObject*> made = listNew(array, [](const QVariantMap& map) { return new ImUserEntity(map, nullptr); });
  if (made.isEmpty()) return;
  // Only the new page is turned round, before it is appended: a page a, b, c is added as c, b, a
  // behind the rows already there, whose order stays.
  std::reverse(made.begin(), made.end());
  appendList(made, false);
}

void ImGroupMemberManager::setMarks(const QStringList& accounts, const char* name, bool value) {
  for (const QString& account : accounts) setFlag(account, name, value);
}

void ImGroupMemberManager::updateAdded(const QStringList& accounts, bool added) {
  VLOG << accounts << added;
  setMarks(accounts, "added", added);
}

void ImGroupMemberManager::clearAdded() { setMarks(listedKeys(), "added", false); }

bool ImGroupMemberManager::isAdded(const QString& account) {
  VLOG << account;
  return flag(account, "added");
}

void ImGroupMemberManager::updateSelected(const QStringList& accounts, bool selected) {
  VLOG << accounts << selected;
  setMarks(accounts, "selected", selected);
}

void ImGroupMemberManager::clearSelected() { setMarks(listedKeys(), "selected", false); }

QStringList ImGroupMemberManager::selectedAccounts() {
  QStringList selected;
  for (const QString& account : listedKeys())
    if (flag(account, "selected")) selected << account;
  return selected;
}

bool ImGroupMemberManager::isSelected(const QString& account) {
  VLOG << account;
  return flag(account, "selected");
}

void ImGroupMemberManager::onNotify(const UIMessage*) {}
