#include "user_service.h"

#include "peer_json.h"

#include <json/json.h>

#include <cctype>
#include <cstdio>

namespace {

// {"code":1,"msg":"OK","result":<result>} in compact form, UTF-8 as it is.
TPeerReply ResultReply(const Json::Value& result) {
  Json::Value root;
  root["code"] = 1;
  root["msg"] = "OK";
  root["result"] = result;
  return PeerJsonReply(root);
}

std::string PercentEncode(const std::string& text) {
  std::string out;
  for (const char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += ch;
    } else {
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
  Json::Value list(Json::arrayValue);
  for (const auto& pair : pairs) {
    Json::Value item;
    item[first] = pair.first;
    item[second] = pair.second;
    list.append(item);
  }
  return list;
}

}  // namespace

TPeerUserService::TPeerUserService(TestPeer& peer)
    : peer_(peer),
      services_{{"Wallet", "http://127.0.0.1/wallet?mobile=@mobile"},
                {"Card", "http://127.0.0.1/card?phone=@mobile&v=2"}},
      sysConfig_{{"H5_HOST_URL", "http://127.0.0.1/h5"}, {"APPLE_AUDIT_INFO", "vorda-test,1.0,store"}} {
  peer_.SetHandler(kServicesPath, [this](const TPeerRequest&) { return Services(); });
  peer_.SetHandler(kCreatePath, [this](const TPeerRequest&) { return RedPacket(false); });
  peer_.SetHandler(kGrabPath, [this](const TPeerRequest&) { return RedPacket(true); });
  peer_.SetHandler(kFlashDetailPath, [this](const TPeerRequest&) { return FlashDetail(); });
  peer_.SetHandler(kRecommendPath, [this](const TPeerRequest&) { return Recommend(); });
  peer_.SetHandler(kSysConfigPath, [this](const TPeerRequest&) { return SysConfig(); });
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

std::string TPeerUserService::GradUrl(const std::string& key) const {
  return peer_.HttpBase() + kGrabPath + "?id=7&redtext=" + PercentEncode(key) + "&lang=en";
}

TPeerReply TPeerUserService::Services() const {
  std::lock_guard<std::mutex> lock(mutex_);
  Json::Value result;
  result["list"] = PairList(services_, "name", "url");
  return ResultReply(result);
}

TPeerReply TPeerUserService::RedPacket(bool grabbed) const {
  std::lock_guard<std::mutex> lock(mutex_);
  Json::Value result;
  result["gradurl"] = redPacket_.gradUrl.empty() ? GradUrl(redPacket_.key) : redPacket_.gradUrl;
  result["type"] = redPacket_.type;
  result["crtime"] = redPacket_.crTime;
  if (grabbed) {
    result["state"] = redPacket_.state;
    result["finish"] = redPacket_.finish;
    result["cruserid"] = redPacket_.crUserId;
    result["gradmoney"] = redPacket_.gradMoney;
  }
  return ResultReply(result);
}

TPeerReply TPeerUserService::FlashDetail() const {
  std::lock_guard<std::mutex> lock(mutex_);
  Json::Value result;
  result["state"] = flashOffer_.state;
  result["flashkey"] = flashOffer_.flashKey;
  result["cruser"] = flashOffer_.crUser;
  result["togroup"] = flashOffer_.toGroup;
  return ResultReply(result);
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
  result["groupaccount"] = recommendation_.groupCount;
  result["useraccount"] = recommendation_.userCount;
  result["groups"] = groups;
  result["users"] = users;
  return ResultReply(result);
}

TPeerReply TPeerUserService::SysConfig() const {
  std::lock_guard<std::mutex> lock(mutex_);
  Json::Value result;
  result["params"] = PairList(sysConfig_, "key", "value");
  return ResultReply(result);
}
