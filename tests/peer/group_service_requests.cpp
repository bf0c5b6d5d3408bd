// The group server's commands for members, bans, join codes, pages of
// members, child groups and the group's lifecycle, answered from the model.
#include <algorithm>
#include <cstdint>
#include <ctime>
#include <optional>
#include <functional>
#include <string>
#include <vector>

#include "group_service.h"
#include "peer_json.h"

namespace {

// A time of the clock ("YYYY-MM-DD hh:mm:ss") as seconds, and back.
int64_t ClockSeconds(const std::string& time) {
  // Zeroed because strptime fills only the fields its format names. The time is read as UTC by
  // timegm and written back as UTC by ClockTime, so the local zone and summer time do not shift
  // it. Text that does not parse gives 0.
  std::tm parts{};
  if (!strptime(time.c_str(), "%Y-%m-%d %H:%M:%S", &parts)) return 0;
  return static_cast<int64_t>(timegm(&parts));
}

// The reverse of ClockSeconds; setcode uses the pair to add seconds to a clock text, so 09:30:00
// plus 300 seconds gives 09:35:00.
std::string ClockTime(int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm parts{};
  gmtime_r(&t, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
  return text;
}

// A code as the program's four boxes take it: four ASCII digits.
bool IsCode(const std::string& code) {
  // Compares with '0' and '9' directly, so the locale plays no part. "0042" passes with its
  // leading zeros, which is why codes stay text; an empty code fails on its length.
  return code.size() == 4 && std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// True while the group's code names it: it has one, it has not run out at
// the clock's time `now`, and the group is not destroyed.
bool CodeLasts(const TPeerGroup& g, const std::string& now) {
  // The times are compared as text, which matches their order in time because every field is
  // zero-padded and the largest unit comes first. The code is over at codeUntil itself, not a
  // second later. An empty codeUntil means no end.
  return !g.gone && !g.code.empty() && (g.codeUntil.empty() || now < g.codeUntil);
}

}  // namespace

// Seconds left, never below 0: until 09:35:00 at 09:30:00 gives 300. A code without an end shows
// the full kCodeSeconds each time.
int PeerCodeCountdown(const TPeerGroup& g, const std::string& now) {
  if (g.codeUntil.empty()) return TPeerGroupService::kCodeSeconds;
  return static_cast<int>(std::max<int64_t>(0, ClockSeconds(g.codeUntil) - ClockSeconds(now)));
}

namespace {

// A page of `accounts` from "fromid", "num" long (20 when not given), under
// `name`, with "endid" the next start or 0 on the last page.
Json::Value Page(const std::vector<std::pair<std::string, int>>& accounts, const Json::Value& body,
                 const char* name, const std::function<Json::Value(const std::string&, int)>& element) {
  // With 45 accounts and no "num", fromid 0 gives entries 0 to 19 and endid 20, fromid 20 gives
  // endid 40, and fromid 40 gives the last five with endid 0. A start beyond the list gives an
  // empty array and endid 0; a negative one counts as 0.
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

// Only the names, the role and the ids depend on the member; the other fields are constants.
// "userid" is the part of the account before '@'. Names may come from nameOf_, so the callers hold
// mutex_.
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

// Fills commands_ with handlers that keep `this`, so the service must outlive them. Handlers made
// by onGroup run with mutex_ held and must not call anything that locks it, such as Flush or
// MemberJoins; they only queue their notices.
void TPeerGroupService::AddRequestCommands() {
  auto element = [this](const std::string& account, int role) { return MemberElement(account, role); };
  // Runs `answer` on the command's group under the lock; code 0 when the
  // group is unknown.
  // The command of a group under the lock, by its rule; code 0 when the
  // group is unknown.
  auto onGroup = [this](TPeerGroupRule rule, std::function<TPeerReply(TPeerGroup&, const Json::Value&)> answer) {
    // `answer` is captured by value because the handler lives on after this function has returned.
    return RuledCommand{std::move(rule), [this, answer](const Json::Value& body) {
                          std::lock_guard<std::mutex> lock(mutex_);
                          auto it = groups_.find(body["groupid"].asString());
                          if (it == groups_.end()) return PeerCodeReply(0, "no such group");
                          return answer(it->second, body);
                        }};
  };
  const TPeerGroupRule anyone;
  const TPeerGroupRule managers{TPeerGroupRole::kManager, {}, {}};

  // A code lasts kCodeSeconds from when a manager sets it. It is four
  // digits, as the program's boxes take it, and names one group while it
  // lasts.
  commands_["setcode"] = onGroup(managers, [this](TPeerGroup& g, const Json::Value& body) {
    const std::string code = body["code"].asString();
    if (!IsCode(code)) return PeerCodeReply(0, "A code is four digits");
    // The group itself is left out of the search, so a manager can set the same code again and so
    // renew its time.
    if (CodeHolder(code, &g)) return PeerCodeReply(kCodeTaken, kCodeTakenText);
    g.code = code;
    // The end is stored as clock text, the form CodeLasts compares with the current time.
    g.codeUntil = ClockTime(ClockSeconds(Now()) + kCodeSeconds);
    Json::Value result = PeerOkResult();
    result["code"] = g.code;
    result["countdown"] = PeerCodeCountdown(g, Now());
    return PeerResultReply(result);
  });
  // The code in force with its time left, or a result without one: a code
  // comes only from "setcode", never from asking.
  commands_["getcode"] = onGroup(managers, [this](TPeerGroup& g, const Json::Value&) {
    Json::Value result = PeerOkResult();
    // A code that has run out is still stored in the group, so it has to be tested here and not
    // just for being empty.
    if (CodeLasts(g, Now())) {
      result["code"] = g.code;
      result["countdown"] = PeerCodeCountdown(g, Now());
    }
    return PeerResultReply(result);
  });
  commands_["removecode"] = onGroup(managers, [](TPeerGroup& g, const Json::Value&) {
    // An empty code never passes CodeLasts, so another group can take the old one at once. Asking
    // for it then counts as a wrong code, not an expired one.
    g.code.clear();
    g.codeUntil.clear();
    return PeerResultReply(PeerOkResult());
  });
  // These two go without onGroup because the group is found from the code, not from "groupid";
  // LookUpCode and JoinByCode take the lock themselves.
  commands_["getinfobycode"] = {anyone, [this](const Json::Value& body) { return LookUpCode(body); }};
  commands_["getbycode"] = {anyone, [this](const Json::Value& body) { return JoinByCode(body); }};

  commands_["deny"] = onGroup({TPeerGroupRole::kManager, {"user"}, {}}, [this](TPeerGroup& g, const Json::Value& body) {
    const std::vector<std::string> ids = PeerIdsOf(body["user"]);
    // Checked before the first insert, so a refused list leaves the denied accounts as they were.
    if (std::optional<TPeerReply> refused = AccountsRefusal(ids, kPeerGroupMaxMembers)) return *refused;
    for (const std::string& id : ids) g.denied.insert(id);
    return PeerResultReply(PeerOkResult());
  });
  // Frees child groups of this group only: a list naming any other group
  // changes nothing.
  commands_["release"] = onGroup({TPeerGroupRole::kOwner, {}, {}}, [this](TPeerGroup& g, const Json::Value& body) {
    const std::string childList = body["childid"].asString();
    // Children are gathered first and freed only after the whole list has passed. This also lets a
    // repeated id through, since its parentid is still set when it comes up again.
    std::vector<TPeerGroup*> children;
    size_t start = 0;
    // The test is <= so that the text after the last comma is looked at even when empty. For "a,b"
    // the starts are 0 and 2, then 4 ends the loop; "a," also looks up an empty id.
    while (start <= childList.size()) {
      // Without another comma find returns npos, which min turns into the end of the list.
      const size_t comma = std::min(childList.find(',', start), childList.size());
      auto child = groups_.find(childList.substr(start, comma - start));
      if (child == groups_.end() || child->second.parentid != g.groupId)
        return PeerCodeReply(kNotAllowed, "Only the group's own child groups can be released");
      children.push_back(&child->second);
      start = comma + 1;
    }
    for (TPeerGroup* child : children) child->parentid.clear();
    return PeerResultReply(PeerOkResult());
  });
  commands_["destroy"] = onGroup({TPeerGroupRole::kOwner, {}, {}}, [this](TPeerGroup& g, const Json::Value&) {
    // The group stays in the map with its members, so the notice below still reaches all of them
    // although it reports a count of 0. From here on CodeLasts rejects its code.
    g.gone = true;
    Json::Value notice = Notice(g, "destroy", Actor(), {});
    notice["membercount"] = 0;
    QueueToMembers(g, notice);
    return PeerResultReply(PeerOkResult());
  });

  // Status 1: added; 2: already a member. An account a manager adds may
  // join on its own again.
  commands_["adduser"] = onGroup(managers, [this](TPeerGroup& g, const Json::Value& body) {
    const std::vector<std::string> ids = PeerIdsOf(body["user"]);
    // Only accounts not yet in the group need room, so naming existing members again does not use
    // up places.
    std::vector<std::string> newcomers;
    for (const std::string& id : ids)
      if (!g.members.count(id)) newcomers.push_back(id);
    // The sizes are unsigned, so the difference is taken only when there is room: 205 members with
    // a maximum of 200 give 0, not a huge number.
    const size_t room = g.members.size() < static_cast<size_t>(g.maxmember) ? g.maxmember - g.members.size() : 0;
    if (std::optional<TPeerReply> refused = AccountsRefusal(newcomers, room)) return *refused;
    Json::Value result = PeerOkResult();
    result["user"] = Json::Value(Json::arrayValue);
    std::vector<std::string> added;
    for (const std::string& id : ids) {
      Json::Value user;
      user["id"] = id;
      // Read before the emplace below, which would otherwise make every status 2. An id listed
      // twice gets 1 first and 2 the second time.
      user["status"] = g.members.count(id) ? 2 : 1;
      // New members get role 3. emplace leaves an existing entry alone, so an owner or manager
      // named here keeps the role.
      if (g.members.emplace(id, 3).second) added.push_back(id);
      g.removed.erase(id);
      g.denied.erase(id);
      result["user"].append(user);
    }
    result["membercount"] = static_cast<int>(g.members.size());
    if (!added.empty()) {
      Json::Value notice = Notice(g, "addeduser", Actor(), added);
      notice["membercount"] = result["membercount"];
      AddNames(notice, added);
      // The newcomers are members by now, so they receive this notice as well as the "add" one
      // that follows, which goes to them alone.
      QueueToMembers(g, notice);
      Json::Value in = Notice(g, "add", Actor(), added);
      in["membercount"] = result["membercount"];
      in["groupname"] = g.name;
      in["time"] = Now();
      Queue(g, in, added);
    }
    return PeerResultReply(result);
  });
  commands_["banuser"] = onGroup({TPeerGroupRole::kManager, {"ban", "allow"}, {}, {"ban"}}, [this](TPeerGroup& g, const Json::Value& body) {
    // NoticeBans compares this copy with the changed group, so it has to be taken before any flag
    // is written.
    const TPeerGroup before = g;
    for (auto [name, flag] : {std::pair{"all", &g.banall}, {"url", &g.banurl}, {"pic", &g.banpic},
                              {"chat", &g.banchat}, {"screenshot", &g.banscreenshot}}) {
      if (body.isMember(name)) *flag = PeerInt(body[name]);
    }
    for (const std::string& id : PeerIdsOf(body["ban"])) g.banned.insert(id);
    // Runs after the bans, so an account in both lists ends up allowed.
    for (const std::string& id : PeerIdsOf(body["allow"])) g.banned.erase(id);
    // Derived from the set: 1 while at least one account is barred, else 0.
    g.banuser = g.banned.empty() ? 0 : 1;
    NoticeBans(before, g, body);
    return PeerResultReply(PeerOkResult());
  });

  commands_["getuser"] = onGroup(anyone, [element](TPeerGroup& g, const Json::Value& body) {
    return PeerResultReply(Page({g.members.begin(), g.members.end()}, body, "member", element));
  });
  commands_["getban"] = onGroup(anyone, [element](TPeerGroup& g, const Json::Value& body) {
    std::vector<std::pair<std::string, int>> banned;
    // An account may be banned without being a member; it is then shown with role 3, the ordinary
    // member's.
    for (const std::string& id : g.banned) banned.emplace_back(id, g.members.count(id) ? g.members.at(id) : 3);
    return PeerResultReply(Page(banned, body, "member", element));
  });
  // Every member but the owners counts as inactive.
  commands_["getunactive"] = onGroup(anyone, [element](TPeerGroup& g, const Json::Value& body) {
    std::vector<std::pair<std::string, int>> idle;
    for (const auto& member : g.members)
      if (member.second != 1) idle.push_back(member);
    return PeerResultReply(Page(idle, body, "user", element));
  });
  // Members whose nick contains the typed text; "ban" 1 looks among the
  // banned only.
  commands_["search"] = onGroup(anyone, [this, element](TPeerGroup& g, const Json::Value& body) {
    const std::string text = body["nick"].asString();
    std::vector<std::pair<std::string, int>> hits;
    for (const auto& member : g.members) {
      if (PeerInt(body["ban"]) == 1 && !g.banned.count(member.first)) continue;
      // The match respects case and may start anywhere in the nick. An empty text is found in
      // every nick, so it returns all members that pass the ban filter.
      if (MemberNick(member.first).find(text) != std::string::npos) hits.push_back(member);
    }
    return PeerResultReply(Page(hits, body, "user", element));
  });
  // Answers for members only. It extends the element used in the lists with "cmd" and the member's
  // own ban state.
  commands_["getuserinfo"] = onGroup(anyone, [this](TPeerGroup& g, const Json::Value& body) {
    const std::string account = body["userid"].asString();
    auto member = g.members.find(account);
    if (member == g.members.end()) return PeerCodeReply(0, "no such member");
    Json::Value result = MemberElement(account, member->second);
    result["cmd"] = "OK";
    result["banuser"] = g.banned.count(account) ? 1 : 0;
    return PeerResultReply(result);
  });

  // Takes the lock itself and does not look up the parent, so an unknown group gives an empty list
  // and not code 0. Paging works as in Page, but with 50 entries when "num" is missing or not
  // positive.
  commands_["getchild"] = {anyone, [this](const Json::Value& body) {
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
  }};

  // The members of this group that are in other groups too, with those groups.
  commands_["getdeduplicate"] = {anyone, [this](const Json::Value& body) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = groups_.find(body["groupid"].asString());
    if (it == groups_.end()) return PeerCodeReply(0, "no such group");
    Json::Value result = PeerOkResult();
    result["deduplicate"] = Json::Value(Json::arrayValue);
    // Goes through all groups for each member. The caller is skipped, and a member found in no
    // other group is left out of the answer.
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
  }};
  commands_["deduplicate"] = onGroup(managers, [](TPeerGroup&, const Json::Value&) { return PeerResultReply(PeerOkResult()); });
}

// Returns the group, or null with `refusal` set, so callers may read `refusal` only after a null.
// The caller holds mutex_ for as long as it uses the pointer. Old failures are dropped first, then
// the limit is applied, then the code is looked up.
TPeerGroup* TPeerGroupService::GroupOfCode(const std::string& code, std::optional<TPeerReply>* refusal) {
  const int64_t now = ClockSeconds(Now());
  auto tried = failedLookups_.find(Actor());
  if (tried != failedLookups_.end()) {
    // Failures are appended as they happen, so the oldest is at the front and dropping can stop at
    // the first one still inside kCodeTriesSeconds.
    std::deque<int64_t>& failures = tried->second;
    while (!failures.empty() && now - failures.front() >= kCodeTriesSeconds) failures.pop_front();
    if (failures.empty()) {
      // Removes the account's entry once it has no recent failures, so the map does not keep
      // everyone who ever mistyped a code.
      failedLookups_.erase(tried);
    } else if (failures.size() >= static_cast<size_t>(kCodeTries)) {
      *refusal = PeerCodeReply(0, kCodeTriesText);
      return nullptr;
    }
  }
  // CodeHolder returns a const group; the lookup by id gives the changeable one that JoinByCode
  // needs.
  if (const TPeerGroup* holder = CodeHolder(code, nullptr)) return &groups_.at(holder->groupId);
  // No lasting code matched, so a group that still stores this code and is not destroyed must have
  // outlived its time. The empty text is excluded because groups without a code store just that.
  const bool ranOut = !code.empty() && std::any_of(groups_.begin(), groups_.end(), [&code](const auto& entry) {
    return !entry.second.gone && entry.second.code == code;
  });
  *refusal = PeerCodeReply(ranOut ? kCodeExpired : kWrongCode, "OK");
  // Expired and wrong codes both count towards the limit, and a later success does not clear them.
  failedLookups_[Actor()].push_back(now);
  return nullptr;
}

const TPeerGroup* TPeerGroupService::CodeHolder(const std::string& code, const TPeerGroup* except) const {
  // Read once, so that all groups are judged at the same moment.
  const std::string now = Now();
  for (const auto& [id, g] : groups_) {
    if (&g != except && g.code == code && CodeLasts(g, now)) return &g;
  }
  return nullptr;
}

// The group of a code with the caller's role in it (0 outside it) and its
// owner's name and face.
TPeerReply TPeerGroupService::LookUpCode(const Json::Value& body) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::optional<TPeerReply> refusal;
  const TPeerGroup* g = GroupOfCode(body["code"].asString(), &refusal);
  if (!g) return *refusal;
  std::string owner;
  for (const auto& [account, role] : g->members)
    if (role == 1) owner = account;
  Json::Value result = PeerOkResult();
  result["groupid"] = g->groupId;
  result["groupname"] = g->name;
  result["logo"] = g->logo;
  result["title"] = g->title;
  result["info"] = g->info;
  result["membercount"] = static_cast<int>(g->members.size());
  // A negative role becomes 0, the value for a caller outside the group.
  result["role"] = std::max(0, RoleOf(*g, Actor()));
  result["ownername"] = owner.empty() ? "" : MemberName(owner);
  result["ownerlogo"] = "";
  return PeerResultReply(result);
}

// The caller joins the group of a code, or waits for the gate's decision.
TPeerReply TPeerGroupService::JoinByCode(const Json::Value& body) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::optional<TPeerReply> refusal;
  TPeerGroup* g = GroupOfCode(body["code"].asString(), &refusal);
  if (!g) return *refusal;
  const std::string account = Actor();
  // A member who enters the code again skips the checks and the gate and gets the same answer as
  // one who has just joined.
  if (!g->members.count(account)) {
    if (std::optional<TPeerReply> refused = JoinRefusal(*g, account)) return *refused;
    // Reached only when JoinRefusal has let the account pass. A reply from the gate ends the
    // command without adding the member; no reply lets the join go on. The gate runs with mutex_
    // held, so it must not lock it again.
    if (codeJoinGate_) {
      if (std::optional<TPeerReply> waiting = codeJoinGate_(g->groupId, account)) return *waiting;
    }
    AddMember(*g, account);
  }
  return PeerResultReply(JoinedResult(*g, account));
}

// Called after AddMember, so role and nick describe the account as a member. The fields set here
// overwrite those of the same name from PeerGroupFields.
Json::Value TPeerGroupService::JoinedResult(const TPeerGroup& g, const std::string& account) const {
  Json::Value result = PeerGroupFields(g);
  result["cmd"] = "OK";
  result["groupid"] = g.groupId;
  result["role"] = RoleOf(g, account);
  result["nick"] = MemberNick(account);
  return result;
}
