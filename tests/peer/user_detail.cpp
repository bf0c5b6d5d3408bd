#include "user_detail.h"

#include "login_service.h"
#include "peer_json.h"

TPeerUserDetail::TPeerUserDetail(TestPeer& peer) {
  peer.SetHandler("/userinfo/user/getdetail.do", [this](const TPeerRequest& request) { return Detail(request); });
  peer.SetHandler("/flashexchange/pub/sharedetail.do",
                  [this](const TPeerRequest& request) { return ShareDetail(request); });
}

void TPeerUserDetail::AddUser(TPeerUser user) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string account = user.account;
  users_[account] = std::move(user);
}

void TPeerUserDetail::AddShareOffer(const std::string& flashtext, TPeerShareOffer offer) {
  std::lock_guard<std::mutex> lock(mutex_);
  offers_[flashtext] = std::move(offer);
}

TPeerReply TPeerUserDetail::Detail(const TPeerRequest& request) {
  const Json::Value body = ParsePeerJson(request.body);
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = users_.find(body["account"].asString());
  if (found == users_.end()) return PeerCodeReply(0, "no such user");
  const TPeerUser& user = found->second;
  Json::Value value;
  value["code"] = 1;
  value["msg"] = "OK";
  Json::Value& result = value["result"];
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
  result["champflag"] = user.champflag;
  result["legalizetag"] = user.legalizetag;
  result["isfriend"] = user.isfriend;
  result["crowntype"] = user.crowntype;
  result["authtype"] = user.authtype;
  return PeerJsonReply(value);
}

TPeerReply TPeerUserDetail::ShareDetail(const TPeerRequest& request) {
  const Json::Value body = ParsePeerJson(request.body);
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = offers_.find(body["flashtext"].asString());
  if (found == offers_.end()) return PeerCodeReply(0, "no such offer");
  const TPeerShareOffer& offer = found->second;
  Json::Value value;
  value["code"] = 1;
  value["msg"] = "OK";
  Json::Value& result = value["result"];
  result["allowshare"] = offer.allowshare;
  result["fromtotal"] = offer.fromtotal;
  result["frommoney"] = offer.frommoney;
  result["tototal"] = offer.tototal;
  result["tomoney"] = offer.tomoney;
  return PeerJsonReply(value);
}
