// The user service's detail pages of the test peer, over a directory of
// seeded users (each mobile sent encrypted, as the service does):
// "/userinfo/user/getdetail.do" answers one user by account,
// "/userinfo/user/getdetaillist.do" the known users of a list of user ids,
// "/navigation/user/searchaccount.do" the account that a text names (code -5
// when none), and
// "/flashexchange/pub/sharedetail.do" the terms of a seeded shared
// flash-exchange offer. An unknown user or offer is answered {"code":0}.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "peer_json.h"
#include "test_peer.h"

// One user as getdetail.do describes it.
struct TPeerUser {
  std::string userid;
  std::string account;
  std::string mobile;  // plain; sent encrypted
  std::string email;
  std::string name;
  std::string fullspell;
  std::string initspell;
  std::string logo;
  std::string biglogo;
  int userversion = 1;
  std::string summary;
  int champflag = 0;
  std::string legalizetag;
  int isfriend = 0;
  int crowntype = 0;
  int authtype = 0;
  // Own-profile settings, which only the user command returns.
  int unjoingroup = 0;
  int allowrecommand = 1;
};

// The terms of a shared offer as sharedetail.do gives them.
struct TPeerShareOffer {
  int allowshare = 1;
  std::string fromtotal;
  std::string frommoney;
  std::string tototal;
  std::string tomoney;
};

class TPeerUserDetail {
 public:
  static constexpr const char* kDetailPath = "/userinfo/user/getdetail.do";
  static constexpr const char* kDetailListPath = "/userinfo/user/getdetaillist.do";
  static constexpr const char* kSearchPath = "/navigation/user/searchaccount.do";
  // Detail pages of this size and more are sent gzipped (the client's reply
  // buffer holds 204,800 bytes).
  static constexpr size_t kGzipFrom = 100000;

  // Registers the four paths on the peer.
  explicit TPeerUserDetail(TestPeer& peer);

  // Seeds a user by account (replacing one of the same account).
  void AddUser(TPeerUser user);
  // The user with this account, or with this user id, if any.
  std::optional<TPeerUser> User(const std::string& account);
  std::optional<TPeerUser> UserById(const std::string& userid);
  // Runs change on the user with this user id; false when there is none.
  bool ChangeUser(const std::string& userid, const std::function<void(TPeerUser&)>& change);
  // Seeds an offer by its "flashtext".
  void AddShareOffer(const std::string& flashtext, TPeerShareOffer offer);
  // The n-th detail-list request from now on (1 the next) is answered with
  // HTTP status 500; 0 fails none.
  void FailDetailList(int n);

  // A user as a detail page lists it (without "isfriend").
  static Json::Value UserJson(const TPeerUser& user);

 private:
  TPeerReply Detail(const TPeerRequest& request);
  TPeerReply DetailList(const TPeerRequest& request);
  TPeerReply Search(const TPeerRequest& request);
  TPeerReply ShareDetail(const TPeerRequest& request);

  std::mutex mutex_;
  std::map<std::string, TPeerUser> users_;  // by account
  std::map<std::string, TPeerShareOffer> offers_;
  int failDetailList_ = 0;  // countdown to the failing request; 0: none
};
