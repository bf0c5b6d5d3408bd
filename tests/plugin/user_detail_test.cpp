// A user's details stored as the row of vd_contact, the contact-cache record
// and, for the own account, the engine's own profile: from a getdetail.do
// reply and from the elements of a getdetaillist.do page.
#include <gtest/gtest.h>
#include <json/json.h>

#include <functional>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

#include "base/string_cipher.h"
#include "db/db_manager.h"
#include "engine/engine.h"
#include "core/plugin_state.h"
#include "logic/contact_cache.h"
#include "logic/detail_list_reply.h"
#include "logic/user_handler.h"
#include "support/temp_dir.h"
#include "support/test_host.h"

namespace {

// SetUp makes this the engine's own account, so a reply for it also reaches the engine's profile.
// The part before the @ doubles as the user id in Reply.
constexpr char kOwn[] = "10001@vorda.test";
constexpr char kFriend[] = "20001@vorda.test";

// Fixture with a started host, a database in a temporary directory and a signed-in account for
// each test. Rows, cache and profile live in the engine, so the short-lived handlers the tests
// build see what earlier ones stored.
class UserDetail : public ::testing::Test {
 protected:
  void SetUp() override {
    host.Start();
    // The account and profile below are set only once the database is open. A failed assertion
    // here ends SetUp, and gtest then skips the test body.
    ASSERT_EQ(host.SetDatabase(dir.File("VordaChat.db").c_str()), 2);
    engine().SetAccount("10001", kOwn);
    // The name "Me" is the mark the tests look for to see that a reply about somebody else left
    // the own profile alone.
    engine().SetUserProfile("Me", "", "", "", 1, 0, "", 1, 0, 0, 0);
  }

  TAPIEngine& engine() { return *GetAPIEngine(); }
  BaseDBManager& db() { return *engine().GetDBManager(); }
  // A new handler for each call shows that storing needs nothing kept in the handler itself; only
  // the engine and its contact cache carry over.
  void Store(const std::string& reply) {
    TUserHandler(engine(), engine().ContactCache()).StoreUserDetail(reply);
  }
  // A reply with code 1 whose "result" holds a user of that account.
  static Json::Value Reply(const std::string& account, int version) {
    Json::Value value;
    value["code"] = 1;
    // This has to be a reference: the fields are written into the object inside value, and a copy
    // would be lost on return.
    Json::Value& r = value["result"];
    r["userid"] = account.substr(0, account.find('@'));
    r["account"] = account;
    r["mobile"] = EncryptText("13900000001");
    r["email"] = "a@example.com";
    r["name"] = "Ann 'the' Owl";
    r["fullspell"] = "ann";
    r["initspell"] = "a";
    r["logo"] = "l";
    r["biglogo"] = "L";
    r["userversion"] = version;
    r["summary"] = "it's";
    r["champflag"] = 1;
    r["legalizetag"] = "t";
    r["isfriend"] = 0;
    r["crowntype"] = 2;
    r["authtype"] = 3;
    return value;
  }
  static std::string Text(const Json::Value& value) { return Json::FastWriter().write(value); }
  // One text for the columns the tests compare: user id, mobile, name, summary, friend flag,
  // version and crown type, as in "20001|13900000001|Ann 'the' Owl|it's|0|7|2". An account without
  // a row is expected to give an empty text.
  std::string Row(const std::string& account) {
    return db().QueryString(
        "select userid||'|'||mobile||'|'||name||'|'||summary||'|'||isfriend||'|'||version||'|'||crowntype from "
        "vd_contact where account=?",
        {account});
  }

  // Declared before host because members are destroyed in reverse order: the host goes first,
  // while the directory holding its database still exists.
  TempDir dir;
  TestHost host;
};

// Three rules in sequence on one account: a first reply fills row and cache, a second overwrites
// both whatever its version, and the cached friend flag outlives a reply that says 0.
TEST_F(UserDetail, AReplyReplacesTheRowAndTheCacheAndNeverDemotesAFriend) {
  Store(Text(Reply(kFriend, 7)));
  EXPECT_EQ(Row(kFriend), "20001|13900000001|Ann 'the' Owl|it's|0|7|2");
  auto cached = engine().ContactCache().GetContact(kFriend);
  ASSERT_TRUE(cached);
  EXPECT_EQ(cached->name, "Ann 'the' Owl");
  EXPECT_EQ(cached->version, 7);

  // A cached friend stays a friend; an older version still overwrites.
  TContactInfo info = *cached;
  // The reply built below still carries "isfriend" 0, so a 1 in the row afterwards can only come
  // from this cached record.
  info.isfriend = 1;
  engine().ContactCache().Insert(info);
  Json::Value older = Reply(kFriend, 3);
  // A mobile that does not decrypt is stored as an empty text and does not stop the rest of the
  // reply, which is why the expected row has "||" after the user id.
  older["result"]["mobile"] = "not encrypted";
  older["result"]["name"] = "Ann";
  Store(Text(older));
  EXPECT_EQ(Row(kFriend), "20001||Ann|it's|1|3|2");
  EXPECT_EQ(engine().ContactCache().GetContact(kFriend)->isfriend, 1);
  EXPECT_EQ(engine().ContactCache().GetContact(kFriend)->version, 3);
  EXPECT_STREQ(host.GetMyName(), "Me") << "another user's reply leaves the own profile";
}

// The own account gets a row like any other user, and its session fields change too. The last two
// flags checked have no counterpart in the reply and must keep what SetUp gave them.
TEST_F(UserDetail, TheOwnAccountsReplyUpdatesTheOwnProfileButNotItsFlags) {
  Store(Text(Reply(kOwn, 9)));
  EXPECT_EQ(Row(kOwn), "10001|13900000001|Ann 'the' Owl|it's|0|9|2");
  // Taken after Store, since this is a copy that would not follow later changes to the engine.
  const TEngineSession s = engine().Session();
  EXPECT_EQ(s.name, "Ann 'the' Owl");
  EXPECT_EQ(s.logo, "l");
  EXPECT_EQ(s.bigLogo, "L");
  EXPECT_EQ(s.summary, "it's");
  EXPECT_EQ(s.version, 9);
  EXPECT_EQ(s.champFlag, 1);
  EXPECT_EQ(s.legalizeTag, "t");
  EXPECT_EQ(s.crownType, 2);
  EXPECT_EQ(s.authType, 3);
  EXPECT_EQ(s.unJoinGroup, 1);
  EXPECT_EQ(s.allowRecommend, 0);
}

// A reply is dropped whole, from table and cache alike, when it does not parse, when its code is
// 0, or when its user id is empty or not a number.
TEST_F(UserDetail, UnusableRepliesStoreNothing) {
  Json::Value refused = Reply(kFriend, 1);
  refused["code"] = 0;
  Json::Value noUser = Reply(kFriend, 1);
  noUser["result"]["userid"] = "";
  Json::Value sqlUser = Reply(kFriend, 1);
  // This reply is valid JSON with code 1, so only the check of the user id stands between its text
  // and the database.
  sqlUser["result"]["userid"] = "1);drop table vd_contact;--";
  for (const std::string& reply :
       {std::string("not json"), std::string(), Text(refused), Text(noUser), Text(sqlUser)}) {
    Store(reply);
    EXPECT_EQ(db().QueryInt("select count(*) from vd_contact", -1), 0) << reply;
    EXPECT_FALSE(engine().ContactCache().GetContact(kFriend)) << reply;
  }
}

// Both ways in, over a cache state before each case: a detail page (with
// the fetch's friend flag) and a single detail reply (with its "isfriend").
TEST_F(UserDetail, DetailPagesAndRepliesWriteWhatTheCacheDoesNotHoldAlready) {
  enum Via { kPage, kReply };
  // The name "cached" differs from the one in the incoming element, so a record that was replaced
  // can be told from one left alone.
  auto cachedAs = [](int isfriend, int version) {
    TContactInfo info;
    info.account = kFriend;
    info.name = "cached";
    info.isfriend = isfriend;
    info.version = version;
    return std::optional<TContactInfo>(info);
  };
  // Both kinds of quotes, a non-ASCII character and a URL full of SQL and JSON punctuation must
  // come through storing and listing unchanged.
  auto element = [](int version, const char* userid = "20001") {
    Json::Value user = Reply(kFriend, version)["result"];
    user["userid"] = userid;
    user["name"] = "O'Neil \"Bo\" 名";
    user["logo"] = "http://127.0.0.1/a'b\"c.png?x=1&y='2'";
    return user;
  };
  // The first four columns of Row. Each case adds friend flag, version and crown type: "1|3|2" is
  // a friend at version 3 with crown type 2.
  const std::string quoted = "20001|13900000001|O'Neil \"Bo\" 名|it's|";
  // Written into an SQL literal, each quote would have to be doubled, making 12000 characters of
  // the 6000, so this shows whether a long value is cut or misquoted on its way to the row.
  Json::Value longSummary = element(1);
  longSummary["summary"] = std::string(6000, '\'');
  // A page skips a user cached at the same version when the fetch does not turn a non-friend into
  // a friend; another version is written, even a lower one, such as 3 over a cached 9. A reply is
  // written even at the same version. On both ways a cached friend flag of 1 wins over an incoming
  // 0.
  const struct {
    const char* what;
    Via via;
    std::optional<TContactInfo> cached;
    int isfriend;  // the fetch's flag, or the reply's "isfriend"
    Json::Value user;
    std::string row;  // "" when nothing is written
    // The flag and version expected in the cache afterwards, with -1 in both for a user who must
    // not be cached at all.
    int cachedFriend;
    int cachedVersion;
  } cases[] = {
      {"page: a cached friend of the same version", kPage, cachedAs(1, 7), 1, element(7), "", 1, 7},
      {"page: a cached non-friend fetched as a friend", kPage, cachedAs(0, 9), 1, element(3), quoted + "1|3|2", 1, 3},
      {"page: a cached non-friend of the same version", kPage, cachedAs(0, 4), 0, element(4), "", 0, 4},
      {"page: a cached friend fetched as a non-friend", kPage, cachedAs(1, 2), 0, element(5), quoted + "1|5|2", 1, 5},
      {"page: a user not cached", kPage, std::nullopt, 0, element(1), quoted + "0|1|2", 0, 1},
      {"reply: a cached friend said not to be one", kReply, cachedAs(1, 1), 0, element(2), quoted + "1|2|2", 1, 2},
      {"reply: an older version", kReply, cachedAs(0, 9), 0, element(3), quoted + "0|3|2", 0, 3},
      {"reply: the same version", kReply, cachedAs(0, 3), 1, element(3), quoted + "1|3|2", 1, 3},
      {"page: a summary of 6000 quotes", kPage, std::nullopt, 0, longSummary,
       "20001|13900000001|O'Neil \"Bo\" 名|" + std::string(6000, '\'') + "|0|1|2", 0, 1},
      {"page: a user id with a parenthesis", kPage, std::nullopt, 1, element(1, "12)"), "", -1, -1},
      {"page: a user id that is SQL", kPage, std::nullopt, 1, element(1, "1 or 1=1"), "", -1, -1},
      {"reply: a user id with a parenthesis", kReply, std::nullopt, 1, element(1, "12)"), "", -1, -1},
      {"reply: a user id that is SQL", kReply, std::nullopt, 1, element(1, "1 or 1=1"), "", -1, -1},
  };
  for (const auto& c : cases) {
    // Empties the cache; without this a record from the case before would decide whether the next
    // page is skipped.
    engine().ContactCache().Load(nullptr);
    ASSERT_EQ(db().Exec("delete from vd_contact"), 1);
    if (c.cached) engine().ContactCache().Insert(*c.cached);
    TUserHandler handler(engine(), engine().ContactCache());
    if (c.via == kPage) {
      Json::Value page;
      page["code"] = 1;
      page["result"]["count"] = 1;
      page["result"]["array"].append(c.user);
      // The list and the count belong to the caller and grow across pages, so they start non-empty
      // here: the handler must add a comma and the new element after "earlier" and raise 4 to 5.
      std::string items = "earlier";
      int count = 4;
      handler.StoreDetailList(Text(page), c.isfriend, items, count);
      EXPECT_EQ(count, 5) << c.what << ": every element is counted";
      // Searching backwards from position 0 can match only at the start, which makes this a prefix
      // test. The prefix with its comma is 8 characters long, hence the substr(8) below.
      ASSERT_EQ(items.rfind("earlier,", 0), 0u) << c.what;
      Json::Value listed;
      ASSERT_TRUE(Json::Reader().parse(items.substr(8), listed)) << c.what;
      // Holds for skipped and rejected users too: a user id such as "12)" keeps an element out of
      // the table but not out of the listed text or the count.
      EXPECT_EQ(listed, c.user) << c.what << ": listed as received";
      EXPECT_NE(items.find("名"), std::string::npos) << c.what << ": UTF-8 as it is";
    } else {
      Json::Value reply;
      reply["code"] = 1;
      reply["result"] = c.user;
      // A reply carries its friend flag in the JSON, so the 0 from Reply is overwritten with the
      // case's value. A page gets the flag as an argument and its element stays as it was.
      reply["result"]["isfriend"] = c.isfriend;
      handler.StoreUserDetail(Text(reply));
    }
    EXPECT_EQ(Row(kFriend), c.row) << c.what;
    if (!c.row.empty()) {
      EXPECT_EQ(db().QueryString("select logo from vd_contact where userid=20001"), c.user["logo"].asString())
          << c.what;
    }
    // Row looks for one account only; counting the whole table also catches a row stored under
    // another one.
    EXPECT_EQ(db().QueryInt("select count(*) from vd_contact", -1), c.row.empty() ? 0 : 1) << c.what;
    const auto cached = engine().ContactCache().GetContact(kFriend);
    EXPECT_EQ(cached ? cached->isfriend : -1, c.cachedFriend) << c.what;
    EXPECT_EQ(cached ? cached->version : -1, c.cachedVersion) << c.what;
    // When nothing was written, the cached record still has the name "cached", so its texts are
    // compared only after a write.
    if (cached && !c.row.empty()) {
      EXPECT_EQ(cached->name, c.user["name"].asString()) << c.what;
      EXPECT_EQ(cached->logo, c.user["logo"].asString()) << c.what;
    }
  }
}

// Every field a page gives storing and the answer, as text, so that two
// readings compare whole.
std::string Describe(const std::vector<TUserDetail>& users, const std::string& items, int count) {
  // The listed text and the count are part of the description because the readers change them
  // along with returning users; a difference in any of them must show.
  std::string out = "count=" + std::to_string(count) + " items=" + items;
  for (const TUserDetail& u : users) {
    out += "\n " + std::to_string(u.userid) + "|" + u.account + "|" + u.mobile + "|" + u.email + "|" + u.name + "|" +
           u.fullspell + "|" + u.initspell + "|" + u.summary + "|" + u.logo + "|" + u.biglogo + "|" +
           std::to_string(u.version) + "|" + std::to_string(u.champflag) + "|" + u.legalizetag + "|" +
           std::to_string(u.crowntype) + "|" + std::to_string(u.authtype);
  }
  return out;
}

// A page is read in one pass when it is plain JSON of flat users, and then
// gives the users, the listed text and the count the JSON library's document
// of it gives: every kind of scalar, escapes, names out of order, users that
// cannot be stored, members storing ignores. Any other text (a nested value,
// an element that is no object, a repeated name, ...) is read through the
// document.
TEST(DetailListReply, OnePassReadingGivesWhatTheDocumentGives) {
  const std::string mobile = EncryptText("13900000001");
  const std::string user =
      R"({"userid":"20001","account":"20001@vorda.test","mobile":")" + mobile +
      R"(","name":"O'Neil \"Bo\" \\ \/ \b\f\n\r\t \u540d","userversion":7,"champflag":true,"crowntype":"3",)"
      R"("authtype":-2,"summary":null,"logo":"l","biglogo":false,"email":"a@example.com","fullspell":"o",)"
      R"("initspell":"O","legalizetag":"t","isfriend":0,"zz":-0,"big":123456789012345678})";
  const std::string plainUser = std::string(user).replace(user.find(" \\u540d"), 7, " \xE5\x90\x8D \x01\x7F");
  // The count is pasted in as raw JSON, so a case can pass true or a quoted text. It need not
  // agree with the number of elements.
  auto page = [](const std::string& elements, const std::string& count = "2") {
    return R"({"code":1,"msg":"OK","result":{"count":)" + count + R"(,"array":[)" + elements + "]}}";
  };
  struct Case {
    std::string text;
    // Whether the one-pass reader must take the text itself. True does not mean there are users to
    // store: an empty object or a code of 2 is plain enough to be taken as well.
    bool onePass;
  } cases[] = {
      {page(user + "," + user), false},  // "\u" is left to the library
      {page(plainUser + "," + plainUser), true},
      {page(R"x({"userid":99999999999,"account":"a"},{"userid":"12)"},{"userid":-5},{},{"userid":"7"})x", "5"), true},
      {" \r\n" + page(R"({ "userid" : "1" , "a" : "" })", "true") + " \t", true},
      {page(R"({"userid":"1"})", "0"), true},
      {page(R"({"userid":"1"})", "\"x\""), true},
      {R"({"code":"1","result":{"array":[{"userid":"1"}],"count":1,"other":[{"x":{}}]}})", true},
      {R"({"code":2,"result":{"count":1,"array":[{"userid":"1"}]}})", true},
      {R"({"code":1,"result":[{"count":1}]})", true},
      {R"({"code":1,"result":{"count":1,"array":{"userid":"1"}}})", true},
      {R"({"code":1,"result":{"count":1}})", true},
      {R"({})", true},
      {page(R"({"userid":"1","tags":["a",2]})"), false},
      {page(R"({"userid":"1","inner":{}})"), false},
      {page(R"({"userid":"1"},7)"), false},
      {page(R"({"userid":"1","name":"a","name":"b"})"), false},  // the last one counts
      {page(R"({"userid":"1","score":0.5})"), false},
      {page(R"({"userid":"1","big":1234567890123456789})"), false},
      {R"({"code":1,"code":1,"result":{"count":1,"array":[{"userid":"1"}]}})", false},
      {R"({"code":1,"result":{"count":1,"array":[{"userid":"1"}]}} trailing)", false},
      {R"({"code":1,/* a comment */"result":{"count":1,"array":[{"userid":"1"}]}})", false},
      {"\xEF\xBB\xBF" + page(R"({"userid":"1"})"), false},
      {page(R"({"userid":"1",})"), false},
      {"", false},
  };
  for (const Case& c : cases) {
    // Both starts matter because the separating comma depends on whether the list already holds
    // something.
    for (const std::string& before : {std::string(), std::string("earlier")}) {
      std::string items = before;
      int count = 3;
      // The document reader sets the standard: its result is described first and the other two
      // readers are held to it.
      const std::vector<TUserDetail> documentUsers = ReadDetailListDocument(c.text, items, count);
      const std::string document = Describe(documentUsers, items, count);
      // The readers add to the list and the count they are given, so both go back to the same
      // start before each one.
      items = before;
      count = 3;
      std::vector<TUserDetail> plainUsers;
      const bool taken = ReadPlainDetailListReply(c.text, items, count, plainUsers);
      EXPECT_EQ(taken, c.onePass) << c.text;
      // A reader that declines must leave list, count and users as they were. The fallback starts
      // from those same variables, so a half-read page would otherwise be counted or listed twice.
      EXPECT_EQ(Describe(plainUsers, items, count), taken ? document : Describe({}, before, 3)) << c.text;
      items = before;
      count = 3;
      const std::vector<TUserDetail> users = ReadDetailListReply(c.text, items, count);
      EXPECT_EQ(Describe(users, items, count), document) << c.text;
    }
  }
  // Fixed values for one page, since the comparisons above would also pass if both readers made
  // the same mistake.
  std::string items;
  int count = 0;
  const std::vector<TUserDetail> users = ReadDetailListReply(page(plainUser + "," + plainUser), items, count);
  ASSERT_EQ(users.size(), 2u);
  EXPECT_EQ(users[0].mobile, "13900000001");
  // Scalars of another type are converted: true in the text becomes 1 here, and the quoted "3"
  // becomes the crown type 3.
  EXPECT_EQ(users[0].champflag, 1);
  EXPECT_EQ(users[0].crowntype, 3);
  EXPECT_EQ(users[0].name, "O'Neil \"Bo\" \\ / \b\f\n\r\t \xE5\x90\x8D \x01\x7F");
  // The page names "userid" first, yet the listed text starts with "account": members come out
  // sorted by name, as in a jsoncpp object, and indented by three spaces.
  EXPECT_EQ(items.rfind("{\n   \"account\" : \"20001@vorda.test\",\n", 0), 0u) << items;
}

// The listed text of a page is each element as jsoncpp's styled writer (UTF-8
// kept) lays it out, whatever the element holds: texts that need escapes,
// every kind of scalar, and members that are arrays, objects or reals.
TEST_F(UserDetail, APagesListedTextIsEachElementInTheStyledLayout) {
  // Each case starts from a fresh copy of the same valid user and changes one aspect, so a failing
  // layout points to that change.
  auto user = [](const std::function<void(Json::Value&)>& change) {
    Json::Value element = Reply(kFriend, 1)["result"];
    change(element);
    return element;
  };
  // The zero byte is added as a character because a literal would end there when converted to a
  // string. The space after \x1b is needed as well: "de" are hex digits and would be read as part
  // of the escape.
  const std::string controls = std::string("nul") + '\0' + "bell\a tab\t lf\n cr\r ff\f bs\b esc\x1b del\x7f";
  const std::pair<const char*, Json::Value> cases[] = {
      {"plain texts", user([](Json::Value&) {})},
      {"quotes, backslashes and a slash", user([](Json::Value& u) { u["name"] = "a\"b\\c/d"; })},
      {"control characters", user([&](Json::Value& u) { u["summary"] = controls; })},
      {"UTF-8 and a byte that is no UTF-8", user([](Json::Value& u) { u["name"] = "名\xc3(\xff"; })},
      {"a name that needs escapes", user([](Json::Value& u) { u["we\"ird\n"] = 1; })},
      {"every scalar", user([](Json::Value& u) {
         u["null"] = Json::Value();
         u["yes"] = true;
         u["no"] = false;
         u["negative"] = -7;
         // The largest unsigned and the smallest signed 64-bit values. The latter is written as a
         // subtraction because 9223372036854775808 does not fit a signed literal before the minus
         // applies.
         u["big"] = Json::Value::UInt64(18446744073709551615ull);
         u["small"] = Json::Value::Int64(-9223372036854775807ll - 1);
         u["empty"] = "";
       })},
      {"an array", user([](Json::Value& u) {
         u["tags"].append("a");
         u["tags"].append(2);
       })},
      {"an object", user([](Json::Value& u) { u["inner"]["x"] = 1; })},
      {"an empty object", user([](Json::Value& u) { u["inner"] = Json::Value(Json::objectValue); })},
      {"a real", user([](Json::Value& u) { u["score"] = 0.1; })},
  };
  Json::StreamWriterBuilder styled;
  styled["indentation"] = "   ";
  styled["emitUTF8"] = true;
  styled["commentStyle"] = "None";
  Json::Value page;
  page["code"] = 1;
  for (const auto& [what, element] : cases) page["result"]["array"].append(element);
  page["result"]["count"] = page["result"]["array"].size();
  // The elements as the page's reader sees them.
  Json::Value received;
  // The expectation is built from the parsed text, not from the values above, because writing and
  // parsing can change a value, such as the type of a number, and the handler sees only the
  // result.
  std::istringstream text(Text(page));
  ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), text, &received, nullptr));
  std::string expected;
  for (const Json::Value& element : received["result"]["array"])
    expected += (expected.empty() ? "" : ",") + Json::writeString(styled, element) + "\n";
  std::string items;
  int count = 0;
  TUserHandler(engine(), engine().ContactCache()).StoreDetailList(Text(page), 1, items, count);
  EXPECT_EQ(count, static_cast<int>(std::size(cases)));
  EXPECT_EQ(items, expected);
}

// The cache follows the table: a user whose row the table refuses keeps the
// cached record it had, so the cache never claims a version the table lacks;
// the other users of the same page are stored and cached.
TEST_F(UserDetail, ARowTheTableRefusesLeavesItsCachedRecord) {
  constexpr char kOther[] = "20002@vorda.test";
  // The trigger makes the insert fail for kFriend alone, so one page holds both a row that fails
  // and one that succeeds. It lives in this test's own database and ends with it.
  ASSERT_EQ(db().Exec(std::string("create trigger refuse before insert on vd_contact when new.account='") + kFriend +
                      "' begin select raise(abort, 'refused'); end"),
            1);
  auto page = [](std::initializer_list<const char*> accounts) {
    Json::Value value;
    value["code"] = 1;
    value["result"]["count"] = static_cast<int>(accounts.size());
    for (const char* account : accounts) value["result"]["array"].append(Reply(account, 5)["result"]);
    return Text(value);
  };
  const struct {
    const char* what;
    std::function<void(TUserHandler&)> store;
    // The single reply is about kFriend only, so the other account must then be missing from table
    // and cache.
    bool otherStored;
  } cases[] = {
      {"a detail page", [&](TUserHandler& h) {
         std::string items;
         int count = 0;
         h.StoreDetailList(page({kFriend, kOther}), 0, items, count);
       }, true},
      {"a detail reply", [&](TUserHandler& h) { h.StoreUserDetail(Text(Reply(kFriend, 5))); }, false},
  };
  for (const auto& c : cases) {
    engine().ContactCache().Load(nullptr);
    ASSERT_EQ(db().Exec("delete from vd_contact"), 1);
    TContactInfo old;
    old.account = kFriend;
    // Must differ from the 5 sent below: at an equal version the page would skip the user and
    // never reach the trigger.
    old.version = 2;
    engine().ContactCache().Insert(old);
    TUserHandler handler(engine(), engine().ContactCache());
    c.store(handler);
    EXPECT_EQ(Row(kFriend), "") << c.what;
    const auto cached = engine().ContactCache().GetContact(kFriend);
    ASSERT_TRUE(cached) << c.what;
    // Were this 5, a later page with version 5 would count the user as up to date and the missing
    // row would never be written.
    EXPECT_EQ(cached->version, 2) << c.what;
    const auto other = engine().ContactCache().GetContact(kOther);
    EXPECT_EQ(other ? other->version : -1, c.otherStored ? 5 : -1) << c.what;
    EXPECT_EQ(Row(kOther).empty(), !c.otherStored) << c.what;
  }
}

}  // namespace
