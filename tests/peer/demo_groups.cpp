#include "demo_groups.h"

#include <map>
#include <string>
#include <utility>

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
  std::vector<std::string> blackList = users.BlackList();
  blackList.push_back(kPeerDemoMutedGroup);
  users.SetBlackList(std::move(blackList));
}
