// The user service's side of the test peer: the user's services, red
// packets, flash-exchange offers, recommendations, the system configuration,
// the user directory with its detail pages (user_detail.h), the friend list
// with remarks, black list and pinned list, and the own-profile command (with
// the group service's rename). Each path answers code 1 with what a test has
// set (seeded with defaults). Other replies of these paths (errors, text that
// is not JSON, HTTP failures) are scripted on the peer itself
// (TestPeer::SetReply), or as a code (ScriptCode).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "group_service.h"
#include "test_peer.h"
#include "user_detail.h"

// One red packet, as create.do and grad.do describe it.
struct TPeerRedPacket {
  std::string key = "red-key-1";  // "redtext" of the grab URL
  std::string gradUrl;            // when set, sent instead of the grab URL made of key
  int type = 1;
  int state = 2;
  int finish = 1;
  std::string crUserId = "20002";  // the creator; sent as a JSON string
  std::string gradMoney = "8.88";
  std::string crTime = "2026-01-02 03:04:05";
};

// One flash-exchange offer, as detail.do describes it.
struct TPeerFlashOffer {
  int state = 3;
  std::string flashKey = "flash-1";
  std::string crUser = "20002@vorda.test";
  std::string toGroup;  // the group it was offered in, "" for a one-to-one offer
};

struct TPeerRecommendedGroup {
  std::string account;
  std::string name;
  std::string surl;
  int member = 0;
  std::string logo;
};

struct TPeerRecommendedUser {
  std::string account;
  std::string name;
  std::string logo;
};

// The counts travel apart from the lists, as the service may send a count
// that does not match its list.
struct TPeerRecommendation {
  int groupCount = 2;
  int userCount = 2;
  std::vector<TPeerRecommendedGroup> groups = {
      {"30001@vorda.test", "Traders", "s1", 12, "http://127.0.0.1/g1.png"},
      {"30002@vorda.test", "Miners", "s2", 40, "http://127.0.0.1/g2.png"}};
  std::vector<TPeerRecommendedUser> users = {{"20003@vorda.test", "Bo", "http://127.0.0.1/u3.png"},
                                             {"20004@vorda.test", "Cy", "http://127.0.0.1/u4.png"}};
};

// One entry of the friend list.
struct TPeerFriend {
  std::string acc;
  int deleted = 0;
};

// What getfriend.do answers besides the black and pinned lists.
struct TPeerFriendList {
  int version = 1;
  std::vector<TPeerFriend> friends;
  std::vector<std::pair<std::string, std::string>> remarks;  // (account, name)
};

class TPeerUserService {
 public:
  static constexpr const char* kServicesPath = "/navigation/user/myservices.do";
  static constexpr const char* kCreatePath = "/redpacket/pub/create.do";
  static constexpr const char* kGrabPath = "/redpacket/pub/grad.do";
  static constexpr const char* kFlashDetailPath = "/flashexchange/pub/detail.do";
  static constexpr const char* kRecommendPath = "/public/info/recommend.do";
  static constexpr const char* kSysConfigPath = "/navigation/info/getsysconfig.do";
  static constexpr const char* kCheckAccountPath = "/navigation/user/checkaccount.do";
  static constexpr const char* kUpdateFriendPath = "/userinfo/user/updatefriend.do";
  static constexpr const char* kFriendListPath = "/userinfo/user/getfriend.do";
  static constexpr const char* kSetBlackPath = "/userinfo/user/setblack.do";
  static constexpr const char* kSetTopPath = "/userinfo/user/settop.do";
  static constexpr const char* kRemoveFriendPath = "/userinfo/user/removefriend.do";
  static constexpr const char* kSetRemarkPath = "/userinfo/user/setremark.do";
  static constexpr const char* kUserCommandPath = "/userinfo/user/usercommand.do";
  static constexpr const char* kGroupProcessPath = "/group/info/process.do";

  // Registers the handlers of its paths and of the user directory's on the
  // peer.
  explicit TPeerUserService(TestPeer& peer);

  // The user directory: getdetail.do, getdetaillist.do, searchaccount.do.
  TPeerUserDetail& Users() { return users_; }
  // The group service behind "/group/info/process.do" (its "setname" included).
  TPeerGroupService& Groups() { return *groups_; }
  // checkaccount.do lists the friends not deleted with their directory
  // versions (0 for a user not in the directory).
  void SetFriendList(TPeerFriendList list);
  // The friend list as it stands (the friend server changes it).
  TPeerFriendList Friends() const;
  void SetBlackList(std::vector<std::string> accounts);
  void SetTopList(std::vector<std::string> accounts);
  // The lists as setblack.do and settop.do left them.
  std::vector<std::string> BlackList() const;
  std::vector<std::string> TopList() const;
  // The code removefriend.do, setremark.do or usercommand.do answers (1
  // unless set); a code other than 1 comes without "result".
  void ScriptCode(const std::string& path, int code);
  // What the service found wrong in the requests it received.
  std::vector<std::string> Failures() const;
  // Serving many accounts: the own-profile command changes the profile of
  // the account accountOf gives for the request (by its token), and no
  // other; without a known token, or naming another "userid", it is refused
  // with code 0. Without it the command changes the user "userid" names.
  void SetAccountOf(TPeerGroupService::AccountOf accountOf);
  // The longest name and summary the command takes, in UTF-16 units as the
  // program's edit fields count them, and the longest picture address.
  static constexpr size_t kNameLimit = 10;
  static constexpr size_t kSummaryLimit = 40;
  static constexpr size_t kLogoLimit = TPeerGroupService::kLogoLimit;
  // Runs with the account of each profile the own-profile command changed.
  void SetOnProfileChanged(std::function<void(const std::string& account)> onChanged);

  // The services list as (name, url) pairs; "@mobile" in a URL stands for
  // the user's phone. Seeded with two services that both carry it.
  void SetServices(std::vector<std::pair<std::string, std::string>> services);
  void SetRedPacket(TPeerRedPacket packet);
  void SetFlashOffer(TPeerFlashOffer offer);
  void SetRecommendation(TPeerRecommendation recommendation);
  // The "params" of the system configuration as (key, value) pairs, in order.
  // Seeded with "APPLE_AUDIT_INFO" and one other entry.
  void SetSysConfig(std::vector<std::pair<std::string, std::string>> params);

  // The grab URL of a key as the service writes it:
  // <base>/redpacket/pub/grad.do?id=7&redtext=<key, percent-encoded>&lang=en.
  std::string GradUrl(const std::string& key) const;

 private:
  TPeerReply Services() const;
  TPeerReply RedPacket(bool grabbed) const;
  TPeerReply FlashDetail() const;
  TPeerReply Recommend() const;
  TPeerReply SysConfig() const;
  TPeerReply CheckAccount();
  TPeerReply FriendList() const;
  TPeerReply ChangeList(const TPeerRequest& request, std::vector<std::string> TPeerUserService::*list);
  TPeerReply ScriptedCode(const std::string& path) const;
  TPeerReply UserCommand(const TPeerRequest& request);

  TestPeer& peer_;
  TPeerUserDetail users_;
  std::unique_ptr<TPeerGroupService> groups_;
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> services_;
  TPeerRedPacket redPacket_;
  TPeerFlashOffer flashOffer_;
  TPeerRecommendation recommendation_;
  std::vector<std::pair<std::string, std::string>> sysConfig_;
  TPeerFriendList friendList_;
  std::vector<std::string> blackList_;
  std::vector<std::string> topList_;
  std::map<std::string, int> codes_;
  std::vector<std::string> failures_;
  std::function<void(const std::string&)> onProfileChanged_;
  TPeerGroupService::AccountOf accountOf_;
};
