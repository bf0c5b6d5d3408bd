// Friends end to end: the host sends the user service's friend requests to
// the test peer, and the tests look at the answers and events the host
// receives, the requests the peer saw, and the rows, cache records and
// saved values the replies left.
#include <gtest/gtest.h>
#include <json/json.h>

#include <string>
#include <utility>
#include <vector>

#include "logic/contact_cache.h"
#include "logic/friend_list_reply.h"
#include "support/one_pass_cases.h"
#include "support/user_service_fixture.h"

namespace {

// The parser's verdict is dropped, so text that is no JSON is not reported here; it shows up when
// the caller compares the members it expected.
Json::Value ParseJson(const std::string& text) {
  Json::Value value;
  Json::Reader().parse(text, value);
  return value;
}

TPeerUser PeerUser(const std::string& account, const std::string& name, int version) {
  TPeerUser user;
  user.userid = account.substr(0, account.find('@'));
  user.account = account;
  user.name = name;
  user.mobile = "139" + user.userid;
  user.logo = "http://127.0.0.1/" + user.userid + ".png";
  user.userversion = version;
  return user;
}

class Friends : public UserServiceFixture {
 protected:
  // A stored user: the row of vd_contact and the cache record.
  static void StoreContact(const std::string& account, int isfriend, int version) {
    // std::stoll throws when the part before '@' does not start with a number, so accounts such as
    // "nodomain" cannot be stored with this helper.
    const int64_t userid = std::stoll(account.substr(0, account.find('@')));
    Run({"replace into vd_contact(userid,account,name,isfriend,version) values(?,?,?,?,?)",
         {userid, account, std::string("stored"), int64_t{isfriend}, int64_t{version}}});
    // Row and cache record are written with the same values because the tests check both sides
    // after a reply. The name "stored" differs from the names the peer's users get, so a row that
    // was really refreshed can be told from one left alone.
    TContactInfo info;
    info.account = account;
    info.name = "stored";
    info.isfriend = isfriend;
    info.version = version;
    Engine().ContactCache().Insert(info);
  }
  static void AddConversation(const std::string& account, int64_t accountid, int totype) {
    // The tests use totype 0 for a conversation with a user and 1 for one with a group. The
    // accountid alone does not tell them apart, as one test gives both kinds the same number.
    Run({"insert into vd_messagenew(account,accountid,totype) values(?,?,?)", {account, accountid, int64_t{totype}}});
  }
  HostEvent GetFriends() {
    return Post(TPeerUserService::kFriendListPath, "{\"transid\":\"t\",\"userid\":\"10001\",\"version\":0}");
  }
  // A key that was not saved and one saved as empty text both compare equal to "" here, so a test
  // that expects a list to be emptied first gives it a value.
  static std::string Saved(const std::string& key) { return InfoDb().GetSaveInfo(1, key); }
  // The codes of the events and answers the host received, workers' start
  // announcements left out.
  std::vector<int> Deliveries() {
    // Codes stay in the order of receipt. Comparing the whole vector therefore checks that an
    // event came before the answer and also that nothing else was delivered.
    std::vector<int> codes;
    for (const HostEvent& e : host.Events())
      if (e.method != _EVENT_WORKER_STARTED) codes.push_back(e.method);
    return codes;
  }
  // The "userids" of every detail-list post, oldest first.
  std::vector<std::string> DetailListPosts() {
    // Besides collecting the ids, this checks the length of each post's transid, so a test that
    // calls it for the ids covers the generated transid too. The failure is not fatal and prints
    // the body.
    std::vector<std::string> ids;
    for (const TPeerRequest& r : RequestsTo(TPeerUserDetail::kDetailListPath)) {
      const Json::Value body = ParseJson(r.body);
      EXPECT_EQ(body["transid"].asString().size(), 34u) << r.body;
      ids.push_back(body["userids"].asString());
    }
    return ids;
  }
};

// ---- The friend list ----

// 2,500 kept friends of two domains, interleaved, and three removed ones.
class LargeFriendList : public Friends {
 protected:
  // Two full pages of 1000 and a short one of 500. With two domains per page that makes six posts,
  // of 500, 500, 500, 500, 250 and 250 ids.
  static constexpr int kKept = 2500;
  // The removed accounts cover three starting states: stored as a friend, stored with isfriend 0,
  // and not stored at all. SetUp gives all three a conversation, so clearing conversations can be
  // checked apart from unfriending.
  static constexpr const char* kCachedFriend = "30001@vorda.test";
  static constexpr const char* kCachedStranger = "30002@vorda.test";
  static constexpr const char* kUnknown = "30003@vorda.test";

  void SetUp() override {
    Friends::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone. Without this check the
    // code below would go on with a service that may not have been set up.
    if (HasFatalFailure()) return;
    TPeerFriendList list;
    list.version = 77;
    for (int i = 0; i < kKept; ++i) {
      // Even numbers go to vorda.test and odd ones to other.test, so neighbours in the list belong
      // to different posts. The names carry quotes and a non-ASCII character to exercise the SQL
      // and the text handling on the way.
      kept_.push_back(std::to_string(200000 + i) + (i % 2 ? "@other.test" : "@vorda.test"));
      service->Users().AddUser(PeerUser(kept_.back(), "Friend '" + std::to_string(i) + "' 名", 1));
      list.friends.push_back({kept_.back(), 0});
      // The removed entries sit inside the first page, after 701 kept friends. They must not use
      // up places in it: if they did, the page would end at index 996 instead of 999 and the posts
      // would differ from what Expect builds.
      if (i == 700) {
        for (const char* removed : {kCachedFriend, kCachedStranger, kUnknown}) list.friends.push_back({removed, 1});
      }
    }
    service->SetFriendList(list);
    StoreContact(kCachedFriend, 1, 1);
    StoreContact(kCachedStranger, 0, 1);
    AddConversation(kCachedFriend, 30001, 0);
    AddConversation(kCachedStranger, 30002, 0);
    AddConversation(kUnknown, 30003, 0);
    // A group with the same number as the removed friend 30001. Its conversation has to survive,
    // which fails if conversations are deleted by number without regard to totype.
    AddConversation("30001@group.vorda.test", 30001, 1);
  }

  // What the detail fetch must post (user ids per page and domain, "other"
  // before "vorda", in page order) and list (the peer's items of the posts
  // that are answered, in the same order). `failed` is the 1-based post that
  // fails, 0 for none.
  void Expect(int failed, std::vector<std::string>& posts, Json::Value& items) {
    // Starts as an empty array, not null, so it compares equal to a JSON array even if nothing is
    // added. `posts` is not cleared, and its size serves as the post number, so callers must pass
    // it empty.
    items = Json::Value(Json::arrayValue);
    for (int first = 0; first < kKept; first += 1000) {
      // Odd indexes are the "other" domain, hence 1 before 0. For the first page this gives
      // 200001,200003,...,200999 and then 200000,200002,...,200998.
      for (int odd : {1, 0}) {
        std::string ids;
        Json::Value users(Json::arrayValue);
        for (int i = first; i < std::min(kKept, first + 1000); ++i) {
          if (i % 2 != odd) continue;
          ids += (ids.empty() ? "" : ",") + std::to_string(200000 + i);
          users.append(TPeerUserDetail::UserJson(*service->Users().User(kept_[i])));
        }
        posts.push_back(ids);
        // The ids of the failed post are still expected, since the request was sent; its users are
        // left out of the items.
        if (static_cast<int>(posts.size()) == failed) continue;
        for (const Json::Value& user : users) items.append(user);
      }
    }
  }
  static int FriendRows() { return Db().QueryInt("select count(*) from vd_contact where isfriend=1", -1); }

  std::vector<std::string> kept_;
};

// Follows one list through all its effects: the posts and the combined answer first, then rows,
// cache and version for the kept friends, then the clean-up and the event for the removed ones.
TEST_F(LargeFriendList, KeptFriendsAreFetchedPerPageAndDomainAndRemovedOnesUnfriended) {
  const HostEvent answer = GetFriends();
  EXPECT_EQ(answer.status, 0);

  std::vector<std::string> posts;
  Json::Value items;
  Expect(0, posts, items);
  EXPECT_EQ(DetailListPosts(), posts);
  const Json::Value text = ParseJson(answer.text);
  EXPECT_EQ(text["code"].asInt(), 1);
  EXPECT_EQ(text["msg"].asString(), "OK");
  EXPECT_EQ(text["result"]["count"].asInt(), kKept);
  // Compared with == inside EXPECT_TRUE, so a mismatch prints the short message and not two arrays
  // of 2,500 items.
  EXPECT_TRUE(text["result"]["array"] == items) << "the items differ from the peer's";

  EXPECT_EQ(FriendRows(), kKept);
  // Index 701 is the first kept friend after the removed entries, and 202499 below is the last of
  // the short page, so both edges are looked at.
  EXPECT_EQ(Select("select name,mobile,logo from vd_contact where userid=?", {int64_t{200701}}),
            (Rows{{"Friend '701' 名", "139200701", "http://127.0.0.1/200701.png"}}));
  EXPECT_EQ(Engine().ContactCache().FindFriend("202499@other.test")->name, "Friend '2499' 名");
  EXPECT_EQ(Saved("FRIENDVER"), "77");

  // Two rows come back for three ids: 30001 has lost its friend mark, 30002 still has 0, and
  // removing the unstored 30003 must not create a row.
  EXPECT_EQ(Select("select userid,isfriend from vd_contact where userid between 30001 and 30003 order by userid"),
            (Rows{{"30001", "0"}, {"30002", "0"}}));
  EXPECT_FALSE(Engine().ContactCache().FindFriend(kCachedFriend));
  // The conversations of all three removed accounts are gone, including those of the stranger and
  // the unknown one. Announcing is narrower: the event below comes for the one account that was a
  // friend before.
  EXPECT_EQ(Select("select account from vd_messagenew order by account"), (Rows{{"30001@group.vorda.test"}}));
  const std::vector<HostEvent> removed = host.EventsOf(_EVENT_REPORT_DELETEFRIEND);
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_EQ(removed[0].text, kCachedFriend);
  EXPECT_EQ(removed[0].status, 0);
  EXPECT_EQ(removed[0].dialogID, 0);
  // The removal is announced before the answer to the request, and these two are the whole traffic
  // to the host.
  EXPECT_EQ(Deliveries(), (std::vector<int>{_EVENT_REPORT_DELETEFRIEND, _REQUEST_HTTP_SENDPOST}));
}

TEST_F(LargeFriendList, AFailedPageKeepsTheOldVersionAndAnswersWithWhatArrived) {
  // A version different from the list's 77, so the check below can tell a kept value from one that
  // was overwritten.
  ASSERT_EQ(InfoDb().SetSaveInfoInt(1, "FRIENDVER", 5), 1);
  // Post 2 is the vorda half of the first page, 500 users. The answer and the friend rows must
  // therefore both come to 2500 - 500 = 2000.
  service->Users().FailDetailList(2);
  const HostEvent answer = GetFriends();
  EXPECT_EQ(answer.status, 0);

  std::vector<std::string> posts;
  Json::Value items;
  Expect(2, posts, items);
  EXPECT_EQ(DetailListPosts(), posts) << "the pages after the failed one are fetched all the same";
  const Json::Value text = ParseJson(answer.text);
  EXPECT_EQ(text["result"]["count"].asInt(), kKept - 500);
  EXPECT_TRUE(text["result"]["array"] == items) << "the items differ from what arrived";
  EXPECT_EQ(FriendRows(), kKept - 500);
  EXPECT_EQ(Saved("FRIENDVER"), "5");
  // The failed post does not hold back the removals: the event is sent and the user conversations
  // are cleared just as in the full run.
  EXPECT_EQ(host.EventsOf(_EVENT_REPORT_DELETEFRIEND).size(), 1u);
  EXPECT_EQ(Select("select count(*) from vd_messagenew where totype=0"), (Rows{{"0"}}));
}

TEST_F(Friends, TheListsRemarksAndVersionOfAFriendListAreStoredAsSent) {
  // This account is missing from the list sent below, and its remark is still there at the end:
  // the list's remarks are added to the stored ones and do not replace them.
  Run({"insert into vd_remark(account,name,crtime) values('20009@vorda.test','kept','2026-01-01 00:00:00')", {}});
  TPeerFriendList list;
  list.version = 12;
  // Quotes appear in a name and in an account, so both columns are checked for being stored
  // unchanged.
  list.remarks = {{"20001@vorda.test", "O'Neil \"Bo\""}, {"it's@vorda.test", "名'"}};
  service->SetFriendList(list);
  service->SetBlackList({"20003@vorda.test", "20004@vorda.test"});
  service->SetTopList({"20005@vorda.test"});
  const HostEvent answer = GetFriends();

  EXPECT_EQ(answer.status, 0);
  EXPECT_EQ(ParseJson(answer.text)["result"]["version"].asInt(), 12) << "no friends: the reply as it came";
  EXPECT_TRUE(RequestsTo(TPeerUserDetail::kDetailListPath).empty());
  EXPECT_EQ(Saved("FRIENDVER"), "12");
  // Each list is checked in two places, the value in use and the saved one, because a reply has to
  // update both.
  EXPECT_STREQ(host.GetBlackList(), "20003@vorda.test,20004@vorda.test");
  EXPECT_EQ(Saved("BLACK"), "20003@vorda.test,20004@vorda.test");
  EXPECT_EQ(Engine().Session().topList, "20005@vorda.test");
  EXPECT_EQ(Saved("TOP"), "20005@vorda.test");
  EXPECT_EQ(Select("select account,name from vd_remark order by account"),
            (Rows{{"20001@vorda.test", "O'Neil \"Bo\""}, {"20009@vorda.test", "kept"}, {"it's@vorda.test", "名'"}}));
  EXPECT_TRUE(host.EventsOf(_EVENT_REPORT_DELETEFRIEND).empty());

  // Without "black" and "top" both lists are emptied.
  TPeerReply bare;
  // SetReply puts this fixed body in place of the list the service would build. The lists stored
  // above are not empty, so the checks below show that they were cleared.
  bare.body = "{\"code\":1,\"result\":{\"version\":13}}";
  peer.SetReply(TPeerUserService::kFriendListPath, bare);
  EXPECT_EQ(GetFriends().text, bare.body);
  EXPECT_STREQ(host.GetBlackList(), "");
  EXPECT_EQ(Engine().Session().topList, "");
  EXPECT_EQ(Saved("BLACK"), "");
  EXPECT_EQ(Saved("FRIENDVER"), "13");
}

TEST_F(Friends, AFriendListThatIsNoSuccessChangesNothing) {
  // Gives the first body something to destroy: its "black" is empty and its version is 3, so a
  // reader that ignored code 0 would clear the list and save "3".
  Engine().SetBlackList("20003@vorda.test");
  for (const std::string body : {"{\"code\":0,\"result\":{\"version\":3,\"black\":\"\"}}", "<html>busy"}) {
    TPeerReply reply;
    reply.body = body;
    peer.SetReply(TPeerUserService::kFriendListPath, reply);
    EXPECT_EQ(GetFriends().text, body);
  }
  EXPECT_STREQ(host.GetBlackList(), "20003@vorda.test");
  EXPECT_EQ(Saved("FRIENDVER"), "");
}

// Every member a friend list gives storing, as text, so that two readings
// compare whole.
std::string Describe(const TFriendListReply& r) {
  // The remarks and friends are written in the order they were read, so two readings with the same
  // entries in a different order count as different.
  std::string out = std::to_string(r.ok) + " version=" + std::to_string(r.version) + " black=" + r.black +
                    " top=" + r.top;
  for (const auto& [account, name] : r.remarks) out += "\n remark " + account + "|" + name;
  for (const auto& [account, deleted] : r.friends) out += "\n friend " + account + "|" + std::to_string(deleted);
  return out;
}

// A friend list is read in one pass when it is plain JSON, and then reads as
// the JSON library's document of it reads: members of every kind, elements
// that are no objects, members storing ignores, a failed code. Any other
// text is read through the document.
TEST(FriendListReply, OnePassReadingGivesWhatTheDocumentGives) {
  const std::string list =
      R"({"code":1,"msg":"OK","result":{"version":12,"black":"20003@vorda.test,20004@vorda.test","top":"20005",)"
      R"("remarks":[{"acc":"20001@vorda.test","name":"O'Neil \"Bo\" \\ \/ \b\f\n\r\t \u540d"}],)"
      R"("friends":[{"acc":"20001@vorda.test","deleted":0},{"acc":"20002@vorda.test","deleted":1}]}})";
  // The flag says whether the one-pass reader has to handle the text itself. With false it must
  // decline, and the document supplies the result; duplicate members, fractions, huge integers,
  // comments and trailing text are among those cases.
  const TOnePassCase cases[] = {
      {list, false},  // "\u" is left to the library
      {std::string(list).replace(list.find(" \\u540d"), 7, " \xE5\x90\x8D"), true},
      {R"( {"result":{"friends":[{"deleted":true,"acc":7},{"deleted":"2"},{"acc":"a","deleted":null},1,"x",null,[],)"
       R"({}],"remarks":[{"name":false},3,{"acc":{"x":[1]},"name":[1]}],"version":"9","black":null,"top":5,)"
       R"("other":1,"other":[2]},"code":"1"} )" "\r\n",
       true},
      {R"({"code":1,"result":{"friends":{"acc":"a"},"remarks":"x","version":99999999999}})", true},
      {R"({"code":1,"result":[{"version":3}]})", true},
      {R"({"code":2,"result":{"version":3,"black":"b","friends":[{"acc":"a"}]}})", true},
      {R"({"result":{"version":3},"code":false})", true},
      {R"({})", true},
      {R"({"code":1,"result":{"friends":[{"acc":"a","acc":"b"}]}})", false},  // the last one counts
      {R"({"code":1,"result":{"version":1,"version":2}})", false},
      {R"({"code":1,"code":2})", false},
      {R"({"code":1,"result":{"version":1.5}})", false},
      {R"({"code":1,"result":{"friends":[{"acc":"a","deleted":1234567890123456789}]}})", false},
      {R"({"code":1,/* a comment */"result":{"version":1}})", false},
      {"\xEF\xBB\xBF{\"code\":1}", false},
      {R"({"code":1} trailing)", false},
      {R"({"code":1,"result":{"friends":[{"acc":"a"},]}})", false},
      {"<html>busy", false},
      {"", false},
  };
  // Takes the plain reader, the document reader and the function that combines them, with Describe
  // turning their results into comparable text.
  ExpectOnePassReadsAsDocument<TFriendListReply>(cases, ReadPlainFriendListReply, ReadFriendListDocument,
                                                 ReadFriendListReply, Describe);
  const TFriendListReply read = ReadFriendListReply(std::string(list).replace(list.find(" \\u540d"), 7, ""));
  ASSERT_EQ(read.remarks.size(), 1u);
  EXPECT_EQ(read.remarks[0].second, "O'Neil \"Bo\" \\ / \b\f\n\r\t");
  ASSERT_EQ(read.friends.size(), 2u);
  EXPECT_FALSE(read.friends[0].second);
  EXPECT_TRUE(read.friends[1].second);
  EXPECT_EQ(read.version, 12);
}

// ---- Friend versions and the detail-list request ----

TEST_F(Friends, NewerOrUnstoredFriendVersionsAreFetchedAndAnnouncedBeforeTheAnswer) {
  // Together with the versions below: 20001 is stored at 3 and sent as 3, so it is skipped; 20002
  // goes from 2 to 4; 20003 has the same version 5 but is not stored as a friend; 20004 is not
  // stored at all. The last three must be fetched.
  StoreContact("20001@vorda.test", 1, 3);
  StoreContact("20002@vorda.test", 1, 2);
  StoreContact("20003@vorda.test", 0, 5);
  const std::pair<const char*, int> users[] = {
      {"20001@vorda.test", 3}, {"20002@vorda.test", 4}, {"20003@vorda.test", 5}, {"20004@other.test", 1}};
  TPeerFriendList list;
  for (const auto& [account, version] : users) {
    service->Users().AddUser(PeerUser(account, "User", version));
    list.friends.push_back({account, 0});
  }
  // An account without a domain cannot be assigned to a detail post. It must be left out of both
  // requests without spoiling the others.
  list.friends.push_back({"nodomain", 0});
  service->SetFriendList(list);

  const HostEvent answer = Get(TPeerUserService::kCheckAccountPath);
  EXPECT_EQ(answer.status, 0);
  const std::vector<TPeerRequest> updates = RequestsTo(TPeerUserService::kUpdateFriendPath);
  ASSERT_EQ(updates.size(), 1u);
  const std::string& body = updates[0].body;
  // The transid is generated for each request, so it is read from the body and put into the
  // expected text. Everything else, spacing and member order included, is compared exactly.
  const std::string transid = ParseJson(body)["transid"].asString();
  EXPECT_EQ(body, "{\"transid\": \"" + transid +
                      "\",\"userid\": \"10001\",\"friends\": \"20002@vorda.test,20003@vorda.test,20004@other.test\"}");
  // The update request names full accounts in list order, while the detail posts carry bare user
  // ids split by domain. That is why 20004 stands alone and comes first here.
  EXPECT_EQ(DetailListPosts(), (std::vector<std::string>{"20004", "20002,20003"}));
  EXPECT_EQ(ParseJson(answer.text)["result"]["count"].asInt(), 3);
  // 20003 had isfriend 0 at the same version and is now a friend, so the fetch also corrects the
  // mark.
  EXPECT_EQ(Select("select userid,isfriend,version from vd_contact order by userid"),
            (Rows{{"20001", "1", "3"}, {"20002", "1", "4"}, {"20003", "1", "5"}, {"20004", "1", "1"}}));
  EXPECT_EQ(Deliveries(), (std::vector<int>{_EVENT_REPORT_FRIENDNOTIFY, _REQUEST_HTTP_SENDGET}));
}

TEST_F(Friends, FriendVersionsThatAreAllStoredSendNothing) {
  StoreContact("20001@vorda.test", 1, 3);
  service->Users().AddUser(PeerUser("20001@vorda.test", "User", 3));
  TPeerFriendList list;
  list.friends = {{"20001@vorda.test", 0}, {"nodomain", 0}};
  service->SetFriendList(list);

  const HostEvent answer = Get(TPeerUserService::kCheckAccountPath);
  // A count of 2 is the peer's own, with "nodomain" included. A combined text would count fetched
  // users, and none were fetched.
  EXPECT_EQ(ParseJson(answer.text)["result"]["count"].asInt(), 2) << "the reply as it came";
  // The one request is the version check itself: neither an update nor a detail post followed.
  EXPECT_EQ(peer.RequestCount(), 1u);
  EXPECT_TRUE(host.EventsOf(_EVENT_REPORT_FRIENDNOTIFY).empty());
}

// The answer to an intercepted request is the combined text: each item laid
// out as jsoncpp's styled writer does, UTF-8 left as it is.
TEST_F(Friends, ADetailListRequestIsAnsweredWithTheCombinedTextOfNonFriends) {
  service->Users().AddUser(PeerUser("20001@vorda.test", "Ann", 2));
  // Bo is named after Ann in the request but belongs to the other domain, so his item comes first
  // in the combined text. "nodomain" and the unknown 20003 add no item, which leaves a count of 2.
  service->Users().AddUser(PeerUser("20002@other.test", "Bo 名", 3));
  const HostEvent answer = Post(TPeerUserDetail::kDetailListPath,
                                "{\"transid\":\"t\",\"accounts\":\"20001@vorda.test,nodomain,20002@other.test,"
                                "20003@vorda.test\"}");
  EXPECT_EQ(answer.status, 0);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  Json::StyledWriter styled;
#pragma GCC diagnostic pop
  const std::string ann = styled.write(TPeerUserDetail::UserJson(*service->Users().User("20001@vorda.test")));
  std::string bo = styled.write(TPeerUserDetail::UserJson(*service->Users().User("20002@other.test")));
  bo.replace(bo.find("\\u540d"), 6, "名");
  EXPECT_EQ(answer.text, "{\"code\": 1,\"msg\": \"OK\",\"result\": {\"count\": 2,\"array\": [" + bo + "," + ann + "]}}");
  // These users were asked for outside a friend list, so they are stored with isfriend 0.
  EXPECT_EQ(Select("select userid,isfriend,version from vd_contact order by userid"),
            (Rows{{"20001", "0", "2"}, {"20002", "0", "3"}}));
  EXPECT_EQ(Deliveries(), (std::vector<int>{_EVENT_REPORT_FRIENDNOTIFY, _REQUEST_HTTP_SENDPOST}));
}

// ---- Removing friends, remarks, black list and pins ----

TEST_F(Friends, RemovalsAndRemarksActOnTheRequestWhateverTheReplysCode) {
  // Both paths answer with code 0, so any change seen below comes from the request's body and not
  // from a successful reply.
  for (const char* path : {TPeerUserService::kRemoveFriendPath, TPeerUserService::kSetRemarkPath})
    service->ScriptCode(path, 0);
  auto friends = [] { return Select("select userid,isfriend from vd_contact order by userid"); };
  // The cases run in order on the same data, and `contacts` and `remarks` give the state after the
  // case and all before it. A case put in between changes what the later ones must expect. The
  // user id "1 or 1=1", if pasted into a statement's condition, would match both rows, so both
  // must keep their 1.
  const struct {
    const char* what;
    const char* path;
    std::string body;
    Rows contacts;
    Rows remarks;
  } cases[] = {
      {"a removal without an account", TPeerUserService::kRemoveFriendPath, "{\"transid\":\"t\"}",
       {{"20001", "1"}, {"20002", "1"}}, {}},
      {"a removal whose user id is SQL", TPeerUserService::kRemoveFriendPath, "{\"account\":\"1 or 1=1@vorda.test\"}",
       {{"20001", "1"}, {"20002", "1"}}, {}},
      {"a removal", TPeerUserService::kRemoveFriendPath, "{\"account\":\"20001@vorda.test\"}",
       {{"20001", "0"}, {"20002", "1"}}, {}},
      {"a remark with quotes", TPeerUserService::kSetRemarkPath,
       "{\"friend\":\"20002@vorda.test\",\"name\":\"it's \\\"Bo\\\" 名\"}", {{"20001", "0"}, {"20002", "1"}},
       {{"20002@vorda.test", "it's \"Bo\" 名"}}},
      {"a remark body that is not JSON", TPeerUserService::kSetRemarkPath, "friend=20001", {{"20001", "0"}, {"20002", "1"}},
       {{"20002@vorda.test", "it's \"Bo\" 名"}}},
  };
  StoreContact("20001@vorda.test", 1, 1);
  StoreContact("20002@vorda.test", 1, 1);
  for (const auto& c : cases) {
    EXPECT_EQ(Post(c.path, c.body).status, 0) << c.what;
    EXPECT_EQ(friends(), c.contacts) << c.what;
    EXPECT_EQ(Select("select account,name from vd_remark"), c.remarks) << c.what;
    // The cache has to agree with the row: 20001 is found as a friend exactly as long as its
    // isfriend column is expected to be "1".
    EXPECT_EQ(static_cast<bool>(Engine().ContactCache().FindFriend("20001@vorda.test")), c.contacts[0][1] == "1")
        << c.what;
  }
  EXPECT_TRUE(Engine().ContactCache().FindFriend("20002@vorda.test"));
}

TEST_F(Friends, BlackAndPinnedListsFollowTheServiceAfterEachChange) {
  // The request names just the account to add. The expected value also holds 20001, which the host
  // was never given before, so the list must come from the service's reply and not from adding to
  // a local one.
  service->SetBlackList({"20001@vorda.test"});
  EXPECT_EQ(Post(TPeerUserService::kSetBlackPath, "{\"transid\":\"t\",\"adduser\":\"20003@vorda.test\"}").status, 0);
  EXPECT_STREQ(host.GetBlackList(), "20001@vorda.test,20003@vorda.test");
  EXPECT_EQ(Saved("BLACK"), "20001@vorda.test,20003@vorda.test");

  service->SetTopList({"20005@vorda.test"});
  Post(TPeerUserService::kSetTopPath, "{\"transid\":\"t\",\"adduser\":\"20006@vorda.test\"}");
  EXPECT_EQ(Engine().Session().topList, "20005@vorda.test,20006@vorda.test");
  Post(TPeerUserService::kSetTopPath, "{\"transid\":\"t\",\"deluser\":\"20005@vorda.test\"}");
  EXPECT_EQ(Engine().Session().topList, "20006@vorda.test");
  EXPECT_EQ(Saved("TOP"), "20006@vorda.test");

  // A refusal changes nothing; success without "users" empties the list.
  TPeerReply reply;
  // "users" is present but empty: if the code were not looked at, this reply would wipe the black
  // list.
  reply.body = "{\"code\":0,\"result\":{\"users\":\"\"}}";
  peer.SetReply(TPeerUserService::kSetBlackPath, reply);
  Post(TPeerUserService::kSetBlackPath, "{}");
  EXPECT_STREQ(host.GetBlackList(), "20001@vorda.test,20003@vorda.test");
  reply.body = "{\"code\":1,\"result\":{}}";
  peer.SetReply(TPeerUserService::kSetTopPath, reply);
  Post(TPeerUserService::kSetTopPath, "{}");
  EXPECT_EQ(Engine().Session().topList, "");
  EXPECT_EQ(Saved("TOP"), "");
}

// ---- Account search ----

class AccountSearch : public Friends {
 protected:
  // The text is pasted into the JSON unescaped, so a quote or backslash in it would break the
  // request body.
  HostEvent Search(const std::string& text) {
    return Post(TPeerUserDetail::kSearchPath, "{\"transid\":\"t\",\"text\":\"" + text + "\"}");
  }
};

TEST_F(AccountSearch, AFoundAccountIsAnsweredWithItsDetailsAndStored) {
  TPeerUser user = PeerUser("20009@vorda.test", "O'Neil", 4);
  user.isfriend = 0;
  service->Users().AddUser(user);
  // Searches by the mobile number PeerUser derives from 20009. The reply leads to a second request
  // for the account's details, and the host receives those as the answer to its search.
  const HostEvent answer = Search("13920009");
  EXPECT_EQ(answer.status, 0);
  Json::Value expected;
  expected["code"] = 1;
  expected["msg"] = "OK";
  expected["result"] = TPeerUserDetail::UserJson(user);
  expected["result"]["isfriend"] = 0;
  EXPECT_EQ(ParseJson(answer.text), expected);
  const std::vector<TPeerRequest> asked = RequestsTo(TPeerUserDetail::kDetailPath);
  ASSERT_EQ(asked.size(), 1u);
  const Json::Value body = ParseJson(asked[0].body);
  EXPECT_EQ(body["account"].asString(), user.account);
  // The type is checked as well as the value, because a missing member is a null that asInt also
  // turns into 0.
  EXPECT_TRUE(body["isfriend"].isInt() && body["isfriend"].asInt() == 0) << asked[0].body;
  EXPECT_EQ(Select("select userid,name,mobile,version from vd_contact"), (Rows{{"20009", "O'Neil", "13920009", "4"}}));
}

TEST_F(AccountSearch, NothingFoundLeavesTheAnswerAsItCame) {
  const HostEvent answer = Search("nobody");
  EXPECT_EQ(answer.status, 0);
  // The service's refusal reaches the host unchanged with status 0: the exchange itself worked,
  // and there was no account to ask details for or to store.
  EXPECT_EQ(answer.text, "{\"code\":-5,\"msg\":\"no match\"}");
  EXPECT_TRUE(RequestsTo(TPeerUserDetail::kDetailPath).empty());
  EXPECT_EQ(Select("select count(*) from vd_contact"), (Rows{{"0"}}));
}

TEST_F(AccountSearch, TheOwnAccountUpdatesTheProfileButNotItsTwoSettings) {
  // The two settings checked at the end are expected as 1 and 0. As they differ, exchanging them
  // by mistake would fail too.
  Engine().SetUserProfile("Me", "", "", "", 1, 0, "", 1, 0, 0, 0);
  TPeerUser own = PeerUser(kOwnAccount, "Me Again", 6);
  own.summary = "new summary";
  own.crowntype = 2;
  service->Users().AddUser(own);
  EXPECT_EQ(Search(kOwnAccount).status, 0);
  EXPECT_STREQ(host.GetMyName(), "Me Again");
  EXPECT_STREQ(host.GetMyLogo(), own.logo.c_str());
  EXPECT_STREQ(host.GetMySummary(), "new summary");
  EXPECT_EQ(host.GetCrownType(), 2);
  EXPECT_EQ(host.GetUnJoinGroup(), 1);
  EXPECT_EQ(host.GetAllowRecomand(), 0);
  // The own account also gets a row like any account that was found, besides the update of the
  // profile.
  EXPECT_EQ(Select("select name from vd_contact where userid=10001"), (Rows{{"Me Again"}}));
}

// The search's answer carries the failure of the detail fetch made in its
// place, never a success that stored nothing.
TEST_F(AccountSearch, AFailedDetailFetchIsTheSearchsStatus) {
  service->Users().AddUser(PeerUser("20009@vorda.test", "Bo", 1));
  TPeerReply refused;
  // The body claims success, so the failure can be recognised by the HTTP status alone.
  refused.status = 500;
  refused.body = "{\"code\":1}";
  peer.SetReply(TPeerUserDetail::kDetailPath, refused);
  const HostEvent answer = Search("20009@vorda.test");
  // The host gets status 6, not the 500 the peer sent, while the text is still the search's own
  // reply with the account it found.
  EXPECT_EQ(answer.status, 6);
  EXPECT_EQ(answer.text, "{\"code\":1,\"msg\":\"OK\",\"result\":{\"account\":\"20009@vorda.test\"}}");
  EXPECT_EQ(Select("select count(*) from vd_contact"), (Rows{{"0"}}));
}

}  // namespace
