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

// ---- the demo user's groups in every role and state ----
// Beside the three above: a group where the demo user is a plain member, a
// destroyed group (sent with status 1), and two child groups of the first
// group, one administered by the demo user.
constexpr const char* kPeerDemoMemberGroup = "4@group.vorda.test";
constexpr const char* kPeerDemoGoneGroup = "5@group.vorda.test";
std::vector<TPeerGroup> PeerDemoGroupStates();
void AddPeerDemoGroupStates(TPeerUserService& users);
// ---- end of the demo user's groups in every role and state ----
