/*
 * Answers translation requests from a table that tests fill, and lets a test script how the next
 * answers go. The constructor routes the path to Translate, which records the parsed body, notes
 * what is wrong with it, waits if a hold is armed, and then picks a reply. One mutex guards the
 * table, scripts and records, and changed_ signals both that a request is held and that it may go
 * on. Call HoldNext before sending the request, then WaitHeld, then ReleaseHeld.
 */
#include "speech_service.h"
#include "peer_limits.h"

#include "login_service.h"
#include "peer_json.h"

TPeerSpeechService::TPeerSpeechService(TestPeer& peer) {
  peer.SetHandler(kTranslatePath, [this](const TPeerRequest& request) { return Translate(request); });
}

// Setting ending_ wakes a request still held in Translate, which would otherwise wait for a
// ReleaseHeld that no longer comes.
TPeerSpeechService::~TPeerSpeechService() {
  std::lock_guard<std::mutex> lock(mutex_);
  ending_ = true;
  changed_.notify_all();
}

void TPeerSpeechService::SetTranslation(const std::string& from, const std::string& to, const std::string& text,
                                        const std::string& translation) {
  std::lock_guard<std::mutex> lock(mutex_);
  table_[{from, to, text}] = translation;
}

void TPeerSpeechService::ScriptRefusal(bool refuse) {
  std::lock_guard<std::mutex> lock(mutex_);
  refuse_ = refuse;
}

void TPeerSpeechService::ScriptStatus(int status) {
  std::lock_guard<std::mutex> lock(mutex_);
  status_ = status;
}

// Clearing released_ keeps an earlier release from letting the new request straight through, so a
// ReleaseHeld made before this call has no effect on it.
void TPeerSpeechService::HoldNext() {
  std::lock_guard<std::mutex> lock(mutex_);
  holdNext_ = true;
  held_ = false;
  released_ = false;
}

bool TPeerSpeechService::WaitHeld(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return held_; });
}

void TPeerSpeechService::ReleaseHeld() {
  std::lock_guard<std::mutex> lock(mutex_);
  released_ = true;
  changed_.notify_all();
}

std::vector<Json::Value> TPeerSpeechService::Bodies() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return bodies_;
}

std::vector<std::string> TPeerSpeechService::Failures() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failures_;
}

TPeerReply TPeerSpeechService::Translate(const TPeerRequest& request) {
  const Json::Value body = ParsePeerJson(request.body);
  std::unique_lock<std::mutex> lock(mutex_);
  bodies_.push_back(body);
  if (!body.isObject()) {
    PeerKeepRecord(failures_, "translate: the body is not a JSON object: " + request.body);
    return PeerCodeReply(0, "bad request");
  }
  // A missing or non-text key is only noted; the request is still answered.
  for (const char* key : {"transid", "cmd", "from", "to", "text"}) {
    if (!body[key].isString()) PeerKeepRecord(failures_, std::string("translate: no text \"") + key + "\"");
  }
  if (body["cmd"].asString() != "translate") PeerKeepRecord(failures_, "translate: cmd " + body["cmd"].asString());
  if (!TPeerLoginService::ValidTransId(body["transid"].asString()))
    PeerKeepRecord(failures_, "translate: transid " + body["transid"].asString());
  if (holdNext_) {
    holdNext_ = false;
    held_ = true;
    changed_.notify_all();
    // The wait gives up mutex_, so a test can change the status, refusal or table while the
    // request is held; they are read afterwards.
    changed_.wait(lock, [&] { return released_ || ending_; });
  }
  if (status_ != 0) {
    TPeerReply reply;
    reply.status = status_;
    return reply;
  }
  if (refuse_) return PeerCodeReply(0, "failed");
  const std::string from = body["from"].asString();
  const std::string to = body["to"].asString();
  const std::string text = body["text"].asString();
  auto found = table_.find({from, to, text});
  Json::Value result;
  result["text"] = found != table_.end() ? found->second : "[" + to + "] " + text;
  return PeerResultReply(result);
}
