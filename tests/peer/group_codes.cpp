#include "group_codes.h"

#include <optional>
#include <utility>

#include "peer_json.h"

TPeerGroupCodes::TPeerGroupCodes(TPeerGroupService& groups, std::string account)
    : groups_(groups), account_(std::move(account)) {
  groups_.SetCommand("getinfobycode", [this](const Json::Value& body) { return LookUp(body); });
  groups_.SetCommand("getbycode", [this](const Json::Value& body) { return Join(body); });
}

void TPeerGroupCodes::AddGroup(const std::string& groupId) {
  std::lock_guard<std::mutex> lock(mutex_);
  groupIds_.push_back(groupId);
}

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
  {
    std::lock_guard<std::mutex> lock(mutex_);
    groupId.swap(waitingGroup_);
  }
  if (groupId.empty()) return false;
  if (approve) return groups_.MemberJoins(groupId, account_);
  return groups_.EditGroup(groupId, [this](TPeerGroup& g) { g.denied.insert(account_); });
}

std::optional<TPeerGroup> TPeerGroupCodes::GroupOfCode(const std::string& code) const {
  std::vector<std::string> ids;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ids = groupIds_;
  }
  for (const std::string& id : ids) {
    std::optional<TPeerGroup> group = groups_.Group(id);
    if (group && !group->gone && !group->code.empty() && group->code == code) return group;
  }
  return std::nullopt;
}

TPeerReply TPeerGroupCodes::LookUp(const Json::Value& body) {
  const std::optional<TPeerGroup> group = GroupOfCode(body["code"].asString());
  if (!group) return PeerCodeReply(kErrorCode, "OK");
  std::string owner;
  for (const auto& [account, role] : group->members)
    if (role == 1) owner = account;
  const auto me = group->members.find(account_);
  Json::Value result = PeerOkResult();
  result["groupid"] = group->groupId;
  result["groupname"] = group->name;
  result["logo"] = group->logo;
  result["title"] = group->title;
  result["info"] = group->info;
  result["role"] = me == group->members.end() ? 0 : me->second;
  result["ownername"] = "user " + owner.substr(0, owner.find('@'));
  result["ownerlogo"] = "";
  return PeerResultReply(result);
}

TPeerReply TPeerGroupCodes::Joined(const std::string& groupId) {
  const std::optional<TPeerGroup> group = groups_.Group(groupId);
  Json::Value result = PeerGroupFields(*group);
  result["cmd"] = "OK";
  result["groupid"] = groupId;
  result["role"] = group->members.count(account_) ? group->members.at(account_) : 3;
  result["nick"] = PeerMemberNick(account_);
  return PeerResultReply(result);
}

TPeerReply TPeerGroupCodes::Join(const Json::Value& body) {
  const std::optional<TPeerGroup> group = GroupOfCode(body["code"].asString());
  if (!group) return PeerCodeReply(kErrorCode, "OK");
  if (group->denied.count(account_)) return PeerCodeReply(kDeny, "OK");
  if (group->members.count(account_)) return Joined(group->groupId);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (approvalNeeded_.count(group->groupId)) {
      waitingGroup_ = group->groupId;
      return PeerCodeReply(1, kWaitingText);
    }
  }
  groups_.MemberJoins(group->groupId, account_);
  return Joined(group->groupId);
}
