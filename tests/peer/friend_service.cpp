/*
 * Plays the server side of friend requests for one signed-in account, keeping the requests in
 * memory and the friendships in the user service. The friend and invitation paths enter through
 * Handle, which checks the request and any scripted failure under the mutex, frees it, and then
 * runs the path's own step, which locks again. Accept and Delete meet in SetFriend, which rewrites
 * the friend list, releases the lock and then updates the directory and pushes. CheckUser stands
 * apart: it comes in through the group server and reads that server's groups.
 */
#include "friend_service.h"
#include "peer_limits.h"

#include <algorithm>

#include "im_server.h"
#include "login_service.h"
#include "peer_json.h"

namespace {

// The match is exact and case-sensitive, so "zh-cn" or a missing language (read as "") counts as
// unknown.
bool KnownLanguage(const std::string& language) {
  return language == "en" || language == "zh-CN" || language == "zh-TW" || language == "kor";
}

}  // namespace

TPeerFriendService::TPeerFriendService(TestPeer& peer, TPeerUserService& users, TestImServer* im,
                                       std::string account)
    : users_(users), im_(im), account_(std::move(account)) {
  // Each lambda copies the pointer, which refers to a static constant and so outlives the loop. It
  // also captures this, so the service must live as long as the peer can call it.
  for (const char* path : {kAddPath, kAcceptPath, kDeletePath, kListPath, kHasNewPath, kInvitePath})
    peer.SetHandler(path, [this, path](const TPeerRequest& request) { return Handle(path, request); });
  users_.Groups().AddCommand("checkuser", TPeerGroupRule{}, [this](const Json::Value& body) { return CheckUser(body); });
}

void TPeerFriendService::AddRequest(TPeerFriendRequest request) {
  std::lock_guard<std::mutex> lock(mutex_);
  // This is where an empty addressee is filled in; Add stores whatever the body names. List and
  // HasNew compare `to` with account_, so an empty one would match neither.
  if (request.to.empty()) request.to = account_;
  requests_.push_back(std::move(request));
}

std::vector<TPeerFriendRequest> TPeerFriendService::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void TPeerFriendService::ScriptFailure(const std::string& path, int code, int status) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A second script for the same path replaces the first. It stays in force until ClearFailures.
  scripted_[path] = {code, status};
}

void TPeerFriendService::ClearFailures() {
  std::lock_guard<std::mutex> lock(mutex_);
  scripted_.clear();
}

std::vector<std::string> TPeerFriendService::Invitations() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return invitations_;
}

std::vector<std::string> TPeerFriendService::Failures() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failures_;
}

TPeerReply TPeerFriendService::Handle(const std::string& path, const TPeerRequest& request) {
  const Json::Value body = ParsePeerJson(request.body);
  {
    // The lock covers the checks and the script lookup only. It has to be gone before the path's
    // method runs, because that method locks the same non-recursive mutex.
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string transid = body.isObject() ? body["transid"].asString() : std::string();
    // A bad transid or language is only recorded; the request is still answered as usual, so a
    // test finds the mistake through Failures.
    if (!TPeerLoginService::ValidTransId(transid)) PeerKeepRecord(failures_, path + ": bad transid " + transid);
    // rfind with position 0 is a "starts with" test. The invitation path begins with "/userinfo/",
    // so its language is not checked.
    if (path.rfind("/friend/", 0) == 0 && !KnownLanguage(body["language"].asString()))
      PeerKeepRecord(failures_, path + ": bad language " + body["language"].asString());
    auto scripted = scripted_.find(path);
    if (scripted != scripted_.end()) {
      // The script is consulted after the checks and before the path's method, so a scripted
      // request is still checked but changes no requests or friendships. With {0, 503} the reply
      // has status 503 and the code 0 goes unused.
      if (scripted->second.second == 200) return PeerCodeReply(scripted->second.first, "scripted");
      TPeerReply failed;
      failed.status = scripted->second.second;
      return failed;
    }
  }
  if (path == kAddPath) return Add(body);
  if (path == kAcceptPath) return Accept(body);
  if (path == kDeletePath) return Delete(body);
  if (path == kListPath) return List(body);
  if (path == kHasNewPath) return HasNew();
  // The invitation path is the one registered path left here. The "mobiles" text is kept whole,
  // one entry per request.
  std::lock_guard<std::mutex> lock(mutex_);
  invitations_.push_back(body["mobiles"].asString());
  return PeerCodeReply(1, "OK");
}

// {friend, invitemsg}: a pending request from the signed-in account.
TPeerReply TPeerFriendService::Add(const Json::Value& body) {
  TPeerFriendRequest request;
  request.from = account_;
  request.to = body["friend"].asString();
  request.invitemsg = body["invitemsg"].asString();
  std::lock_guard<std::mutex> lock(mutex_);
  // The new request is pending and unseen by the struct's defaults. Repeated requests are not
  // merged: two adds of the same friend leave two entries.
  requests_.push_back(std::move(request));
  return PeerCodeReply(1, "OK");
}

// {friend}: the friend's pending request to the signed-in account is
// accepted, and they are friends.
TPeerReply TPeerFriendService::Accept(const Json::Value& body) {
  const std::string account = body["friend"].asString();
  // A unique_lock, unlike a lock_guard, can be released by SetFriend before it returns.
  std::unique_lock<std::mutex> lock(mutex_);
  // Every matching pending request is accepted, not just the first, so duplicates do not stay
  // pending. SetFriend then runs whether or not one matched.
  for (TPeerFriendRequest& request : requests_) {
    if (request.from == account && request.to == account_ && request.invitestate == 0) request.invitestate = 1;
  }
  SetFriend(account, true, lock);
  return PeerCodeReply(1, "OK");
}

// {friend}: the friendship ends.
TPeerReply TPeerFriendService::Delete(const Json::Value& body) {
  std::unique_lock<std::mutex> lock(mutex_);
  SetFriend(body["friend"].asString(), false, lock);
  return PeerCodeReply(1, "OK");
}

// Must be entered with the lock held and returns with it released, so callers may not touch the
// guarded fields afterwards. Holding it from Friends to SetFriendList keeps two changes made
// through this service from overwriting each other.
void TPeerFriendService::SetFriend(const std::string& account, bool isFriend, std::unique_lock<std::mutex>& lock) {
  TPeerFriendList list = users_.Friends();
  auto found = std::find_if(list.friends.begin(), list.friends.end(),
                            [&](const TPeerFriend& f) { return f.acc == account; });
  if (found == list.friends.end()) {
    // Ending a friendship that is not in the list adds no entry, yet the version still rises and
    // the push still goes out.
    if (isFriend) list.friends.push_back({account, 0});
  } else {
    // The entry stays in the list with its deleted mark; a later accept clears the mark instead of
    // adding a second entry.
    found->deleted = isFriend ? 0 : 1;
  }
  ++list.version;
  users_.SetFriendList(list);
  lock.unlock();
  // The directory is addressed by the part before '@': "1001@host" gives "1001". Without an '@',
  // find returns npos and substr keeps the whole account.
  const size_t at = account.find('@');
  users_.Users().ChangeUser(account.substr(0, at), [isFriend](TPeerUser& user) { user.isfriend = isFriend ? 1 : 0; });
  if (im_) im_->SendPush(account_, "sys", PeerSysParams({"updatefriend", "", "", "", ""}));
}

// {pagesize, startindex}: a page of the requests to the signed-in account,
// newest first; each listed one counts as seen.
TPeerReply TPeerFriendService::List(const Json::Value& body) {
  // A value that is missing or sent as text becomes 0 and is recorded below. A page size of 0
  // gives an empty array.
  const int size = body["pagesize"].isInt() ? body["pagesize"].asInt() : 0;
  const int start = body["startindex"].isInt() ? body["startindex"].asInt() : 0;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!body["pagesize"].isInt() || !body["startindex"].isInt()) PeerKeepRecord(failures_, "getlist: paging not numbers");
  // The pointers lead into requests_, so they hold only while the lock keeps anyone from adding to
  // it.
  std::vector<TPeerFriendRequest*> mine;
  for (auto it = requests_.rbegin(); it != requests_.rend(); ++it) {
    if (it->to == account_) mine.push_back(&*it);
  }
  Json::Value array(Json::arrayValue);
  // With 12 requests, start 10 and size 10 list items 10 and 11. A start of -2 with size 5 lists
  // items 0 to 2.
  for (int i = std::max(start, 0); i < static_cast<int>(mine.size()) && i < start + size; ++i) {
    TPeerFriendRequest& request = *mine[i];
    request.seen = true;
    // An asker missing from the directory gets a default card; the row still names the account,
    // which is passed separately.
    const TPeerUser user = users_.Users().User(request.from).value_or(TPeerUser{});
    array.append(FriendRequestRow(user, request.from, request.invitemsg, request.invitestate, request.invitetime));
  }
  Json::Value result;
  // The count is of all requests to the account, not of the rows on this page.
  result["count"] = static_cast<int>(mine.size());
  result["startindex"] = start;
  result["array"] = array;
  return PeerResultReply(result);
}

TPeerReply TPeerFriendService::HasNew() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Counts rather than flags, and falls as List marks requests seen page by page.
  const auto unseen = std::count_if(requests_.begin(), requests_.end(), [&](const TPeerFriendRequest& request) {
    return request.to == account_ && !request.seen;
  });
  Json::Value result;
  result["result"] = static_cast<int>(unseen);
  return PeerResultReply(result);
}

// {groupid, user: [{id}]}: the listed accounts that are not members of the
// group, in the order asked.
TPeerReply TPeerFriendService::CheckUser(const Json::Value& body) {
  const std::optional<TPeerGroup> group = users_.Groups().Group(body["groupid"].asString());
  Json::Value outside(Json::arrayValue);
  for (const Json::Value& user : body["user"]) {
    const std::string id = user["id"].asString();
    // When the group is unknown, every listed account counts as outside. An account listed twice
    // is answered twice.
    if (!group || group->members.count(id) == 0) {
      Json::Value item;
      item["id"] = id;
      outside.append(item);
    }
  }
  Json::Value result;
  result["cmd"] = "OK";
  result["user"] = outside;
  return PeerResultReply(result);
}

Json::Value FriendRequestRow(const TPeerUser& user, const std::string& from, const std::string& message, int state,
                             const std::string& time) {
  Json::Value row;
  row["account"] = from;
  row["authtype"] = user.authtype;
  // Sent as text, so a flag of 1 goes out as "1".
  row["champflag"] = std::to_string(user.champflag);
  row["crowntype"] = user.crowntype;
  row["invitemsg"] = message;
  row["invitestate"] = state;
  row["invitetime"] = time;
  row["legalizetag"] = user.legalizetag;
  row["logo"] = user.logo;
  row["name"] = user.name;
  row["userid"] = user.userid;
  return row;
}
