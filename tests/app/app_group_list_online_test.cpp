// The group list from what the test peer sends (one sign-in per process):
// the demo user's groups in every role and state, with two child groups,
// loaded from the synchronised table; and the "getinfo" requests the
// queries send, as the peer received them.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <string>
#include <vector>

#include "core/im_ui_interface.h"
#include "demo_groups.h"
#include "groups/im_group_entity.h"
#include "groups/im_group_manager.h"
#include "support/bridge_peer.h"
#include "support/im_harness.h"
#include "support/qstring_print.h"
#include "user_service.h"

namespace {

constexpr int kGroupNotice = 100009;

// The "getinfo" commands the peer received for one group.
int GetInfoRequests(TOnlineAccount& online, const QString& groupid) {
  int count = 0;
  for (const TPeerRequest& r : online.peer().RequestsOf(TPeerUserService::kGroupProcessPath)) {
    const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(r.body)).object();
    if (body.value("cmd").toString() == "getinfo" && body.value("groupid").toString() == groupid) ++count;
  }
  return count;
}

TEST(GroupListOnline, TheDemoGroupsLoadInEveryRoleAndStateAndUnknownGroupsAreAskedFor) {
  TOnlineAccount online;
  AddPeerDemoGroups(online.users());
  AddPeerDemoGroupStates(online.users());
  ASSERT_TRUE(online.SignIn()) << online.Seen();
  ASSERT_TRUE(online.WaitFor(kGroupNotice, [](const TDelivery& d) {
    return ImUiInterface::convJsonToVariantMap(d.text).value("notify") == "status";
  })) << online.Seen();

  ImGroupManager* groups = ImGroupManager::instance();
  const auto watch = WatchModel(groups);
  groups->initData();
  QStringList listed = RowIds(*groups, "groupid");
  listed.sort();
  EXPECT_EQ(listed, (QStringList{"1@group.vorda.test", "2@group.vorda.test", "3@group.vorda.test",
                                 "4@group.vorda.test", "6@group.vorda.test", "7@group.vorda.test"}));
  const ImGroupEntity* gone = groups->getGroupEntity(kPeerDemoGoneGroup);
  ASSERT_NE(gone, nullptr) << "a destroyed group is known";
  EXPECT_NE(gone->groupstate(), 0);
  EXPECT_EQ(groups->getRoleOwnerCount(), 2);
  EXPECT_EQ(groups->getRoleAdminCount(), 2);
  EXPECT_EQ(groups->getRoleMemberCount(), 3);
  EXPECT_EQ(groups->getGroupEntity("6@group.vorda.test")->parentName(), "开发讨论群");
  EXPECT_EQ(groups->getGroupEntity("7@group.vorda.test")->parentid(), "1@group.vorda.test");
  EXPECT_TRUE(groups->checkMute(kPeerDemoMutedGroup));
  EXPECT_EQ(groups->getMemberCount(kPeerDemoMemberGroup), 2);

  // A question about an unknown group the core's cache cannot answer sends
  // one "getinfo", and the next ones wait while it is pending; the member
  // count never asks, nor do questions
  // about listed groups. A last explicit request marks the end.
  const QStringList known = {"1@group.vorda.test", "4@group.vorda.test"};
  std::vector<int> before;
  for (const QString& id : known) {
    before.push_back(GetInfoRequests(online, id));
    groups->getGroupIcon(id);
    groups->getAdmins(id);
    groups->getRole(id);
    groups->getOwner(id);
  }
  const QString unknown = "99@group.vorda.test";
  const QString marker = "98@group.vorda.test";
  EXPECT_EQ(groups->getMemberCount(unknown), 0);
  EXPECT_EQ(groups->getGroupIcon(unknown), "");
  EXPECT_EQ(groups->getOwner(unknown), "");
  EXPECT_EQ(groups->getRole(unknown), 0);
  EXPECT_EQ(groups->getTitle(unknown), 0);
  EXPECT_EQ(groups->getAdmins(unknown), "");
  EXPECT_EQ(groups->getMemberCount(marker), 0);
  groups->getGroupInfo(marker, false);
  ASSERT_TRUE(RunEventsUntil(
      [&] { return GetInfoRequests(online, unknown) >= 1 && GetInfoRequests(online, marker) >= 1; }))
      << online.Seen();
  EXPECT_EQ(GetInfoRequests(online, unknown), 1) << "the later questions wait for the pending one";
  EXPECT_EQ(GetInfoRequests(online, marker), 1) << "only the explicit request";
  for (int i = 0; i < known.size(); ++i) EXPECT_EQ(GetInfoRequests(online, known[i]), before[i]) << known[i].toStdString();
}

}  // namespace
