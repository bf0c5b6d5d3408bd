// The group server of the test peer: "/group/info/process.do" hands every
// request to the command its body's "cmd" names. The commands answer from a
// model of groups and their members that the test seeds and that they
// change; each answer is code 1 with a result whose "cmd" is "OK". A command
// can be scripted to fail (SetCommandFault) or replaced (SetCommand). Every
// request's "transid" is checked. With an IM server set, every change of the
// model is pushed as a group notice ("groupnotify") to the signed-in
// account when it is one of the accounts the notice goes to. Serving many
// accounts (SetAccountOf), each request acts as its own account and each
// notice reaches every account it goes to.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "test_peer.h"

class TestImServer;

// The most members a group has, as every group tells the program
// ("maxmember"): "create" and "adduser" make no more, and a request of the
// user server names no more accounts at once either.
constexpr int kPeerGroupMaxMembers = 500;

// One group as the server knows it.
struct TPeerGroup {
  std::string groupId;  // "<n>@group.vorda.test"
  int version = 1;
  std::string name;
  std::string fullspell;
  std::string initspell;
  std::string logo;
  std::string info;
  std::string board;
  std::string topmsg;  // as the program shows it; replies carry it percent-encoded
  std::string surl;
  std::string parentid;
  std::string parentname;
  std::string parentlogo;
  std::string entrytime;  // sent only when not empty
  int type = 0;
  int title = 0;
  int maxmember = kPeerGroupMaxMembers;
  int banall = 0;
  int banurl = 0;
  int banchat = 0;
  int banpic = 0;
  int banmsg = 0;
  int banscreenshot = 0;
  int banuser = 0;
  int banchild = 0;
  bool gone = false;  // destroyed: listed with "status" 1, "getinfo" answers -18
  // account -> role: 1 owner, 2 admin, 3 member. An account listed with
  // another role is still sent the group with that role; one not listed has
  // left it and does not get it.
  std::map<std::string, int> members;
  // account -> the highest message id it has read ("msgstatus").
  std::map<std::string, int64_t> readTo;
  std::string code;                 // the join code; empty when none
  std::string codeUntil;            // the clock's time the code ends at; "" when it lasts
  std::set<std::string> banned;     // members barred from speaking ("banuser")
  std::set<std::string> denied;     // accounts barred from joining again ("deny")
  std::set<std::string> removed;    // members removed, who join again only when a manager adds them
};

// Who may run a group command. kAnyone needs no group (a read, a join, or
// what acts on the caller alone); the others need a signed-in member of the
// command's group with that role or a higher one (1 owner, 2 admin, 3
// member), and a group that is not destroyed.
enum class TPeerGroupRole { kAnyone = 0, kOwner = 1, kManager = 2, kMember = 3 };
struct TPeerGroupRule {
  TPeerGroupRole caller = TPeerGroupRole::kAnyone;
  // The lists of members ([{"id"}]) the command acts on: each listed
  // member ranks below the caller.
  std::vector<std::string> below;
  // The lists whose accounts must be members of the group already.
  std::vector<std::string> members;
  // The lists of accounts to mute: plain members only, as the owner and the
  // admins always speak.
  std::vector<std::string> muted{};
};

// What a scripted "getupdate" page does instead of its answer.
enum class TPeerPageFault {
  kHttp500,     // status 500, empty body
  kNotJson,     // a body that is not JSON
  kCode0,       // {"code": 0, "msg": ...}
  kNoGroup,     // code 1, a "result" without "group"
  kRepeatEndid  // the page answers as usual, but "endid" is the page's own start again
};

// How a scripted command fails instead of answering.
enum class TPeerCommandFault {
  kCode0,    // {"code": 0, "msg": ...}
  kNotOk,    // code 1, but the result's "cmd" is "ERR_DENIED"
  kNotJson,  // a body that is not JSON
  kHttp500   // status 500, empty body
};

// The percent-encoding of every byte but A-Z a-z 0-9 - _ . ~ (uppercase hex).
std::string PeerPercentEncode(const std::string& text);
// The members "getinfo", "getupdate" and the join replies share: name,
// spellings, logo, texts, version, type, member count, parent, ban switches.
Json::Value PeerGroupFields(const TPeerGroup& group);
// The seconds a group's code has left at the clock time `now`, as
// "getinfo", "getcode" and "setcode" tell them; a code without an end lasts
// TPeerGroupService::kCodeSeconds.
int PeerCodeCountdown(const TPeerGroup& group, const std::string& now);
// A number of a request as an int, also when the program sent it as a
// decimal text ("type" of "create" is one); 0 for anything else.
int PeerInt(const Json::Value& value);
// A command's result object with "cmd" "OK".
Json::Value PeerOkResult();
// The ids of the objects of a list such as "user" or "owner" ({"id": ...}).
std::vector<std::string> PeerIdsOf(const Json::Value& list);
// "%XX" back to its byte; anything else as it is.
std::string PeerPercentDecode(const std::string& text);
// A member's nick as the group server writes it: "nick " + the account's
// part before "@".
std::string PeerMemberNick(const std::string& account);
// [{"id", "nick"}] of the accounts, in order, as the role-change notices
// list them, each nick as nickOf gives it.
Json::Value PeerMemberIdList(const std::vector<std::string>& accounts,
                             const std::function<std::string(const std::string&)>& nickOf = PeerMemberNick);

// A group as one text and back, every field of it; none when the text is
// not such a record.
std::string PeerGroupRecord(const TPeerGroup& group);
std::optional<TPeerGroup> PeerGroupFromRecord(const std::string& record);

// One group notice the model pushed (or would have pushed without an IM
// server): the group it is sent to and its content, compact JSON.
struct TPeerGroupNotice {
  std::string groupId;
  std::string content;
  std::vector<std::string> to;  // serving many accounts: every account it goes to
};

class TPeerGroupService {
 public:
  // The refusal of a command from a non-member or a member without the
  // role it needs: the code a group send from a non-member gets.
  static constexpr int kNotAllowed = -15;
  // The refusals of the joins, as the program's code dialogs name them: a
  // code that has run out, a code no group holds, an account barred or
  // removed from the group, a destroyed group.
  static constexpr int kCodeExpired = -13;
  static constexpr int kWrongCode = -14;
  // The refusal of a code another group holds while it lasts ("setcode"),
  // answered with the text the program's dialog shows for it.
  static constexpr int kCodeTaken = -12;
  static constexpr const char* kCodeTakenText = "Code existed";
  // An account whose lookups by code ("getinfobycode", "getbycode") failed
  // kCodeTries times within kCodeTriesSeconds on the service's clock is
  // refused further lookups (code 0 with kCodeTriesText, which the program
  // shows as it is) until the oldest of those failures is that old: trying
  // every code then takes far longer than a code lasts.
  static constexpr int kCodeTries = 10;
  static constexpr int kCodeTriesSeconds = 600;
  static constexpr const char* kCodeTriesText = "Too many wrong codes: try again in a few minutes";
  static constexpr int kJoinDenied = -20;
  static constexpr int kGone = -18;
  // How long a code set by a manager lasts, in seconds.
  static constexpr int kCodeSeconds = 86400;
  // The longest texts of a group, in UTF-16 units as the program's inputs
  // count them: its name, its introduction ("info") and the content of its
  // notice ("groupboard", a JSON object whose "content" is the text).
  static constexpr size_t kNameLimit = 30;
  static constexpr size_t kInfoLimit = 100;
  static constexpr size_t kBoardLimit = 500;
  // The longest pinned message ("topmsg", in bytes): one of the group's
  // texts, which travel in one datagram of the program's; and the longest
  // logo address (bytes).
  static constexpr size_t kTopMsgLimit = 8191;
  static constexpr size_t kLogoLimit = 2048;

  // The answer to one request, from its parsed body.
  using Command = std::function<TPeerReply(const Json::Value& body)>;

  // Registers the route on the peer (which must have started).
  explicit TPeerGroupService(TestPeer& peer);

  // Adds the command of a "cmd" with the rule it is run by (serving many
  // accounts: SetAccountOf), or replaces it and its rule; an unknown "cmd"
  // gets code 0. Commands run without the service's lock and may use the
  // model.
  void AddCommand(const std::string& cmd, TPeerGroupRule rule, Command command);
  // Replaces the answer of a command added before, keeping its rule;
  // throws std::invalid_argument for a "cmd" that has none.
  void SetCommand(const std::string& cmd, Command command);
  // The answer of a command added before (to wrap it in SetCommand);
  // throws std::invalid_argument for a "cmd" that has none.
  Command CommandOf(const std::string& cmd) const;

  // The model. SetGroup adds or replaces a group; EditGroup changes a stored
  // one (false when there is none).
  void SetGroup(TPeerGroup group);
  bool EditGroup(const std::string& groupId, const std::function<void(TPeerGroup&)>& edit);
  // The account whose groups "getupdate" lists, and how many a page holds.
  void SetAccount(const std::string& account);
  // Many accounts: each request acts as the account accountOf gives for it
  // (by its token) instead of SetAccount's, and each notice is pushed to
  // the IM session of every account it goes to, resent until acknowledged
  // when the IM server resends pushes. A request without a known token is
  // refused with code 0. Each command runs by its rule (TPeerGroupRule): one
  // that changes a group comes from its owner ("grantuser", "destroy",
  // "release") or from a manager, the owner or an admin ("set", "adduser",
  // "remove", "banuser", "deny", "setcode", "getcode", "removecode",
  // "deduplicate"), as the program offers them; the members it removes,
  // bans or bars rank below the caller, those it mutes are plain members
  // (neither the owner nor an admin), and a new owner is a member. Others
  // are refused with kNotAllowed and nothing changes. "create" makes only
  // a group whose account ReserveGroup handed to the caller and that no
  // group holds; "release" frees only the group's own children.
  using AccountOf = std::function<std::string(const TPeerRequest& request)>;
  void SetAccountOf(AccountOf accountOf);
  // Hands a new group's account to the account that asked for it, for its
  // "create"; false when a group or another hand-out holds it already. An
  // account keeps its last few hand-outs only; "" is handed nothing but
  // learns whether the group account is free.
  bool ReserveGroup(const std::string& groupAccount, const std::string& account);
  // The accounts of the service: the members "create" and "adduser" name
  // and the accounts "deny" bars must be ones of them (code 0 otherwise).
  // Unless set, every account counts.
  void SetKnownAccount(std::function<bool(const std::string& account)> known);
  // Joins by code of a group wait for a decision instead: gate gets the
  // group and the account (an account that may join and is not a member)
  // and answers the join instead of it when it returns a reply. It runs
  // under the service's lock and must not call the service.
  using JoinGate = std::function<std::optional<TPeerReply>(const std::string& groupId, const std::string& account)>;
  void SetCodeJoinGate(JoinGate gate);
  void SetPageSize(int groups);
  // "getupdate" page n (1 = the one starting at position 0) fails this way
  // until ClearPageFaults. kRepeatEndid acts on pages from 2 on.
  void SetPageFault(int page, TPeerPageFault fault);
  void ClearPageFaults();
  // "getinfo" of the group answers this code and "result" object text
  // instead of the model's answer; an empty result sends the code alone.
  void SetInfoReply(const std::string& groupId, int code, const std::string& resultJson);
  void ClearInfoReplies();
  // Every request of the command fails this way until ClearCommandFaults.
  void SetCommandFault(const std::string& cmd, TPeerCommandFault fault);
  // Every request of the command is refused with {"code": code, "msg":
  // "refused"} until ClearCommandFaults; nothing changes.
  void SetCommandRefusal(const std::string& cmd, int code);
  void ClearCommandFaults();
  // Runs with the new group's account after "create" has added the group to
  // the model and before its answer goes out.
  void SetBeforeCreateReply(std::function<void(const std::string& groupAccount)> hook);
  // The name of an account as the group server gives it, both as its own
  // name ("name") and as its nick in every group ("nick"); "" keeps the
  // defaults ("user " and "nick " before the account's number).
  using NameOf = std::function<std::string(const std::string& account)>;
  void SetNames(NameOf nameOf);
  // The local time "YYYY-MM-DD hh:mm:ss" that creations, joins and notices
  // carry; a fixed day unless set.
  void SetClock(std::function<std::string()> now);
  // A copy of the model's group; none when there is no such group.
  std::optional<TPeerGroup> Group(const std::string& groupId) const;

  // Where group notices go: the IM server's push to the group ("to" the
  // group id, SendGroupNotify); null keeps them in Notices() only.
  void SetImServer(TestImServer* im);
  // The notices pushed so far, oldest first.
  std::vector<TPeerGroupNotice> Notices() const;
  // A seeded account acts on its own, as another client would: it joins
  // ("join" with the new member count), leaves ("leave", likewise, to the
  // members who stay) or asks
  // to join a group whose admins must approve ("approval" with the
  // notice's id and time, sent to the owner and the admins). False when
  // the group is unknown, the account already in it (join), not in it
  // (leave) or in it (approval).
  bool MemberJoins(const std::string& groupId, const std::string& account);
  bool MemberLeaves(const std::string& groupId, const std::string& account);
  bool MemberAsksApproval(const std::string& groupId, const std::string& account, int64_t id,
                          const std::string& time);

  // Where the model lasts: after each change (a command, a seeded
  // account's own change, SetGroup, EditGroup), keep gets every group that
  // differs from what it was given last. What the model holds when it is
  // set counts as given. keep runs under the service's lock and must not
  // call the service.
  using Keeper = std::function<void(const std::vector<TPeerGroup>& changed)>;
  void SetKeeper(Keeper keep);
  // Puts back groups kept earlier: each replaces the one of its id.
  void Restore(const std::vector<TPeerGroup>& groups);

  // Checks that failed (a bad transaction id), in order.
  std::vector<std::string> Failures() const;

 private:
  TPeerReply Dispatch(const TPeerRequest& request);
  // The account the running request acts as.
  std::string Actor() const;
  // The refusal of a command whose caller may not run it on its group by
  // its rule (under the lock); none when it may.
  std::optional<TPeerReply> Refusal(const TPeerGroupRule& rule, const Json::Value& body) const;
  // The refusal of the account's own join of the group (destroyed, barred
  // or removed); none when it may join (under the lock).
  static std::optional<TPeerReply> JoinRefusal(const TPeerGroup& group, const std::string& account);
  // The account joins as a member, and the members hear "join" with the new
  // member count (under the lock).
  void AddMember(TPeerGroup& group, const std::string& account);
  // The joins by code (group_service_requests.cpp): the group whose live
  // code this is, or the refusal (kWrongCode, kCodeExpired, or kCodeTriesText
  // for a caller with too many failed lookups), counting each failure of the
  // caller (under the lock).
  TPeerGroup* GroupOfCode(const std::string& code, std::optional<TPeerReply>* refusal);
  // The group other than `except` whose code this is while it lasts; null
  // when none (under the lock).
  const TPeerGroup* CodeHolder(const std::string& code, const TPeerGroup* except) const;
  // The refusal of a list of accounts ("user" of "create", "adduser",
  // "deny") naming more than `room` accounts or one the service does not
  // know; none when it may be taken (under the lock).
  std::optional<TPeerReply> AccountsRefusal(const std::vector<std::string>& accounts, size_t room) const;
  TPeerReply LookUpCode(const Json::Value& body);
  TPeerReply JoinByCode(const Json::Value& body);
  // The answer to a join of the account that is a member now.
  Json::Value JoinedResult(const TPeerGroup& group, const std::string& account) const;
  TPeerReply GetInfo(const Json::Value& body);
  TPeerReply GetUpdate(const Json::Value& body);
  // The pages of the groups "userid" belongs to ("getupdate" with "userid").
  TPeerReply JointPage(const Json::Value& body);
  // The groups that list the account among their members, with whatever
  // role, gone ones included (under the lock).
  std::vector<const TPeerGroup*> GroupsOf(const std::string& account) const;
  // "endid" of a page from `from` that ends before `end` of `total` groups,
  // or the page's own start when the page is scripted to repeat it.
  void SetPageEnd(Json::Value& result, int from, int end, int total, int page) const;
  // The scripted failure of "getupdate" page n, if any (under the lock).
  std::optional<TPeerReply> PageFaultReply(int page) const;
  void AddModelCommands();
  // The members, ban, code, page and child commands (group_service_requests.cpp).
  void AddRequestCommands();
  // The account's role in the group; -1 when it is no member.
  static int RoleOf(const TPeerGroup& group, const std::string& account);
  // The whole element of one group in a "getupdate" page.
  Json::Value UpdateElement(const TPeerGroup& group, int role) const;
  // An account's nick and own name (under the lock).
  std::string MemberNick(const std::string& account) const;
  std::string MemberName(const std::string& account) const;
  // The time of the clock (under the lock).
  std::string Now() const;
  // One member of a page of members, its numbers as decimal texts.
  Json::Value MemberElement(const std::string& account, int role) const;
  // The group notices (group_service_notices.cpp). Notice starts a
  // notice's content: "notify", "groupid", the acting account as "userid"
  // with its "nick", and the concerned accounts joined by "," as
  // "recvusers". Queue keeps it for the signed-in account when that is one
  // of `to` (under the lock); Flush pushes what is queued (without it).
  Json::Value Notice(const TPeerGroup& group, const char* notify, const std::string& actor,
                     const std::vector<std::string>& concerned) const;
  void Queue(const TPeerGroup& group, Json::Value content, const std::vector<std::string>& to);
  // The concerned members' nicks joined by "," as "members", their number
  // as "count".
  void AddNames(Json::Value& content, const std::vector<std::string>& accounts) const;
  // The account leaves the group: the members who stay hear "leave" with
  // the new member count; the leaver's own reply tells it (under the lock).
  void QueueLeave(TPeerGroup& group, const std::string& account);
  // Queues to every member of the group.
  void QueueToMembers(const TPeerGroup& group, Json::Value content);
  void Flush();
  // Gives the keeper what changed since it was last given (under the lock).
  void Keep();
  // The notices of one command's changes, queued by the command under the
  // lock: one "set" per changed setting; "groupban" with the switches that
  // changed, "banuser"/"allowuser" to the group and "ban"/"allow" to the
  // members concerned; "change..." to the group and "grant..." to the
  // members concerned.
  void NoticeSet(const TPeerGroup& group, const Json::Value& body);
  void NoticeBans(const TPeerGroup& before, const TPeerGroup& after, const Json::Value& body);
  void NoticeGrants(const TPeerGroup& group, const Json::Value& body);

  struct RuledCommand {
    TPeerGroupRule rule;
    Command command;
  };

  mutable std::mutex mutex_;
  std::map<std::string, RuledCommand> commands_;
  std::map<std::string, std::vector<std::string>> reserved_;  // account -> group accounts handed to it
  JoinGate codeJoinGate_;
  std::function<bool(const std::string&)> knownAccount_;
  // account -> the clock's seconds of its failed lookups by code within
  // the last kCodeTriesSeconds, oldest first.
  std::map<std::string, std::deque<int64_t>> failedLookups_;
  std::map<std::string, TPeerGroup> groups_;
  std::string account_;
  AccountOf accountOf_;
  int pageSize_ = 100;
  std::map<int, TPeerPageFault> pageFaults_;
  std::map<std::string, std::pair<int, std::string>> infoReplies_;
  std::vector<std::string> failures_;
  std::map<std::string, TPeerCommandFault> commandFaults_;
  std::map<std::string, int> refusals_;
  std::function<void(const std::string&)> beforeCreateReply_;
  NameOf nameOf_;
  std::function<std::string()> now_;
  TestImServer* im_ = nullptr;
  std::mutex flushMutex_;                  // taken before mutex_, never inside it
  std::vector<TPeerGroupNotice> outbox_;   // queued, not pushed yet
  std::vector<TPeerGroupNotice> notices_;  // pushed
  int noticeIds_ = 0;
  Keeper keeper_;
  std::map<std::string, std::string> kept_;  // group id -> its record as last kept
};
