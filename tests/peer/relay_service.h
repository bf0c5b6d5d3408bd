// The demo service: the IM server's message paths and the people paths of
// the user and friend servers for many accounts at once, each request's
// account known by its "VD-IM-TOKEN" (TPeerSignIns). A one-to-one or group send is stored
// (a message id from one counter, a serial id per conversation), answered,
// and pushed as an "im" chat message to every addressee with an IM session
// (the IM server resends it until acknowledged); every addressee's history
// holds it as well, for the synchronisation after the next sign-in. Read
// marks ("maxreaded"), prompts and recalls travel the same road; a server
// deletion hides a message from that account's history. Friend requests,
// friendships, remarks, black lists and pinned conversations are per
// account; a change of a
// friendship or of a profile pushes "updatefriend" to the accounts whose
// friend list it changes. An echoing account answers every text after a
// delay with a text of its own and marks it read. With a store, everything
// lasts across restarts.
//
// Refusals, as {"code", "msg"}: -10 an addressee the service does not know,
// -11 a text too long for its push to fit a datagram, -12 a sender the
// addressee has blocked, -15 a sender that is no member of the group, or a
// member barred from speaking ("banuser") or below the managers while the
// whole group is ("banall"); 0 a request without a known token, a remark
// longer than kRemarkLimit or of an account the directory does not hold,
// or a black-list change naming more accounts than a group holds
// (kPeerGroupMaxMembers) or one the service does not know. Prompts keep
// the rules of texts. The store's changes of one request are one
// transaction.
#pragma once

#include <json/json.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "history_service.h"
#include "relay_store.h"
#include "test_peer.h"

class TestImServer;
class TPeerGroupService;
class TPeerSignIns;
class TPeerUserService;

class TPeerRelayService {
 public:
  static constexpr int kUnknownAccount = -10;
  static constexpr int kTooLong = -11;
  static constexpr int kBlocked = -12;
  static constexpr int kNotMember = -15;
  // The longest remark of a friend, in UTF-16 units, as the program's
  // input takes it.
  static constexpr size_t kRemarkLimit = 10;

  // Registers the paths on the peer (which must have started). The group
  // service's model gives the members of each group; the user service's
  // directory the profiles; signIns the account of each request. store may
  // be null (nothing lasts).
  TPeerRelayService(TestPeer& peer, TestImServer& im, TPeerUserService& users, const TPeerSignIns& signIns,
                    TPeerRelayStore* store);
  ~TPeerRelayService();
  TPeerRelayService(const TPeerRelayService&) = delete;
  TPeerRelayService& operator=(const TPeerRelayService&) = delete;

  // An account of the service.
  void AddAccount(const std::string& account);
  // True for an account of the service.
  bool HasAccount(const std::string& account) const;
  // Puts the store's state back: messages, read marks, deletions, ties,
  // requests, pins (after every AddAccount).
  void Load();
  // Two accounts become friends (both ways), as an accepted request does.
  void MakeFriends(const std::string& a, const std::string& b);
  // Generated state of an account, kept in memory only (made again at every
  // start): friends of the account (both ways, unless a tie between the two
  // is known already), and its generated history with its read positions.
  // Later message ids and serial ids follow the generated ones.
  void SeedFriends(const std::string& account, const std::vector<std::string>& friends);
  void SeedHistory(const std::string& account, TPeerGeneratedHistory history,
                   const std::map<std::string, int64_t>& readPositions);
  // The pinned conversations of every account that has set none of its own
  // (after Load), kept in memory only.
  void SeedPins(const std::vector<std::string>& pins);
  // The account answers each text sent to it after delayMs with
  // "Echo: " + the text, and marks the text read at the same time.
  void SetEchoAccount(const std::string& account, int delayMs);

  // Stores and relays a message as if `from` had sent it; the code of the
  // refusal, or 1 with the message as stored.
  struct TSent {
    int code = 1;
    std::string msg = "OK";
    TPeerHistoryMessage message;
  };
  TSent Send(const std::string& from, const std::string& to, const std::string& msgtype, const std::string& content,
             const std::string& remark, int fromdev = 1, int fromversion = 1);

  // Messages relayed since start (sends the service took in).
  size_t Relayed() const;
  // Checks that failed (history requests), in order.
  std::vector<std::string> Failures() const;

 private:
  struct Account {
    std::unique_ptr<TPeerHistoryService> history;  // what the account's history requests read
  };

  // Under the lock: the refusal of a text or prompt from `from` to `to`
  // (a group's member, not barred, not muted; an account of the service
  // that has not blocked the sender); none when it may go, a group's
  // members then added to `members`.
  std::optional<TSent> SendRefusal(const std::string& from, const std::string& to,
                                   std::vector<std::string>* members) const;
  // Whether the service knows the account (its directory) or, for a black
  // list, the group.
  bool Known(const std::string& account) const;
  TPeerReply SendPath(const TPeerRequest& request);
  TPeerReply Prompt(const TPeerRequest& request);
  TPeerReply Readed(const TPeerRequest& request);
  void MarkRead(const std::string& reader, const std::string& to, int64_t position);
  TPeerReply DeleteMsg(const TPeerRequest& request);
  TPeerReply History(const std::string& path, const TPeerRequest& request);
  TPeerReply FriendList(const std::string& account);
  TPeerReply FriendVersions(const std::string& account);
  TPeerReply SetBlack(const std::string& account, const Json::Value& body);
  TPeerReply SetRemark(const std::string& account, const Json::Value& body);
  TPeerReply SetTop(const std::string& account, const Json::Value& body);
  TPeerReply FriendAdd(const std::string& account, const Json::Value& body);
  TPeerReply FriendAccept(const std::string& account, const Json::Value& body);
  TPeerReply FriendDelete(const std::string& account, const Json::Value& body);
  TPeerReply FriendRequests(const std::string& account, const Json::Value& body);
  TPeerReply FriendHasNew(const std::string& account);
  void OnProfileChanged(const std::string& account);

  // Under the lock: a and b become friends of each other, or stop being.
  void SetFriends(const std::string& a, const std::string& b, bool friends);
  // Under the lock: the tie of owner to other (made when missing), saved.
  TPeerRelayTie& Tie(const std::string& owner, const std::string& other);
  void SaveTie(const TPeerRelayTie& tie);
  bool Blocks(const std::string& owner, const std::string& other) const;
  // Every account that has `account` as a friend.
  std::vector<std::string> FriendsOf(const std::string& account) const;
  void PushFriendUpdate(const std::vector<std::string>& accounts);
  // Adds the message to the history of the account (when it is one of the
  // service's) and pushes it to its session.
  void Deliver(const std::string& account, const TPeerHistoryMessage& message);
  void Schedule(int delayMs, std::function<void()> work);
  void RunTimers();

  TestPeer& peer_;
  TestImServer& im_;
  TPeerUserService& users_;
  const TPeerSignIns& signIns_;
  TPeerRelayStore* store_;
  mutable std::mutex mutex_;
  std::map<std::string, Account> accounts_;  // by account
  int64_t nextId_ = 1;
  std::map<std::string, int64_t> serials_;  // by conversation
  std::map<std::pair<std::string, std::string>, TPeerRelayTie> ties_;  // (owner, other)
  // (owner, other): a friendship that ended, listed to the owner as deleted
  // once, so that the owner's library drops the friend.
  std::set<std::pair<std::string, std::string>> unfriended_;
  std::vector<TPeerRelayRequest> requests_;
  std::map<std::string, std::vector<std::string>> pins_;  // by account, in the order pinned
  int64_t friendVersion_ = 100000;
  size_t relayed_ = 0;
  std::map<std::string, int> echoes_;  // echoing account -> delay

  // Delayed work (the echoes), run in due order on one thread.
  std::mutex timerMutex_;
  std::condition_variable timerChanged_;
  std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> timers_;
  bool ending_ = false;
  std::thread timerThread_;
};
