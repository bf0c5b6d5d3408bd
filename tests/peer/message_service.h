// The message side of the test peer: the IM server's send, prompt, last-read
// and deletion paths and the user server's friend update. It checks the token
// header of every request, the "finger" of sends and prompts and the
// "transid" of deletions and friend updates with its own code, hands out
// message ids from one counter and serial ids per conversation, and can be
// told how to answer the next send or to hold the n-th request of a send path.
#pragma once

#include <json/json.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "request_gate.h"
#include "test_peer.h"

// The service's time stamp of now, "yyyy-MM-dd hh:mm:ss" in local time.
std::string PeerLocalTimeNow();

// One send (a message or a recall) as the service received and answered it.
struct TPeerSentMessage {
  std::string path;
  std::string touser;
  std::string type;
  std::string content;
  std::string remark;
  Json::Value body;      // the whole request body
  bool accepted = false; // answered by the service itself with code 1
  std::string msgid;     // the ids and time it was given when accepted
  int64_t serialid = 0;
  std::string time;
};

class TPeerMessageService {
 public:
  static constexpr const char* kUserSend = "/im/message/user/send.do";
  static constexpr const char* kGroupSend = "/im/message/group/send.do";
  static constexpr const char* kUserPrompt = "/im/message/user/prompt.do";
  static constexpr const char* kGroupPrompt = "/im/message/group/prompt.do";
  static constexpr const char* kReaded = "/im/readed/user/readed.do";
  static constexpr const char* kDeleteMsg = "/im/message/user/deletemsg.do";
  static constexpr const char* kUpdateFriend = "/userinfo/user/updatefriend.do";

  // Registers the paths on the peer (which must have started). Requests
  // must carry "VD-IM-TOKEN: " + token.
  TPeerMessageService(TestPeer& peer, std::string token);
  ~TPeerMessageService();
  TPeerMessageService(const TPeerMessageService&) = delete;
  TPeerMessageService& operator=(const TPeerMessageService&) = delete;

  // The message id the next accepted send gets (1 unless set); ids count up.
  void SetNextMsgid(int64_t msgid);
  // The next send (either path) is answered with this reply instead of the
  // service's own; scripts queue up in order.
  void ScriptNextSend(TPeerReply reply);
  // Every send waits a random 0..maxMs milliseconds (seeded) before the
  // service takes it in, as a busy service does: sends on their way at the
  // same time are taken in any order.
  void SetJitter(int maxMs, unsigned seed = 1);

  // Replies for scripts: {"code":code,"msg":msg}; a body that is not JSON;
  // HTTP status 500; an accepted send whose "result" holds these members.
  static TPeerReply Refusal(int code, const std::string& msg);
  static TPeerReply NotJson();
  static TPeerReply ServerError();
  static TPeerReply Accepted(const Json::Value& result);

  // The n-th request of a send path (counted from 1 since the service was
  // made) waits until ReleaseHeld (or the service ends), then is answered as
  // usual.
  void HoldRequest(const std::string& path, int n);
  // True once the held request of the path has arrived, within timeout.
  bool WaitHeld(const std::string& path, std::chrono::milliseconds timeout);
  // True once the path has `answers` answers or its held request has arrived.
  bool WaitAnsweredOrHeld(const std::string& path, int answers, std::chrono::milliseconds timeout);
  void ReleaseHeld(const std::string& path);
  // Requests of a send path received so far, and replies built for them.
  int RequestCount(const std::string& path) const;
  int Answered(const std::string& path) const;

  // The sends received so far, in the order they arrived.
  std::vector<TPeerSentMessage> Sent() const;
  // The JSON bodies of the requests of one path, in the order they arrived.
  std::vector<Json::Value> Bodies(const std::string& path) const;
  // The most sends ever on their way at the service at the same time: to
  // one target, and to any.
  int MaxInFlight(const std::string& touser) const;
  int MaxInFlight() const;
  // Checks that failed (token, finger, transid), in order.
  std::vector<std::string> Failures() const;

 private:
  TPeerReply Send(const std::string& path, const TPeerRequest& request);
  TPeerReply Other(const std::string& path, const TPeerRequest& request);
  void CheckToken(const std::string& path, const TPeerRequest& request);
  int JitterMs();

  TestPeer& peer_;
  const std::string token_;
  TPeerRequestGate gate_;
  mutable std::mutex mutex_;
  int64_t nextMsgid_ = 1;
  std::map<std::string, int64_t> serials_;  // last serial id by conversation
  std::deque<TPeerReply> scripts_;
  int jitterMs_ = 0;
  std::mt19937 random_;
  std::map<std::string, std::pair<int, int>> inFlight_;  // by target: now, most
  std::pair<int, int> allInFlight_{0, 0};                 // now, most
  std::vector<TPeerSentMessage> sent_;
  std::map<std::string, std::vector<Json::Value>> bodies_;
  std::vector<std::string> failures_;
};
