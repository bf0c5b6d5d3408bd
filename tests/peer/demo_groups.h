// The demo user's groups, shared by vorda-peer and the program's tests that
// sign in as the demo user: three groups with Chinese names, the first muted
// (its id is on the user's black list), the third owned by the demo friend
// with the demo user as admin.
#pragma once

#include <vector>

#include "group_service.h"
#include "user_service.h"

constexpr const char* kPeerDemoUser = "10001@vorda.test";
constexpr const char* kPeerDemoFriend = "10002@vorda.test";
constexpr const char* kPeerDemoMutedGroup = "1@group.vorda.test";

std::vector<TPeerGroup> PeerDemoGroups();
// Lists the demo groups for the demo user and adds the muted group to the
// black list already set.
void AddPeerDemoGroups(TPeerUserService& users);
