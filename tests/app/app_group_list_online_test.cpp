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

  // Each question about an unknown group the core's cache cannot answer
  // sends one "getinfo"; the member count never does, nor do questions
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
  // One unknown group per question: once the server's answer to a request
  // is in, the core's cache knows the group.
  const QString silent = "90@group.vorda.test";
  const QString marker = "98@group.vorda.test";
  auto unknown = [](int n) { return QString("%1@group.vorda.test").arg(91 + n); };
  EXPECT_EQ(groups->getMemberCount(silent), 0);
  EXPECT_EQ(groups->getGroupIcon(unknown(0)), "");
  EXPECT_EQ(groups->getOwner(unknown(1)), "");
  EXPECT_EQ(groups->getRole(unknown(2)), 0);
  EXPECT_EQ(groups->getTitle(unknown(3)), 0);
  EXPECT_EQ(groups->getAdmins(unknown(4)), "");
  EXPECT_EQ(groups->getMemberCount(marker), 0);
  groups->getGroupInfo(marker, false);
  auto asked = [&] {
    int count = 0;
    for (int n = 0; n < 5; ++n) count += GetInfoRequests(online, unknown(n)) >= 1 ? 1 : 0;
    return count;
  };
  ASSERT_TRUE(RunEventsUntil([&] { return asked() == 5 && GetInfoRequests(online, marker) >= 1; }))
      << online.Seen();
  for (int n = 0; n < 5; ++n) EXPECT_EQ(GetInfoRequests(online, unknown(n)), 1) << n;
  EXPECT_EQ(GetInfoRequests(online, silent), 0) << "the member count sends nothing";
  EXPECT_EQ(GetInfoRequests(online, marker), 1) << "only the explicit request";
  for (int i = 0; i < known.size(); ++i) EXPECT_EQ(GetInfoRequests(online, known[i]), before[i]) << known[i].toStdString();
}

}  // namespace
