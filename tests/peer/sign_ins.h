// Who is signed in to the demo service: the token each sign-in got and its
// account, kept in the store so that they outlive a restart. Every service
// of the demo asks this one object for the account of a request (by its
// "VD-IM-TOKEN"); a token no sign-in got has none.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "relay_store.h"
#include "test_peer.h"

class TPeerSignIns {
 public:
  // store may be null (nothing lasts).
  explicit TPeerSignIns(TPeerRelayStore* store);
  TPeerSignIns(const TPeerSignIns&) = delete;
  TPeerSignIns& operator=(const TPeerSignIns&) = delete;

  // Puts back the tokens of earlier runs.
  void Load();
  // Runs at each sign-in with its account, before its token is handed out
  // (the IM server lets the account log in).
  void SetOnSignIn(std::function<void(const std::string& account)> onSignIn);
  // A new random token of the account, as a sign-in issues it: known from
  // now on (and kept in the store) besides the account's earlier ones; ""
  // when no random bytes could be had.
  std::string Issue(const std::string& account);
  // The account of a request by its token; "" for an unknown token.
  std::string AccountOf(const TPeerRequest& request) const;
  // Whether the account has signed in (in this run or a kept earlier one).
  bool HasSignedIn(const std::string& account) const;

 private:
  TPeerRelayStore* store_;
  mutable std::mutex mutex_;
  std::map<std::string, std::string> tokens_;  // token -> account
  std::set<std::string> accounts_;             // the accounts of tokens_
  std::function<void(const std::string&)> onSignIn_;
};
