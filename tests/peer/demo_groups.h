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

// ---- groups joined by code ----
// Two groups of the demo friend that the demo user is not in, both found by
// their codes: one that anybody with the code joins (code 1357) and one
// whose owner approves each join (code 8765). The demo user's own second
// group is found by its code too (2468). These codes do not run out.
constexpr const char* kPeerDemoCodeGroup = "12@group.vorda.test";
constexpr const char* kPeerDemoApprovalGroup = "13@group.vorda.test";
class TPeerGroupCodes;
void AddPeerDemoCodeGroups(TPeerUserService& users, TPeerGroupCodes& codes);
// ---- end of groups joined by code ----
