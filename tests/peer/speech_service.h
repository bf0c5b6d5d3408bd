// The speech server ("SPEECHSERVER") of the test peer: message translation
// at "/speech/translate/process.do". A request {"transid", "cmd": "translate",
// "from", "to", "text"} is answered {"code": 1, "msg": "OK", "result":
// {"text": T}}, T from a table tests fill, else "[" + to + "] " + text. Tests
// can script a refusal ({"code": 0} without "result"), an HTTP status, or
// hold the next reply until released. Every body is recorded.
#pragma once

#include <json/json.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "test_peer.h"

class TPeerSpeechService {
 public:
  static constexpr const char* kTranslatePath = "/speech/translate/process.do";

  explicit TPeerSpeechService(TestPeer& peer);
  ~TPeerSpeechService();
  TPeerSpeechService(const TPeerSpeechService&) = delete;
  TPeerSpeechService& operator=(const TPeerSpeechService&) = delete;

  // The translation of text from one language to another.
  void SetTranslation(const std::string& from, const std::string& to, const std::string& text,
                      const std::string& translation);
  // Every later request is refused with {"code": 0, "msg": "failed"}.
  void ScriptRefusal(bool refuse);
  // Every later request is answered with this HTTP status and no body (0: normal).
  void ScriptStatus(int status);
  // The next request waits until ReleaseHeld (or the service ends).
  void HoldNext();
  bool WaitHeld(std::chrono::milliseconds timeout);
  void ReleaseHeld();

  // The bodies received, parsed, oldest first.
  std::vector<Json::Value> Bodies() const;
  // What the service found wrong in the requests it received.
  std::vector<std::string> Failures() const;

 private:
  TPeerReply Translate(const TPeerRequest& request);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::tuple<std::string, std::string, std::string>, std::string> table_;
  bool refuse_ = false;
  int status_ = 0;
  bool holdNext_ = false;
  bool held_ = false;
  bool released_ = false;
  bool ending_ = false;
  std::vector<Json::Value> bodies_;
  std::vector<std::string> failures_;
};
