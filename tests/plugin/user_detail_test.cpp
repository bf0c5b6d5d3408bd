// A getdetail.do reply stored as its user's row of vd_contact, contact-cache
// record and, for the own account, the engine's own profile.
#include <gtest/gtest.h>
#include <json/json.h>

#include <string>

#include "base/string_cipher.h"
#include "db/db_manager.h"
#include "engine/engine.h"
#include "core/plugin_state.h"
#include "logic/contact_cache.h"
#include "logic/user_handler.h"
#include "support/temp_dir.h"
#include "support/test_host.h"

namespace {

constexpr char kOwn[] = "10001@vorda.test";
constexpr char kFriend[] = "20001@vorda.test";

class UserDetail : public ::testing::Test {
 protected:
  void SetUp() override {
    host.Start();
    ASSERT_EQ(host.SetDatabase(dir.File("VordaChat.db").c_str()), 2);
    engine().SetAccount("10001", kOwn);
    engine().SetUserProfile("Me", "", "", "", 1, 0, "", 1, 0, 0, 0);
  }

  TAPIEngine& engine() { return *GetAPIEngine(); }
  BaseDBManager& db() { return *engine().GetDBManager(); }
  void Store(const std::string& reply) {
    TUserHandler(engine(), engine().ContactCache()).StoreUserDetail(reply);
  }
  // A reply with code 1 whose "result" holds a user of that account.
  static Json::Value Reply(const std::string& account, int version) {
    Json::Value value;
    value["code"] = 1;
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
  std::string Row(const std::string& account) {
    return db().QueryString(
        "select userid||'|'||mobile||'|'||name||'|'||summary||'|'||isfriend||'|'||version||'|'||crowntype from "
        "vd_contact where account=?",
        {account});
  }

  TempDir dir;
  TestHost host;
};

TEST_F(UserDetail, AReplyReplacesTheRowAndTheCacheAndNeverDemotesAFriend) {
  Store(Text(Reply(kFriend, 7)));
  EXPECT_EQ(Row(kFriend), "20001|13900000001|Ann 'the' Owl|it's|0|7|2");
  auto cached = engine().ContactCache().GetContact(kFriend);
  ASSERT_TRUE(cached);
  EXPECT_EQ(cached->name, "Ann 'the' Owl");
  EXPECT_EQ(cached->version, 7);

  // A cached friend stays a friend; an older version still overwrites.
  TContactInfo info = *cached;
  info.isfriend = 1;
  engine().ContactCache().Insert(info);
  Json::Value older = Reply(kFriend, 3);
  older["result"]["mobile"] = "not encrypted";
  older["result"]["name"] = "Ann";
  Store(Text(older));
  EXPECT_EQ(Row(kFriend), "20001||Ann|it's|1|3|2");
  EXPECT_EQ(engine().ContactCache().GetContact(kFriend)->isfriend, 1);
  EXPECT_EQ(engine().ContactCache().GetContact(kFriend)->version, 3);
  EXPECT_STREQ(host.GetMyName(), "Me") << "another user's reply leaves the own profile";
}

TEST_F(UserDetail, TheOwnAccountsReplyUpdatesTheOwnProfileButNotItsFlags) {
  Store(Text(Reply(kOwn, 9)));
  EXPECT_EQ(Row(kOwn), "10001|13900000001|Ann 'the' Owl|it's|0|9|2");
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

TEST_F(UserDetail, UnusableRepliesStoreNothing) {
  Json::Value refused = Reply(kFriend, 1);
  refused["code"] = 0;
  Json::Value noUser = Reply(kFriend, 1);
  noUser["result"]["userid"] = "";
  Json::Value sqlUser = Reply(kFriend, 1);
  sqlUser["result"]["userid"] = "1);drop table vd_contact;--";
  for (const std::string& reply :
       {std::string("not json"), std::string(), Text(refused), Text(noUser), Text(sqlUser)}) {
    Store(reply);
    EXPECT_EQ(db().QueryInt("select count(*) from vd_contact", -1), 0) << reply;
    EXPECT_FALSE(engine().ContactCache().GetContact(kFriend)) << reply;
  }
}

}  // namespace
