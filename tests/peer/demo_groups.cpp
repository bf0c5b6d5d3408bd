/*
 * Builds fixed groups around the demo user and the demo friend and stores them in the user
 * service's group service. The Peer... functions return fresh values and touch no service; the
 * Add... functions hand such groups over and set what goes with them, namely the account, the
 * black list or the join codes. AddPeerDemoCodeGroups also edits group 2, so AddPeerDemoGroups has
 * to come before it.
 */
#include "demo_groups.h"

#include <map>
#include <string>
#include <utility>

#include "group_codes.h"

namespace {

TPeerGroup DemoGroup(int number, const std::string& name, std::map<std::string, int> members) {
  TPeerGroup group;
  group.groupId = std::to_string(number) + "@group.vorda.test";
  group.name = name;
  group.info = "Demo group";
  group.members = std::move(members);
  return group;
}

}  // namespace

std::vector<TPeerGroup> PeerDemoGroups() {
  return {DemoGroup(1, "开发讨论群", {{kPeerDemoUser, 1}, {kPeerDemoFriend, 3}}),
          DemoGroup(2, "周末聚餐", {{kPeerDemoUser, 1}, {kPeerDemoFriend, 3}}),
          DemoGroup(3, "产品设计组", {{kPeerDemoFriend, 1}, {kPeerDemoUser, 2}})};
}

void AddPeerDemoGroups(TPeerUserService& users) {
  users.Groups().SetAccount(kPeerDemoUser);
  for (TPeerGroup& group : PeerDemoGroups()) users.Groups().SetGroup(std::move(group));
  // Read, extended and written back, so entries set earlier survive; a second call would append
  // the muted id again.
  std::vector<std::string> blackList = users.BlackList();
  blackList.push_back(kPeerDemoMutedGroup);
  users.SetBlackList(std::move(blackList));
}

// ---- the demo user's groups in every role and state ----
std::vector<TPeerGroup> PeerDemoGroupStates() {
  TPeerGroup member = DemoGroup(4, "技术交流", {{kPeerDemoFriend, 1}, {kPeerDemoUser, 3}});
  TPeerGroup gone = DemoGroup(5, "已解散的群", {{kPeerDemoFriend, 1}, {kPeerDemoUser, 3}});
  gone.gone = true;
  TPeerGroup front = DemoGroup(6, "前端小组", {{kPeerDemoFriend, 1}, {kPeerDemoUser, 3}});
  TPeerGroup back = DemoGroup(7, "后端小组", {{kPeerDemoFriend, 1}, {kPeerDemoUser, 2}});
  // Pointers let the loop change the locals themselves; this has to happen before the return below
  // copies them into the vector.
  for (TPeerGroup* child : {&front, &back}) {
    child->parentid = "1@group.vorda.test";
    child->parentname = "开发讨论群";
  }
  return {member, gone, front, back};
}

void AddPeerDemoGroupStates(TPeerUserService& users) {
  users.Groups().SetAccount(kPeerDemoUser);
  for (TPeerGroup& group : PeerDemoGroupStates()) users.Groups().SetGroup(std::move(group));
}
// ---- end of the demo user's groups in every role and state ----

// ---- groups joined by code ----
void AddPeerDemoCodeGroups(TPeerUserService& users, TPeerGroupCodes& codes) {
  TPeerGroup open = DemoGroup(12, "Code club", {{kPeerDemoFriend, 1}});
  open.info = "Everybody who knows the code is welcome";
  open.code = "1357";
  TPeerGroup approval = DemoGroup(13, "Approval club", {{kPeerDemoFriend, 1}});
  approval.info = "The owner lets each member in";
  approval.code = "8765";
  // Copied rather than moved, because approval.groupId is still read on the next line.
  for (TPeerGroup* group : {&open, &approval}) users.Groups().SetGroup(*group);
  codes.SetApprovalNeeded(approval.groupId);
  users.Groups().EditGroup("2@group.vorda.test", [](TPeerGroup& g) { g.code = "2468"; });
}
// ---- end of groups joined by code ----
