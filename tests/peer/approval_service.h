// The group server's "getapproval" command: the approval notices an admin
// has to decide on, after a "fromtime", in time order, in pages of a
// test-set size. A page answers code 1 with "cmd" "OK", "endid" 0 on the
// last page (else the id of the next notice), and "lastid" and "lasttime" of
// its newest notice. On demand every page is the first one again (a service
// that makes no progress), or the next request gets a scripted reply.
#pragma once

#include <json/json.h>

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "group_service.h"

class TPeerApprovalService {
 public:
  // Adds the command to the group service.
  explicit TPeerApprovalService(TPeerGroupService& groups);

  // Adds a notice: an object with at least "id" (int), "serialid" (int),
  // "groupid" and "time" (texts); other members are sent as they are.
  void Add(Json::Value notice);
  void SetPageSize(int notices);
  // Every request is answered with the first page and an "endid" that says
  // there is more.
  void RepeatFirstPage(bool repeat);
  // The next request is answered with this reply instead (they queue).
  void ScriptNext(TPeerReply reply);
  // The "fromtime" of every request, in order.
  std::vector<std::string> FromTimes() const;

 private:
  TPeerReply Answer(const Json::Value& body);

  mutable std::mutex mutex_;
  std::vector<Json::Value> notices_;  // in time order
  int pageSize_ = 20;
  bool repeat_ = false;
  std::deque<TPeerReply> scripts_;
  std::vector<std::string> fromTimes_;
};
