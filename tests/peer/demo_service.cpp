#include "demo_service.h"

#include <httplib.h>

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "demo_groups.h"
#include "demo_large.h"
#include "demo_media.h"
#include "friend_service.h"
#include "group_codes.h"
#include "login_side.h"
#include "message_service.h"
#include "peer_json.h"
#include "peer_cert.h"
#include "sign_ins.h"
#include "speech_service.h"

namespace {

struct DemoPortraits {
  std::string small;
  std::string big;
};

// A user's small and large portraits, served by the peer's HTTPS listener
// in a colour of the user's own.
DemoPortraits PublishDemoPortraits(TestPeer& peer, const std::string& userId) {
  const uint32_t palette[] = {0x4a90d9, 0xe67e22, 0x27ae60, 0x8e44ad, 0xc0392b, 0x16a085, 0xd4ac0d};
  const uint32_t colour = palette[std::stoul(userId) % (sizeof palette / sizeof palette[0])];
  return {peer_pictures::PublishPortrait(peer, "portrait_" + userId + ".png", 64, colour),
          peer_pictures::PublishPortrait(peer, "portrait_" + userId + "_big.png", 160, colour)};
}

TPeerUser DirectoryUser(const std::string& userId, const std::string& name, const DemoPortraits& portraits) {
  TPeerUser user;
  user.userid = userId;
  user.account = userId + "@vorda.test";
  user.name = name;
  user.summary = "Demo account";
  user.logo = portraits.small;
  user.biglogo = portraits.big;
  return user;
}

// ---- showcase friends ----
// The first demo account's 40 friends (20101-20140), users of the directory
// and accounts of the service that take texts but never sign in, each with
// a Chinese name and its pinyin, two of them with remarks and one blocked,
// and the muted demo group blocked.
constexpr int kShowcaseFirstFriend = 20101;
constexpr int kShowcaseLastFriend = 20140;

std::string ShowcaseFriend(int id) { return std::to_string(id) + "@vorda.test"; }

void AddShowcaseUsers(TestPeer& peer, TPeerUserService& users) {
  const std::pair<const char*, const char*> surnames[] = {{"张", "zhang"}, {"王", "wang"}, {"李", "li"},
                                                          {"赵", "zhao"},  {"刘", "liu"},  {"陈", "chen"},
                                                          {"杨", "yang"},  {"黄", "huang"}};
  const std::pair<const char*, const char*> givenNames[] = {
      {"伟", "wei"}, {"芳", "fang"}, {"娜", "na"}, {"敏", "min"}, {"静", "jing"}};
  int id = kShowcaseFirstFriend;
  for (const auto& [surname, surnameSpell] : surnames) {
    for (const auto& [given, givenSpell] : givenNames) {
      const std::string userId = std::to_string(id++);
      TPeerUser user = DirectoryUser(userId, std::string(surname) + given, PublishDemoPortraits(peer, userId));
      user.summary.clear();
      user.fullspell = std::string(surnameSpell) + givenSpell;
      user.initspell = std::string(1, surnameSpell[0]) + givenSpell[0];
      user.isfriend = 1;
      users.Users().AddUser(user);
    }
  }
}

void SeedShowcaseFriends(TPeerRelayStore& store, const std::string& own) {
  for (int id = kShowcaseFirstFriend; id <= kShowcaseLastFriend; ++id) {
    const std::string other = ShowcaseFriend(id);
    TPeerRelayTie tie{own, other, true, id == kShowcaseLastFriend, ""};
    if (id == 20101) tie.remark = "老张";
    if (id == 20107) tie.remark = "Fang at work";
    store.SetTie(tie);
  }
  store.SetTie({own, kPeerDemoMutedGroup, false, true, ""});
}
// ---- end of showcase friends ----

// ---- main window showcase ----
// What the main window shows of a demo account: an organisation member's
// legalize tag on the settings card, and a second blocked friend of the
// first account, so its black list holds two people.
void DressDemoAccount(TPeerAccount& account, TPeerUser& user) {
  account.champFlag = 3;
  account.legalizeTag = "Vorda Exchange member";
  account.summary = "Trading since 2019, ask me about charts";
  user.champflag = account.champFlag;
  user.legalizetag = account.legalizeTag;
  user.summary = account.summary;
  user.userversion = account.userVersion;
}

void SeedMainWindowBlackList(TPeerRelayStore& store, const std::string& own) {
  store.SetTie({own, "20139@vorda.test", true, true, ""});
}

// The exchange's web page of the main window's web tab (the program's
// "VORDA_PRO_HOST" names it), served over HTTPS like every other address.
void PublishExchangePage(TestPeer& http) {
  http.SetReply(TPeerDemo::kExchangePagePath,
                TPeerReply{200, "text/html; charset=utf-8", {},
                           "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Vorda Exchange</title></head>"
                           "<body style=\"font-family:sans-serif;margin:40px;color:#333\">"
                           "<h1>Vorda Exchange</h1><p>Markets of the demo service.</p>"
                           "<table><tr><th>Pair</th><th>Price</th></tr><tr><td>VDA/USDT</td><td>1.2345</td></tr>"
                           "<tr><td>BTC/USDT</td><td>43210.50</td></tr></table></body></html>"});
}
// ---- end of main window showcase ----

// ---- report page ----
// The web pages' host (the system configuration's "H5_HOST_URL") is this
// peer, which serves the report form: a list of reasons, each leading to a
// step whose address names it ("clickItem"), and a submit that posts the
// report back here and asks the program to close the form with the console
// message "canCelInAppliCation". The reasons are 48 high below a 40-high
// header; on a reason's step the submit button is at 152 to 196 from the
// top, the cancel button below it.
void PublishReportPage(TestPeer& http, TPeerUserService& users) {
  users.SetSysConfig({{"H5_HOST_URL", http.HttpBase() + TPeerDemo::kWebPagesPath},
                      {"APPLE_AUDIT_INFO", "vorda-test,1.0,store"}});
  http.SetReply(std::string(TPeerDemo::kWebPagesPath) + "/app-share/index.html",
                TPeerReply{200, "text/html; charset=utf-8", {}, R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Report</title><style>
body { margin: 0; font-family: sans-serif; font-size: 14px; color: #333333; }
#header { height: 40px; line-height: 40px; padding: 0 16px; color: #8E8E93; }
.reason { display: block; width: 100%; height: 48px; margin: 0; padding: 0 16px; border: 0;
          border-bottom: 1px solid #EEEEEE; background: #FFFFFF; text-align: left; font-size: 14px; }
#step { display: none; padding: 16px; }
#note { display: block; width: 100%; height: 120px; box-sizing: border-box; margin: 0; }
#submit, #cancel { display: block; width: 100%; height: 44px; margin-top: 16px; border: 0; font-size: 15px; }
#submit { background: #FAE100; }
#cancel { background: #F5F6F7; }
</style></head><body>
<div id="list"><div id="header">Why are you reporting this account?</div>
<button class="reason">Harassment</button><button class="reason">Fraud</button>
<button class="reason">Advertising</button><button class="reason">Pornography</button></div>
<div id="step"><textarea id="note" placeholder="Anything else we should know"></textarea>
<button id="submit">Submit</button><button id="cancel">Cancel</button></div>
<script>
function params() {
  var hash = location.hash, mark = hash.indexOf("?"), out = {};
  if (mark < 0) return out;
  hash.substring(mark + 1).split("&").forEach(function(pair) {
    var at = pair.indexOf("=");
    if (at > 0) out[decodeURIComponent(pair.substring(0, at))] = decodeURIComponent(pair.substring(at + 1));
  });
  return out;
}
function show() {
  var step = params().clickItem !== undefined;
  document.getElementById("list").style.display = step ? "none" : "block";
  document.getElementById("step").style.display = step ? "block" : "none";
}
Array.prototype.forEach.call(document.querySelectorAll(".reason"), function(button) {
  button.onclick = function() { location.hash += "&clickItem=" + encodeURIComponent(button.textContent); };
});
document.getElementById("submit").onclick = function() {
  var p = params();
  fetch("report/submit", { method: "POST", headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ ticket: p.ticket, toId: p.toId, toName: p.toName, type: p.type,
                           reason: p.clickItem, note: document.getElementById("note").value }) })
    .then(function() { console.log("canCelInAppliCation"); });
};
document.getElementById("cancel").onclick = function() { console.log("canCelInAppliCation"); };
window.addEventListener("hashchange", show);
show();
</script></body></html>
)"});
  http.SetReply(std::string(TPeerDemo::kWebPagesPath) + "/app-share/report/submit",
                TPeerReply{200, "application/json", {}, "{\"code\":1,\"msg\":\"OK\"}"});
}
// ---- end of report page ----

// ---- demo conversations ----
// The first demo account's history: 30 conversations (27 friends and the
// three demo groups), three of them pinned, the muted demo group among them,
// a mention of the user in the second group, and unread messages in every
// fifth friend's conversation.
void SeedDemoConversations(TPeerRelayStore& history, const std::string& own) {
  int64_t id = 1;
  for (int n = 0; n < 27; ++n) {
    const std::string peer = std::to_string(20101 + n) + "@vorda.test";
    const int64_t first = id;
    for (int i = 0; i < 3; ++i) {
      TPeerHistoryMessage message;
      message.id = id++;
      message.fromuser = i == 1 ? own : peer;
      message.touser = i == 1 ? peer : own;
      message.content = i == 1 ? "On my way" : "Hello from " + peer;
      history.AddMessage(message);
    }
    history.SetReadMark({own, peer, n % 5 == 0 ? first : id - 1});
  }
  for (const TPeerGroup& group : PeerDemoGroups()) {
    TPeerHistoryMessage message;
    message.id = id++;
    message.fromuser = kPeerDemoFriend;
    message.fromgroup = group.groupId;
    message.touser = group.groupId;
    message.content = "Welcome to " + group.name;
    if (group.groupId == "2@group.vorda.test") {
      message.content = "@Demo One see you at seven";
      message.remark = "{\"atUsers\":[{\"account\":\"" + own + "\"}]}";
    }
    history.AddMessage(message);
  }
}
// ---- end of demo conversations ----

// ---- demo chat of the first two accounts ----
// 80 texts between the first and the second demo account, in early February,
// older than the other showcase conversations: enough for the chat page to
// page back through their history.
void SeedDemoChatOfFirstTwo(TPeerRelayStore& history, const std::string& own, const std::string& second) {
  for (int i = 0; i < 80; ++i) {
    TPeerHistoryMessage message;
    message.id = 300001 + i;
    message.fromuser = i % 2 == 0 ? second : own;
    message.touser = i % 2 == 0 ? own : second;
    message.content = "History line " + std::to_string(i + 1);
    char time[32];
    std::snprintf(time, sizeof time, "2026-02-10 %02d:%02d:00", 8 + i / 60, i % 60);  // rising with the id
    message.curtime = time;
    history.AddMessage(message);
  }
}
// ---- end of demo chat of the first two accounts ----

// ---- demo search texts ----
// 2,000 texts over 40 groups of their own ("Search demo 1" to 40, ids 101
// to 140, the first demo account a member) for the message search, sent by
// the demo friends in January, before every other demo conversation. The
// sign-in stores each group's newest text; opening a group brings its first
// history page, which holds all 50 of its texts. Each text is three words
// of a small English and Chinese vocabulary. The groups are set at every
// start; the texts go into a new state (history not null).
void SeedDemoSearchTexts(TPeerRelayStore* history, TPeerUserService& users, const std::string& own) {
  static const char* const kWords[] = {"hello", "world", "你好", "世界",   "meeting", "report", "2024",
                                       "lunch", "ok",    "明天", "开会", "project", "review", "coffee"};
  constexpr int kGroups = 40;
  constexpr int kTexts = 50;
  unsigned seed = 2000;
  auto word = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return std::string(kWords[(seed >> 16) % (sizeof kWords / sizeof *kWords)]);
  };
  for (int g = 0; g < kGroups; ++g) {
    TPeerGroup group;
    group.groupId = std::to_string(101 + g) + "@group.vorda.test";
    group.name = "Search demo " + std::to_string(g + 1);
    group.info = "Demo group";
    group.members = {{kPeerDemoFriend, 1}, {own, 3}};
    users.Groups().SetGroup(group);
    for (int t = 0; t < kTexts; ++t) {
      const int n = g * kTexts + t;
      TPeerHistoryMessage message;
      message.id = 100001 + n;
      message.fromuser = std::to_string(20101 + n % 40) + "@vorda.test";
      message.fromgroup = group.groupId;
      message.touser = group.groupId;
      message.content = word() + " " + word() + " " + word();
      const int minute = n * 12;  // rising with the id
      char time[32];
      std::snprintf(time, sizeof time, "2026-01-%02d %02d:%02d:00", 1 + minute / 1440, minute / 60 % 24, minute % 60);
      message.curtime = time;
      if (history) history->AddMessage(message);
    }
  }
}
// ---- end of demo search texts ----

// ---- demo history browser ----
// A group of 300 messages ("History demo", 150, the first demo account a
// member), 90 of them from one member (every tenth message's second,
// fifth and eighth), sent on 20 January, after the search texts and before
// the other demo conversations. The sign-in stores the group's newest page;
// the member's older messages exist only on the server, so the history
// browser pages back through "getspecifiedhistory.do", which gives the
// newest ids below the one asked for. The group is set at every start; the
// messages go into a new state (history not null).
void SeedDemoHistoryGroup(TPeerRelayStore* history, TPeerUserService& users, const std::string& own) {
  constexpr const char* kGroup = "150@group.vorda.test";
  constexpr const char* kMember = "20103@vorda.test";
  constexpr int kMessages = 300;
  TPeerGroup group;
  group.groupId = kGroup;
  group.name = "History demo";
  group.info = "Demo group";
  group.members = {{kPeerDemoFriend, 1}, {own, 3}, {kMember, 3}, {"20104@vorda.test", 3}};
  users.Groups().SetGroup(group);
  int memberCount = 0;
  for (int i = 0; i < kMessages; ++i) {
    const bool byMember = i % 10 == 1 || i % 10 == 4 || i % 10 == 7;
    TPeerHistoryMessage message;
    message.id = 200001 + i;
    message.fromuser = byMember ? kMember : i % 2 == 0 ? kPeerDemoFriend : "20104@vorda.test";
    message.fromgroup = kGroup;
    message.touser = kGroup;
    message.content = byMember ? "Member note " + std::to_string(++memberCount) : "Group talk " + std::to_string(i + 1);
    char time[32];
    std::snprintf(time, sizeof time, "2026-01-20 %02d:%02d:00", 8 + i / 60, i % 60);  // rising with the id
    message.curtime = time;
    if (history) history->AddMessage(message);
  }
}
// ---- end of demo history browser ----

// ---- group bindings ----
// The first demo group is an official main group, so its managers may bind
// other groups of theirs to it for cross-group duplicate removal. The
// bindings a group was given ("deduplicate") come back as groups from
// "getdeduplicate"; they last as long as the service runs.
void AddDemoGroupBindings(TPeerGroupService& groups) {
  constexpr const char* kMainGroup = "1@group.vorda.test";  // the parent of two child groups
  groups.EditGroup(kMainGroup, [](TPeerGroup& g) { g.title = 1; });
  struct Bindings {
    std::mutex mutex;
    std::map<std::string, std::vector<std::string>> bound;  // group -> the groups bound to it
  };
  auto bindings = std::make_shared<Bindings>();
  groups.SetCommand("deduplicate", [&groups, bindings](const Json::Value& body) {
    const std::string group = body["groupid"].asString();
    if (!groups.Group(group)) return PeerCodeReply(0, "no such group");
    std::lock_guard<std::mutex> lock(bindings->mutex);
    bindings->bound[group] = PeerIdsOf(body["deduplicate"]);
    return PeerResultReply(PeerOkResult());
  });
  groups.SetCommand("getdeduplicate", [&groups, bindings](const Json::Value& body) {
    std::vector<std::string> bound;
    {
      std::lock_guard<std::mutex> lock(bindings->mutex);
      bound = bindings->bound[body["groupid"].asString()];
    }
    Json::Value result = PeerOkResult();
    result["deduplicate"] = Json::Value(Json::arrayValue);
    for (const std::string& id : bound) {
      const std::optional<TPeerGroup> group = groups.Group(id);
      if (!group) continue;
      Json::Value e;
      e["id"] = id;
      e["name"] = group->name;
      e["logo"] = group->logo;
      e["title"] = group->title;
      result["deduplicate"].append(e);
    }
    return PeerResultReply(result);
  });
}
// ---- end of group bindings ----

// The kinds of the state's stored bytes.
constexpr char kFileBlobs[] = "file";
constexpr char kObjectBlobs[] = "object";

// The groups as programs changed them (created, named, their members and
// settings) replace the seeded ones, and every later change is kept.
void KeepGroups(TPeerRelayStore& store, TPeerGroupService& groups) {
  std::vector<TPeerGroup> kept;
  for (const std::string& record : store.Groups())
    if (std::optional<TPeerGroup> group = PeerGroupFromRecord(record)) kept.push_back(std::move(*group));
  groups.Restore(kept);
  groups.SetKeeper([&store](const std::vector<TPeerGroup>& changed) {
    TPeerRelayStore::Transaction transaction(&store);
    for (const TPeerGroup& group : changed) store.SetGroup(group.groupId, PeerGroupRecord(group));
  });
}

}  // namespace

std::vector<TPeerAccount> TPeerDemo::Accounts(int count) {
  const char* const names[] = {"Demo One", "Demo Two", "Demo Three", "Demo Four", "Demo Five"};
  std::vector<TPeerAccount> accounts;
  for (int n = 0; n < count; ++n) {
    TPeerAccount account;
    account.userId = std::to_string(10001 + n);
    account.account = account.userId + "@vorda.test";
    char phone[16];
    std::snprintf(phone, sizeof phone, "1380013%04d", 8000 + n);
    account.phone = phone;
    account.ucUserId = account.phone;  // a QR sign-in reports the account's own phone
    account.nationCode = "86";
    account.verifyCode = "123456";
    account.name = n < 5 ? names[n] : "Demo " + std::to_string(n + 1);
    account.summary = "Demo account";
    account.accountToken = "account-token-" + account.userId;
    accounts.push_back(account);
  }
  return accounts;
}

std::string TPeerDemo::SignInOverHttp(int httpPort, int n) {
  const TPeerAccount account = Accounts()[static_cast<size_t>(n)];
  httplib::Client client("127.0.0.1", httpPort);
  client.set_read_timeout(30, 0);
  Json::Value request;
  request["transid"] = TPeerLoginService::MakeTransId("19283746501928374650");
  request["system"] = "WINDOWS";
  request["libver"] = "202";
  request["mobile"] = account.phone;
  request["nationcode"] = account.nationCode;
  request["verifycode"] = TPeerLoginService::SignVerifyCode(account.verifyCode);
  request["deviceid"] = account.deviceId;
  const httplib::Result registered =
      client.Post("/navigation/user/register.do", PeerJsonReply(request).body, "application/json");
  if (!registered) return "";
  const std::string accountToken = ParsePeerJson(registered->body)["result"]["token"].asString();
  Json::Value login;
  login["transid"] = request["transid"];
  login["userid"] = account.userId;
  login["account"] = account.account;
  const httplib::Result signedIn =
      client.Post("/userinfo/user/login.do", {{"VD-IM-TOKEN", TPeerLoginService::LoginToken(accountToken)}},
                  PeerJsonReply(login).body, "application/json");
  return signedIn ? ParsePeerJson(signedIn->body)["result"]["token"].asString() : "";
}

TPeerDemo::TPeerDemo() = default;

TPeerDemo::~TPeerDemo() { Stop(); }

bool TPeerDemo::Start(const TPeerDemoOptions& options) {
  // Requests wait until the state is loaded and every path is set: a send
  // taken in earlier would get an id that a stored message has.
  http.Hold(true);
  // The program sends no file of 50 MiB or more; a longer body is answered
  // with 413 unread.
  http.SetBodyLimit(peer_limits::kBody);
  http.SetPorts(options.httpPort, options.httpsPort);
  im.SetPort(options.imPort);
  storage.SetPorts(options.trackerPort, options.storagePort);
  if (!http.Start() || !im.Start() || !storage.Start()) {
    std::fprintf(stderr, "vorda-peer: a listener did not start (is a port taken?)\n");
    return false;
  }
  const bool newState = options.stateFile.empty();
  if (!options.stateFile.empty() && !store.Open(options.stateFile)) {
    std::fprintf(stderr, "vorda-peer: cannot open the state %s\n", options.stateFile.c_str());
    return false;
  }
  im.SetSessionSide(true);
  im.SetRecording(false);
  im.SetPushResend(options.pushResendMs);
  storage.PublishOn(&http);

  // The object store answers every path without a service of its own; it
  // holds the product configuration that points the program at this peer.
  // Uploaded files and objects last in the state.
  objects = std::make_unique<TPeerObjectStore>();
  objects->Attach(http);
  if (!newState) {
    // Files and objects are served from the state, not held in memory.
    storage.SetKeeper(
        [this](const std::string& path, const std::string& data) { store.SetBlob(kFileBlobs, path, data); },
        [this](const std::string& path) { return store.Blob(kFileBlobs, path); });
    for (const auto& [path, bytes] : store.BlobSizes(kFileBlobs)) storage.Restore(path, bytes);
    objects->SetKeeper(
        [this](const std::string& key, const std::string& data) { store.SetBlob(kObjectBlobs, key, data); },
        [this](const std::string& key) { return store.Blob(kObjectBlobs, key); });
  }
  signIns = std::make_unique<TPeerSignIns>(newState ? nullptr : &store);
  signIns->Load();
  // Each sign-in's account may log in to the IM server, and its next IM
  // login may take the place of an earlier session; an account that never
  // signed in may not log in at all.
  signIns->SetOnSignIn([this](const std::string& account) { im.AllowRegistration(account); });
  im.SetKnownAccount([this](const std::string& account) { return signIns->HasSignedIn(account); });
  im.SetSessionGuard(true);
  objects->PutObject("/login_config/product_config",
                     "{\"IM_SERVER_URL\":\"127.0.0.1\",\"IM_SERVER_PORT\":" + std::to_string(http.HttpsPort()) + "}");

  login = std::make_unique<TPeerLoginService>(http);
  users = std::make_unique<TPeerUserService>(http);
  std::vector<TPeerAccount> accounts = Accounts(options.accounts);
  if (options.largeAccount) accounts.push_back(TPeerLarge::Account());
  for (TPeerAccount account : accounts) {
    const DemoPortraits portraits = PublishDemoPortraits(http, account.userId);
    account.icon = portraits.small;
    account.bigIcon = portraits.big;
    account.proxyServer = "127.0.0.1:" + std::to_string(im.Port());
    account.upServer = "127.0.0.1:" + std::to_string(storage.TrackerPort());
    account.storagePort = storage.TrackerPort();
    TPeerUser user = DirectoryUser(account.userId, account.name, portraits);
    user.mobile = account.phone;
    DressDemoAccount(account, user);
    login->AddAccount(account);
    users->Users().AddUser(user);
  }
  users->Users().AddUser(DirectoryUser("19999", "Echo", PublishDemoPortraits(http, "19999")));
  // The next sign-in brings the profile as the own-profile command left it.
  login->SetProfileOf([this](TPeerAccount& account) {
    if (std::optional<TPeerUser> user = users->Users().UserById(account.userId)) {
      account.name = user->name;
      account.icon = user->logo;
      account.bigIcon = user->biglogo;
      account.summary = user->summary;
      account.userVersion = user->userversion;
      account.unJoinGroup = user->unjoingroup;
    }
  });
  login->SetQRScript(0, 1000, false);  // confirmed only by Scan
  loginSide_ = std::make_unique<TPeerLoginSide>(http);
  AddShowcaseUsers(http, *users);
  AddPeerDemoGroups(*users);
  AddPeerDemoGroupStates(*users);  // every role and state, two child groups
  groupCodes_ = std::make_unique<TPeerGroupCodes>(users->Groups());
  AddPeerDemoCodeGroups(*users, *groupCodes_);
  AddDemoGroupBindings(users->Groups());
  TPeerGroup demo;
  demo.groupId = kDemoGroup;
  demo.name = "Demo group";
  demo.info = "Every demo account and Echo";
  demo.members[kEchoAccount] = 1;
  for (const TPeerAccount& account : accounts) demo.members[account.account] = 3;
  users->Groups().SetGroup(demo);
  const std::string own = accounts.front().account;
  const bool fresh = newState || store.Messages().empty();
  TPeerRelayStore* showcase = fresh && options.showcase && !newState ? &store : nullptr;
  SeedDemoSearchTexts(showcase, *users, own);
  SeedDemoHistoryGroup(showcase, *users, own);
  if (options.largeAccount) AddPeerLargeDirectory(*users);
  if (!newState) KeepGroups(store, users->Groups());
  users->Groups().SetImServer(&im);  // each change of a group is pushed as a notice
  // Members carry their accounts' own names as their nicks, and changes the
  // time they happen.
  users->Groups().SetNames([this](const std::string& account) {
    const std::optional<TPeerUser> user = users->Users().UserById(account.substr(0, account.find('@')));
    return user ? user->name : std::string();
  });
  users->Groups().SetClock(PeerLocalTimeNow);
  // A group's members and barred accounts are accounts of the directory.
  users->Groups().SetKnownAccount([this](const std::string& account) { return users->Users().User(account).has_value(); });

  // The SMS invitations and the group server's "checkuser"; the relay
  // below takes over its friend paths for every account.
  friends_ = std::make_unique<TPeerFriendService>(http, *users, &im, own);
  relay = std::make_unique<TPeerRelayService>(http, im, *users, *signIns,
                                              options.stateFile.empty() ? nullptr : &store);
  for (const TPeerAccount& account : accounts) relay->AddAccount(account.account);
  relay->AddAccount(kEchoAccount);
  for (int id = kShowcaseFirstFriend; id <= kShowcaseLastFriend; ++id) relay->AddAccount(ShowcaseFriend(id));
  // Each sign-in gets a token of its own; a new group's account is handed
  // to the account that asked for it.
  login->SetTokenIssuer([this](const TPeerAccount& account) { return signIns->Issue(account.account); });
  login->SetGroupAccountTaker([this](const std::string& groupAccount, const TPeerRequest& request) {
    return users->Groups().ReserveGroup(groupAccount, signIns->AccountOf(request));
  });
  // Each account's group and profile requests act as that account.
  auto accountOf = [this](const TPeerRequest& request) { return signIns->AccountOf(request); };
  users->Groups().SetAccountOf(accountOf);
  users->SetAccountOf(accountOf);
  if (showcase) {
    SeedDemoConversations(store, own);
    SeedShowcaseFriends(store, own);
    SeedMainWindowBlackList(store, own);
    if (options.chatHistory && accounts.size() > 1) SeedDemoChatOfFirstTwo(store, own, accounts[1].account);
  }
  relay->Load();
  relay->SeedPins({"20101@vorda.test", "2@group.vorda.test", "20105@vorda.test"});
  if (options.largeAccount) SeedPeerLargeHistory(*relay);
  if (fresh) {
    for (const TPeerAccount& account : accounts) relay->MakeFriends(account.account, kEchoAccount);
    if (accounts.size() > 1) relay->MakeFriends(accounts[0].account, accounts[1].account);
  }
  relay->SetEchoAccount(kEchoAccount, options.echoDelayMs);
  speech_ = std::make_unique<TPeerSpeechService>(http);  // message translation
  http.SetReply("/public/info/uploaddump.do", TPeerReply{200, "application/json", {}, "{\"code\":1,\"msg\":\"OK\"}"});
  http.SetReply("/demo/ping", TPeerReply{200, "text/plain", {}, "vorda-peer\n"});
  PublishExchangePage(http);
  PublishReportPage(http, *users);
  http.SetHandler("/demo/scan", [this](const TPeerRequest& request) {
    const ScanAnswer answer = Scan(TPeerLoginSide::RawQuery(request.target)["phone"]);
    return TPeerReply{answer.result == TPeerLoginService::QRScan::kNoAccount ? 404 : 200, "text/plain", {},
                      answer.text};
  });
  // One account's phone sends another (or a group) a picture, a voice
  // message, a video, a file and a location, or only the one kind named, as
  // the sweep of the program's bubbles needs and a person trying them by
  // hand does: with the token of the sender's own sign-in, as every send.
  // The media are made at the first such request.
  http.SetHandler("/demo/media", [this](const TPeerRequest& request) {
    std::map<std::string, std::string> query = TPeerLoginSide::RawQuery(request.target);
    if (query["from"].empty() || signIns->AccountOf(request) != query["from"] || !relay->HasAccount(query["from"]))
      return TPeerReply{403, "text/plain", {}, "Send with the VD-IM-TOKEN of the sender's own sign-in.\n"};
    std::lock_guard<std::mutex> lock(mediaMutex_);
    if (!media_) media_ = std::make_unique<TPeerDemoMedia>(PublishDemoMedia(http));
    if (query["kind"].empty()) {
      SendDemoMedia(*relay, *media_, query["from"], query["to"]);
    } else if (!SendDemoMediaOf(*relay, *media_, query["from"], query["to"], query["kind"])) {
      return TPeerReply{404, "text/plain", {}, "No demo media of the kind " + query["kind"] + ".\n"};
    }
    return TPeerReply{200, "text/plain", {}, "Sent " + query["to"] + " the demo media.\n"};
  });
  http.Hold(false);
  return true;
}

// No request comes in once the HTTP side has stopped; the relay's delayed
// work ends before the IM server that it pushes through.
void TPeerDemo::KeepPorts(TPeerDemoOptions& options) const {
  options.httpPort = http.HttpPort();
  options.httpsPort = http.HttpsPort();
  options.imPort = im.Port();
  options.trackerPort = storage.TrackerPort();
  options.storagePort = storage.StoragePort();
}

void TPeerDemo::Stop() {
  http.Stop();
  storage.Stop();
  relay.reset();
  im.Stop();
  friends_.reset();
  speech_.reset();
  loginSide_.reset();
  groupCodes_.reset();
  users.reset();
  login.reset();
  signIns.reset();
  objects.reset();
}

TPeerDemo::ScanAnswer TPeerDemo::Scan(const std::string& phone) {
  const TPeerLoginService::QRScan result = login ? login->ScanQR(phone) : TPeerLoginService::QRScan::kNoAccount;
  switch (result) {
    case TPeerLoginService::QRScan::kCodeShown:
      return {result, "The QR code shown now signs in " + phone + ".\n"};
    case TPeerLoginService::QRScan::kWaiting:
      return {result, "No QR code is shown now: one shown within " +
                          std::to_string(TPeerLoginService::kQRScanLapseMs / 1000) + " s signs in " + phone +
                          "; after that the scan lapses.\n"};
    case TPeerLoginService::QRScan::kNoAccount:
      break;
  }
  return {result, "No demo account has the phone " + phone + ".\n"};
}
