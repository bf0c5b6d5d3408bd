// The group server's commands that change or report the model: create,
// joining, leaving, members and roles, settings, read states, approvals, and
// the pages of the groups a user belongs to.
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "group_service.h"
#include "peer_json.h"

namespace {

constexpr char kCreateTime[] = "2026-12-01 09:30:00";

// What a group just joined looks like in a reply (or one element of one).
Json::Value JoinedElement(const TPeerGroup& g, const char* screenshotName) {
  Json::Value e = PeerGroupFields(g);
  e["groupid"] = g.groupId;
  e["time"] = g.entrytime.empty() ? kCreateTime : g.entrytime;
  e["grouplogo"] = g.logo;
  e["topmsg"] = PeerPercentEncode(g.topmsg);
  e[screenshotName] = g.banscreenshot;
  return e;
}

// The refusal of a group text longer than the program's input for it
// takes, or of a logo address or pinned message longer than their bounds;
// none when every text fits. The notice is the "content" of its JSON
// object (or the whole text when it is none).
std::optional<TPeerReply> OverLong(const Json::Value& body) {
  if (body["logo"].asString().size() > TPeerGroupService::kLogoLimit) return PeerCodeReply(0, "The logo address is too long");
  if (PeerPercentDecode(body["topmsg"].asString()).size() > TPeerGroupService::kTopMsgLimit)
    return PeerCodeReply(0, "The pinned message is too long");
  std::string board = body["groupboard"].asString();
  const Json::Value parsed = body.isMember("groupboard") ? ParsePeerJson(board) : Json::Value();
  if (parsed.isObject() && parsed["content"].isString()) board = parsed["content"].asString();
  if (PeerUtf16Length(body["groupname"].asString()) > TPeerGroupService::kNameLimit)
    return PeerCodeReply(0, "The group name is too long");
  if (PeerUtf16Length(body["info"].asString()) > TPeerGroupService::kInfoLimit)
    return PeerCodeReply(0, "The introduction is too long");
  if (PeerUtf16Length(board) > TPeerGroupService::kBoardLimit) return PeerCodeReply(0, "The notice is too long");
  return std::nullopt;
}

const TPeerGroupRule kAnyone;
const TPeerGroupRule kManagers{TPeerGroupRole::kManager, {}, {}};

}  // namespace

void TPeerGroupService::AddModelCommands() {
  commands_["create"] = {kAnyone, [this](const Json::Value& body) {
    const std::string id = body["groupaccount"].asString();
    if (std::optional<TPeerReply> refused = OverLong(body)) return *refused;
    TPeerGroup g;
    g.groupId = id;
    g.name = body["groupname"].asString();
    g.info = body["info"].asString();
    g.logo = body["logo"].asString();
    g.surl = "http://127.0.0.1/g/" + id;
    g.type = PeerInt(body["type"]);
    Json::Value users(Json::arrayValue);
    std::function<void(const std::string&)> hook;
    std::string time;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      std::vector<std::string> everyone = PeerIdsOf(body["user"]);
      everyone.push_back(Actor());
      if (std::optional<TPeerReply> refused = AccountsRefusal(everyone, kPeerGroupMaxMembers)) return *refused;
      // Serving many accounts, only a group account handed to the caller
      // and held by no group yet is made into a group.
      if (accountOf_) {
        std::vector<std::string>& handed = reserved_[Actor()];
        auto mine = std::find(handed.begin(), handed.end(), id);
        if (mine == handed.end() || groups_.count(id)) {
          if (handed.empty()) reserved_.erase(Actor());
          return PeerCodeReply(kNotAllowed, "This group account was not handed to you");
        }
        handed.erase(mine);
        if (handed.empty()) reserved_.erase(Actor());
      }
      g.members[Actor()] = 1;
      for (const std::string& user : PeerIdsOf(body["user"])) {
        g.members.emplace(user, 3);
        Json::Value added;
        added["id"] = user;
        added["status"] = 1;
        users.append(added);
      }
      groups_[id] = g;
      hook = beforeCreateReply_;
      time = Now();
      // The members the creator brought in learn of the group; the
      // creator's own device records it from this reply.
      std::vector<std::string> others;
      for (const auto& member : g.members)
        if (member.first != Actor()) others.push_back(member.first);
      Json::Value notice = Notice(g, "create", Actor(), others);
      notice["groupname"] = g.name;
      notice["logo"] = g.logo;
      notice["time"] = time;
      notice["parentid"] = "";
      notice["type"] = g.type;
      notice["surl"] = g.surl;
      notice["membercount"] = static_cast<int>(g.members.size());
      Queue(g, notice, others);
    }
    if (hook) hook(id);
    Json::Value result = PeerOkResult();
    result["groupid"] = id;
    result["time"] = time;
    result["logo"] = g.logo;
    result["maxmember"] = g.maxmember;
    result["surl"] = g.surl;
    result["membercount"] = static_cast<int>(g.members.size());
    result["version"] = g.version;
    result["type"] = g.type;
    result["userid"] = Actor();
    result["parentid"] = "";
    result["parentname"] = "";
    result["parentlogo"] = "";
    result["path"] = "/" + id;
    result["groupname"] = g.name;
    result["user"] = users;
    return PeerResultReply(result);
  }};

  // A join by the group's id or its link: a member stays what it is.
  for (const char* join : {"join", "joinurl"}) {
    commands_[join] = {kAnyone, [this](const Json::Value& body) {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = groups_.find(body["groupid"].asString());
      if (it == groups_.end()) return PeerCodeReply(0, "no such group");
      TPeerGroup& g = it->second;
      if (!g.members.count(Actor())) {
        if (std::optional<TPeerReply> refused = JoinRefusal(g, Actor())) return *refused;
        AddMember(g, Actor());
      }
      Json::Value result = JoinedElement(g, "screenshot");
      result["cmd"] = "OK";
      result["role"] = g.members.at(Actor());
      return PeerResultReply(result);
    }};
  }

  // The groups the caller may join, joined; the others are left out.
  commands_["multijoin"] = {kAnyone, [this](const Json::Value& body) {
    std::lock_guard<std::mutex> lock(mutex_);
    Json::Value result = PeerOkResult();
    result["group"] = Json::Value(Json::arrayValue);
    for (const std::string& id : PeerIdsOf(body["group"])) {
      auto it = groups_.find(id);
      if (it == groups_.end()) continue;
      if (!it->second.members.count(Actor())) {
        if (JoinRefusal(it->second, Actor())) continue;
        AddMember(it->second, Actor());
      }
      result["group"].append(JoinedElement(it->second, "banscreenshot"));
    }
    result["surl"] = "http://127.0.0.1/multi";
    result["title"] = 2;
    return PeerResultReply(result);
  }};

  commands_["getversion"] = {kAnyone, [this](const Json::Value&) {
    std::lock_guard<std::mutex> lock(mutex_);
    Json::Value result = PeerOkResult();
    result["group"] = Json::Value(Json::arrayValue);
    for (const auto& [id, g] : groups_) {
      auto member = g.members.find(Actor());
      if (member == g.members.end()) continue;
      Json::Value e;
      e["groupid"] = id;
      e["membercount"] = static_cast<int>(
          std::count_if(g.members.begin(), g.members.end(), [](const auto& m) { return m.second > 0; }));
      e["role"] = member->second;
      e["nick"] = "nick in " + g.name;
      result["group"].append(e);
    }
    return PeerResultReply(result);
  }};

  commands_["msgstatus"] = {kAnyone, [this](const Json::Value& body) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = groups_.find(body["groupid"].asString());
    if (it == groups_.end()) return PeerCodeReply(0, "no such group");
    const TPeerGroup& g = it->second;
    Json::Value result = PeerOkResult();
    result["read"] = static_cast<int>(g.readTo.size());
    result["unread"] = static_cast<int>(g.members.size() - g.readTo.size());
    result["msgids"] = Json::Value(Json::objectValue);
    for (const auto& [account, msgid] : g.readTo) result["msgids"][account] = static_cast<Json::Int64>(msgid);
    return PeerResultReply(result);
  }};

  commands_["remove"] = {{TPeerGroupRole::kManager, {"user"}, {}}, [this](const Json::Value& body) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = groups_.find(body["groupid"].asString());
    if (it == groups_.end()) return PeerCodeReply(0, "no such group");
    TPeerGroup& g = it->second;
    std::vector<std::string> everyone;
    for (const auto& member : g.members) everyone.push_back(member.first);
    std::vector<std::string> removed;
    for (const std::string& id : PeerIdsOf(body["user"])) {
      if (g.members.erase(id) == 0) continue;
      removed.push_back(id);
      g.removed.insert(id);
    }
    Json::Value result = PeerOkResult();
    result["membercount"] = static_cast<int>(g.members.size());
    if (!removed.empty()) {
      // Everyone who was in the group hears of it, the removed included;
      // each removed member also hears that it is out.
      Json::Value notice = Notice(g, "removeuser", Actor(), removed);
      notice["membercount"] = result["membercount"];
      AddNames(notice, removed);
      Queue(g, notice, everyone);
      Json::Value out = Notice(g, "remove", Actor(), removed);
      out["membercount"] = result["membercount"];
      Queue(g, out, removed);
    }
    return PeerResultReply(result);
  }};

  commands_["grantuser"] = {{TPeerGroupRole::kOwner, {}, {"owner"}}, [this](const Json::Value& body) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = groups_.find(body["groupid"].asString());
    if (it == groups_.end()) return PeerCodeReply(0, "no such group");
    TPeerGroup& g = it->second;
    const std::vector<std::string> owners = PeerIdsOf(body["owner"]);
    // A new owner takes the place of the previous one, who stays a member
    // and hears it as every member made one does.
    Json::Value granted = body;
    if (!owners.empty()) {
      for (auto& member : g.members) {
        if (member.second != 1 || std::find(owners.begin(), owners.end(), member.first) != owners.end()) continue;
        member.second = 3;
        granted["member"].append(Json::Value(Json::objectValue))["id"] = member.first;
      }
    }
    for (const std::string& id : owners) g.members[id] = 1;
    for (auto [list, role] : {std::pair{"admin", 2}, {"member", 3}}) {
      for (const std::string& id : PeerIdsOf(body[list])) {
        auto member = g.members.find(id);
        if (member != g.members.end()) member->second = role;
      }
    }
    // The member mute holds members only: a new owner or admin speaks and
    // stands in no mute list that nobody could free it from. The group
    // hears of it as of any lifted mute; no switch of the group changes.
    Json::Value lifted;
    for (const auto& [account, role] : g.members) {
      if (role < 3 && g.banned.erase(account)) lifted["allow"].append(Json::Value(Json::objectValue))["id"] = account;
    }
    g.banuser = g.banned.empty() ? 0 : 1;
    NoticeGrants(g, granted);
    NoticeBans(g, g, lifted);
    return PeerResultReply(PeerOkResult());
  }};

  commands_["set"] = {kManagers, [this](const Json::Value& body) {
    if (std::optional<TPeerReply> refused = OverLong(body)) return *refused;
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = groups_.find(body["groupid"].asString());
    if (it == groups_.end()) return PeerCodeReply(0, "no such group");
    TPeerGroup& g = it->second;
    if (body.isMember("groupname")) {
      g.name = body["groupname"].asString();
      g.fullspell = "spell of " + g.name;
      g.initspell = g.name.substr(0, 1);
    }
    if (body.isMember("info")) g.info = body["info"].asString();
    if (body.isMember("groupboard")) g.board = body["groupboard"].asString();
    if (body.isMember("type")) g.type = PeerInt(body["type"]);
    if (body.isMember("logo")) g.logo = body["logo"].asString();
    // Of a repeated member the parser keeps the last: the encoded copy.
    if (body.isMember("topmsg")) g.topmsg = PeerPercentDecode(body["topmsg"].asString());
    ++g.version;
    NoticeSet(g, body);
    Json::Value result = PeerOkResult();
    // The changed member comes back as sent.
    for (const char* name : {"groupname", "info", "groupboard", "type", "coinname", "topmsg"})
      if (body.isMember(name)) result[name] = body[name];
    result["fullspell"] = g.fullspell;
    result["initspell"] = g.initspell;
    result["logo"] = g.logo;
    return PeerResultReply(result);
  }};

  commands_["leave"] = {kAnyone, [this](const Json::Value& body) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = groups_.find(body["groupid"].asString());
    if (it != groups_.end() && it->second.members.count(Actor()) > 0) QueueLeave(it->second, Actor());
    return PeerResultReply(PeerOkResult());
  }};

  commands_["approve"] = {kAnyone, [](const Json::Value& body) {
    Json::Value result = PeerOkResult();
    Json::Value status;
    status["id"] = body["id"];
    status["status"] = body["status"];
    result["status"].append(status);
    return PeerResultReply(result);
  }};

  commands_["msgack"] = {kAnyone, [](const Json::Value&) { return PeerResultReply(PeerOkResult()); }};

  // The user service's rename of the own nick in the groups.
  commands_["setname"] = {kAnyone, [](const Json::Value&) { return PeerCodeReply(1, "OK"); }};
}

TPeerReply TPeerGroupService::JointPage(const Json::Value& body) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::vector<const TPeerGroup*> shared = GroupsOf(body["userid"].asString());
  const int from = PeerInt(body["fromid"]);
  const int page = from / pageSize_ + 1;
  if (std::optional<TPeerReply> failed = PageFaultReply(page)) return *failed;
  Json::Value result = PeerOkResult();
  result["group"] = Json::Value(Json::arrayValue);
  const int end = std::min<int>(from + pageSize_, static_cast<int>(shared.size()));
  for (int i = from; i < end; ++i)
    result["group"].append(JoinedElement(*shared[static_cast<size_t>(i)], "banscreenshot"));
  SetPageEnd(result, from, end, static_cast<int>(shared.size()), page);
  return PeerResultReply(result);
}
