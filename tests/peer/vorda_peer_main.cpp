// vorda-peer: runs the whole test peer on 127.0.0.1 until interrupted, for
// trying the program by hand, and prints where each part listens. The HTTP
// services, the IM server with its session side, the object store and the
// file storage all run, with two demo accounts. "--cert PATH" (or
// "--ca-file PATH") first writes the certificate of the peer's CA to PATH,
// for a client to trust (VORDA_CA=PATH).
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "file_storage.h"
#include "friend_service.h"
#include "group_service.h"
#include "im_server.h"
#include "login_service.h"
#include "login_side.h"
#include "object_store.h"
#include "peer_cert.h"
#include "test_peer.h"
#include "user_service.h"

namespace {

// ---- demo accounts ----
// Both sign in with the verification code 123456 after +86; a QR code
// shown by the program signs in the second a few seconds after it appears.
TPeerAccount DemoAccount(const std::string& userId, const std::string& phone, const std::string& name) {
  TPeerAccount account;
  account.userId = userId;
  account.account = userId + "@vorda.test";
  account.phone = phone;
  account.nationCode = "86";
  account.verifyCode = "123456";
  account.name = name;
  account.summary = "Demo account";
  account.icon.clear();
  account.bigIcon.clear();
  return account;
}
// ---- end of demo accounts ----

// ---- demo friends ----
// The demo accounts' 40 friends (20101-20140; the friend list is the
// service's one list, so both accounts see it), each with a Chinese
// name and its pinyin, two of them with remarks and one blocked; both demo
// accounts are in the user directory too.
void SeedDemoFriends(TPeerUserService& users, const std::vector<TPeerAccount>& accounts) {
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
      users.Users().AddUser(user);
      list.friends.push_back({user.account, 0});
    }
  }
  list.remarks = {{"20101@vorda.test", "老张"}, {"20107@vorda.test", "Fang at work"}};
  users.SetFriendList(list);
  // One blocked friend, and the muted demo group (see AddDemoGroups).
  users.SetBlackList({"20140@vorda.test", "1@group.vorda.test"});
}
// ---- end of demo friends ----

// ---- demo groups ----
// Three groups of the first demo account with Chinese names: one it muted
// (SeedDemoFriends puts it on the black list), one the second demo account owns with
// the first as admin.
TPeerGroup DemoGroup(int number, const std::string& name, std::map<std::string, int> members) {
  TPeerGroup group;
  group.groupId = std::to_string(number) + "@group.vorda.test";
  group.name = name;
  group.info = "Demo group";
  group.members = std::move(members);
  return group;
}

void AddDemoGroups(TPeerGroupService& groups, TPeerUserService& users) {
  const std::string me = "10001@vorda.test";
  const std::string friendAccount = "10002@vorda.test";
  groups.SetAccount(me);
  groups.SetGroup(DemoGroup(1, "开发讨论群", {{me, 1}, {friendAccount, 3}}));
  groups.SetGroup(DemoGroup(2, "周末聚餐", {{me, 1}, {friendAccount, 3}}));
  groups.SetGroup(DemoGroup(3, "产品设计组", {{friendAccount, 1}, {me, 2}}));
}
// ---- end of demo groups ----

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
  const std::vector<TPeerAccount> demoAccounts = {DemoAccount("10001", "13800138000", "Demo One"),
                                                  DemoAccount("10002", "13800138001", "Demo Two")};
  TPeerUserService users(peer);
  SeedDemoFriends(users, demoAccounts);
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
  AddDemoGroups(users.Groups(), users);
  // ---- friend requests and SMS invitations, for the first demo account ----
  TPeerFriendService friendRequests(peer, users, &im, demoAccounts.front().account);
  // ---- end of friend requests ----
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
