/*
 * Answers the client's message requests and records them for tests to inspect. Sends pass the
 * gate, where a test can hold them, then an optional random wait, and only then are checked,
 * recorded and given their ids or a scripted reply. Prompts and the remaining requests skip the
 * gate and the wait and are handled under the lock in one go. One mutex guards the records,
 * counters, scripts and random generator, and it is never held while a send waits.
 */
#include "message_service.h"
#include "peer_limits.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

#include "login_service.h"
#include "peer_json.h"

TPeerMessageService::TPeerMessageService(TestPeer& peer, std::string token) : peer_(peer), token_(std::move(token)) {
  for (const char* path : {kUserSend, kGroupSend}) {
    // A string of its own, captured by value, so each handler still knows its path after the loop
    // has ended.
    const std::string route = path;
    peer_.SetHandler(route, [this, route](const TPeerRequest& request) { return Send(route, request); });
  }
  for (const char* path : {kUserPrompt, kGroupPrompt, kReaded, kDeleteMsg, kUpdateFriend}) {
    const std::string route = path;
    peer_.SetHandler(route, [this, route](const TPeerRequest& request) { return Other(route, request); });
  }
}

// The destructor body runs before the members are destroyed, so the gate is ended while the mutex
// and the records still exist.
TPeerMessageService::~TPeerMessageService() { gate_.End(); }

void TPeerMessageService::HoldRequest(const std::string& path, int n) { gate_.Hold(path, n); }

bool TPeerMessageService::WaitHeld(const std::string& path, std::chrono::milliseconds timeout) {
  return gate_.WaitHeld(path, timeout);
}

bool TPeerMessageService::WaitAnsweredOrHeld(const std::string& path, int answers, std::chrono::milliseconds timeout) {
  return gate_.WaitAnsweredOrHeld(path, answers, timeout);
}

void TPeerMessageService::ReleaseHeld(const std::string& path) { gate_.Release(path); }

int TPeerMessageService::RequestCount(const std::string& path) const { return gate_.RequestCount(path); }

int TPeerMessageService::Answered(const std::string& path) const { return gate_.AnsweredCount(path); }

// After SetNextMsgid(100) the next accepted send or prompt gets "100" and the one after it "101",
// whoever they are addressed to.
void TPeerMessageService::SetNextMsgid(int64_t msgid) {
  std::lock_guard<std::mutex> lock(mutex_);
  nextMsgid_ = msgid;
}

void TPeerMessageService::ScriptNextSend(TPeerReply reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Scripts are used up in order by sends of either path; with several sends under way, the first
  // to finish its wait takes the front one.
  scripts_.push_back(std::move(reply));
}

// The same seed gives the same sequence of waits, though which send draws which wait depends on
// their arrival. A maximum of 0 or less turns the waiting off.
void TPeerMessageService::SetJitter(int maxMs, unsigned seed) {
  std::lock_guard<std::mutex> lock(mutex_);
  jitterMs_ = maxMs;
  random_.seed(seed);
}

TPeerReply TPeerMessageService::Refusal(int code, const std::string& msg) { return PeerCodeReply(code, msg); }

TPeerReply TPeerMessageService::NotJson() {
  TPeerReply reply;
  reply.contentType = "text/html";
  reply.body = "<html>busy</html>";
  return reply;
}

// The body reports success while the HTTP status says 500, so a client that looks only at the body
// would take the send as accepted.
TPeerReply TPeerMessageService::ServerError() {
  TPeerReply reply = Refusal(1, "OK");
  reply.status = 500;
  return reply;
}

TPeerReply TPeerMessageService::Accepted(const Json::Value& result) {
  Json::Value value;
  value["code"] = 1;
  value["msg"] = "OK";
  value["result"] = result;
  return PeerJsonReply(value);
}

std::vector<TPeerSentMessage> TPeerMessageService::Sent() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return sent_;
}

std::vector<Json::Value> TPeerMessageService::Bodies(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = bodies_.find(path);
  return it == bodies_.end() ? std::vector<Json::Value>() : it->second;
}

int TPeerMessageService::MaxInFlight(const std::string& touser) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = inFlight_.find(touser);
  return it == inFlight_.end() ? 0 : it->second.second;
}

int TPeerMessageService::MaxInFlight() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return allInFlight_.second;
}

std::vector<std::string> TPeerMessageService::Failures() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failures_;
}

// Reads and writes under the caller's lock; both callers hold mutex_ here.
void TPeerMessageService::CheckToken(const std::string& path, const TPeerRequest& request) {
  if (PeerHeader(request, "VD-IM-TOKEN") != token_) PeerKeepRecord(failures_, path + ": token");
}

// Needs the caller's lock, since drawing a number changes the generator. Both 0 and the maximum
// can come up.
int TPeerMessageService::JitterMs() {
  return jitterMs_ > 0 ? std::uniform_int_distribution<int>(0, jitterMs_)(random_) : 0;
}

// A jittered send is taken in (recorded, given its ids) only after its wait,
// so sends that are on their way at the same time are taken in any order.
TPeerReply TPeerMessageService::Send(const std::string& path, const TPeerRequest& request) {
  // Comes before any lock is taken, so a held send does not block the others. It is not counted as
  // in flight until it is let go.
  gate_.WaitIfHeld(path, gate_.Count(path));
  TPeerSentMessage message;
  message.path = path;
  message.body = ParsePeerJson(request.body);
  message.touser = message.body["touser"].asString();
  int waitMs = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // In each pair, first is the number under way now and second the highest it has been. Two
    // overlapping sends to one user take the pair from {0, 0} to {2, 2}, and it ends as {0, 2}.
    for (std::pair<int, int>* count : {&inFlight_[message.touser], &allInFlight_}) {
      ++count->first;
      count->second = std::max(count->second, count->first);
    }
    waitMs = JitterMs();
  }
  // Sleeping under the lock would make the sends pass one by one, and the jitter could no longer
  // reorder them.
  if (waitMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
  TPeerReply reply;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    --inFlight_[message.touser].first;
    --allInFlight_.first;
    CheckToken(path, request);
    message.type = message.body["type"].asString();
    message.content = message.body["content"].asString();
    message.remark = message.body["remark"].asString();
    if (message.body["finger"].asString() != TPeerLoginService::SignText(message.touser)) {
      PeerKeepRecord(failures_, path + ": finger of " + message.touser);
    }
    // A scripted send uses up no message id or serial and is not marked accepted, but it is still
    // recorded below. A wrong token or finger does not keep a send from being accepted.
    if (!scripts_.empty()) {
      reply = std::move(scripts_.front());
      scripts_.pop_front();
    } else {
      message.accepted = true;
      message.msgid = std::to_string(nextMsgid_++);
      // Serials count separately for each recipient, while message ids run on across all of them.
      message.serialid = ++serials_[message.touser];
      message.time = PeerLocalTimeNow();
      Json::Value result;
      result["msgid"] = message.msgid;
      result["time"] = message.time;
      result["previds"] = "";
      result["serialid"] = static_cast<Json::Int64>(message.serialid);
      reply = Accepted(result);
    }
    sent_.push_back(std::move(message));
  }
  // Comes after the message is recorded, so a test that has seen the answer counted also finds it
  // in Sent().
  gate_.Answered(path);
  return reply;
}

TPeerReply TPeerMessageService::Other(const std::string& path, const TPeerRequest& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  CheckToken(path, request);
  const Json::Value body = ParsePeerJson(request.body);
  bodies_[path].push_back(body);
  if (path == kUserPrompt || path == kGroupPrompt) {
    if (body["finger"].asString() != TPeerLoginService::SignText(body["touser"].asString())) {
      PeerKeepRecord(failures_, path + ": finger");
    }
    Json::Value result;
    // Prompts draw from the same counter as sends, so a prompt between two sends leaves a gap in
    // the sends' ids.
    result["msgid"] = std::to_string(nextMsgid_++);
    result["time"] = PeerLocalTimeNow();
    return Accepted(result);
  }
  // A kReaded request has neither finger nor transaction id checked, only its token.
  if ((path == kDeleteMsg || path == kUpdateFriend) && !TPeerLoginService::ValidTransId(body["transid"].asString())) {
    PeerKeepRecord(failures_, path + ": transid");
  }
  Json::Value value;
  value["code"] = 1;
  return PeerJsonReply(value);
}

std::string PeerLocalTimeNow() {
  const std::time_t now = std::time(nullptr);
  // localtime_r fills a local struct, where localtime would share one buffer between the handler
  // threads.
  std::tm parts{};
  localtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
  return text;
}
