// Joins by code that wait for the group's owner. The group server finds
// the group of a code and lets the caller join (TPeerGroupService); a group
// set here answers a join of an account that may join with the text
// kWaitingText (a "msg" other than "OK") and keeps the request until the
// owner decides (Decide): approved, the account joins and the members get
// the "join" notice; refused, it goes on the group's deny list, and its
// later joins are answered with TPeerGroupService::kJoinDenied.
#pragma once

#include <mutex>
#include <set>
#include <string>

#include "group_service.h"

class TPeerGroupCodes {
 public:
  static constexpr const char* kWaitingText = "Your request was sent to the group's owner";

  explicit TPeerGroupCodes(TPeerGroupService& groups);
  ~TPeerGroupCodes();
  TPeerGroupCodes(const TPeerGroupCodes&) = delete;
  TPeerGroupCodes& operator=(const TPeerGroupCodes&) = delete;

  // Joins of the group wait for the owner's decision.
  void SetApprovalNeeded(const std::string& groupId);
  // True once a join waits for the owner.
  bool JoinWaiting() const;
  // The owner decides the waiting join; false when none waits.
  bool Decide(bool approve);

 private:
  TPeerGroupService& groups_;
  mutable std::mutex mutex_;
  std::set<std::string> approvalNeeded_;
  // The join waiting: its group ("" when none) and account.
  std::string waitingGroup_;
  std::string waitingAccount_;
};
