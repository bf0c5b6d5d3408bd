/*
 * Holds back joins by code in chosen groups through a gate on the group service, until Decide
 * makes the account a member or puts it on the deny list.
 */
#include "group_codes.h"

#include <utility>

#include "peer_json.h"

TPeerGroupCodes::TPeerGroupCodes(TPeerGroupService& groups) : groups_(groups) {
  groups_.SetCodeJoinGate([this](const std::string& groupId, const std::string& account) -> std::optional<TPeerReply> {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!approvalNeeded_.count(groupId)) return std::nullopt;
    // There is one slot: a later join replaces the one waiting.
    waitingGroup_ = groupId;
    waitingAccount_ = account;
    return PeerCodeReply(1, kWaitingText);
  });
}

// The gate captures this, so it must come off before the members are destroyed.
TPeerGroupCodes::~TPeerGroupCodes() { groups_.SetCodeJoinGate(nullptr); }

void TPeerGroupCodes::SetApprovalNeeded(const std::string& groupId) {
  std::lock_guard<std::mutex> lock(mutex_);
  approvalNeeded_.insert(groupId);
}

bool TPeerGroupCodes::JoinWaiting() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !waitingGroup_.empty();
}

bool TPeerGroupCodes::Decide(bool approve) {
  std::string groupId;
  std::string account;
  {
    // Swapping empties the slot, so a second Decide returns false. The lock is released before the
    // group service takes its own.
    std::lock_guard<std::mutex> lock(mutex_);
    groupId.swap(waitingGroup_);
    account.swap(waitingAccount_);
  }
  if (groupId.empty()) return false;
  if (approve) return groups_.MemberJoins(groupId, account);
  return groups_.EditGroup(groupId, [&account](TPeerGroup& g) { g.denied.insert(account); });
}
