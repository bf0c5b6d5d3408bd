// vorda-peer: runs the whole test peer on 127.0.0.1 until interrupted, for
// trying the program by hand, and prints where each part listens. The HTTP
// services, the IM server with its session side, the object store and the
// file storage all run, with two demo accounts. "--cert PATH" (or
// "--ca-file PATH") first writes the certificate of the peer's CA to PATH,
// for a client to trust (VORDA_CA=PATH).
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "demo_groups.h"
#include "file_storage.h"
#include "friend_service.h"
#include "speech_service.h"
#include "history_service.h"
#include "im_server.h"
#include "login_service.h"
#include "login_side.h"
#include "object_store.h"
#include "peer_cert.h"
#include "test_peer.h"
#include "user_service.h"

namespace {

// ---- demo accounts ----
// A user's small and large portraits, served by the peer's HTTPS listener
// in a colour of the user's own.
struct DemoPortraits {
  std::string small;
  std::string big;
};

DemoPortraits PublishDemoPortraits(TestPeer& peer, const std::string& userId) {
  const uint32_t palette[] = {0x4a90d9, 0xe67e22, 0x27ae60, 0x8e44ad, 0xc0392b, 0x16a085, 0xd4ac0d};
  const uint32_t colour = palette[std::stoul(userId) % (sizeof palette / sizeof palette[0])];
  return {peer_pictures::PublishPortrait(peer, "portrait_" + userId + ".png", 64, colour),
          peer_pictures::PublishPortrait(peer, "portrait_" + userId + "_big.png", 160, colour)};
}

// Both sign in with the verification code 123456 after +86; a QR code
// shown by the program signs in the second a few seconds after it appears.
// Each has its portraits.
TPeerAccount DemoAccount(TestPeer& peer, const std::string& userId, const std::string& phone,
                         const std::string& name) {
  TPeerAccount account;
  account.userId = userId;
  account.account = userId + "@vorda.test";
  account.phone = phone;
  account.nationCode = "86";
  account.verifyCode = "123456";
  account.name = name;
  account.summary = "Demo account";
  const DemoPortraits portraits = PublishDemoPortraits(peer, userId);
  account.icon = portraits.small;
  account.bigIcon = portraits.big;
  return account;
}
// ---- end of demo accounts ----

// ---- demo friends ----
// The demo accounts' 40 friends (20101-20140; the friend list is the
// service's one list, so both accounts see it), each with a Chinese
// name and its pinyin, two of them with remarks and one blocked; both demo
// accounts are in the user directory too.
void SeedDemoFriends(TestPeer& peer, TPeerUserService& users, const std::vector<TPeerAccount>& accounts) {
  const std::pair<const char*, const char*> surnames[] = {{"张", "zhang"}, {"王", "wang"}, {"李", "li"},
                                                          {"赵", "zhao"},  {"刘", "liu"},  {"陈", "chen"},
                                                          {"杨", "yang"},  {"黄", "huang"}};
  const std::pair<const char*, const char*> givenNames[] = {
      {"伟", "wei"}, {"芳", "fang"}, {"娜", "na"}, {"敏", "min"}, {"静", "jing"}};
  for (const TPeerAccount& account : accounts) {
    TPeerUser own;
    own.userid = account.userId;
    own.account = account.account;
    own.name = account.name;
    own.summary = account.summary;
    own.logo = account.icon;
    own.biglogo = account.bigIcon;
    users.Users().AddUser(own);
  }
  TPeerFriendList list;
  int id = 20101;
  for (const auto& [surname, surnameSpell] : surnames) {
    for (const auto& [given, givenSpell] : givenNames) {
      TPeerUser user;
      user.userid = std::to_string(id++);
      user.account = user.userid + "@vorda.test";
      user.name = std::string(surname) + given;
      user.fullspell = std::string(surnameSpell) + givenSpell;
      user.initspell = std::string(1, surnameSpell[0]) + givenSpell[0];
      user.isfriend = 1;
      const DemoPortraits portraits = PublishDemoPortraits(peer, user.userid);
      user.logo = portraits.small;
      user.biglogo = portraits.big;
      users.Users().AddUser(user);
      list.friends.push_back({user.account, 0});
    }
  }
  list.remarks = {{"20101@vorda.test", "老张"}, {"20107@vorda.test", "Fang at work"}};
  users.SetFriendList(list);
  // One blocked friend (AddPeerDemoGroups adds the muted demo group).
  users.SetBlackList({"20140@vorda.test"});
}
// ---- end of demo friends ----


// ---- demo conversations ----
// The first demo account's history: 30 conversations (27 friends and the
// three demo groups), three of them pinned, the muted demo group among them,
// a mention of the user in the second group, and unread messages in every
// fifth friend's conversation.
void SeedDemoConversations(TPeerHistoryService& history, TPeerUserService& users, const std::string& own) {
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
      history.Add(message);
    }
    history.SetReadPosition(peer, n % 5 == 0 ? first : id - 1);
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
    history.Add(message);
  }
  users.SetTopList({"20101@vorda.test", "2@group.vorda.test", "20105@vorda.test"});
}
// ---- end of demo conversations ----

// ---- demo search texts ----
// 2,000 texts over 40 groups of their own ("Search demo 1" to 40, ids 101
// to 140, the first demo account a member) for the message search, sent by
// the demo friends in January, before every other demo conversation. The
// sign-in stores each group's newest text; opening a group brings its first
// history page, which holds all 50 of its texts. Each text is three words
// of a small English and Chinese vocabulary.
void SeedDemoSearchTexts(TPeerHistoryService& history, TPeerUserService& users, const std::string& own) {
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
      history.Add(message);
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
// newest ids below the one asked for.
void SeedDemoHistoryGroup(TPeerHistoryService& history, TPeerUserService& users, const std::string& own) {
  constexpr const char* kGroup = "150@group.vorda.test";
  constexpr const char* kMember = "20103@vorda.test";
  constexpr int kMessages = 300;
  TPeerGroup group;
  group.groupId = kGroup;
  group.name = "History demo";
  group.info = "Demo group";
  group.members = {{kPeerDemoFriend, 1}, {own, 3}, {kMember, 3}, {"20104@vorda.test", 3}};
  users.Groups().SetGroup(group);
  history.SetSpecifiedOlder(true);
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
    history.Add(message);
  }
}
// ---- end of demo history browser ----

}  // namespace

int main(int argc, char** argv) {
  std::string certFile;
  for (int i = 1; i < argc; ++i) {
    if ((strcmp(argv[i], "--cert") == 0 || strcmp(argv[i], "--ca-file") == 0) && i + 1 < argc) {
      certFile = argv[++i];
    } else {
      fprintf(stderr, "usage: vorda-peer [--cert PATH]\n");
      return 2;
    }
  }
  if (!certFile.empty() && !WritePeerAuthorityPem(certFile)) {
    fprintf(stderr, "vorda-peer: could not write %s\n", certFile.c_str());
    return 1;
  }

  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);  // threads started below inherit the mask

  TestPeer peer;
  TestImServer im;
  TPeerFileStorage storage;
  if (!peer.Start() || !im.Start() || !storage.Start()) {
    fprintf(stderr, "vorda-peer: could not start\n");
    return 1;
  }
  im.SetSessionSide(true);
  storage.PublishOn(&peer);

  // The object store answers every path without a service of its own; it
  // holds the product configuration that points the program at this peer.
  TPeerObjectStore objects;
  objects.Attach(peer);
  objects.PutObject("/login_config/product_config",
                    "{\"IM_SERVER_URL\":\"127.0.0.1\",\"IM_SERVER_PORT\":" + std::to_string(peer.HttpsPort()) + "}");

  TPeerLoginService service(peer);
  const std::vector<TPeerAccount> demoAccounts = {DemoAccount(peer, "10001", "13800138000", "Demo One"),
                                                  DemoAccount(peer, "10002", "13800138001", "Demo Two")};
  TPeerUserService users(peer);
  SeedDemoFriends(peer, users, demoAccounts);
  for (TPeerAccount account : demoAccounts) {
    account.proxyServer = "127.0.0.1:" + std::to_string(im.Port());
    account.upServer = "127.0.0.1:" + std::to_string(storage.TrackerPort());
    account.storagePort = storage.TrackerPort();
    // ---- demo QR sign-in: the second account, confirmed 3 s after a code's first poll ----
    if (account.userId == "10002") account.ucUserId = "demo-qr-10002";
    service.AddAccount(account);
  }
  service.SetQRConfirmAfter(3000, 1000);
  TPeerLoginSide loginSide(peer);
  AddPeerDemoGroups(users);
  AddPeerDemoGroupStates(users);  // every role and state, two child groups
  users.Groups().SetImServer(&im);  // each change of a group is pushed as a notice
  // ---- demo conversations, for the first demo account ----
  TPeerHistoryService history(peer, demoAccounts.front().account, demoAccounts.front().accessToken);
  SeedDemoConversations(history, users, demoAccounts.front().account);
  // ---- end of demo conversations ----
  SeedDemoSearchTexts(history, users, demoAccounts.front().account);
  SeedDemoHistoryGroup(history, users, demoAccounts.front().account);
  // ---- friend requests and SMS invitations, for the first demo account ----
  TPeerFriendService friendRequests(peer, users, &im, demoAccounts.front().account);
  // ---- end of friend requests ----
  TPeerSpeechService speech(peer);  // message translation
  peer.SetReply("/public/info/uploaddump.do", TPeerReply{200, "application/json", {}, "{\"code\":1,\"msg\":\"OK\"}"});

  printf("http %d\nhttps %d\nim %d\ntracker %d\nstorage %d\n", peer.HttpPort(), peer.HttpsPort(), im.Port(),
         storage.TrackerPort(), storage.StoragePort());
  fflush(stdout);
  int signal = 0;
  sigwait(&stopSignals, &signal);
  storage.Stop();
  im.Stop();
  peer.Stop();
  return 0;
}
