// The group manager's requests without a server: what a request leaves
// pending when the core cannot send it, the marks and unread total that
// muting moves, and the queue that leaves the selected groups.
#include <gtest/gtest.h>

#include <vector>

#include "conversations/im_msg_entity.h"
#include "conversations/im_session_list_manager.h"
#include "conversations/im_session_manager.h"
#include "core/singletons.h"
#include "groups/im_group_entity.h"
#include "groups/im_group_manager.h"
#include "support/im_harness.h"
#include "support/qstring_print.h"

namespace {

ImGroupManager* groups() { return ImGroupManager::instance(); }
const ImGroupPending& pending() { return groups()->pendingRequests(); }

// Without a running core no dialog id is handed out and no reply will come:
// nothing is left pending, so a later background refresh is not held back
// by a request that never went out.
TEST(GroupCommandsOffline, WithoutTheCoreNothingIsLeftPending) {
  groups()->getGroupInfo("2@group.vorda.test", true);
  groups()->setGroupInfoName("2@group.vorda.test", "name");
  groups()->leaveGroup("2@group.vorda.test");
  EXPECT_EQ(pending().m_nGetInfoDid, 0);
  EXPECT_EQ(pending().m_nSharedDid, 0);
  EXPECT_EQ(pending().size(), 0);
  EXPECT_EQ(pending().m_sLeavingGroupId, "2@group.vorda.test");
  groups()->getGroupInfo("2@group.vorda.test", false);
  EXPECT_FALSE(pending().m_bFromInfoPage) << "the background request was made";
  HSingletons::DeleteAll();
}

// A listed group with a conversation row holding 3 unread messages: each
// step's marks and total (the sum over the rows not muted). A repeated step changes
// nothing, and the total never goes below 0.
TEST(GroupCommandsOffline, MutingMovesTheTotalOnlyWhenTheRowsMarkChanges) {
  const QString id = "2@group.vorda.test";
  TOfflineAccount account({}, {{"vd_group", {"groupid", "groupname", "groupstate"}, {{id, "周末聚餐", 0}}}});
  groups()->initData();
  ImGroupEntity& group = *groups()->getGroupEntity(id);
  ImSessionListManager* list = ImSessionListManager::instance();
  list->updateData({{"fromgroup", id}, {"fromuser", "20009@vorda.test"}, {"touser", id}, {"totype", 1}});
  ImMsgEntity& row = *list->getSession(id);
  row.setUnReadMsgCount(3);

  const struct {
    bool mute;
    int total;
  } steps[] = {{true, 0}, {true, 0}, {false, 3}, {false, 3}, {true, 0}};
  for (const auto& step : steps) {
    SCOPED_TRACE(::testing::Message() << "mute " << step.mute);
    const int before = pending().m_nMuteDid;
    groups()->muteNotifications(id, step.mute);
    EXPECT_NE(pending().m_nMuteDid, before) << "every call posts";
    EXPECT_EQ(pending().find(pending().m_nMuteDid)->groupid, id);
    EXPECT_EQ(group.isMute(), step.mute);
    EXPECT_EQ(row.isMute(), step.mute);
    EXPECT_EQ(ImSessionManager::instance()->unReadMsgCount(), step.total);
  }

  // A group that is neither listed nor has a row: only the request.
  groups()->muteNotifications("9@group.vorda.test", false);
  EXPECT_EQ(ImSessionManager::instance()->unReadMsgCount(), 0);
  row.setUnReadMsgCount(0);
}

// Three selected groups and one not: the lowest id is left now, two wait;
// asking again replaces the queue; cancelling empties it.
TEST(GroupCommandsOffline, LeavingTheSelectionLeavesTheLowestIdFirst) {
  std::vector<QVariantList> rows;
  for (const char* id : {"7@group.vorda.test", "3@group.vorda.test", "5@group.vorda.test", "4@group.vorda.test"})
    rows.push_back({id, QString("group ") + id, 0});
  TOfflineAccount account({}, {{"vd_group", {"groupid", "groupname", "groupstate"}, rows}});
  groups()->initData();
  for (const char* id : {"7@group.vorda.test", "3@group.vorda.test", "5@group.vorda.test"})
    groups()->getGroupEntity(id)->setSelected(true);
  groups()->leaveSelectedGroups();
  EXPECT_EQ(pending().m_sLeavingGroupId, "3@group.vorda.test");
  EXPECT_EQ(pending().find(pending().m_nLeaveGroupDid)->cmd, "leave");
  EXPECT_EQ(pending().find(pending().m_nLeaveGroupDid)->groupid, "3@group.vorda.test");
  EXPECT_EQ(groups()->leaveSelectedGroupsSize(), 2);

  groups()->getGroupEntity("7@group.vorda.test")->setSelected(false);
  groups()->leaveSelectedGroups();
  EXPECT_EQ(groups()->leaveSelectedGroupsSize(), 1) << "the old queue is dropped";

  groups()->cancelLeaveSelectedGroups();
  EXPECT_EQ(groups()->leaveSelectedGroupsSize(), 0);
  groups()->leaveSelectedGroups();
  groups()->cancelLeaveSelectedGroups();
  EXPECT_EQ(groups()->leaveSelectedGroupsSize(), 0);
}

}  // namespace
