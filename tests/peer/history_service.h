// The history side of the test peer's IM server: pages of message ids, the
// bodies of named ids, and the login downloads of the one-to-one
// conversations and of groups, over a store of messages that tests seed for
// one own account, with that account's read positions. It checks the token
// header of every request and can be told to fail or hold the n-th request
// of a path, or to give the one-to-one download's first page again and again.
//
// Where the real service is silent the peer chooses: a history reply's
// "maxid" is the page's highest id (0 when empty), "finish" is 1 on the last
// page, and "readid" lists "<conversation number>|<position>" for every
// conversation of the page that has a read position. Replies stay under the
// client's 204,800-byte reply buffer (a larger one is recorded as a failure).
#pragma once

#include <json/json.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "request_gate.h"
#include "test_peer.h"

// One message the service keeps.
struct TPeerHistoryMessage {
  int64_t id = 0;
  std::string fromuser;
  std::string fromgroup;  // the group account of a group message
  std::string touser;     // a user, or the group account
  std::string msgtype = "msg";
  std::string content;  // as the sender wrote it; sent with four-byte characters and "%" escaped
  std::string remark;
  std::string curtime;  // "" : a time that rises with the id
  int fromversion = 1;
  int fromdev = 1;
  int64_t serialid = 0;
};

// A history made from numbers instead of stored: message k (0 <= k < count)
// has the id firstId + k and belongs to the own account's conversation
// conversations[k % conversations.size()]; message(k) makes it. A message
// is made when a reply needs it, and kept.
struct TPeerGeneratedHistory {
  int64_t firstId = 0;
  int count = 0;
  std::vector<std::string> conversations;
  std::function<TPeerHistoryMessage(int k)> message;
};

class TPeerHistoryService {
 public:
  static constexpr const char* kUserIds = "/im/message/user/gethistoryid.do";
  static constexpr const char* kGroupIds = "/im/message/group/gethistoryid.do";
  static constexpr const char* kSpecifiedIds = "/im/message/user/getspecifiedhistory.do";
  static constexpr const char* kUserBodies = "/im/message/user/getmidhistory.do";
  static constexpr const char* kGroupBodies = "/im/message/group/getmidhistory.do";
  static constexpr const char* kUserHistory = "/im/message/user/gethistory.do";
  static constexpr const char* kGroupHistory = "/im/message/group/gethistory.do";
  // The login synchronisation's paths: the newest message id of each listed
  // group ("groupids": "<group>|<id>" for the groups with messages), the
  // read positions of listed conversation numbers ("<number>|<position>" for
  // those with one), and the newest message of each listed group number with
  // "readid" pairs of every listed group that has messages (position 0 when
  // none is set).
  static constexpr const char* kGroupMsgIds = "/im/message/group/getmsgid.do";
  static constexpr const char* kReaded = "/im/message/user/getreaded.do";
  static constexpr const char* kLastHistory = "/im/message/group/getlasthistory.do";
  static constexpr size_t kClientBuffer = 204800;

  // Registers the paths on the peer (which must have started). Requests
  // must carry "VD-IM-TOKEN: " + token; `own` is the account asking.
  TPeerHistoryService(TestPeer& peer, std::string own, std::string token);
  // The same without routes of its own: a service that serves many
  // accounts checks each request's token and hands the account's requests
  // to Handle.
  explicit TPeerHistoryService(std::string own);
  ~TPeerHistoryService();
  TPeerHistoryService(const TPeerHistoryService&) = delete;
  TPeerHistoryService& operator=(const TPeerHistoryService&) = delete;

  // Seeds a message (replacing one with the same id).
  void Add(TPeerHistoryMessage message);
  // Adds a generated history beside the stored messages (once).
  void SetGenerated(TPeerGeneratedHistory generated);
  // Forgets a message (the account deleted it on the server).
  void Remove(int64_t id);
  // The own account's read position (a message id) in a conversation: the
  // peer account of a one-to-one conversation, or a group account.
  void SetReadPosition(const std::string& conversation, int64_t position);
  // How "getspecifiedhistory.do" pages a member's ids in a group: by
  // default the first pagesize ids above lastid; with older set, the newest
  // pagesize ids below lastid (-1: the newest of all), as the history
  // browser pages back. Ascending either way, "" when none.
  void SetSpecifiedOlder(bool older);
  // Messages per page of the one-to-one download (100 unless set).
  void SetUserPageSize(int messages);
  // The n-th request of the path (counted from 1 since the service was
  // made) is answered with this reply instead.
  void FailRequest(const std::string& path, int n, TPeerReply reply);
  // The n-th request of the path waits until ReleaseHeld (or the service
  // ends), then is answered as usual.
  void HoldRequest(const std::string& path, int n);
  // True once the held request of the path has arrived, within timeout.
  bool WaitHeld(const std::string& path, std::chrono::milliseconds timeout);
  // True once the path has `answers` answers or its held request has arrived.
  bool WaitAnsweredOrHeld(const std::string& path, int answers, std::chrono::milliseconds timeout);
  void ReleaseHeld(const std::string& path);
  // Every one-to-one download page is the first page it gave, with finish 0.
  void RepeatUserPage(bool repeat);

  // Requests of a path received so far, and replies the service has built.
  int RequestCount(const std::string& path) const;
  int Answered(const std::string& path) const;
  // The JSON bodies of the POSTs of a path, in the order they arrived.
  std::vector<Json::Value> Bodies(const std::string& path) const;
  // The id lists ("msgids") of the body requests of a path, split.
  std::vector<std::vector<int64_t>> BodyIdLists(const std::string& path) const;
  // Checks that failed (token, reply size), in order.
  std::vector<std::string> Failures() const;

  // The service's own texts, for tests that need them: the history message
  // JSON of a seeded message as the service sends it.
  static Json::Value MessageJson(const TPeerHistoryMessage& message);
  // Four-byte UTF-8 sequences as "%XX%XX%XX%XX" (lowercase) and "%" as "%25".
  static std::string EscapeContent(const std::string& text);

  // Holds and scripted failures first, then the service's own answer.
  TPeerReply Handle(const std::string& path, const TPeerRequest& request);

 private:
  TPeerReply Answer(const std::string& path, const TPeerRequest& request);
  // A history reply of the messages (ascending) with the given finish flag.
  TPeerReply HistoryReply(const std::vector<const TPeerHistoryMessage*>& page, int finish);
  TPeerReply IdReply(const std::vector<const TPeerHistoryMessage*>& page, const std::string& conversation);
  // The ids of the own account's conversation, ascending: a group account,
  // a peer account, or "" for every one-to-one conversation; Conversation
  // gives their messages.
  std::vector<int64_t> Ids(const std::string& conversation) const;
  std::vector<const TPeerHistoryMessage*> Conversation(const std::string& conversation) const;
  // The stored or generated message of the id (made when needed); null when
  // there is none.
  const TPeerHistoryMessage* Find(int64_t id) const;
  // The answers of the login synchronisation's paths.
  TPeerReply NewestIds(const Json::Value& body) const;
  TPeerReply ReadPositions(const Json::Value& body) const;
  TPeerReply LastHistory(const Json::Value& body) const;
  // The newest message of each group conversation, by group account.
  std::map<std::string, const TPeerHistoryMessage*> NewestOfGroups() const;
  // The conversation of the own account a message belongs to ("" when none).
  const std::string& ConversationOf(const TPeerHistoryMessage& message) const;
  // Under the lock: stores the message (replacing one with its id) and
  // indexes it by conversation; Unindex takes a stored one out of the index.
  void Store(TPeerHistoryMessage message);
  void Unindex(const TPeerHistoryMessage& message);

  const std::string own_;
  const std::optional<std::string> token_;  // none: the serving service checks it
  mutable std::mutex mutex_;
  std::map<int64_t, TPeerHistoryMessage> messages_;
  // The own account's messages by conversation, and its one-to-one messages,
  // ascending by id: a page is read without a pass over every message.
  using TIndex = std::vector<const TPeerHistoryMessage*>;
  std::map<std::string, TIndex> byConversation_;
  TIndex personal_;
  TPeerGeneratedHistory generated_;
  std::set<int64_t> removedGenerated_;
  mutable std::map<int64_t, TPeerHistoryMessage> made_;  // generated messages a reply needed
  std::map<std::string, int64_t> readPositions_;
  int userPageSize_ = 100;
  bool repeatUserPage_ = false;
  bool specifiedOlder_ = false;
  std::vector<int64_t> firstUserPage_;  // ids of the first one-to-one page given
  TPeerRequestGate gate_;
  std::map<std::pair<std::string, int>, TPeerReply> failures_;
  std::map<std::string, std::vector<Json::Value>> bodies_;
  std::vector<std::string> checkFailures_;
};
