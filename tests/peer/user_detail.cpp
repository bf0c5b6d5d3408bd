/*
 * Answers user detail, list, search and share-offer requests from maps that tests seed. Each
 * handler parses the request body first, then holds mutex_ while it looks up the entry and builds
 * the reply, so a page never shows a half-made change. Users are keyed by account, so lookups by
 * user id walk the map or build an index. Detail and DetailList both describe a user through
 * UserJson, which keeps their common fields the same.
 */
#include "user_detail.h"

#include <sstream>
#include <utility>
#include <vector>

#include "login_service.h"

TPeerUserDetail::TPeerUserDetail(TestPeer& peer) {
  peer.SetHandler(kDetailPath, [this](const TPeerRequest& request) { return Detail(request); });
  peer.SetHandler(kDetailListPath, [this](const TPeerRequest& request) { return DetailList(request); });
  peer.SetHandler(kSearchPath, [this](const TPeerRequest& request) { return Search(request); });
  peer.SetHandler("/flashexchange/pub/sharedetail.do",
                  [this](const TPeerRequest& request) { return ShareDetail(request); });
}

void TPeerUserDetail::AddUser(TPeerUser user) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The key is copied out first because the move on the next line may leave user.account empty.
  std::string account = user.account;
  users_[account] = std::move(user);
}

std::optional<TPeerUser> TPeerUserDetail::User(const std::string& account) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = users_.find(account);
  return found == users_.end() ? std::nullopt : std::optional<TPeerUser>(found->second);
}

std::optional<TPeerUser> TPeerUserDetail::UserById(const std::string& userid) {
  std::optional<TPeerUser> found;
  // Copies the user out under ChangeUser's lock, so the caller gets a snapshot; taking mutex_ here
  // as well would deadlock.
  ChangeUser(userid, [&](TPeerUser& user) { found = user; });
  return found;
}

// The callback runs with mutex_ held, so it must not call other locking methods of this object. It
// edits the stored user in place: changing the account field does not move the entry to a new key.
// If several users share an id, only the first in account order is changed.
bool TPeerUserDetail::ChangeUser(const std::string& userid, const std::function<void(TPeerUser&)>& change) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& entry : users_) {
    if (entry.second.userid != userid) continue;
    change(entry.second);
    return true;
  }
  return false;
}

void TPeerUserDetail::AddShareOffer(const std::string& flashtext, TPeerShareOffer offer) {
  std::lock_guard<std::mutex> lock(mutex_);
  offers_[flashtext] = std::move(offer);
}

void TPeerUserDetail::FailDetailList(int n) {
  std::lock_guard<std::mutex> lock(mutex_);
  failDetailList_ = n;
}

Json::Value TPeerUserDetail::UserJson(const TPeerUser& user) {
  Json::Value result;
  result["mobile"] = TPeerLoginService::EncryptText(user.mobile);
  result["userid"] = user.userid;
  result["account"] = user.account;
  result["email"] = user.email;
  result["name"] = user.name;
  result["fullspell"] = user.fullspell;
  result["initspell"] = user.initspell;
  result["logo"] = user.logo;
  result["biglogo"] = user.biglogo;
  result["userversion"] = user.userversion;
  result["summary"] = user.summary;
  // The service writes the champion flag as its decimal text.
  result["champflag"] = std::to_string(user.champflag);
  result["legalizetag"] = user.legalizetag;
  result["crowntype"] = user.crowntype;
  result["authtype"] = user.authtype;
  return result;
}

TPeerReply TPeerUserDetail::Detail(const TPeerRequest& request) {
  const Json::Value body = ParsePeerJson(request.body);
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = users_.find(body["account"].asString());
  if (found == users_.end()) return PeerCodeReply(0, "no such user");
  Json::Value result = UserJson(found->second);
  // Added here rather than in UserJson, so that list entries go without it.
  result["isfriend"] = found->second.isfriend;
  return PeerResultReply(result);
}

// {transid, userids}: the known users of the ","-separated ids, in the order
// asked.
TPeerReply TPeerUserDetail::DetailList(const TPeerRequest& request) {
  const Json::Value body = ParsePeerJson(request.body);
  std::lock_guard<std::mutex> lock(mutex_);
  // The count drops once per list request and fails the one that brings it to 0: with 3, two
  // requests pass (3 to 2, 2 to 1) and the third gets status 500. It then stays at 0, so later
  // requests are answered normally.
  if (failDetailList_ > 0 && --failDetailList_ == 0) {
    TPeerReply failed;
    failed.status = 500;
    return failed;
  }
  // Indexes the users by id once, so a long list of ids does not scan the whole directory for
  // each. The pointers refer into users_ and hold only while mutex_ is locked.
  std::map<std::string, const TPeerUser*> byId;
  for (const auto& entry : users_) byId[entry.second.userid] = &entry.second;
  Json::Value list(Json::arrayValue);
  std::istringstream ids(body["userids"].asString());
  // Unknown ids are skipped and repeated ids are listed again: for "7,8,7" with only 7 known, the
  // list holds user 7 twice and count is 2.
  for (std::string id; std::getline(ids, id, ',');) {
    auto found = byId.find(id);
    if (found != byId.end()) list.append(UserJson(*found->second));
  }
  Json::Value value;
  value["code"] = 1;
  value["msg"] = "OK";
  // The count has to be read before the next line moves the list away.
  value["result"]["count"] = static_cast<int>(list.size());
  value["result"]["array"] = std::move(list);  // a page is large: moved, not copied
  TPeerReply reply = PeerJsonReply(value);
  // A page of many users would not fit the client's reply buffer as text;
  // the service compresses such a page, as the client allows.
  reply.gzip = reply.body.size() >= kGzipFrom;
  return reply;
}

// {transid, text}: the account whose account or mobile is the text; no match
// is code -5, as the service answers it.
TPeerReply TPeerUserDetail::Search(const TPeerRequest& request) {
  const std::string text = ParsePeerJson(request.body)["text"].asString();
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& entry : users_) {
    // Without the check for empty text, an empty search would match the first user seeded without
    // a mobile. The comparison is exact and uses the plain mobile, not its encrypted form.
    if (!text.empty() && (entry.second.account == text || entry.second.mobile == text)) {
      Json::Value result;
      result["account"] = entry.second.account;
      return PeerResultReply(result);
    }
  }
  return PeerCodeReply(-5, "no match");
}

TPeerReply TPeerUserDetail::ShareDetail(const TPeerRequest& request) {
  const Json::Value body = ParsePeerJson(request.body);
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = offers_.find(body["flashtext"].asString());
  if (found == offers_.end()) return PeerCodeReply(0, "no such offer");
  // A reference into offers_, used only while the lock is held.
  const TPeerShareOffer& offer = found->second;
  Json::Value result;
  result["allowshare"] = offer.allowshare;
  result["fromtotal"] = offer.fromtotal;
  result["frommoney"] = offer.frommoney;
  result["tototal"] = offer.tototal;
  result["tomoney"] = offer.tomoney;
  return PeerResultReply(result);
}
