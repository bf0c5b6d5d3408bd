// Joining a group by its four-digit code at the group server. The code
// lookup ("getinfobycode") finds the group that holds a code and tells the
// signed-in account's role in it with the group's and its owner's face;
// the join ("getbycode") makes the account a member. A group whose owner
// approves each join answers a join with the text kWaitingText (a "msg"
// other than "OK") and keeps the request until the owner decides (Decide):
// approved, the account joins and gets the "join" notice; refused, it goes
// on the group's deny list, and a join of an account on that list is
// answered with code -20. A code no group holds is code -14.
#pragma once

#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "group_service.h"

class TPeerGroupCodes {
 public:
  static constexpr int kDeny = -20;
  static constexpr int kErrorCode = -14;
  static constexpr const char* kWaitingText = "Your request was sent to the group's owner";

  // Replaces the two commands of the service; `account` is the signed-in
  // account the service answers for.
  TPeerGroupCodes(TPeerGroupService& groups, std::string account);
  TPeerGroupCodes(const TPeerGroupCodes&) = delete;
  TPeerGroupCodes& operator=(const TPeerGroupCodes&) = delete;

  // The groups whose codes the lookup searches.
  void AddGroup(const std::string& groupId);
  // Joins of the group wait for the owner's decision.
  void SetApprovalNeeded(const std::string& groupId);
  // True once a join waits for the owner.
  bool JoinWaiting() const;
  // The owner decides the waiting join; false when none waits.
  bool Decide(bool approve);

 private:
  TPeerReply LookUp(const Json::Value& body);
  TPeerReply Join(const Json::Value& body);
  // The group that holds the code; none when no group does.
  std::optional<TPeerGroup> GroupOfCode(const std::string& code) const;
  TPeerReply Joined(const std::string& groupId);

  TPeerGroupService& groups_;
  const std::string account_;
  mutable std::mutex mutex_;
  std::vector<std::string> groupIds_;
  std::set<std::string> approvalNeeded_;
  std::string waitingGroup_;  // the group a join waits for; "" when none
};
