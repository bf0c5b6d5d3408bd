/*
 * Checks the in-memory contact cache: its keys, its friend mark, loading from the contact table,
 * and use from several threads. Entries are keyed by the part of the account before the '@', so
 * lookups, inserts and clearing meet on one entry whatever the domain. Load replaces the whole
 * content, and a looked-up record stays valid and unchanged after that.
 */
#include "logic/contact_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "db/db_manager.h"
#include "support/temp_dir.h"

namespace {

TContactInfo Contact(const std::string& account, int isfriend, const std::string& name = "n") {
  TContactInfo info;
  info.account = account;
  info.name = name;
  info.isfriend = isfriend;
  return info;
}

TEST(ContactCache, KeysByTheAccountBeforeTheAt) {
  EXPECT_EQ(TContactCache::MakeKey("12@vorda.com"), "12");
  EXPECT_EQ(TContactCache::MakeKey("12"), "12");
  // Nothing before the '@' gives an empty key.
  EXPECT_EQ(TContactCache::MakeKey("@x"), "");

  TContactCache cache;
  cache.Insert(Contact("12@vorda.com", 1, "Ann"));
  for (const char* account : {"12", "12@vorda.com", "12@other"}) {
    auto found = cache.GetContact(account);
    ASSERT_TRUE(found) << account;
    EXPECT_EQ(found->account, "12@vorda.com");
    EXPECT_EQ(found->name, "Ann");
  }
  cache.Insert(Contact("12", 1, "Ann B"));
  EXPECT_EQ(cache.GetContact("12@vorda.com")->name, "Ann B") << "one entry per key";
  EXPECT_FALSE(cache.GetContact("13"));
}

TEST(ContactCache, FriendLookupsFollowTheFriendMark) {
  TContactCache cache;
  cache.Insert(Contact("1@x", 0));
  cache.Insert(Contact("2@x", 1));
  EXPECT_FALSE(cache.FindFriend("1@x"));
  EXPECT_TRUE(cache.GetContact("1@x"));
  EXPECT_TRUE(cache.FindFriend("2"));

  // Clearing takes away the mark but keeps the entry, so GetContact still finds it while
  // FindFriend does not.
  cache.ClearFriend("2@elsewhere");
  EXPECT_FALSE(cache.FindFriend("2@x"));
  EXPECT_TRUE(cache.GetContact("2@x"));
  cache.ClearFriend("3@x");  // not cached: nothing happens
  EXPECT_FALSE(cache.GetContact("3@x"));
}

TEST(ContactCache, LoadReplacesTheCacheFromTheTable) {
  TempDir dir;
  TDBManager db;
  ASSERT_EQ(db.Open(dir.File("VordaChat.db")), 1);

  TContactCache cache;
  cache.Insert(Contact("99@x", 1));
  cache.Load(&db);
  EXPECT_FALSE(cache.GetContact("99@x")) << "an empty table leaves an empty cache";

  ASSERT_EQ(db.Exec(TSqlStatement{
                "insert into vd_contact(userid,account,name,summary,logo,biglogo,isfriend,version,champflag,"
                "legalizetag,crowntype,authtype) values(5,'5@x',?,'s','l','b',1,7,2,'tag',3,4)",
                {std::string("O'Neil")}}),
            1);
  cache.Load(&db);
  auto c = cache.FindFriend("5");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->account, "5@x");
  EXPECT_EQ(c->name, "O'Neil");
  EXPECT_EQ(c->summary + c->logo + c->biglogo + c->legalizetag, "slbtag");
  // Packs four single-digit fields into one number: 7000 + 200 + 30 + 4 = 7234.
  EXPECT_EQ(c->version * 1000 + c->champflag * 100 + c->crowntype * 10 + c->authtype, 7234);

  // Loading from a null database empties the cache.
  cache.Load(nullptr);
  EXPECT_FALSE(cache.GetContact("5"));
  EXPECT_EQ(c->name, "O'Neil") << "a looked-up record stays the caller's after a reload";
}

TEST(ContactCache, ReadersKeepValidCopiesWhileOthersReloadAndInsert) {
  TempDir dir;
  TDBManager db;
  ASSERT_EQ(db.Open(dir.File("VordaChat.db")), 1);
  ASSERT_EQ(db.Exec("insert into vd_contact(userid,account,name,isfriend) values(1,'1@x','from table',1)"), 1);

  TContactCache cache;
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::thread reloader([&] {
    for (int i = 0; i < 200; ++i) cache.Load(&db);
  });
  std::thread inserter([&] {
    for (int i = 0; !stop; ++i) cache.Insert(Contact("1@x", 1, "inserted " + std::to_string(i)));
  });
  std::thread reader([&] {
    while (!stop) {
      if (auto c = cache.GetContact("1")) {
        // A missing entry is tolerated, but one that is found must be whole: both writers use the
        // same account and a non-empty name.
        if (c->account != "1@x" || c->name.empty()) ++bad;
      }
    }
  });
  // The reloader alone ends by itself and so sets the test's length. The other two loop until stop
  // is set, so joining them before that would hang.
  reloader.join();
  stop = true;
  inserter.join();
  reader.join();
  EXPECT_EQ(bad.load(), 0);
}

}  // namespace
