// The group notices of the group server: what each change of the model
// pushes, and the changes that seeded accounts make on their own (join,
// leave, ask for approval). A notice is queued under the service's lock
// while the change is made and pushed once the lock is released, in order.
#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "group_service.h"
#include "im_server.h"
#include "message_service.h"
#include "peer_json.h"

namespace {

// Stands in for the time while no clock is set, so time then stands still. Its format is the one
// ClockSeconds parses.
constexpr char kNoticeTime[] = "2026-12-01 09:30:00";

// Puts the separator in only once there is text: "a" and "b" with "," give "a,b", and an empty
// list gives an empty string.
std::string Joined(const std::vector<std::string>& parts, const char* separator) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : separator) + part;
  return text;
}

std::vector<std::string> MembersOf(const TPeerGroup& g) {
  std::vector<std::string> accounts;
  for (const auto& member : g.members) accounts.push_back(member.first);
  return accounts;
}

}  // namespace

// Takes the part before '@', so "ann@x" gives "nick ann". Without an '@', find returns npos and
// substr keeps the whole account.
std::string PeerMemberNick(const std::string& account) { return "nick " + account.substr(0, account.find('@')); }

Json::Value PeerMemberIdList(const std::vector<std::string>& accounts,
                             const std::function<std::string(const std::string&)>& nickOf) {
  Json::Value list(Json::arrayValue);
  for (const std::string& account : accounts) {
    Json::Value item;
    item["id"] = account;
    item["nick"] = nickOf(account);
    list.append(item);
  }
  return list;
}

// The pointer is borrowed. Flush copies it under the lock and uses it after the lock is released,
// so the server must outlive a flush already under way.
void TPeerGroupService::SetImServer(TestImServer* im) {
  std::lock_guard<std::mutex> lock(mutex_);
  im_ = im;
}

// Returns a copy of what Flush has taken out so far; a notice still in outbox_ is not in it.
std::vector<TPeerGroupNotice> TPeerGroupService::Notices() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return notices_;
}

// The callback runs while mutex_ is held, for instance from MemberJoins through Notice, so it must
// not call a method that locks mutex_ again.
void TPeerGroupService::SetNames(NameOf nameOf) {
  std::lock_guard<std::mutex> lock(mutex_);
  nameOf_ = std::move(nameOf);
}

// The clock must give "YYYY-MM-DD hh:mm:ss": the end of a join code is calculated from this text
// and compared with it as text. It too runs under mutex_.
void TPeerGroupService::SetClock(std::function<std::string()> now) {
  std::lock_guard<std::mutex> lock(mutex_);
  now_ = std::move(now);
}

std::string TPeerGroupService::MemberNick(const std::string& account) const {
  const std::string name = nameOf_ ? nameOf_(account) : std::string();
  return name.empty() ? PeerMemberNick(account) : name;
}

std::string TPeerGroupService::MemberName(const std::string& account) const {
  const std::string name = nameOf_ ? nameOf_(account) : std::string();
  return name.empty() ? "user " + account.substr(0, account.find('@')) : name;
}

std::string TPeerGroupService::Now() const { return now_ ? now_() : kNoticeTime; }

// The nicks keep the order of `accounts`: "a@x" and "b@x" without set names give members "nick
// a,nick b" and count 2.
void TPeerGroupService::AddNames(Json::Value& content, const std::vector<std::string>& accounts) const {
  std::vector<std::string> nicks;
  for (const std::string& account : accounts) nicks.push_back(MemberNick(account));
  content["members"] = Joined(nicks, ",");
  content["count"] = static_cast<int>(accounts.size());
}

// Builds the fields shared by the notices; callers add their own before queueing. It takes no
// lock, so the caller must hold mutex_. An empty `concerned` gives an empty "recvusers".
Json::Value TPeerGroupService::Notice(const TPeerGroup& g, const char* notify, const std::string& actor,
                                      const std::vector<std::string>& concerned) const {
  Json::Value content;
  content["notify"] = notify;
  content["groupid"] = g.groupId;
  content["userid"] = actor;
  content["nick"] = MemberNick(actor);
  content["recvusers"] = Joined(concerned, ",");
  return content;
}

// With accountOf_ set, the notice carries its receivers, and one without receivers is dropped.
// Otherwise there is only account_ to serve: the notice is queued if account_ is among the
// receivers, and the list stays empty because Flush does not read it then. The body is written out
// here, so later changes to the model do not alter it.
void TPeerGroupService::Queue(const TPeerGroup& g, Json::Value content, const std::vector<std::string>& to) {
  if (accountOf_) {
    if (!to.empty()) outbox_.push_back({g.groupId, PeerJsonReply(content).body, to});
    return;
  }
  if (std::find(to.begin(), to.end(), account_) == to.end()) return;
  outbox_.push_back({g.groupId, PeerJsonReply(content).body, {}});
}

// The receivers are the members at the moment of the call, so whether a change to the member map
// comes before or after it decides who is told.
void TPeerGroupService::QueueToMembers(const TPeerGroup& g, Json::Value content) {
  Queue(g, std::move(content), MembersOf(g));
}

// Must be called without mutex_ held, since it locks mutex_ itself and std::mutex cannot be locked
// twice by one thread. The order is flushMutex_ first, then mutex_.
void TPeerGroupService::Flush() {
  // One flush at a time, so that notices leave in the order queued.
  std::lock_guard<std::mutex> flushing(flushMutex_);
  std::vector<TPeerGroupNotice> due;
  TestImServer* im = nullptr;
  bool manyAccounts = false;
  std::vector<std::string> ids;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The swap empties the outbox in one step, so no notice is taken by two flushes.
    due.swap(outbox_);
    im = im_;
    manyAccounts = static_cast<bool>(accountOf_);
    for (const TPeerGroupNotice& notice : due) {
      notices_.push_back(notice);
      // Each notice gets the next number: with noticeIds_ at 4, the id is "7000005".
      ids.push_back(std::to_string(7000000 + ++noticeIds_));
    }
    Keep();  // after every command, and every seeded account's change
  }
  // Without a server the notices are already recorded and out of the outbox; they are not pushed
  // later.
  if (!im) return;
  for (size_t i = 0; i < due.size(); ++i) {
    const TPeerGroupNotice& notice = due[i];
    if (!manyAccounts) {
      im->SendGroupNotify(notice.groupId, ids[i], notice.content);
      continue;
    }
    // Built once per notice, so that all its receivers see the same id and time.
    const auto params = PeerGroupNotifyParams(notice.groupId, ids[i], notice.content, PeerLocalTimeNow());
    for (const std::string& account : notice.to) im->PushTo(account, "server", notice.groupId, "im", params);
  }
}

// `body` only tells which members were set; the values come from `g`, so the change must be made
// first. Notices follow the order of this list, not that of the body.
void TPeerGroupService::NoticeSet(const TPeerGroup& g, const Json::Value& body) {
  // One notice per changed member, each with that member alone.
  for (const char* name : {"groupname", "info", "groupboard", "type", "topmsg", "logo"}) {
    if (!body.isMember(name)) continue;
    Json::Value content = Notice(g, "set", Actor(), {});
    const std::string member = name;
    if (member == "groupname") {
      content["groupname"] = g.name;
      content["fullspell"] = g.fullspell;
      content["initspell"] = g.initspell;
    } else if (member == "info") {
      content["info"] = g.info;
    } else if (member == "groupboard") {
      content["groupboard"] = g.board;
    } else if (member == "type") {
      content["type"] = g.type;
    } else if (member == "topmsg") {
      content["topmsg"] = PeerPercentEncode(g.topmsg);
    } else {
      content["logo"] = g.logo;
      content["logopath"] = g.logo;
    }
    QueueToMembers(g, std::move(content));
  }
}

// `before` must be a copy taken ahead of the change. Only flags that differ are sent: banall going
// from 0 to 1 with the rest unchanged gives one notice holding just "banall".
void TPeerGroupService::NoticeBans(const TPeerGroup& before, const TPeerGroup& g, const Json::Value& body) {
  Json::Value flags = Notice(g, "groupban", Actor(), {});
  bool changed = false;
  for (auto [name, was, now] : {std::tuple{"banall", before.banall, g.banall}, {"banurl", before.banurl, g.banurl},
                                {"banpic", before.banpic, g.banpic}, {"banchat", before.banchat, g.banchat},
                                {"banscreenshot", before.banscreenshot, g.banscreenshot}}) {
    if (was == now) continue;
    flags[name] = now;
    changed = true;
  }
  if (changed) QueueToMembers(g, flags);

  // The whole group learns who was barred or let speak again; the member
  // concerned learns it about itself.
  for (auto [list, groupKind, ownKind] : {std::tuple{"ban", "banuser", "ban"}, {"allow", "allowuser", "allow"}}) {
    const std::vector<std::string> ids = PeerIdsOf(body[list]);
    if (ids.empty()) continue;
    Json::Value content = Notice(g, groupKind, Actor(), ids);
    AddNames(content, ids);
    QueueToMembers(g, content);
    // Goes to the listed accounts alone, after the group's notice, so a listed member gets both.
    Queue(g, Notice(g, ownKind, Actor(), ids), ids);
  }
}

// Works like the ban lists in NoticeBans, but "members" is an array of id and nick here instead of
// joined nicks.
void TPeerGroupService::NoticeGrants(const TPeerGroup& g, const Json::Value& body) {
  for (auto [list, changeKind, grantKind] : {std::tuple{"owner", "changeowner", "grantowner"},
                                             {"admin", "changeadmin", "grantadmin"},
                                             {"member", "changemember", "grantmember"}}) {
    const std::vector<std::string> ids = PeerIdsOf(body[list]);
    if (ids.empty()) continue;
    Json::Value content = Notice(g, changeKind, Actor(), ids);
    content["members"] = PeerMemberIdList(ids, [this](const std::string& account) { return MemberNick(account); });
    QueueToMembers(g, content);
    Queue(g, Notice(g, grantKind, Actor(), ids), ids);
  }
}

bool TPeerGroupService::MemberJoins(const std::string& groupId, const std::string& account) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = groups_.find(groupId);
    if (it == groups_.end() || it->second.members.count(account) > 0) return false;
    AddMember(it->second, account);
  }
  // The block above has released mutex_, which Flush needs to lock.
  Flush();
  return true;
}

bool TPeerGroupService::MemberLeaves(const std::string& groupId, const std::string& account) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = groups_.find(groupId);
    if (it == groups_.end() || it->second.members.count(account) == 0) return false;
    QueueLeave(it->second, account);
  }
  Flush();
  return true;
}

// Erases first, so the count and the receivers leave out the one who left: five members give
// "membercount" 4. `account` is read after the erase, so it must not refer to the key inside
// g.members. The caller holds mutex_ and flushes afterwards.
void TPeerGroupService::QueueLeave(TPeerGroup& g, const std::string& account) {
  g.members.erase(account);
  Json::Value content = Notice(g, "leave", account, {account});
  content["membercount"] = static_cast<int>(g.members.size());
  QueueToMembers(g, content);
}

bool TPeerGroupService::MemberAsksApproval(const std::string& groupId, const std::string& account, int64_t id,
                                           const std::string& time) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = groups_.find(groupId);
    if (it == groups_.end() || it->second.members.count(account) > 0) return false;
    const TPeerGroup& g = it->second;
    // Only roles 1 and 2 are told of the request; the model itself is not changed, and the asker
    // does not become a member here.
    std::vector<std::string> deciders;
    for (const auto& [member, role] : g.members)
      if (role == 1 || role == 2) deciders.push_back(member);
    Json::Value content = Notice(g, "approval", account, {account});
    content["id"] = static_cast<Json::Int64>(id);
    content["time"] = time;
    Queue(g, content, deciders);
  }
  Flush();
  return true;
}
