// The service side of a login and its synchronisation, on 127.0.0.1: the
// test peer's login, user, group (with its approvals) and history services
// over HTTP and its IM server, for one account whose groups and messages a
// test seeds. Header-only, so the tests of the exported library use it too.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "approval_service.h"
#include "group_service.h"
#include "history_service.h"
#include "im_server.h"
#include "login_service.h"
#include "test_peer.h"
#include "user_service.h"

class TSyncPeer {
 public:
  // Starts the peer for the account (its IM server address filled in);
  // false when a part does not start.
  bool Start(const std::string& own) {
    if (!http.Start() || !im.Start()) return false;
    im.SetSessionSide(true);
    login = std::make_unique<TPeerLoginService>(http);
    users = std::make_unique<TPeerUserService>(http);
    groups = std::make_unique<TPeerGroupService>(http);
    approvals = std::make_unique<TPeerApprovalService>(*groups);
    account.account = own;
    account.proxyServer = "127.0.0.1:" + std::to_string(im.Port());
    login->AddAccount(account);
    history = std::make_unique<TPeerHistoryService>(http, own, account.accessToken);
    groups->SetAccount(own);
    return true;
  }
  // The servers stop before the services they answer from are freed: a
  // request still being answered reads them.
  ~TSyncPeer() { Stop(); }
  void Stop() {
    http.Stop();
    im.Stop();
  }
  // A group with the own account as a member.
  void AddGroup(const std::string& groupId) {
    TPeerGroup group;
    group.groupId = groupId;
    group.members[account.account] = 3;
    groups->SetGroup(group);
  }
  // A message from a user to a group or to another user; its serial id is its id.
  void AddMessage(int64_t id, const std::string& from, const std::string& to, const std::string& content) {
    TPeerHistoryMessage m;
    m.id = id;
    m.fromuser = from;
    m.touser = to;
    if (to.find("@group.") != std::string::npos) m.fromgroup = to;
    m.content = content;
    m.serialid = id;
    history->Add(m);
  }
  // What the services found wrong in the requests they received.
  std::vector<std::string> Failures() const {
    std::vector<std::string> all;
    for (const auto& list : {login->Failures(), history->Failures(), groups->Failures()})
      all.insert(all.end(), list.begin(), list.end());
    return all;
  }

  TestPeer http;
  TestImServer im;
  TPeerAccount account;
  std::unique_ptr<TPeerLoginService> login;
  std::unique_ptr<TPeerUserService> users;
  std::unique_ptr<TPeerGroupService> groups;
  std::unique_ptr<TPeerApprovalService> approvals;
  std::unique_ptr<TPeerHistoryService> history;
};
