/*
 * Serves canned account data to a client under test and lets it change a little of it. The
 * constructor binds URL paths to handlers that build JSON from fields a test may replace at any
 * moment through the setters. One mutex, mutex_, guards those fields, because a test and the peer
 * may touch them from different threads. User profiles live apart in users_ and group data in
 * groups_, so the own-profile command takes mutex_ for short reads, then changes the directory,
 * then runs the callback, with the mutex released for the last two.
 */
#include "user_service.h"
#include "peer_limits.h"

#include <json/json.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>

#include "peer_json.h"

namespace {

// Works on bytes, so a UTF-8 character becomes one escape per byte: "a b" gives "a%20b", and the
// two bytes C3 A9 give "%C3%A9".
std::string PercentEncode(const std::string& text) {
  std::string out;
  for (const char ch : text) {
    // The character tests take an int in the unsigned char range; a plain char may be negative for
    // bytes from 0x80 up.
    const unsigned char c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += ch;
    } else {
      // Exactly "%", two hex digits and the closing zero.
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

// Objects of two text members, one per pair, in order.
Json::Value PairList(const std::vector<std::pair<std::string, std::string>>& pairs, const char* first,
                     const char* second) {
  // Typed as an array from the start, so an empty list is sent as [] and not as null.
  Json::Value list(Json::arrayValue);
  for (const auto& pair : pairs) {
    Json::Value item;
    item[first] = pair.first;
    item[second] = pair.second;
    list.append(item);
  }
  return list;
}

// The list joined by ",".
std::string JoinList(const std::vector<std::string>& list) {
  std::string text;
  for (const std::string& item : list) text += (text.empty() ? "" : ",") + item;
  return text;
}

// A string member; "" when missing or not a string.
std::string TextMember(const Json::Value& object, const char* name) {
  // Looks the member up without creating it. The isObject test comes first because find may not be
  // called on a number, a string or an array.
  const Json::Value* member = object.isObject() ? object.find(name, name + std::strlen(name)) : nullptr;
  return member && member->isString() ? member->asString() : "";
}

}  // namespace

// The handlers hold this, so the service must stay alive and at the same address for as long as
// the peer can call them.
TPeerUserService::TPeerUserService(TestPeer& peer)
    : peer_(peer),
      users_(peer),
      services_{{"Wallet", "http://127.0.0.1/wallet?mobile=@mobile"},
                {"Card", "http://127.0.0.1/card?phone=@mobile&v=2"}},
      sysConfig_{{"H5_HOST_URL", "http://127.0.0.1/h5"}, {"APPLE_AUDIT_INFO", "vorda-test,1.0,store"}} {
  peer_.SetHandler(kServicesPath, [this](const TPeerRequest&) { return Services(); });
  // Create and grab share one builder; the flag adds the members that only the grab answer has.
  peer_.SetHandler(kCreatePath, [this](const TPeerRequest&) { return RedPacket(false); });
  peer_.SetHandler(kGrabPath, [this](const TPeerRequest&) { return RedPacket(true); });
  peer_.SetHandler(kFlashDetailPath, [this](const TPeerRequest&) { return FlashDetail(); });
  peer_.SetHandler(kRecommendPath, [this](const TPeerRequest&) { return Recommend(); });
  peer_.SetHandler(kSysConfigPath, [this](const TPeerRequest&) { return SysConfig(); });
  peer_.SetHandler(kCheckAccountPath, [this](const TPeerRequest&) { return CheckAccount(); });
  peer_.SetHandler(kUpdateFriendPath, [](const TPeerRequest&) { return PeerCodeReply(1, "OK"); });
  peer_.SetHandler(kFriendListPath, [this](const TPeerRequest&) { return FriendList(); });
  // The member pointer picks the list, so black and pinned accounts follow the same rules in
  // ChangeList.
  peer_.SetHandler(kSetBlackPath, [this](const TPeerRequest& r) { return ChangeList(r, &TPeerUserService::blackList_); });
  peer_.SetHandler(kSetTopPath, [this](const TPeerRequest& r) { return ChangeList(r, &TPeerUserService::topList_); });
  // The lambda copies the pointer, not the text. That holds after the loop because the paths are
  // string constants of the class.
  for (const char* path : {kRemoveFriendPath, kSetRemarkPath})
    peer_.SetHandler(path, [this, path](const TPeerRequest&) { return ScriptedCode(path); });
  peer_.SetHandler(kUserCommandPath, [this](const TPeerRequest& r) { return UserCommand(r); });
  // "/group/info/process.do" (the rename of the own nick, "setname") is the
  // group server's.
  groups_ = std::make_unique<TPeerGroupService>(peer_);
}

void TPeerUserService::SetFriendList(TPeerFriendList list) {
  std::lock_guard<std::mutex> lock(mutex_);
  friendList_ = std::move(list);
}

// Returns a copy, so the caller can read it without the lock; later changes do not show in it.
TPeerFriendList TPeerUserService::Friends() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return friendList_;
}

void TPeerUserService::SetBlackList(std::vector<std::string> accounts) {
  std::lock_guard<std::mutex> lock(mutex_);
  blackList_ = std::move(accounts);
}

void TPeerUserService::SetTopList(std::vector<std::string> accounts) {
  std::lock_guard<std::mutex> lock(mutex_);
  topList_ = std::move(accounts);
}

std::vector<std::string> TPeerUserService::BlackList() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return blackList_;
}

std::vector<std::string> TPeerUserService::TopList() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return topList_;
}

// Has an effect only for the paths whose handlers look in codes_: the remove, remark and
// own-profile ones. A second call for a path replaces the first.
void TPeerUserService::ScriptCode(const std::string& path, int code) {
  std::lock_guard<std::mutex> lock(mutex_);
  codes_[path] = code;
}

// Only UserCommand adds entries here.
std::vector<std::string> TPeerUserService::Failures() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failures_;
}

// The callback runs on the thread that serves the command, without mutex_ held, so it may call
// this service's getters and setters.
void TPeerUserService::SetOnProfileChanged(std::function<void(const std::string& account)> onChanged) {
  std::lock_guard<std::mutex> lock(mutex_);
  onProfileChanged_ = std::move(onChanged);
}

void TPeerUserService::SetAccountOf(TPeerGroupService::AccountOf accountOf) {
  std::lock_guard<std::mutex> lock(mutex_);
  accountOf_ = std::move(accountOf);
}

void TPeerUserService::SetServices(std::vector<std::pair<std::string, std::string>> services) {
  std::lock_guard<std::mutex> lock(mutex_);
  services_ = std::move(services);
}

void TPeerUserService::SetRedPacket(TPeerRedPacket packet) {
  std::lock_guard<std::mutex> lock(mutex_);
  redPacket_ = std::move(packet);
}

void TPeerUserService::SetFlashOffer(TPeerFlashOffer offer) {
  std::lock_guard<std::mutex> lock(mutex_);
  flashOffer_ = std::move(offer);
}

void TPeerUserService::SetRecommendation(TPeerRecommendation recommendation) {
  std::lock_guard<std::mutex> lock(mutex_);
  recommendation_ = std::move(recommendation);
}

void TPeerUserService::SetSysConfig(std::vector<std::pair<std::string, std::string>> params) {
  std::lock_guard<std::mutex> lock(mutex_);
  sysConfig_ = std::move(params);
}

// Must not lock mutex_: RedPacket calls it with the mutex held, and a std::mutex cannot be taken
// twice by one thread. A key "a b+c" travels as "redtext=a%20b%2Bc".
std::string TPeerUserService::GradUrl(const std::string& key) const {
  return peer_.HttpBase() + kGrabPath + "?id=7&redtext=" + PercentEncode(key) + "&lang=en";
}

TPeerReply TPeerUserService::Services() const {
  std::lock_guard<std::mutex> lock(mutex_);
  Json::Value result;
  result["list"] = PairList(services_, "name", "url");
  return PeerResultReply(result);
}

TPeerReply TPeerUserService::RedPacket(bool grabbed) const {
  std::lock_guard<std::mutex> lock(mutex_);
  Json::Value result;
  // A URL set by the test wins as it stands, without encoding; the key counts only when that URL
  // is empty.
  result["gradurl"] = redPacket_.gradUrl.empty() ? GradUrl(redPacket_.key) : redPacket_.gradUrl;
  result["type"] = redPacket_.type;
  result["crtime"] = redPacket_.crTime;
  if (grabbed) {
    result["state"] = redPacket_.state;
    result["finish"] = redPacket_.finish;
    result["cruserid"] = redPacket_.crUserId;
    result["gradmoney"] = redPacket_.gradMoney;
  }
  return PeerResultReply(result);
}

TPeerReply TPeerUserService::FlashDetail() const {
  std::lock_guard<std::mutex> lock(mutex_);
  Json::Value result;
  result["state"] = flashOffer_.state;
  result["flashkey"] = flashOffer_.flashKey;
  result["cruser"] = flashOffer_.crUser;
  // Sent even when empty, so a one-to-one offer carries "" and does not lack the member.
  result["togroup"] = flashOffer_.toGroup;
  return PeerResultReply(result);
}

TPeerReply TPeerUserService::Recommend() const {
  std::lock_guard<std::mutex> lock(mutex_);
  Json::Value groups(Json::arrayValue);
  for (const TPeerRecommendedGroup& group : recommendation_.groups) {
    Json::Value item;
    item["account"] = group.account;
    item["name"] = group.name;
    item["surl"] = group.surl;
    item["member"] = group.member;
    item["logo"] = group.logo;
    groups.append(item);
  }
  Json::Value users(Json::arrayValue);
  for (const TPeerRecommendedUser& user : recommendation_.users) {
    Json::Value item;
    item["account"] = user.account;
    item["name"] = user.name;
    item["logo"] = user.logo;
    users.append(item);
  }
  Json::Value result;
  // Taken from the set numbers, not from the lists: clearing groups but leaving groupCount at 2
  // sends 2 beside an empty array.
  result["groupaccount"] = recommendation_.groupCount;
  result["useraccount"] = recommendation_.userCount;
  result["groups"] = groups;
  result["users"] = users;
  return PeerResultReply(result);
}

TPeerReply TPeerUserService::SysConfig() const {
  std::lock_guard<std::mutex> lock(mutex_);
  Json::Value result;
  result["params"] = PairList(sysConfig_, "key", "value");
  return PeerResultReply(result);
}

TPeerReply TPeerUserService::CheckAccount() {
  std::vector<TPeerFriend> friends;
  {
    // Works on a snapshot, so mutex_ is not held while the directory is asked for each friend.
    std::lock_guard<std::mutex> lock(mutex_);
    friends = friendList_.friends;
  }
  Json::Value list(Json::arrayValue);
  for (const TPeerFriend& f : friends) {
    if (f.deleted) continue;
    const std::optional<TPeerUser> user = users_.User(f.acc);
    Json::Value item;
    item["account"] = f.acc;
    item["version"] = user ? user->userversion : 0;
    list.append(item);
  }
  Json::Value result;
  // Counted after the deleted friends were skipped: three friends with one deleted give 2,
  // matching the array.
  result["count"] = static_cast<int>(list.size());
  result["array"] = list;
  return PeerResultReply(result);
}

// Unlike CheckAccount, keeps deleted friends in the answer and marks them with their flag. One
// lock covers the whole reply, so version, lists and remarks belong together.
TPeerReply TPeerUserService::FriendList() const {
  std::lock_guard<std::mutex> lock(mutex_);
  Json::Value friends(Json::arrayValue);
  for (const TPeerFriend& f : friendList_.friends) {
    Json::Value item;
    item["acc"] = f.acc;
    item["deleted"] = f.deleted;
    friends.append(item);
  }
  Json::Value result;
  result["version"] = friendList_.version;
  result["black"] = JoinList(blackList_);
  result["top"] = JoinList(topList_);
  result["remarks"] = PairList(friendList_.remarks, "acc", "name");
  result["friends"] = friends;
  return PeerResultReply(result);
}

// {transid, adduser | deluser}: the ","-separated accounts join or leave the
// list; the answer carries the whole list.
TPeerReply TPeerUserService::ChangeList(const TPeerRequest& request,
                                        std::vector<std::string> TPeerUserService::*list) {
  // A body that is no object reads as two empty members below, which leaves the list as it was and
  // still answers it.
  const Json::Value body = ParsePeerJson(request.body);
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string>& accounts = this->*list;
  // Additions come before removals, so an account named in both ends up off the list. With "a" on
  // the list, adduser "b,a" and deluser "a" go through "a,b" to "b".
  for (const char* member : {"adduser", "deluser"}) {
    std::istringstream items(TextMember(body, member));
    for (std::string account; std::getline(items, account, ',');) {
      auto found = std::find(accounts.begin(), accounts.end(), account);
      // The first letter tells the two members apart, so only one of these steps can apply and the
      // iterator is not used after the vector changed. An account already present is not added
      // twice.
      if (member[0] == 'a' && found == accounts.end()) accounts.push_back(account);
      if (member[0] == 'd' && found != accounts.end()) accounts.erase(found);
    }
  }
  Json::Value result;
  result["users"] = JoinList(accounts);
  return PeerResultReply(result);
}

TPeerReply TPeerUserService::ScriptedCode(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Looks up without inserting; a path with no entry answers 1, the success code.
  auto scripted = codes_.find(path);
  return PeerCodeReply(scripted == codes_.end() ? 1 : scripted->second, "scripted");
}

// "modify": the members sent change the user (the signed-in one when serving
// many accounts, else the one "userid" names), whose profile is the result.
// Every value must travel as a JSON string.
TPeerReply TPeerUserService::UserCommand(const TPeerRequest& request) {
  const Json::Value body = ParsePeerJson(request.body);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Complaints are recorded before any refusal, so a test sees them even when a scripted code
    // ends the command.
    if (!body.isObject()) PeerKeepRecord(failures_, "usercommand.do: not a JSON object: " + request.body);
    for (const std::string& name : body.isObject() ? body.getMemberNames() : std::vector<std::string>()) {
      // Only recorded: the command goes on, and TextMember reads such a value as "".
      if (!body[name].isString()) PeerKeepRecord(failures_, "usercommand.do: \"" + name + "\" is not a string");
    }
    auto scripted = codes_.find(kUserCommandPath);
    // A scripted 1 does not shortcut anything; the command is then carried out as if nothing were
    // scripted.
    if (scripted != codes_.end() && scripted->second != 1) return PeerCodeReply(scripted->second, "refused");
  }
  // Also stops a body that is no object, since its "cmd" reads as "". The isMember calls further
  // down rely on that.
  if (TextMember(body, "cmd") != "modify") return PeerCodeReply(0, "unknown command");
  TPeerGroupService::AccountOf accountOf;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Copied out so that it is called without the mutex.
    accountOf = accountOf_;
  }
  std::string userId = TextMember(body, "userid");
  if (accountOf) {
    const std::string account = accountOf(request);
    if (account.empty()) return PeerCodeReply(0, "not signed in");
    const std::string own = account.substr(0, account.find('@'));
    // Leaving "userid" out is accepted; when present it has to match the signed-in account.
    if (body.isMember("userid") && userId != own) return PeerCodeReply(0, "not your profile");
    userId = own;
  }
  // The limits are checked before the directory is touched, so a refused command changes nothing.
  // Exactly 10 units pass and 11 do not; an emoji that needs a surrogate pair counts as two.
  if (PeerUtf16Length(TextMember(body, "name")) > kNameLimit) return PeerCodeReply(0, "name too long");
  if (PeerUtf16Length(TextMember(body, "summary")) > kSummaryLimit) return PeerCodeReply(0, "summary too long");
  if (TextMember(body, "logo").size() > kLogoLimit || TextMember(body, "biglogo").size() > kLogoLimit)
    return PeerCodeReply(0, "picture address too long");
  TPeerUser changed;
  const bool known = users_.ChangeUser(userId, [&](TPeerUser& user) {
    // Presence decides for name and summary, so a sent "" clears them. The two picture addresses
    // below are replaced only by a non-empty text.
    if (body.isMember("name")) user.name = TextMember(body, "name");
    if (body.isMember("summary")) user.summary = TextMember(body, "summary");
    if (!TextMember(body, "logo").empty()) user.logo = TextMember(body, "logo");
    if (!TextMember(body, "biglogo").empty()) user.biglogo = TextMember(body, "biglogo");
    // Text that does not start with a number counts as 0.
    if (body.isMember("unjoingroup")) user.unjoingroup = std::atoi(TextMember(body, "unjoingroup").c_str());
    // Goes up even when no field was sent, and CheckAccount reports the new number. The copy is
    // taken after this step so that the reply carries it too.
    ++user.userversion;
    changed = user;
  });
  if (!known) return PeerCodeReply(0, "no such user");
  std::function<void(const std::string&)> onChanged;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    onChanged = onProfileChanged_;
  }
  // Runs after the directory holds the change and before the reply is returned.
  if (onChanged) onChanged(changed.account);
  Json::Value result;
  result["name"] = changed.name;
  result["icon"] = changed.logo;
  result["bigicon"] = changed.biglogo;
  result["summary"] = changed.summary;
  result["userversion"] = changed.userversion;
  result["legalizetag"] = changed.legalizetag;
  result["unjoingroup"] = changed.unjoingroup;
  result["crowntype"] = changed.crowntype;
  result["authtype"] = changed.authtype;
  result["allowrecommand"] = changed.allowrecommand;
  return PeerResultReply(result);
}
