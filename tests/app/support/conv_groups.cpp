/*
 * Puts groups into an account's database and has the group model load them, so that tests work
 * with real entities. GiveGroups writes the table rows first, then reloads the model, then sets on
 * the loaded entities the two flags that the rows do not carry.
 */
#include "support/conv_groups.h"

#include <stdexcept>
#include <utility>
#include <vector>

#include "groups/im_group_entity.h"
#include "groups/im_group_manager.h"
#include "support/im_harness.h"

void GiveGroups(const TOfflineAccount& owner, const TGroupFacts& facts) {
  // The vd_group column of each entity key the facts may name.
  static const std::vector<std::pair<QString, std::string>> kColumns = {
      {"groupname", "groupname"}, {"grouplogo", "grouplogo"}, {"groupinfo", "groupinfo"},
      {"topmsg", "gmsg"},         {"title", "title"},         {"type", "type"},
      {"role", "role"},           {"owner", "craccount"},     {"admins", "admins"},
      {"maxmember", "maxmember"}};
  // These three columns lead, and the mapped ones follow in the order of kColumns; each row below
  // must be filled in the same order.
  TTableRows rows{"vd_group", {"groupid", "groupstate", "usercount"}, {}};
  for (const auto& column : kColumns) rows.columns.push_back(column.second);
  for (const QVariantMap& group : facts.groups) {
    const QString groupid = group.value("groupid").toString();
    // The state is 0, and a group without an entry in memberCounts gets a count of 0.
    QVariantList row{groupid, 0, facts.memberCounts.value(groupid)};
    // A key missing from the map still adds a value, which keeps the row aligned with the columns.
    for (const auto& column : kColumns) row << group.value(column.first, QVariant(QString()));
    rows.rows.push_back(row);
  }
  if (!rows.rows.empty() && !WriteTableRows(owner.databasePath(), {rows}))
    throw std::runtime_error("cannot write the group rows");
  ImGroupManager* groups = ImGroupManager::instance();
  // Has to follow the write, or the entities looked up below would not be there.
  groups->initData();
  for (const QVariantMap& group : facts.groups) {
    const QString groupid = group.value("groupid").toString();
    ImGroupEntity* entity = groups->getGroupEntity(groupid);
    if (!entity) throw std::runtime_error("the group model did not load the group");
    entity->setIsMute(facts.muted.contains(groupid));
    groups->updateIsSync(groupid, facts.syncAccounts.contains(groupid));
  }
}

void GiveGroup(const TOfflineAccount& owner, const QString& account, bool mute, int memberCount, const QString& name) {
  // With mute true and account "g1", muted is {"g1"}; syncAccounts is always empty here.
  GiveGroups(owner, {mute ? QStringList{account} : QStringList{},
                     {{{"groupid", account}, {"groupname", name}}},
                     {{account, memberCount}},
                     {}});
}
