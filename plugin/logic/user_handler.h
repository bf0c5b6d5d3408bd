// The user service's side of the HTTP workers: user commands, and the replies
// of user, friend and contact requests that the workers hand over.
#pragma once

#include <string>

class TAPIPacket;
class TContactCache;
class THttpTaskManager;
class TSessionStore;

class TUserHandler {
 public:
  explicit TUserHandler(THttpTaskManager& manager) : manager_(manager) {}

  // Request 200302: the packet's first argument is a JSON object whose "cmd"
  // selects the command. Returns the status to deliver; 12 for a command the
  // client does not run.
  int RunUserCommand(TAPIPacket& packet);

  // Asked before every GET and POST task. Returns the task's result and sets
  // `handled` when the handler did the whole request itself; otherwise leaves
  // `handled` 0 and returns 1.
  int HandleDetailListResponse(TAPIPacket& packet, const std::string& url, const std::string& body, int& handled);

  // Called after every GET or POST task that succeeded, before delivery: stores
  // what the reply of a user-service URL carries.
  void HandleUserResponse(TAPIPacket& packet, const std::string& url, const std::string& reply);

  // Stores the user a "/userinfo/user/getdetail.do" reply describes: the row
  // of vd_contact and the contact-cache record are replaced (a cached friend
  // stays a friend), and for the own account the engine's own profile too.
  // A reply that is not JSON, has a "code" other than 1, or a "userid" that
  // is empty or not a decimal number stores nothing.
  void StoreUserDetail(const std::string& reply, TContactCache& contacts, TSessionStore& store);

 private:
  THttpTaskManager& manager_;
};
