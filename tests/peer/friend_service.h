// The friend server ("FRIENDSERVER") of the test peer: friend requests
// between the signed-in account and the users of the directory, and the
// friendship they lead to. "/friend/add.do" files a request to another
// user; "/friend/getlist.do" pages through the requests made to the
// signed-in account (marking them seen); "/friend/hasnewreq.do" counts the
// unseen ones; "/friend/accept.do" and "/friend/delete.do" make or end a
// friendship in the user service's friend list (a new list version) and
// push "sys" "updatefriend" to the signed-in account through the IM server.
// Also the SMS invitation ("/userinfo/user/sendinviesm.do") and the group
// server's "checkuser" command. Every request's "transid" is checked, and the
// friend paths' "language".
#pragma once

#include <json/json.h>

#include <map>
#include <optional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "test_peer.h"
#include "user_service.h"

class TestImServer;

// One friend request.
// One row of a friend-request list as the service answers it: the asking
// user's card with the request's message, state and time.
Json::Value FriendRequestRow(const TPeerUser& user, const std::string& from, const std::string& message, int state,
                             const std::string& time);

struct TPeerFriendRequest {
  std::string from;  // the asking account
  std::string to;    // the asked account
  std::string invitemsg;
  int invitestate = 0;  // 0 pending, 1 accepted, 2 refused
  std::string invitetime = "2026-03-01 10:00:00";
  bool seen = false;  // listed by getlist.do since it was made
};

class TPeerFriendService {
 public:
  static constexpr const char* kAddPath = "/friend/add.do";
  static constexpr const char* kAcceptPath = "/friend/accept.do";
  static constexpr const char* kDeletePath = "/friend/delete.do";
  static constexpr const char* kListPath = "/friend/getlist.do";
  static constexpr const char* kHasNewPath = "/friend/hasnewreq.do";
  static constexpr const char* kInvitePath = "/userinfo/user/sendinviesm.do";

  // Registers the paths on the peer and "checkuser" on the user service's
  // group server. account is the signed-in account; im (may be null) carries
  // the pushes.
  TPeerFriendService(TestPeer& peer, TPeerUserService& users, TestImServer* im, std::string account);

  // Seeds a request (to the signed-in account when `to` is empty).
  void AddRequest(TPeerFriendRequest request);
  std::vector<TPeerFriendRequest> Requests() const;
  // Every later request of the path is answered {"code": code, "msg": ...};
  // with an HTTP status other than 200, that status and an empty body.
  void ScriptFailure(const std::string& path, int code, int status = 200);
  void ClearFailures();
  // The numbers of every invitation, as sent.
  std::vector<std::string> Invitations() const;
  // What the service found wrong in the requests it received.
  std::vector<std::string> Failures() const;

 private:
  TPeerReply Handle(const std::string& path, const TPeerRequest& request);
  TPeerReply Add(const Json::Value& body);
  TPeerReply Accept(const Json::Value& body);
  TPeerReply Delete(const Json::Value& body);
  TPeerReply List(const Json::Value& body);
  TPeerReply HasNew();
  TPeerReply CheckUser(const Json::Value& body);
  // Changes the friendship with the account (under the lock), then pushes.
  void SetFriend(const std::string& account, bool isFriend, std::unique_lock<std::mutex>& lock);

  TPeerUserService& users_;
  TestImServer* im_;
  const std::string account_;
  mutable std::mutex mutex_;
  std::vector<TPeerFriendRequest> requests_;
  std::map<std::string, std::pair<int, int>> scripted_;  // path -> (code, HTTP status)
  std::vector<std::string> invitations_;
  std::vector<std::string> failures_;
};
