// The user service's detail pages of the test peer: "/userinfo/user/getdetail.do"
// answers the details of a seeded user (the mobile encrypted as the service
// sends it), "/flashexchange/pub/sharedetail.do" the terms of a seeded shared
// flash-exchange offer. Anything else is answered {"code":0}.
#pragma once

#include <map>
#include <mutex>
#include <string>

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
  // Registers the two paths on the peer.
  explicit TPeerUserDetail(TestPeer& peer);

  // Seeds a user by account (replacing one of the same account).
  void AddUser(TPeerUser user);
  // Seeds an offer by its "flashtext".
  void AddShareOffer(const std::string& flashtext, TPeerShareOffer offer);

 private:
  TPeerReply Detail(const TPeerRequest& request);
  TPeerReply ShareDetail(const TPeerRequest& request);

  std::mutex mutex_;
  std::map<std::string, TPeerUser> users_;
  std::map<std::string, TPeerShareOffer> offers_;
};
