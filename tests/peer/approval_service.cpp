/*
 * Serves "getapproval" from notices a test adds, and records what was asked. The constructor hooks
 * Answer into the group service; from then on Answer and the test's calls share their state under
 * one mutex, so a test can change notices, page size or scripts between requests. A queued script
 * takes precedence over paging.
 */
#include "approval_service.h"

#include <algorithm>

#include "peer_json.h"

TPeerApprovalService::TPeerApprovalService(TPeerGroupService& groups) {
  // The handler captures this, so the object must outlive any call the group service makes to it.
  groups.AddCommand("getapproval", TPeerGroupRule{}, [this](const Json::Value& body) { return Answer(body); });
}

void TPeerApprovalService::Add(Json::Value notice) {
  std::lock_guard<std::mutex> lock(mutex_);
  notices_.push_back(std::move(notice));
  // Times compare as text, so they need one fixed-width format; the stable sort keeps notices of
  // equal time in the order added.
  std::stable_sort(notices_.begin(), notices_.end(), [](const Json::Value& a, const Json::Value& b) {
    return a["time"].asString() < b["time"].asString();
  });
}

void TPeerApprovalService::SetPageSize(int notices) {
  std::lock_guard<std::mutex> lock(mutex_);
  pageSize_ = std::max(notices, 1);
}

void TPeerApprovalService::RepeatFirstPage(bool repeat) {
  std::lock_guard<std::mutex> lock(mutex_);
  repeat_ = repeat;
}

void TPeerApprovalService::ScriptNext(TPeerReply reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  scripts_.push_back(std::move(reply));
}

std::vector<std::string> TPeerApprovalService::FromTimes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return fromTimes_;
}

TPeerReply TPeerApprovalService::Answer(const Json::Value& body) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string from = body["fromtime"].asString();
  // Recorded before the script check, so scripted requests are listed too.
  fromTimes_.push_back(from);
  if (!scripts_.empty()) {
    TPeerReply reply = std::move(scripts_.front());
    scripts_.pop_front();
    return reply;
  }
  std::vector<const Json::Value*> after;
  for (const Json::Value& notice : notices_)
    if (repeat_ || notice["time"].asString() > from) after.push_back(&notice);
  const size_t size = std::min(after.size(), static_cast<size_t>(pageSize_));
  Json::Value result;
  result["cmd"] = "OK";
  result["approval"] = Json::Value(Json::arrayValue);
  for (size_t i = 0; i < size; ++i) result["approval"].append(*after[i]);
  const bool more = repeat_ || after.size() > size;
  // With five notices left and pages of two, this is the third one's id; when repeating with
  // nothing left over it is 1, still nonzero.
  result["endid"] = more && after.size() > size ? (*after[size])["id"] : Json::Value(more ? 1 : 0);
  result["lastid"] = size > 0 ? (*after[size - 1])["id"] : Json::Value(0);
  result["lasttime"] = size > 0 ? (*after[size - 1])["time"] : Json::Value(from);
  return PeerResultReply(result);
}
