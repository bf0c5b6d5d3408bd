/*
 * Maps manager names to the fakes that stand for them; three of the names share one class but get
 * separate objects.
 */
#include "fakes/groups_fakes.h"

#include "fakes/group_popups_fakes.h"

// The conversion records a single account as a list of one, the same shape as several.
void FakeGroupMemberList::updateSelected(const QVariant& accounts, bool selected) {
  call("updateSelected", {accounts.toStringList(), selected});
}

QObject* NewGroupListFake(const QString& name, QObject* parent) {
  if (name == "groupMemberManager" || name == "groupAdminManager" || name == "groupChildManager")
    return new FakeGroupMemberList(parent);
  if (name == "groupChildManagerProxy") return new FakeChildGroupProxy(parent);
  if (name == "atSearchUserManager") return new FakeSearchUserList(parent);
  if (name == "groupSingleUserBanManager") return new FakeSilencedList(parent);
  return nullptr;
}
