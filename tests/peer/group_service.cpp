/*
 * Models a group server that answers JSON commands from groups held in memory. Dispatch receives
 * each request, settles which account is acting, applies scripted refusals and faults, checks the
 * command's rule and then runs the command from a table that other services can extend. Groups can
 * also be set, edited or restored directly; those changes end in Keep, which hands the changed
 * groups to a keeper by comparing their records as text. One mutex guards the state, and helpers
 * such as Refusal, Actor, GroupsOf and Keep expect the caller to hold it.
 */
#include "group_service.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

#include "login_service.h"
#include "peer_json.h"
#include "peer_limits.h"

// Works on bytes, so a UTF-8 character becomes several escapes: "a b" gives "a%20b" and "é" gives
// "%C3%A9". The unsigned char keeps bytes above 127 from turning negative, which isalnum does not
// accept.
std::string PeerPercentEncode(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      // Room for '%', two hex digits and the terminating zero.
      char hex[4];
      snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

// A '%' without two hex digits after it is copied as it stands, and '+' is not turned into a
// space.
std::string PeerPercentDecode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // For "%41" at i = 0 the last digit sits at index 2, below the size 3, and it decodes to "A".
    // In "%4" the test 2 < 2 fails, so the text is copied. The digit checks also mean stoi gets
    // valid hex.
    if (text[i] == '%' && i + 2 < text.size() && isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Takes numbers sent either as JSON numbers or as text: "12" and 12 both give 12, "12ab" gives 12
// and "ab" gives 0. Fractions are cut off, and null, arrays and objects give 0.
int PeerInt(const Json::Value& value) {
  if (value.isString()) return atoi(value.asCString());
  if (value.isIntegral() || value.isDouble() || value.isBool()) return value.asInt();
  return 0;
}

Json::Value PeerOkResult() {
  Json::Value result;
  result["cmd"] = "OK";
  return result;
}

// Anything but an array gives no ids, so a rule in Refusal that names a list absent from the body
// has nothing to check. Order and duplicates are kept.
std::vector<std::string> PeerIdsOf(const Json::Value& list) {
  std::vector<std::string> ids;
  if (!list.isArray()) return ids;
  for (const Json::Value& item : list) ids.push_back(item["id"].asString());
  return ids;
}

namespace {

// The fields of a group's record besides its members' maps and sets.
const std::pair<const char*, std::string TPeerGroup::*> kRecordTexts[] = {
    {"groupid", &TPeerGroup::groupId},       {"name", &TPeerGroup::name},
    {"fullspell", &TPeerGroup::fullspell},   {"initspell", &TPeerGroup::initspell},
    {"logo", &TPeerGroup::logo},             {"info", &TPeerGroup::info},
    {"board", &TPeerGroup::board},           {"topmsg", &TPeerGroup::topmsg},
    {"surl", &TPeerGroup::surl},             {"parentid", &TPeerGroup::parentid},
    {"parentname", &TPeerGroup::parentname}, {"parentlogo", &TPeerGroup::parentlogo},
    {"entrytime", &TPeerGroup::entrytime},   {"code", &TPeerGroup::code},
    {"codeuntil", &TPeerGroup::codeUntil}};
// Both PeerGroupRecord and PeerGroupFromRecord walk these tables, so an entry added here is
// written and read back together. It also decides what Keep notices: a change in a field that is
// in no record does not reach the keeper.
const std::pair<const char*, int TPeerGroup::*> kRecordNumbers[] = {
    {"version", &TPeerGroup::version}, {"type", &TPeerGroup::type},
    {"title", &TPeerGroup::title},     {"maxmember", &TPeerGroup::maxmember},
    {"banall", &TPeerGroup::banall},   {"banurl", &TPeerGroup::banurl},
    {"banchat", &TPeerGroup::banchat}, {"banpic", &TPeerGroup::banpic},
    {"banmsg", &TPeerGroup::banmsg},   {"banscreenshot", &TPeerGroup::banscreenshot},
    {"banuser", &TPeerGroup::banuser}, {"banchild", &TPeerGroup::banchild}};
const std::pair<const char*, std::set<std::string> TPeerGroup::*> kRecordSets[] = {
    {"banned", &TPeerGroup::banned}, {"denied", &TPeerGroup::denied}, {"removed", &TPeerGroup::removed}};

}  // namespace

// Equal groups must give equal text, because Keep compares these strings. The sets are sorted and
// JSON objects order their keys, so the order of insertion does not show.
std::string PeerGroupRecord(const TPeerGroup& group) {
  Json::Value record(Json::objectValue);
  for (const auto& [name, field] : kRecordTexts) record[name] = group.*field;
  for (const auto& [name, field] : kRecordNumbers) record[name] = group.*field;
  for (const auto& [name, field] : kRecordSets) {
    // Set to an array first, so that an empty set is written as an empty array and not left out.
    record[name] = Json::Value(Json::arrayValue);
    for (const std::string& account : group.*field) record[name].append(account);
  }
  record["gone"] = group.gone;
  record["members"] = Json::Value(Json::objectValue);
  for (const auto& [account, role] : group.members) record["members"][account] = role;
  record["readto"] = Json::Value(Json::objectValue);
  // Message ids are written as 64-bit numbers and read back with asInt64; asInt would fail on ids
  // above 2147483647.
  for (const auto& [account, msgid] : group.readTo) record["readto"][account] = static_cast<Json::Int64>(msgid);
  return PeerJsonReply(record).body;
}

// Requires an object with a text groupid and the members and readto objects; otherwise nullopt.
// Other absent fields read as "", 0, false or an empty set, replacing whatever default the struct
// has.
std::optional<TPeerGroup> PeerGroupFromRecord(const std::string& text) {
  const Json::Value record = ParsePeerJson(text);
  if (!record.isObject() || !record["groupid"].isString() || !record["members"].isObject() ||
      !record["readto"].isObject())
    return std::nullopt;
  TPeerGroup group;
  for (const auto& [name, field] : kRecordTexts) group.*field = record[name].asString();
  for (const auto& [name, field] : kRecordNumbers) group.*field = record[name].asInt();
  for (const auto& [name, field] : kRecordSets)
    for (const Json::Value& account : record[name]) (group.*field).insert(account.asString());
  group.gone = record["gone"].asBool();
  for (const std::string& account : record["members"].getMemberNames())
    group.members[account] = record["members"][account].asInt();
  for (const std::string& account : record["readto"].getMemberNames())
    group.readTo[account] = record["readto"][account].asInt64();
  return group;
}

// One path serves every command; Dispatch picks by "cmd". The handler captures this, so the
// service must outlive the peer's use of it.
TPeerGroupService::TPeerGroupService(TestPeer& peer) {
  peer.SetHandler("/group/info/process.do", [this](const TPeerRequest& request) { return Dispatch(request); });
  commands_["getinfo"] = {{}, [this](const Json::Value& body) { return GetInfo(body); }};
  commands_["getupdate"] = {{}, [this](const Json::Value& body) { return GetUpdate(body); }};
  AddModelCommands();
  AddRequestCommands();
}

void TPeerGroupService::ClearInfoReplies() {
  std::lock_guard<std::mutex> lock(mutex_);
  infoReplies_.clear();
}

// Lasts until ClearCommandFaults. The command itself does not run while the fault is set, so the
// groups stay as they were.
void TPeerGroupService::SetCommandFault(const std::string& cmd, TPeerCommandFault fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  commandFaults_[cmd] = fault;
}

// Dispatch looks at refusals before faults, so with both set for a command the refusal is what the
// caller gets.
void TPeerGroupService::SetCommandRefusal(const std::string& cmd, int code) {
  std::lock_guard<std::mutex> lock(mutex_);
  refusals_[cmd] = code;
}

void TPeerGroupService::ClearCommandFaults() {
  std::lock_guard<std::mutex> lock(mutex_);
  commandFaults_.clear();
  refusals_.clear();
}

void TPeerGroupService::SetBeforeCreateReply(std::function<void(const std::string&)> hook) {
  std::lock_guard<std::mutex> lock(mutex_);
  beforeCreateReply_ = std::move(hook);
}

// Returns a copy, so it does not follow later changes. A disbanded group is still found, with gone
// set.
std::optional<TPeerGroup> TPeerGroupService::Group(const std::string& groupId) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = groups_.find(groupId);
  if (it == groups_.end()) return std::nullopt;
  return it->second;
}

// An existing command of that name is replaced together with its rule, whereas SetCommand keeps
// the rule.
void TPeerGroupService::AddCommand(const std::string& cmd, TPeerGroupRule rule, Command command) {
  std::lock_guard<std::mutex> lock(mutex_);
  commands_[cmd] = {std::move(rule), std::move(command)};
}

void TPeerGroupService::SetCommand(const std::string& cmd, Command command) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = commands_.find(cmd);
  if (it == commands_.end()) throw std::invalid_argument("group command without a rule: " + cmd);
  it->second.command = std::move(command);
}

// Returns a copy that can be called without the lock. A caller can thus take the present command
// and install, with SetCommand, one that wraps it.
TPeerGroupService::Command TPeerGroupService::CommandOf(const std::string& cmd) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = commands_.find(cmd);
  if (it == commands_.end()) throw std::invalid_argument("group command without a rule: " + cmd);
  return it->second.command;
}

// Keeps group accounts unique: false when the group exists or is already reserved for any account,
// including the one asking. With an empty account it only tests and reserves nothing.
bool TPeerGroupService::ReserveGroup(const std::string& groupAccount, const std::string& account) {
  constexpr size_t kKeptHandOuts = 8;
  std::lock_guard<std::mutex> lock(mutex_);
  if (groups_.count(groupAccount)) return false;
  for (const auto& [holder, handed] : reserved_)
    if (std::find(handed.begin(), handed.end(), groupAccount) != handed.end()) return false;
  if (account.empty()) return true;
  std::vector<std::string>& handed = reserved_[account];
  handed.push_back(groupAccount);
  // The ninth reservation of an account drops its oldest, which then becomes free for anyone
  // again.
  if (handed.size() > kKeptHandOuts) handed.erase(handed.begin());
  return true;
}

void TPeerGroupService::SetKnownAccount(std::function<bool(const std::string&)> known) {
  std::lock_guard<std::mutex> lock(mutex_);
  knownAccount_ = std::move(known);
}

void TPeerGroupService::SetCodeJoinGate(JoinGate gate) {
  std::lock_guard<std::mutex> lock(mutex_);
  codeJoinGate_ = std::move(gate);
}

// Replaces the whole group of that id, members and lists included; EditGroup is the way to change
// part of one.
void TPeerGroupService::SetGroup(TPeerGroup group) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string id = group.groupId;
  groups_[id] = std::move(group);
  Keep();
}

// The edit runs with mutex_ held, so it must not call the service's locking methods. It must also
// leave groupId alone, as the map's key would not follow. False means no such group; a disbanded
// one can still be edited.
bool TPeerGroupService::EditGroup(const std::string& groupId, const std::function<void(TPeerGroup&)>& edit) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = groups_.find(groupId);
  if (it == groups_.end()) return false;
  edit(it->second);
  Keep();
  return true;
}

void TPeerGroupService::SetKeeper(Keeper keep) {
  std::lock_guard<std::mutex> lock(mutex_);
  keeper_ = std::move(keep);
  kept_.clear();
  // The present state becomes the baseline, so the new keeper hears only of later changes, not of
  // the groups already here.
  for (const auto& [id, group] : groups_) kept_[id] = PeerGroupRecord(group);
}

// Groups with the same id are overwritten and others stay. Restoring before SetKeeper makes the
// restored groups part of its baseline; restoring afterwards reports those whose records differ.
void TPeerGroupService::Restore(const std::vector<TPeerGroup>& groups) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const TPeerGroup& group : groups) groups_[group.groupId] = group;
  Keep();
}

// Needs mutex_ held, and calls the keeper under it, so the keeper must not call back into the
// service. All changed groups go in one call, and none is made when nothing changed.
void TPeerGroupService::Keep() {
  if (!keeper_) return;
  std::vector<TPeerGroup> changed;
  for (const auto& [id, group] : groups_) {
    std::string record = PeerGroupRecord(group);
    // For a new group this creates an empty string, which differs from its record, so the group is
    // reported.
    std::string& kept = kept_[id];
    if (kept == record) continue;
    kept = std::move(record);
    changed.push_back(group);
  }
  if (!changed.empty()) keeper_(changed);
}

void TPeerGroupService::SetAccount(const std::string& account) {
  std::lock_guard<std::mutex> lock(mutex_);
  account_ = account;
}

// Once set, each request must resolve to an account and the commands' rules are applied. Without
// it, account_ acts for every request and Dispatch does not consult the rules.
void TPeerGroupService::SetAccountOf(AccountOf accountOf) {
  std::lock_guard<std::mutex> lock(mutex_);
  accountOf_ = std::move(accountOf);
}

namespace {
// The account of the request this thread is dispatching; empty outside one.
thread_local std::string tActor;
}  // namespace

// The thread-local name lets requests on different threads act as different accounts at once. The
// fallback reads account_, so the caller must hold mutex_.
std::string TPeerGroupService::Actor() const { return tActor.empty() ? account_ : tActor; }

void TPeerGroupService::SetPageSize(int groups) {
  std::lock_guard<std::mutex> lock(mutex_);
  // At least 1, because GetUpdate divides by it.
  pageSize_ = groups > 0 ? groups : 1;
}

// Pages count from 1, as GetUpdate works them out from "fromid" and the page size.
void TPeerGroupService::SetPageFault(int page, TPeerPageFault fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  pageFaults_[page] = fault;
}

void TPeerGroupService::ClearPageFaults() {
  std::lock_guard<std::mutex> lock(mutex_);
  pageFaults_.clear();
}

// An empty resultJson makes GetInfo answer with the code alone; otherwise the parsed JSON becomes
// the result.
void TPeerGroupService::SetInfoReply(const std::string& groupId, int code, const std::string& resultJson) {
  std::lock_guard<std::mutex> lock(mutex_);
  infoReplies_[groupId] = {code, resultJson};
}

std::vector<std::string> TPeerGroupService::Failures() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failures_;
}

// Takes the mutex in short blocks and releases it before calling accountOf or the command, since
// commands such as GetInfo lock it themselves and would otherwise deadlock.
TPeerReply TPeerGroupService::Dispatch(const TPeerRequest& request) {
  const Json::Value body = ParsePeerJson(request.body);
  if (!body.isObject()) {
    TPeerReply refused;
    refused.status = 400;  // no command can be read from it
    return refused;
  }
  const std::string cmd = body["cmd"].asString();
  Command command;
  TPeerGroupRule rule;
  AccountOf accountOf;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Copied once, so the whole request goes by the same resolver even if SetAccountOf is called
    // meanwhile.
    accountOf = accountOf_;
  }
  // The destructor clears the name on every way out, early returns and exceptions included, so the
  // next request on this thread does not inherit it.
  struct ActingAs {
    explicit ActingAs(std::string account) { tActor = std::move(account); }
    ~ActingAs() { tActor.clear(); }
  } acting(accountOf ? accountOf(request) : std::string());
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string transid = body["transid"].asString();
    if (!TPeerLoginService::ValidTransId(transid)) PeerKeepRecord(failures_, cmd + ": bad transid " + transid);
    // Comes before anything else is answered; an empty name would otherwise make Actor fall back
    // to account_.
    if (accountOf && tActor.empty()) return PeerCodeReply(0, "not signed in");
    // Tested before the command table, so even a command that is not registered can be given a
    // refusal or a fault.
    auto refusal = refusals_.find(cmd);
    if (refusal != refusals_.end()) return PeerCodeReply(refusal->second, "refused");
    auto fault = commandFaults_.find(cmd);
    if (fault != commandFaults_.end()) {
      TPeerReply reply;
      // The faults fail at different layers: kCode0 in the reply's code, kNotOk in the result's
      // "cmd", kNotJson in the body's format and kHttp500 in the status.
      switch (fault->second) {
        case TPeerCommandFault::kCode0:
          return PeerCodeReply(0, "refused");
        case TPeerCommandFault::kNotOk: {
          Json::Value result;
          result["cmd"] = "ERR_DENIED";
          return PeerResultReply(result);
        }
        case TPeerCommandFault::kNotJson:
          reply.body = "<html>busy</html>";
          return reply;
        case TPeerCommandFault::kHttp500:
          reply.status = 500;
          return reply;
      }
    }
    auto it = commands_.find(cmd);
    if (it != commands_.end()) {
      // Copied out so that it can run after the lock is released, even if SetCommand replaces it
      // meanwhile.
      command = it->second.command;
      rule = it->second.rule;
    }
  }
  if (!command) return PeerCodeReply(0, "unknown command");
  TPeerReply reply;
  try {
    if (accountOf) {
      // Refusal reads the groups, so it needs the lock; the block ends before the command takes it
      // again.
      std::lock_guard<std::mutex> lock(mutex_);
      if (std::optional<TPeerReply> refused = Refusal(rule, body)) return *refused;
    }
    reply = command(body);
  } catch (const std::exception& error) {
    // A request the model cannot read is the caller's fault: refused, and
    // kept among the failures a test checks.
    std::lock_guard<std::mutex> lock(mutex_);
    PeerKeepRecord(failures_, cmd + ": " + error.what());
    reply.status = 400;
    return reply;
  }
  // Reached only when the command returned normally, and with mutex_ free.
  Flush();
  // Every result names the group its command named.
  if (body.isMember("groupid")) {
    // The body is already text, so it is parsed, completed and written again. A result {"cmd":
    // "OK"} for group "7" gains "groupid": "7"; a reply without a result object, or with its own
    // groupid, is left alone.
    Json::Value answer = ParsePeerJson(reply.body);
    if (answer.isObject() && answer["result"].isObject() && !answer["result"].isMember("groupid")) {
      answer["result"]["groupid"] = body["groupid"];
      reply.body = PeerJsonReply(answer).body;
    }
  }
  return reply;
}

// Roles run 1 owner, 2 admin, 3 member, so a smaller number ranks higher. A rule for kAnyone ends
// here, without looking at the group or at the rule's lists.
std::optional<TPeerReply> TPeerGroupService::Refusal(const TPeerGroupRule& rule, const Json::Value& body) const {
  if (rule.caller == TPeerGroupRole::kAnyone) return std::nullopt;
  auto it = groups_.find(body["groupid"].asString());
  if (it == groups_.end() || it->second.gone) return PeerCodeReply(0, "no such group");
  const TPeerGroup& g = it->second;
  const int role = RoleOf(g, Actor());
  const int needed = static_cast<int>(rule.caller);
  if (role < 1) return PeerCodeReply(kNotAllowed, "You are not a member of this group");
  // With 2 needed, roles 1 and 2 pass and 3 is refused.
  if (role > needed)
    return PeerCodeReply(kNotAllowed, needed == 1 ? "Only the group's owner may do this"
                                                  : "Only the group's managers may do this");
  for (const std::string& list : rule.below) {
    for (const std::string& id : PeerIdsOf(body[list])) {
      const int targetRole = RoleOf(g, id);
      // An admin (2) may change a member (3), but not another admin, the owner or themselves.
      // Accounts outside the group have role -1 and pass; the members lists below are what refuses
      // those.
      if (targetRole >= 1 && targetRole <= role) return PeerCodeReply(kNotAllowed, "Only members below you can be changed");
    }
  }
  for (const std::string& list : rule.members) {
    for (const std::string& id : PeerIdsOf(body[list]))
      if (RoleOf(g, id) < 1) return PeerCodeReply(kNotAllowed, "The account is not a member of this group");
  }
  for (const std::string& list : rule.muted) {
    for (const std::string& id : PeerIdsOf(body[list])) {
      const int targetRole = RoleOf(g, id);
      // Holds whatever the caller's role, so even the owner cannot mute an admin.
      if (targetRole == 1 || targetRole == 2) return PeerCodeReply(kNotAllowed, "The owner and the admins cannot be muted");
    }
  }
  return std::nullopt;
}

std::optional<TPeerReply> TPeerGroupService::JoinRefusal(const TPeerGroup& group, const std::string& account) {
  if (group.gone) return PeerCodeReply(kGone, "The group was disbanded");
  // The message is "OK" here too, so the code alone tells the caller that the join was denied.
  if (group.denied.count(account) || group.removed.count(account)) return PeerCodeReply(kJoinDenied, "OK");
  return std::nullopt;
}

std::optional<TPeerReply> TPeerGroupService::AccountsRefusal(const std::vector<std::string>& accounts,
                                                             size_t room) const {
  // Accounts named twice count once: with room for 2, {a, a, b} passes. The set is built only when
  // the plain count is already too large.
  if (accounts.size() > room && std::set<std::string>(accounts.begin(), accounts.end()).size() > room)
    return PeerCodeReply(0, "Too many accounts for one group");
  // With no such function set, any account is accepted.
  if (knownAccount_) {
    for (const std::string& account : accounts)
      if (!knownAccount_(account)) return PeerCodeReply(0, "No such account");
  }
  return std::nullopt;
}

// Adds the member before building the notice, so the count includes the newcomer: a group of 4
// announces 5. The role is set to 3 even for an account already present. Locking and Keep are left
// to the caller.
void TPeerGroupService::AddMember(TPeerGroup& g, const std::string& account) {
  g.members[account] = 3;
  Json::Value content = Notice(g, "join", account, {account});
  content["membercount"] = static_cast<int>(g.members.size());
  content["groupname"] = g.name;
  content["time"] = Now();
  QueueToMembers(g, content);
}

// Gives -1 for an account outside the group, which is why callers test for a role below 1.
int TPeerGroupService::RoleOf(const TPeerGroup& group, const std::string& account) {
  auto it = group.members.find(account);
  return it == group.members.end() ? -1 : it->second;
}

// The fields that GetInfo and UpdateElement share. The top message is not among them, since both
// add it percent-encoded, and neither are the role and the owner and admin lists, whose form
// differs.
Json::Value PeerGroupFields(const TPeerGroup& g) {
  Json::Value e;
  e["groupname"] = g.name;
  e["fullspell"] = g.fullspell;
  e["initspell"] = g.initspell;
  e["logo"] = g.logo;
  e["info"] = g.info;
  e["groupboard"] = g.board;
  e["version"] = g.version;
  e["type"] = g.type;
  e["membercount"] = static_cast<int>(g.members.size());
  e["parentid"] = g.parentid;
  e["parentname"] = g.parentname;
  e["parentlogo"] = g.parentlogo;
  e["surl"] = g.surl;
  e["title"] = g.title;
  e["maxmember"] = g.maxmember;
  // The first entry names std::pair and so fixes the list's element type; the bare braces after it
  // convert to that type.
  for (auto [name, value] : {std::pair{"banall", g.banall}, {"banurl", g.banurl}, {"banchat", g.banchat},
                             {"banpic", g.banpic}, {"banmsg", g.banmsg}, {"banscreenshot", g.banscreenshot},
                             {"banuser", g.banuser}, {"banchild", g.banchild}}) {
    e[name] = value;
  }
  return e;
}


TPeerReply TPeerGroupService::GetInfo(const Json::Value& body) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string groupId = body["groupid"].asString();
  auto scripted = infoReplies_.find(groupId);
  // A scripted reply goes before the model, whether or not the group exists.
  if (scripted != infoReplies_.end()) {
    if (scripted->second.second.empty()) return PeerCodeReply(scripted->second.first, "scripted");
    Json::Value value;
    value["code"] = scripted->second.first;
    value["msg"] = "OK";
    value["result"] = ParsePeerJson(scripted->second.second);
    return PeerJsonReply(value);
  }
  auto it = groups_.find(groupId);
  // A disbanded group is answered like an unknown one here, while GetUpdate still lists it, with
  // status 1.
  if (it == groups_.end() || it->second.gone) return PeerCodeReply(-18, "no such group");
  const TPeerGroup& g = it->second;
  Json::Value value;
  value["code"] = 1;
  value["msg"] = "OK";
  // r refers into value, so filling it fills the reply.
  Json::Value& r = value["result"] = PeerGroupFields(g);
  r["cmd"] = "OK";
  r["topmsg"] = PeerPercentEncode(g.topmsg);
  // A command's "getinfo" names no account: it is the signed-in one's.
  r["role"] = RoleOf(g, body.isMember("account") ? body["account"].asString() : Actor());
  // Group 7 alone gives "/7"; under parent 5 it gives "/5/7".
  r["path"] = g.parentid.empty() ? "/" + g.groupId : "/" + g.parentid + "/" + g.groupId;
  // The code in force, which the group's page shows to its members and its
  // managers' code dialog fills in; none once it has run out.
  const int countdown = PeerCodeCountdown(g, Now());
  if (!g.code.empty() && countdown > 0) {
    r["code"] = g.code;
    r["countdown"] = countdown;
  }
  // Lists of objects holding the account alone.
  r["owner"] = Json::Value(Json::arrayValue);
  r["admin"] = Json::Value(Json::arrayValue);
  // The first members besides the owner and the admins, as the settings
  // page's grid shows them.
  r["member"] = Json::Value(Json::arrayValue);
  for (const auto& [account, role] : g.members) {
    Json::Value id;
    id["account"] = account;
    if (role == 1) r["owner"].append(id);
    if (role == 2) r["admin"].append(id);
    // Ten plain members at most, while the owner and admin lists have no limit and "membercount"
    // still counts everyone.
    if (role == 3 && r["member"].size() < 10) {
      Json::Value member = id;
      member["name"] = MemberName(account);
      member["logo"] = "";
      r["member"].append(member);
    }
  }
  return PeerJsonReply(value);
}

Json::Value TPeerGroupService::UpdateElement(const TPeerGroup& g, int role) const {
  Json::Value e = PeerGroupFields(g);
  e["groupid"] = g.groupId;
  e["role"] = role;
  e["status"] = g.gone ? 1 : 0;
  if (!g.entrytime.empty()) e["entrytime"] = g.entrytime;
  e["topmsg"] = PeerPercentEncode(g.topmsg);
  // One object each, named by the accounts.
  Json::Value owner(Json::objectValue);
  Json::Value admin(Json::objectValue);
  for (const auto& [account, memberRole] : g.members) {
    if (memberRole == 1) owner[account] = 1;
    if (memberRole == 2) admin[account] = 2;
  }
  // append turns the null value into an array, so the result is one object keyed by account, such
  // as [{"a": 1}], and [{}] when there is none. GetInfo uses one object per account instead.
  e["owner"].append(owner);
  e["admin"].append(admin);
  return e;
}

// The pointers lead into groups_, so they are good only while the caller holds mutex_. Disbanded
// groups that still list the account are included.
std::vector<const TPeerGroup*> TPeerGroupService::GroupsOf(const std::string& account) const {
  std::vector<const TPeerGroup*> groups;
  for (const auto& entry : groups_) {
    if (entry.second.members.count(account) > 0) groups.push_back(&entry.second);
  }
  return groups;
}

void TPeerGroupService::SetPageEnd(Json::Value& result, int from, int end, int total, int page) const {
  // The next page's "fromid", or 0 after the last page: 5 groups in pages of 2 give 2, 4 and 0.
  result["endid"] = end < total ? end : 0;
  auto fault = pageFaults_.find(page);
  // Sends the page's own start again, so a client that follows it asks for the same page once
  // more. Page 1 is left out because its start of 0 would read as the end.
  if (fault != pageFaults_.end() && fault->second == TPeerPageFault::kRepeatEndid && page > 1) result["endid"] = from;
}

std::optional<TPeerReply> TPeerGroupService::PageFaultReply(int page) const {
  auto fault = pageFaults_.find(page);
  if (fault == pageFaults_.end()) return std::nullopt;
  TPeerReply reply;
  switch (fault->second) {
    case TPeerPageFault::kHttp500:
      reply.status = 500;
      return reply;
    case TPeerPageFault::kNotJson:
      reply.body = "<html>busy</html>";
      return reply;
    case TPeerPageFault::kCode0:
      return PeerCodeReply(0, "busy");
    // A successful reply whose result lacks the "group" array.
    case TPeerPageFault::kNoGroup: {
      Json::Value value;
      value["code"] = 1;
      value["result"]["endtable"] = 1;
      value["result"]["endid"] = 0;
      return PeerJsonReply(value);
    }
    // This fault changes a normal page, so SetPageEnd applies it after the page is built.
    case TPeerPageFault::kRepeatEndid:
      break;
  }
  return std::nullopt;
}

TPeerReply TPeerGroupService::GetUpdate(const Json::Value& body) {
  // Handed over before the lock is taken here.
  if (body.isMember("userid")) return JointPage(body);
  std::lock_guard<std::mutex> lock(mutex_);
  const Json::Value& listed = body["group"];
  if (!listed.isArray()) return PeerCodeReply(0, "no group list");
  std::map<std::string, int> versions;
  // The versions the client holds. An empty list is valid and brings every group in full; for an
  // id listed twice the last version counts.
  for (const Json::Value& item : listed) versions[item["id"].asString()] = item["ver"].asInt();

  const std::vector<const TPeerGroup*> mine = GroupsOf(Actor());
  const int from = PeerInt(body["fromid"]);
  // With pages of 2, fromid 4 is page 3.
  const int page = from / pageSize_ + 1;
  if (std::optional<TPeerReply> failed = PageFaultReply(page)) return *failed;
  Json::Value value;
  value["code"] = 1;
  value["msg"] = "OK";
  Json::Value& result = value["result"];
  result["group"] = Json::Value(Json::arrayValue);
  // A start past the last group leaves the loop nothing to do, and endid becomes 0.
  const int end = std::min<int>(from + pageSize_, static_cast<int>(mine.size()));
  for (int i = from; i < end; ++i) {
    const TPeerGroup& g = *mine[static_cast<size_t>(i)];
    const int role = RoleOf(g, Actor());
    auto known = versions.find(g.groupId);
    // Any difference sends the whole group, even when the client's version is the higher one. When
    // they match, a short element goes out with version 0 standing for "unchanged", though role
    // and status are still given.
    if (known != versions.end() && known->second == g.version) {
      Json::Value current;
      current["groupid"] = g.groupId;
      current["role"] = role;
      current["status"] = g.gone ? 1 : 0;
      current["version"] = 0;
      result["group"].append(current);
    } else {
      result["group"].append(UpdateElement(g, role));
    }
  }
  // The same on every page; endid is what tells whether more groups follow.
  result["endtable"] = 1;
  SetPageEnd(result, from, end, static_cast<int>(mine.size()), page);
  return PeerJsonReply(value);
}
