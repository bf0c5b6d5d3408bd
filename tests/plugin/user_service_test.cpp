// The user service's reply routing and its handlers, end to end: the host
// queues GETs at the test peer's user service, and the tests look at the
// answers the host receives, the requests the peer saw and the rows of the
// account database.
#include <gtest/gtest.h>

#include <json/json.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/api_packet.h"
#include "logic/contact_cache.h"
#include "logic/user_handler.h"
#include "support/user_service_fixture.h"

namespace {

// Checks which handler a reply goes to and what that handler does with it: rewrite the text the
// host receives, write rows, or keep a setting for later requests. RouteOfUrl is tested on its own
// as an ordered substring search, so a red-packet URL with create.do anywhere in it counts as
// created, even if its path is grad.do. Most other tests script the peer, send a GET through the
// host and wait for its answer before looking at tables or recorded requests. That wait matters,
// since the tests rely on the handler having finished by then.
TEST(UserRoute, AReplyGoesToTheFirstUserServicePathItsUrlContains) {
  const struct {
    const char* url;
    TUserRoute route;
  } cases[] = {
      {"http://h/navigation/user/checkaccount.do", TUserRoute::kFriendVersions},
      {"http://h/navigation/user/checkmobile.do", TUserRoute::kCheckMobile},
      {"http://h/userinfo/user/getdetail.do", TUserRoute::kUserDetail},
      {"http://h/userinfo/user/getfriend.do", TUserRoute::kFriendList},
      {"http://h/userinfo/user/removefriend.do", TUserRoute::kRemoveFriend},
      {"http://h/navigation/user/myservices.do", TUserRoute::kMyServices},
      {"http://h/redpacket/pub/create.do", TUserRoute::kRedPacketCreated},
      {"http://h/redpacket/pub/grad.do?id=1", TUserRoute::kRedPacketGrabbed},
      {"http://h/public/info/recommend.do", TUserRoute::kRecommend},
      {"http://h/userinfo/user/setremark.do", TUserRoute::kSetRemark},
      {"http://h/userinfo/user/setblack.do", TUserRoute::kSetBlack},
      {"http://h/userinfo/user/settop.do", TUserRoute::kSetTop},
      {"http://h/navigation/user/searchaccount.do", TUserRoute::kSearchAccount},
      {"http://h/info/getsysconfig.do", TUserRoute::kSysConfig},
      {"http://h/flashexchange/pub/detail.do", TUserRoute::kFlashExchangeDetail},
      // What substring tests on the whole URL make of other URLs.
      {"http://h/redpacket/pub/list.do", TUserRoute::kRedPacketOther},
      {"http://h/redpacket/pub/grad.do?back=create.do", TUserRoute::kRedPacketCreated},
      {"http://h/navigation/info/getsysconfig.do", TUserRoute::kSysConfig},
      {"http://h/other.do?next=/userinfo/user/getdetail.do", TUserRoute::kUserDetail},
      {"http://h/navigation/user/checkaccount.do?next=/userinfo/user/getdetail.do", TUserRoute::kFriendVersions},
      {"http://h/navigation/user/checkmobile.do?next=/navigation/user/myservices.do", TUserRoute::kCheckMobile},
      {"http://h/xuserinfo/user/removefriend.do", TUserRoute::kRemoveFriend},
      {"http://h/xnavigation/user/searchaccount.do", TUserRoute::kSearchAccount},
      {"http://h/userinfo/user/getdetaillist.do", TUserRoute::kNone},  // served before sending anyway
      {"http://h/group/info/process.do", TUserRoute::kNone},
      {"", TUserRoute::kNone},
  };
  for (const auto& c : cases) EXPECT_EQ(TUserHandler::RouteOfUrl(c.url), c.route) << c.url;
}

class UserService : public UserServiceFixture {
 protected:
  // Expected rows list their texts in the column order of this select: key, user, type, state,
  // finish, reason, amount, time. Sorting by key keeps the comparison independent of the order of
  // insertion.
  static Rows RedPackets() {
    return Select("select redkey,userid,redtype,state,finish,reason,amount,crtime from vd_redlist order by redkey");
  }
};

// ---- The interception and the routing ----

TEST_F(UserService, ADetailListGetIsServedWithoutSendingAndItsFriendNoticeComesFirst) {
  const int dialog = host.CreateDialogID();
  host.SendGet(dialog, (peer.HttpBase() + "/userinfo/user/getdetaillist.do").c_str());
  const HostEvent answer = host.AnswerOf(_REQUEST_HTTP_SENDGET, dialog);
  EXPECT_EQ(answer.status, 0);
  EXPECT_EQ(answer.text, "");

  // Worker starts are left out because they say nothing about the order of the notice and the
  // answer.
  std::vector<int> order;
  for (const HostEvent& e : host.Events())
    if (e.method != _EVENT_WORKER_STARTED) order.push_back(e.method);
  EXPECT_EQ(order, (std::vector<int>{_EVENT_REPORT_FRIENDNOTIFY, _REQUEST_HTTP_SENDGET}));
  EXPECT_EQ(host.EventsOf(_EVENT_REPORT_FRIENDNOTIFY).at(0).text, "");
  // The answer came although the peer saw no request at all, so it was made locally.
  EXPECT_EQ(peer.RequestCount(), 0u);
}

TEST_F(UserService, RepliesThatNoHandlerTakesArriveAsSent) {
  // The body offers something to two handlers: a grab address with a key that could become a
  // red-packet row, and an @mobile that could be replaced. Text that arrives unchanged, together
  // with an empty table, shows that neither of them took it.
  const std::string withPlaceholder =
      "{\"code\":1,\"result\":{\"gradurl\":\"" + service->GradUrl("k1") + "\",\"url\":\"x?m=@mobile\"}}";
  const struct {
    const char* what;
    std::string path;
    std::string query;
  } cases[] = {
      {"checkmobile stops the search", "/navigation/user/checkmobile.do", "?next=/navigation/user/myservices.do"},
      {"a red-packet path with neither create nor grab", "/redpacket/pub/list.do", ""},
      {"a path of no handler", "/group/info/process.do", ""},
  };
  for (const auto& c : cases) {
    TPeerReply reply;
    reply.body = withPlaceholder;
    // The reply is scripted for the path alone, while the request also carries the query. The
    // first row needs this, because its second path, myservices.do, stands only in the query.
    peer.SetReply(c.path, reply);
    const HostEvent answer = Get(c.path + c.query);
    EXPECT_EQ(answer.status, 0) << c.what;
    EXPECT_EQ(answer.text, withPlaceholder) << c.what;
  }
  EXPECT_TRUE(RedPackets().empty());
}

TEST_F(UserService, AFailedRequestReachesNoHandler) {
  TPeerReply refused;
  refused.status = 500;
  // Apart from the HTTP status this is a complete success reply with a key, so a handler that got
  // to see it would have something to record.
  refused.body = "{\"code\":1,\"msg\":\"OK\",\"result\":{\"gradurl\":\"" + service->GradUrl("k500") +
                 "\",\"type\":1,\"crtime\":\"2026-01-01 00:00:00\"}}";
  peer.SetReply(TPeerUserService::kCreatePath, refused);
  // The host learns of the HTTP failure as status 6.
  EXPECT_EQ(Get(TPeerUserService::kCreatePath).status, 6);
  EXPECT_TRUE(RedPackets().empty());
}

// The hook hands the packet's own result text as the reply; a handler that
// rewrites the result while reading the reply must still read it as received.
TEST_F(UserService, AHandlerReadsTheReplyAsReceivedWhileRewritingTheAnswer) {
  ASSERT_EQ(host.SetMobileLogin("13800138000", "86", "123456", "device-1", 1), 1);
  TAPIPacket packet;
  // The handler is called directly, without a request. The URL only selects the services route,
  // and packet.result is passed both as the reply to read and as part of the packet to rewrite. If
  // the handler emptied the result before it had finished reading, the text would be lost.
  packet.result = "{\"url\":\"a?m=@mobile&n=1\"}";
  TUserHandler(*GetAPIEngine(), GetAPIEngine()->ContactCache())
      .HandleUserResponse(packet, peer.HttpBase() + TPeerUserService::kServicesPath, packet.result);
  // Only the placeholder is replaced; the parameter behind it stays.
  EXPECT_EQ(packet.result, "{\"url\":\"a?m=13800138000&n=1\"}");
}

// ---- Red packets ----

TEST_F(UserService, CreatingAndGrabbingARedPacketKeepsOneRowOfItsKey) {
  TPeerRedPacket red;
  red.key = "rk-42";
  red.type = 3;
  red.state = 2;
  red.finish = 1;
  red.crUserId = "20002";
  red.gradMoney = "8.88";
  red.crTime = "2026-02-03 04:05:06";
  service->SetRedPacket(red);

  // Creating files the row under the own id with state, finish and amount still blank or zero,
  // whatever the peer's red packet is set to.
  EXPECT_EQ(Get(std::string(TPeerUserService::kCreatePath) + "?count=1").status, 0);
  EXPECT_EQ(RedPackets(), (Rows{{"rk-42", kOwnId, "3", "0", "0", "0", "", "2026-02-03 04:05:06"}}));

  // The grab finds the row by the key in the grab address and fills in creator 20002, state 2,
  // finish 1 and the amount 8.88. A second row here would mean that the key no longer identifies
  // the packet.
  EXPECT_EQ(Get(std::string(TPeerUserService::kGrabPath) + "?id=7&redtext=rk-42").status, 0);
  EXPECT_EQ(RedPackets(), (Rows{{"rk-42", "20002", "3", "2", "1", "0", "8.88", "2026-02-03 04:05:06"}}));
}

TEST_F(UserService, ARedPacketWithoutAKeyRecordsNothing) {
  // The key is missing in three ways: redtext is empty, redtext is absent, or it is only the tail
  // of another name, xredtext. The last one fails if the address is merely searched for
  // "redtext=".
  for (const std::string& gradUrl : {peer.HttpBase() + "/redpacket/pub/grad.do?id=7&redtext=&lang=en",
                                     peer.HttpBase() + "/redpacket/pub/grad.do?id=7&lang=en",
                                     peer.HttpBase() + "/redpacket/pub/grad.do?id=7&xredtext=k&lang=en"}) {
    TPeerRedPacket red;
    red.gradUrl = gradUrl;
    service->SetRedPacket(red);
    // A missing key is no error for the host: the request still ends with status 0 and just leaves
    // no row.
    EXPECT_EQ(Get(TPeerUserService::kCreatePath).status, 0) << gradUrl;
    EXPECT_EQ(Get(TPeerUserService::kGrabPath).status, 0) << gradUrl;
  }
  EXPECT_TRUE(RedPackets().empty());
}

TEST_F(UserService, RedPacketTextsWithQuotesAreStoredAsSent) {
  TPeerRedPacket red;
  // The key holds both kinds of quotes for the database and an & that would end a query value if
  // it stood there bare. The row must show it whole again.
  red.key = "it's \"7\" & more";
  red.gradMoney = "1'5";
  red.crTime = "2026-01-01 'noon'";
  red.crUserId = "9007199254740993";  // past 2^53 and 2^32
  service->SetRedPacket(red);
  Get(TPeerUserService::kGrabPath);
  EXPECT_EQ(RedPackets(), (Rows{{red.key, red.crUserId, "1", "2", "1", "0", "1'5", "2026-01-01 'noon'"}}));
}

// Here cruserid is a JSON number and not a text. 9007199254740993 is 2^53 + 1, which a double
// can't hold: read as one it would become 9007199254740992, and cut to 32 bits it would be 1.
TEST_F(UserService, ACreatorIdSentAsANumberPast32BitsIsStoredWhole) {
  TPeerReply grabbed;
  grabbed.body = "{\"code\":1,\"result\":{\"gradurl\":\"" + service->GradUrl("k64") +
                 "\",\"type\":1,\"state\":2,\"finish\":1,\"cruserid\":9007199254740993,\"gradmoney\":\"1\","
                 "\"crtime\":\"t\"}}";
  peer.SetReply(TPeerUserService::kGrabPath, grabbed);
  Get(TPeerUserService::kGrabPath);
  EXPECT_EQ(RedPackets(), (Rows{{"k64", "9007199254740993", "1", "2", "1", "0", "1", "t"}}));
}

TEST_F(UserService, AGrabWhoseCreatorIdIsNotADecimalNumberWritesNothing) {
  TPeerRedPacket red;
  service->SetRedPacket(red);
  // A row is created first so that there is something to damage. Comparing with it shows a partial
  // update as well as a lost row.
  Get(TPeerUserService::kCreatePath);
  const Rows created = RedPackets();
  ASSERT_EQ(created.size(), 1u);
  // A decimal number means digits from the first to the last character. The cases are SQL text
  // behind a digit, an empty text, a trailing letter, a leading blank and a hexadecimal prefix.
  for (const char* creator : {"1);drop table vd_redlist;--", "", "12a", " 12", "0x10"}) {
    red.crUserId = creator;
    service->SetRedPacket(red);
    EXPECT_EQ(Get(TPeerUserService::kGrabPath).status, 0) << creator;
    EXPECT_EQ(RedPackets(), created) << creator;
  }
}

// ---- Flash-exchange offers ----

class FlashExchange : public UserService {
 protected:
  // Written by hand with status first and no line end. A rewritten remark has its members sorted,
  // note before status, and ends with a line feed, so any rewrite shows, even one that kept the
  // state.
  static constexpr const char* kRemark = "{\"status\":1,\"note\":\"中\"}";

  // The values are bound as parameters, so keys and remarks with quotes go in exactly as given.
  // The int arguments are widened to int64_t like the ids.
  static void AddMessage(int64_t msgid, int64_t accountid, int msgtype, int totype, const std::string& content,
                         const std::string& remark) {
    Run({"insert into vd_message(msgid,accountid,msgtype,totype,content,remark) values(?,?,?,?,?,?)",
         {msgid, accountid, int64_t{msgtype}, int64_t{totype}, content, remark}});
  }
  static Rows Remarks() { return Select("select msgid,remark from vd_message order by msgid"); }
  // The request always asks for flashkey=x, while the offers carry other keys, so messages can
  // only be matched by what the reply says. The status is 0 even if no remark changes.
  void ShowOffer(const TPeerFlashOffer& offer) {
    service->SetFlashOffer(offer);
    EXPECT_EQ(Get(std::string(TPeerUserService::kFlashDetailPath) + "?flashkey=x").status, 0);
  }
};

// Messages 1 and 2 show that both types, 15 and 16, are offers. Each of the others differs from
// message 1 in just one of the values that must match, so a condition that is dropped shows up as
// one particular changed row.
TEST_F(FlashExchange, AnOffersStateReachesEveryMessageOfItsConversation) {
  AddMessage(1, 20002, 15, 0, "flash-1", kRemark);
  AddMessage(2, 20002, 16, 0, "flash-1", kRemark);
  AddMessage(3, 20003, 15, 0, "flash-1", kRemark);  // another conversation
  AddMessage(4, 20002, 15, 1, "flash-1", kRemark);  // a group of the same number
  AddMessage(5, 20002, 1, 0, "flash-1", kRemark);   // not an offer message
  AddMessage(6, 20002, 15, 0, "flash-2", kRemark);  // another offer

  TPeerFlashOffer offer;  // state 3, flash-1 by 20002@vorda.test, one to one
  ShowOffer(offer);

  const std::string updated = "{\"note\":\"中\",\"status\":3}\n";
  EXPECT_EQ(Remarks(), (Rows{{"1", updated},
                             {"2", updated},
                             {"3", kRemark},
                             {"4", kRemark},
                             {"5", kRemark},
                             {"6", kRemark}}));
}

TEST_F(FlashExchange, AGroupOfferPastTwoToThe31stMatchesItsConversation) {
  // 3000000001 lies above 2^31 - 1. Cut to a signed 32-bit number it becomes -1294967295, the
  // account id of the second message, so a narrowed comparison would update the wrong row.
  const int64_t group = 3000000001;
  AddMessage(1, group, 16, 1, "flash-1", kRemark);
  AddMessage(2, static_cast<int32_t>(group), 16, 1, "flash-1", kRemark);  // the id cut to 32 bits
  TPeerFlashOffer offer;
  // The group's number is the part of the address before the @, and it is compared with accountid
  // where totype is 1.
  offer.toGroup = "3000000001@group.vorda.test";
  ShowOffer(offer);
  EXPECT_EQ(Remarks(), (Rows{{"1", "{\"note\":\"中\",\"status\":3}\n"}, {"2", kRemark}}));
}

TEST_F(FlashExchange, AKeyWithQuotesAndALongRemarkAreWrittenWhole) {
  // A note of 6000 bytes makes the remark long enough to reveal a cut on the way into or out of
  // the database.
  const std::string note(6000, 'n');
  AddMessage(1, 20002, 15, 0, "it's \"x\"", "{\"note\":\"" + note + "\",\"status\":1}");
  TPeerFlashOffer offer;
  offer.flashKey = "it's \"x\"";
  offer.state = 2;
  ShowOffer(offer);
  EXPECT_EQ(Remarks(), (Rows{{"1", "{\"note\":\"" + note + "\",\"status\":2}\n"}}));
}

TEST_F(FlashExchange, RemarksStayWhenTheOfferIsOwnOrHasNoStateOrTheRemarkIsNoObject) {
  // The first two offers differ from the default in one value each. The plain offer would update a
  // valid remark, so in its rows the remark alone is the reason that nothing changes.
  TPeerFlashOffer own;
  own.crUser = kOwnAccount;
  TPeerFlashOffer noState;
  noState.state = 0;
  const TPeerFlashOffer plain;
  const struct {
    const char* what;
    TPeerFlashOffer offer;
    std::string remark;
  } cases[] = {
      {"own offer", own, kRemark},
      {"state 0", noState, kRemark},
      {"array remark", plain, "[1,2]"},
      {"number remark", plain, "7"},
      {"text remark", plain, "not json"},
      {"empty remark", plain, ""},
  };
  for (const auto& c : cases) {
    // Every row uses message 1 again, so the one before has to go first.
    Run({"delete from vd_message", {}});
    // The message is filed under the creator's number, 10001 for the own offer and 20002 for the
    // others, so that it isn't passed over just for belonging to another conversation.
    AddMessage(1, c.offer.crUser == kOwnAccount ? 10001 : 20002, 15, 0, "flash-1", c.remark);
    ShowOffer(c.offer);
    EXPECT_EQ(Remarks(), (Rows{{"1", c.remark}})) << c.what;
  }
}

// ---- Services, recommendations and the system configuration ----

TEST_F(UserService, TheServicesListCarriesTheLoginPhoneInItsFirstPlaceholderOnly) {
  // Both addresses hold the placeholder. Only the first one in the reply is filled in, so the Card
  // address must keep its @mobile in every row.
  service->SetServices({{"Wallet", "w?m=@mobile"}, {"Card", "c?p=@mobile"}});
  const struct {
    const char* what;
    std::function<void()> login;
    std::string inserted;
  } cases[] = {
      {"no login phone since load", [] {}, ""},
      {"mobile login", [&] { host.SetMobileLogin("13800138000", "86", "123456", "device-1", 1); }, "13800138000"},
      {"ticket login with a quote and a backslash",
       [&] { host.SetTicketLogin("ticket-1", "device-1", 1, "13\"8\\00"); }, "13\\\"8\\\\00"},
  };
  // The order of the rows matters: nothing here takes a login back, so the row without a phone has
  // to run before the two that log in.
  for (const auto& c : cases) {
    c.login();
    // The phone goes into JSON text and has to be escaped for it: 13"8\00 must arrive as
    // 13\"8\\00, or the reply would no longer parse.
    const HostEvent answer = Get(TPeerUserService::kServicesPath);
    EXPECT_EQ(answer.text, "{\"code\":1,\"msg\":\"OK\",\"result\":{\"list\":[{\"name\":\"Wallet\",\"url\":\"w?m=" +
                               c.inserted + "\"},{\"name\":\"Card\",\"url\":\"c?p=@mobile\"}]}}")
        << c.what;
  }
}

TEST_F(UserService, RecommendationsLeaveOutJoinedGroupsAndFriends) {
  Run({"insert into vd_group(groupid) values(?)", {std::string("30001@vorda.test")}});
  // Both users are in the contact table, but 20004 has isfriend 0. Being a known contact is not
  // enough to be left out, so 20004 stays in the list.
  Run({"insert into vd_contact(userid,account,isfriend) values(20003,'20003@vorda.test',1),"
       "(20004,'20004@vorda.test',0)",
       {}});
  TPeerRecommendation recommendation;
  // The counts in the answer are those left after filtering: one of three groups is joined and one
  // of two users is a friend, which gives 2 and 1.
  recommendation.groupCount = 3;
  recommendation.groups.push_back({"30003@vorda.test", "Quo\"te", "s3", 5, "l3"});
  recommendation.userCount = 2;
  service->SetRecommendation(recommendation);

  // The answer is written anew, with its own spacing and member order, and is not the peer's text
  // with pieces cut out. The quote in the third group's name therefore has to be escaped again.
  EXPECT_EQ(Get(TPeerUserService::kRecommendPath).text,
            "{\"code\": 1,\"msg\": \"OK\",\"result\": {\"groupaccount\": 2,\"useraccount\": 1,"
            "\"groups\": [{\"account\": \"30002@vorda.test\",\"surl\": \"s2\",\"name\": \"Miners\",\"member\": 40,"
            "\"logo\": \"http://127.0.0.1/g2.png\"},"
            "{\"account\": \"30003@vorda.test\",\"surl\": \"s3\",\"name\": \"Quo\\\"te\",\"member\": 5,"
            "\"logo\": \"l3\"}],"
            "\"users\": [{\"account\": \"20004@vorda.test\",\"name\": \"Cy\",\"logo\": \"http://127.0.0.1/u4.png\"}]}}");
}

TEST_F(UserService, ARecommendationCountOfZeroOrAllFilteredLeavesItsListOut) {
  for (const char* group : {"30001@vorda.test", "30002@vorda.test", "30003@vorda.test"})
    Run({"insert into vd_group(groupid) values(?)", {std::string(group)}});
  // All three groups are joined, so the count falls from 3 to 0 and the "groups" member disappears
  // instead of staying as an empty list.
  TPeerRecommendation allJoined;
  allJoined.groupCount = 3;
  allJoined.groups.push_back({"30003@vorda.test", "Third", "s3", 3, "l3"});
  allJoined.userCount = 0;
  // The lists keep their default entries here, so the counts alone decide. A negative count is
  // handed on as -1 and, like 0, leaves its list out.
  TPeerRecommendation zeroWithList;
  zeroWithList.groupCount = 0;
  zeroWithList.userCount = -1;
  const struct {
    const char* what;
    TPeerRecommendation recommendation;
    std::string result;
  } cases[] = {
      {"every group joined", allJoined, "{\"groupaccount\": 0,\"useraccount\": 0}"},
      {"counts of 0 and -1 with lists", zeroWithList, "{\"groupaccount\": 0,\"useraccount\": -1}"},
  };
  for (const auto& c : cases) {
    service->SetRecommendation(c.recommendation);
    EXPECT_EQ(Get(TPeerUserService::kRecommendPath).text,
              "{\"code\": 1,\"msg\": \"OK\",\"result\": " + c.result + "}")
        << c.what;
  }
}

TEST_F(UserService, ARecommendationReplyThatIsNoSuccessArrivesAsSent) {
  // The first body is valid JSON with a result that could be rewritten, so only its code 0 stops
  // that. The second is no JSON at all. Both must reach the host byte for byte.
  for (const std::string body : {"{\"code\":0,\"msg\":\"busy\",\"result\":{\"groupaccount\":1}}", "<html>busy"}) {
    TPeerReply reply;
    reply.body = body;
    peer.SetReply(TPeerUserService::kRecommendPath, reply);
    EXPECT_EQ(Get(TPeerUserService::kRecommendPath).text, body);
  }
}

// The balance query carries the audit mark once the system configuration's
// audit text names the three application texts.
class AuditMark : public UserService {
 protected:
  static constexpr const char* kBalance = "/ucproxy/app/imbalance.do";

  void SetUp() override {
    UserService::SetUp();
    // A plain default reply lets the balance query end with status 0; the tests look only at the
    // target the peer received.
    peer.SetReply(kBalance, TPeerReply{});
    // These are the three texts the audit entry has to name, as in "vorda-test 1.0 store".
    ASSERT_EQ(host.SetAppInfo("vorda-test", "1.0", "store"), 1);
  }
  // The target the peer received for one balance GET.
  std::string BalanceTarget() {
    // Only the query sent next may be counted, so earlier ones are dropped.
    peer.ClearRequests();
    EXPECT_EQ(Get(std::string(kBalance) + "?coin=btc").status, 0);
    const std::vector<std::string> targets = TargetsOf(kBalance);
    // Anything but exactly one query gives an empty text, which equals neither kPlain nor kMarked
    // and so fails the caller's comparison.
    return targets.size() == 1 ? targets[0] : "";
  }
  static constexpr const char* kPlain = "/ucproxy/app/imbalance.do?coin=btc";
  static constexpr const char* kMarked = "/ucproxy/app/imbalance.do?coin=btc&audit=1";
};

TEST_F(AuditMark, TheBalanceQueryIsMarkedAfterTheSystemConfigurationNamesTheApplication) {
  // Without a configuration there is no mark. This first look makes sure that the mark below comes
  // from the reply.
  EXPECT_EQ(BalanceTarget(), kPlain);
  EXPECT_EQ(Get(TPeerUserService::kSysConfigPath).status, 0);
  EXPECT_EQ(BalanceTarget(), kMarked);

  // A configuration without the entry, or one that is no success, keeps it.
  service->SetSysConfig({{"H5_HOST_URL", "x"}});
  Get(TPeerUserService::kSysConfigPath);
  EXPECT_EQ(BalanceTarget(), kMarked);
  TPeerReply refused;
  refused.body = "{\"code\":0,\"result\":{\"params\":[{\"key\":\"APPLE_AUDIT_INFO\",\"value\":\"\"}]}}";
  peer.SetReply(TPeerUserService::kSysConfigPath, refused);
  Get(TPeerUserService::kSysConfigPath);
  EXPECT_EQ(BalanceTarget(), kMarked);
}

TEST_F(AuditMark, TheFirstAuditEntryOfTheConfigurationCounts) {
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> params;
    const char* target;
  } cases[] = {
      {"naming entry first", {{"APPLE_AUDIT_INFO", "vorda-test 1.0 store"}, {"APPLE_AUDIT_INFO", "none"}}, kMarked},
      {"naming entry second", {{"APPLE_AUDIT_INFO", "none"}, {"APPLE_AUDIT_INFO", "vorda-test 1.0 store"}}, kPlain},
  };
  // The first row leaves the query marked. The second therefore shows two things: that the later
  // entry is ignored, and that a first entry which does not name the application takes the mark
  // off again.
  for (const auto& c : cases) {
    service->SetSysConfig(c.params);
    Get(TPeerUserService::kSysConfigPath);
    EXPECT_EQ(BalanceTarget(), c.target) << c.what;
  }
}

// Configuration replies written on pool-300 workers while the host queues
// balance queries from two threads: every query arrives whole, marked or not.
TEST_F(AuditMark, ConfigurationRepliesRaceTheQueuingOfRequests) {
  constexpr int kRounds = 20;
  // Each thread appends only to its own list, and the lists are read after both threads are
  // joined, so they need no lock.
  std::vector<int> dialogs[2];
  std::thread queuers[2];
  for (int t = 0; t < 2; ++t) {
    queuers[t] = std::thread([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        const int dialog = host.CreateDialogID();
        // Thread 0 asks for the configuration and thread 1 for the balance, 20 times each, so
        // replies that set the mark overlap with requests that read it.
        const std::string path = t == 0 ? std::string(TPeerUserService::kSysConfigPath) : kPlain;
        host.SendGet(dialog, (peer.HttpBase() + path).c_str());
        dialogs[t].push_back(dialog);
      }
    });
  }
  for (std::thread& t : queuers) t.join();
  // Waiting for all 40 answers means that every configuration reply has been handled and every
  // balance query has reached the peer before the targets are counted.
  for (const auto& list : dialogs)
    for (int dialog : list) EXPECT_EQ(host.AnswerOf(_REQUEST_HTTP_SENDGET, dialog).status, 0);
  const std::vector<std::string> targets = TargetsOf(kBalance);
  EXPECT_EQ(targets.size(), static_cast<size_t>(kRounds));
  // Whether a query is marked depends on which configuration replies came before it, so both forms
  // are right. A mixed or cut target is not.
  for (const std::string& target : targets) EXPECT_TRUE(target == kPlain || target == kMarked) << target;
  // With all configuration replies handled, the mark must be there for good.
  EXPECT_EQ(BalanceTarget(), kMarked);
}

}  // namespace
