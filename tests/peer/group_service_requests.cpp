// The group server's commands for members, bans, join codes, pages of
// members, child groups and the group's lifecycle, answered from the model.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "group_service.h"
#include "peer_json.h"

namespace {

constexpr int kCodeCountdown = 86400;

// A page of `accounts` from "fromid", "num" long (20 when not given), under
// `name`, with "endid" the next start or 0 on the last page.
Json::Value Page(const std::vector<std::pair<std::string, int>>& accounts, const Json::Value& body,
                 const char* name, const std::function<Json::Value(const std::string&, int)>& element) {
  const int from = std::max(0, PeerInt(body["fromid"]));
  const int num = body.isMember("num") && PeerInt(body["num"]) > 0 ? PeerInt(body["num"]) : 20;
  const int total = static_cast<int>(accounts.size());
  const int end = std::min(total, from + num);
  Json::Value result = PeerOkResult();
  result[name] = Json::Value(Json::arrayValue);
  for (int i = from; i < end; ++i)
    result[name].append(element(accounts[static_cast<size_t>(i)].first, accounts[static_cast<size_t>(i)].second));
  result["endid"] = end < total ? end : 0;
  return result;
}

}  // namespace

Json::Value TPeerGroupService::MemberElement(const std::string& account, int role) const {
  Json::Value e;
  e["account"] = account;
  e["name"] = MemberName(account);
  e["logo"] = "";
  e["nick"] = MemberNick(account);
  e["role"] = role;
  e["crowntype"] = 0;
  e["authtype"] = 0;
  e["userid"] = account.substr(0, account.find('@'));
  e["champflag"] = "0";
  return e;
}

void TPeerGroupService::AddRequestCommands() {
  auto element = [this](const std::string& account, int role) { return MemberElement(account, role); };
  // Runs `answer` on the command's group under the lock; code 0 when the
  // group is unknown.
  auto onGroup = [this](std::function<TPeerReply(TPeerGroup&, const Json::Value&)> answer) {
    return [this, answer](const Json::Value& body) {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = groups_.find(body["groupid"].asString());
      if (it == groups_.end()) return PeerCodeReply(0, "no such group");
      return answer(it->second, body);
    };
  };

  commands_["setcode"] = onGroup([](TPeerGroup& g, const Json::Value& body) {
    g.code = body["code"].asString();
    Json::Value result = PeerOkResult();
    result["code"] = g.code;
    result["countdown"] = kCodeCountdown;
    return PeerResultReply(result);
  });
  commands_["getcode"] = onGroup([](TPeerGroup& g, const Json::Value&) {
    if (g.code.empty()) g.code = std::to_string(1000 + g.groupId.size() * 7 % 9000);
    Json::Value result = PeerOkResult();
    result["code"] = g.code;
    result["countdown"] = kCodeCountdown;
    return PeerResultReply(result);
  });
  commands_["removecode"] = onGroup([](TPeerGroup& g, const Json::Value&) {
    g.code.clear();
    return PeerResultReply(PeerOkResult());
  });
  commands_["getinfobycode"] = [this](const Json::Value& body) {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string code = body["code"].asString();
    for (const auto& [id, g] : groups_) {
      if (g.code.empty() || g.code != code) continue;
      Json::Value result = PeerOkResult();
      result["groupid"] = id;
      result["groupname"] = g.name;
      result["logo"] = g.logo;
      result["membercount"] = static_cast<int>(g.members.size());
      return PeerResultReply(result);
    }
    return PeerCodeReply(0, "no group with this code");
  };

  commands_["deny"] = onGroup([](TPeerGroup& g, const Json::Value& body) {
    for (const std::string& id : PeerIdsOf(body["user"])) g.denied.insert(id);
    return PeerResultReply(PeerOkResult());
  });
  commands_["release"] = [this](const Json::Value& body) {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string childList = body["childid"].asString();
    size_t start = 0;
    while (start <= childList.size()) {
      const size_t comma = std::min(childList.find(',', start), childList.size());
      auto child = groups_.find(childList.substr(start, comma - start));
      if (child != groups_.end()) child->second.parentid.clear();
      start = comma + 1;
    }
    return PeerResultReply(PeerOkResult());
  };
  commands_["destroy"] = onGroup([this](TPeerGroup& g, const Json::Value&) {
    g.gone = true;
    Json::Value notice = Notice(g, "destroy", Actor(), {});
    notice["membercount"] = 0;
    QueueToMembers(g, notice);
    return PeerResultReply(PeerOkResult());
  });

  // Status 1: added; 2: already a member.
  commands_["adduser"] = onGroup([this](TPeerGroup& g, const Json::Value& body) {
    Json::Value result = PeerOkResult();
    result["user"] = Json::Value(Json::arrayValue);
    std::vector<std::string> added;
    for (const std::string& id : PeerIdsOf(body["user"])) {
      Json::Value user;
      user["id"] = id;
      user["status"] = g.members.count(id) ? 2 : 1;
      if (g.members.emplace(id, 3).second) added.push_back(id);
      result["user"].append(user);
    }
    result["membercount"] = static_cast<int>(g.members.size());
    if (!added.empty()) {
      Json::Value notice = Notice(g, "addeduser", Actor(), added);
      notice["membercount"] = result["membercount"];
      AddNames(notice, added);
      QueueToMembers(g, notice);
      Json::Value in = Notice(g, "add", Actor(), added);
      in["membercount"] = result["membercount"];
      in["groupname"] = g.name;
      in["time"] = Now();
      Queue(g, in, added);
    }
    return PeerResultReply(result);
  });
  commands_["banuser"] = onGroup([this](TPeerGroup& g, const Json::Value& body) {
    const TPeerGroup before = g;
    for (auto [name, flag] : {std::pair{"all", &g.banall}, {"url", &g.banurl}, {"pic", &g.banpic},
                              {"chat", &g.banchat}, {"screenshot", &g.banscreenshot}}) {
      if (body.isMember(name)) *flag = PeerInt(body[name]);
    }
    for (const std::string& id : PeerIdsOf(body["ban"])) g.banned.insert(id);
    for (const std::string& id : PeerIdsOf(body["allow"])) g.banned.erase(id);
    g.banuser = g.banned.empty() ? 0 : 1;
    NoticeBans(before, g, body);
    return PeerResultReply(PeerOkResult());
  });

  commands_["getuser"] = onGroup([element](TPeerGroup& g, const Json::Value& body) {
    return PeerResultReply(Page({g.members.begin(), g.members.end()}, body, "member", element));
  });
  commands_["getban"] = onGroup([element](TPeerGroup& g, const Json::Value& body) {
    std::vector<std::pair<std::string, int>> banned;
    for (const std::string& id : g.banned) banned.emplace_back(id, g.members.count(id) ? g.members.at(id) : 3);
    return PeerResultReply(Page(banned, body, "member", element));
  });
  // Every member but the owners counts as inactive.
  commands_["getunactive"] = onGroup([element](TPeerGroup& g, const Json::Value& body) {
    std::vector<std::pair<std::string, int>> idle;
    for (const auto& member : g.members)
      if (member.second != 1) idle.push_back(member);
    return PeerResultReply(Page(idle, body, "user", element));
  });
  // Members whose nick contains the typed text; "ban" 1 looks among the
  // banned only.
  commands_["search"] = onGroup([this, element](TPeerGroup& g, const Json::Value& body) {
    const std::string text = body["nick"].asString();
    std::vector<std::pair<std::string, int>> hits;
    for (const auto& member : g.members) {
      if (PeerInt(body["ban"]) == 1 && !g.banned.count(member.first)) continue;
      if (MemberNick(member.first).find(text) != std::string::npos) hits.push_back(member);
    }
    return PeerResultReply(Page(hits, body, "user", element));
  });
  commands_["getuserinfo"] = onGroup([this](TPeerGroup& g, const Json::Value& body) {
    const std::string account = body["userid"].asString();
    auto member = g.members.find(account);
    if (member == g.members.end()) return PeerCodeReply(0, "no such member");
    Json::Value result = MemberElement(account, member->second);
    result["cmd"] = "OK";
    result["banuser"] = g.banned.count(account) ? 1 : 0;
    return PeerResultReply(result);
  });

  commands_["getchild"] = [this](const Json::Value& body) {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string parent = body["groupid"].asString();
    std::vector<const TPeerGroup*> children;
    for (const auto& entry : groups_)
      if (entry.second.parentid == parent) children.push_back(&entry.second);
    const int from = std::max(0, PeerInt(body["fromid"]));
    const int num = PeerInt(body["num"]) > 0 ? PeerInt(body["num"]) : 50;
    const int total = static_cast<int>(children.size());
    const int end = std::min(total, from + num);
    Json::Value result = PeerOkResult();
    result["child"] = Json::Value(Json::arrayValue);
    for (int i = from; i < end; ++i) {
      const TPeerGroup& c = *children[static_cast<size_t>(i)];
      Json::Value e;
      e["groupid"] = c.groupId;
      e["groupname"] = c.name;
      e["grouplogo"] = c.logo;
      e["nick"] = "nick in " + c.name;
      e["membercount"] = static_cast<int>(c.members.size());
      e["title"] = c.title;
      result["child"].append(e);
    }
    result["endid"] = end < total ? end : 0;
    return PeerResultReply(result);
  };

  // The members of this group that are in other groups too, with those groups.
  commands_["getdeduplicate"] = [this](const Json::Value& body) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = groups_.find(body["groupid"].asString());
    if (it == groups_.end()) return PeerCodeReply(0, "no such group");
    Json::Value result = PeerOkResult();
    result["deduplicate"] = Json::Value(Json::arrayValue);
    for (const auto& member : it->second.members) {
      if (member.first == Actor()) continue;
      Json::Value shared(Json::arrayValue);
      for (const auto& [id, other] : groups_)
        if (id != it->first && other.members.count(member.first)) shared.append(id);
      if (shared.empty()) continue;
      Json::Value e;
      e["id"] = member.first;
      e["groups"] = shared;
      result["deduplicate"].append(e);
    }
    return PeerResultReply(result);
  };
  commands_["deduplicate"] = onGroup([](TPeerGroup&, const Json::Value&) { return PeerResultReply(PeerOkResult()); });
}
