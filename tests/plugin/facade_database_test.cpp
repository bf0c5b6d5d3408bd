/*
 * Opens accounts through a TestHost on files in temporary folders and checks which file ends up in
 * use, what was repaired or loaded, and what was left on disk. A test usually puts files in place
 * first, calls SetDatabase, then reads the outcome through the engine's current managers, its
 * session and the folder listing. SetDatabase answers 2 when the call opened the account, 1 when
 * it was open already and -1 for an empty or null path; SetDatabaseOnSignIn adds 3, for an account
 * that waits for OpenAccountOnSignIn. The engine is reached through a global accessor, so the
 * managers must be fetched again after each switch of account.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <dirent.h>
#include <thread>

#include "engine/engine.h"
#include "api/facade_database.h"
#include "engine/facade_state.h"
#include "core/plugin_state.h"
#include "db/db_manager.h"
#include "logic/contact_cache.h"
#include "logic/group_cache.h"
#include "support/file_modes.h"
#include "support/temp_dir.h"
#include "support/test_host.h"

namespace {

class FacadeDatabase : public ::testing::Test {
 protected:
  // Runs before each test body, so the bodies and the helpers below can count on an initialised
  // host.
  void SetUp() override { host.Init(); }

  TAPIEngine& engine() { return *GetAPIEngine(); }
  std::string AccountPath() const { return dir.File("VordaChat.db"); }
  // The companion's name puts _info before the .db ending. A name without that ending gets _info
  // at its end, as the first test checks with "other".
  std::string InfoPath() const { return dir.File("VordaChat_info.db"); }

  // Runs statements on a database file through its own manager, as an earlier
  // run of the program would have left them.
  template <class Manager>
  void Prepare(const std::string& path, const std::vector<std::string>& statements) {
    // The statements insert into tables that nothing here creates, so they rely on Open making the
    // schema in a new file. The manager is local, so it is destroyed before the test goes on to
    // open the same path through the host.
    Manager db;
    ASSERT_EQ(db.Open(path), 1);
    // A failed ASSERT leaves only this helper, not the calling test, which then goes on with the
    // file half prepared.
    for (const std::string& sql : statements) ASSERT_EQ(db.Exec(sql), 1) << sql;
  }

  // Asks for the current manager on each call, so after a switch it reads the new account. It
  // needs an open account, as the pointer is not checked.
  std::string Query(const std::string& sql) { return engine().GetDBManager()->QueryString(sql); }

  std::vector<std::string> FilesStartingWith(const std::string& prefix) { return FilesStartingWith(dir, prefix); }
  // The folder must exist, since the result of opendir is used unchecked. Names come in directory
  // order, so callers check the size before they take the first one.
  static std::vector<std::string> FilesStartingWith(const TempDir& folder, const std::string& prefix) {
    std::vector<std::string> out;
    DIR* d = opendir(folder.path().c_str());
    while (dirent* e = readdir(d)) {
      // Searching backwards from position 0 can match only at the start: "VordaChat.db.corrupt-1"
      // is taken, a name that merely contains the prefix is not.
      if (std::string(e->d_name).rfind(prefix, 0) == 0) out.push_back(e->d_name);
    }
    closedir(d);
    return out;
  }

  // Overwrites the root pages of the named tables and indexes with garbage
  // and counts a change in the header, as a bad disk or a stray write would
  // leave the file: a connection open on it reads the new bytes at its next
  // statement. Returns the damaged file's bytes.
  static std::string DamageRootPages(const std::string& path, const std::vector<std::string>& names) {
    std::vector<int> rootPages;
    int pageSize = 0;
    {
      // The inner block destroys this connection before the file is read and rewritten as plain
      // bytes.
      TSQLiteDB raw;
      EXPECT_EQ(raw.Open(path), 1);
      for (const std::string& name : names) {
        TQueryResult rows;
        // An index has its own row and root page in sqlite_master, so tables and indexes are
        // looked up alike.
        EXPECT_EQ(raw.ExecBound("select rootpage from sqlite_master where name=?", {name}, &rows), 1);
        EXPECT_EQ(rows.RowCount(), 1) << name;
        rootPages.push_back(rows.GetInt(0, 0));
      }
      TQueryResult rows;
      EXPECT_EQ(raw.Exec("select * from pragma_page_size", &rows), 1);
      pageSize = rows.GetInt(0, 0);
    }
    std::string bytes = ReadWholeFile(path);
    for (int rootPage : rootPages) {
      // Page 1 holds the file header and sqlite_master. Overwriting it would spoil the whole
      // database instead of one table, which is a different case from the one wanted here.
      EXPECT_GT(rootPage, 1);
      EXPECT_GE(bytes.size(), static_cast<size_t>(rootPage) * pageSize);
      // SQLite counts pages from 1, so page n starts at (n-1) * pageSize: with 4096-byte pages,
      // page 5 covers bytes 16384 to 20479. The replacement has the same length, so the file keeps
      // its size and the later pages their places.
      bytes.replace(static_cast<size_t>(rootPage - 1) * pageSize, pageSize, std::string(pageSize, '\x5a'));
    }
    // The change counter, a 4-byte big-endian number at offset 24.
    for (int i = 27; i >= 24 && ++bytes[i] == 0; --i) {
    }
    EXPECT_TRUE(WriteWholeFile(path, bytes));
    return bytes;
  }

  // Declared before host, so it is destroyed after it and the folder object outlives the host that
  // works in it.
  TempDir dir;
  TestHost host;
};

TEST_F(FacadeDatabase, OpensANewAccountOnceAndDerivesTheCompanionPath) {
  // A refused path must leave no manager behind, which the null check after these two calls
  // confirms.
  EXPECT_EQ(host.SetDatabase(""), -1);
  EXPECT_EQ(host.SetDatabase(nullptr), -1);
  EXPECT_FALSE(engine().GetDBManager());

  EXPECT_EQ(host.SetDatabase(AccountPath().c_str()), 2);
  EXPECT_EQ(engine().GetDBManager()->Path(), AccountPath());
  EXPECT_EQ(engine().GetInfoDBManager()->Path(), InfoPath());
  EXPECT_EQ(access(InfoPath().c_str(), F_OK), 0);

  // A second call with the same path reloads nothing.
  engine().GetInfoDBManager()->SetSaveInfo(1, "BLACK", "b1");
  // BLACK was just written to the info database but not to the session, so a black list that is
  // still empty after this call shows that no load took place.
  EXPECT_EQ(host.SetDatabase(AccountPath().c_str()), 1);
  EXPECT_EQ(engine().Session().blackList, "");

  const std::string bare = dir.File("other");
  EXPECT_EQ(host.SetDatabase(bare.c_str()), 2);
  EXPECT_EQ(engine().GetInfoDBManager()->Path(), bare + "_info");
  EXPECT_EQ(engine().Session().blackList, "") << "the new companion holds no black list";
}

// A new account is made only when the service accepts its sign-in: until
// then nothing is on disk and no account is open (not even the one before);
// an account that exists opens at once.
TEST_F(FacadeDatabase, ANewAccountIsMadeWhenItsSignInIsAccepted) {
  // Opens another account first, so that the null managers below show it was closed and not merely
  // that nothing had been opened yet.
  ASSERT_EQ(host.SetDatabase(AccountPath().c_str()), 2);
  const std::string fresh = dir.File("new/account/VordaChat.db");
  EXPECT_EQ(host.SetDatabaseOnSignIn(fresh.c_str()), 3);
  // Even the outermost folder must be absent, not just the database file.
  EXPECT_NE(access(dir.File("new").c_str(), F_OK), 0);
  EXPECT_FALSE(engine().GetDBManager());
  EXPECT_FALSE(engine().GetInfoDBManager());

  engine().OpenAccountOnSignIn();
  ASSERT_TRUE(engine().GetDBManager());
  EXPECT_EQ(engine().GetDBManager()->Path(), fresh);
  EXPECT_EQ(engine().GetInfoDBManager()->Path(), dir.File("new/account/VordaChat_info.db"));
  EXPECT_EQ(access(fresh.c_str(), F_OK), 0);
  // Once only: a later acceptance opens nothing again.
  engine().OpenAccountOnSignIn();
  EXPECT_EQ(engine().GetDBManager()->Path(), fresh);

  // The file of this account was made by the first call of the test, so there is nothing to wait
  // for and the answer is 2 instead of 3.
  EXPECT_EQ(host.SetDatabaseOnSignIn(AccountPath().c_str()), 2);
  EXPECT_EQ(engine().GetDBManager()->Path(), AccountPath());
  EXPECT_EQ(host.SetDatabaseOnSignIn(""), -1);
}

// A new account's folders and both its databases (its messages, its tokens)
// are the owner's alone under the common umask.
TEST_F(FacadeDatabase, ANewAccountIsOwnerOnly) {
  // Under 022 an ordinary creation gives 0755 for folders and 0644 for files, so the 0700 and 0600
  // expected below can come only from modes the code sets itself.
  TUmaskScope umask(022);
  const std::string fresh = dir.File("new/account/VordaChat.db");
  ASSERT_EQ(host.SetDatabaseOnSignIn(fresh.c_str()), 3);
  engine().OpenAccountOnSignIn();
  ASSERT_TRUE(engine().GetDBManager());
  // Both levels are checked because each folder made on the way must be closed to others, not just
  // the innermost.
  for (const char* folder : {"new", "new/account"}) EXPECT_EQ(ModeOf(dir.File(folder)), 0700) << folder;
  for (const char* file : {"new/account/VordaChat.db", "new/account/VordaChat_info.db"})
    EXPECT_EQ(ModeOf(dir.File(file)), 0600) << file;
}

TEST_F(FacadeDatabase, AnExistingAccountIsRepairedMigratedAndLoaded) {
  // Messages 1 and 3 are left in sendstate 2 and must fall to 0, while message 2 in state 1 must
  // stay as it is. The conversation rows of 43@x and 44@x point at messages 2 and 3, so one must
  // keep its state and the other must follow its message.
  Prepare<TDBManager>(AccountPath(),
                      {"insert into vd_message(id,fromuser,touser,sendstate) values(1,'me@x','42@x',2)",
                       "insert into vd_message(id,fromuser,touser,sendstate) values(2,'me@x','43@x',1)",
                       "insert into vd_message(id,fromuser,touser,sendstate) values(3,'me@x','44@x',2)",
                       "insert into vd_messagenew(account) values('42@x')",
                       "insert into vd_messagenew(account,touser,msgid,sendstate) values('43@x','43@x',2,1)",
                       "insert into vd_messagenew(account,touser,msgid,sendstate) values('44@x','44@x',3,2)",
                       "insert into vd_contact(userid,account,mobile,name,isfriend) values(7,'7@x','138','Seven',1)",
                       "insert into vd_group(groupid,groupname,groupstate) values('g1','Group one',0)",
                       "insert into vd_group(groupid,groupname,groupstate) values('g2','Left group',1)"});
  // Rows of type 1 fill the session; the one row of type 4 is read through GetServerAddress
  // instead.
  Prepare<InfoDBManager>(
      InfoPath(), {"insert into vd_saveinfo values(1,'REGSTATE','1')", "insert into vd_saveinfo values(1,'USERID','9')",
                   "insert into vd_saveinfo values(1,'ACCOUNT','me@x')",
                   "insert into vd_saveinfo values(1,'HTTPSERVER','127.0.0.1:8080')",
                   "insert into vd_saveinfo values(1,'TOKEN','tok')", "insert into vd_saveinfo values(1,'TOP','t1')",
                   "insert into vd_saveinfo values(1,'LOGINSTATE','1')", "insert into vd_saveinfo values(1,'NAME','Me')",
                   "insert into vd_saveinfo values(1,'VERSION','12')",
                   "insert into vd_saveinfo values(1,'ALLOWRECOMMAND','0')",
                   "insert into vd_saveinfo values(1,'UPSERVER','10.0.0.1:22122')",
                   "insert into vd_saveinfo values(1,'DOWNSERVER','http://down:81')",
                   "insert into vd_saveinfo values(1,'PROXYSERVER','127.0.0.1:3294')",
                   "insert into vd_saveinfo values(4,'GROUPSERVER','127.0.0.1:9000')"});

  ASSERT_EQ(host.SetDatabase(AccountPath().c_str()), 2);

  EXPECT_EQ(Query("select sendstate from vd_message where id=1"), "0") << "a message left sending has failed";
  EXPECT_EQ(Query("select sendstate from vd_message where id=2"), "1");
  EXPECT_EQ(Query("select sendstate from vd_message where id=3"), "0");
  EXPECT_EQ(Query("select sendstate from vd_messagenew where account='44@x'"), "0") << "its conversation row agrees";
  EXPECT_EQ(Query("select sendstate from vd_messagenew where account='43@x'"), "1");
  EXPECT_EQ(Query("select mobile from vd_contact where userid=7"), "");
  // No accountid was inserted. The open fills it from the part before the @, so 42@x gives 42, in
  // the conversation row and in the message alike.
  EXPECT_EQ(Query("select accountid from vd_messagenew where account='42@x'"), "42");
  EXPECT_EQ(Query("select accountid from vd_message where id=1"), "42");
  // This key is not among the prepared rows, so the open itself must have stored it.
  EXPECT_EQ(engine().GetInfoDBManager()->GetSaveInfo(1, "INITACCCOUNTID"), "1");

  // A local copy of the session. HTTPSERVER and UPSERVER are split at the colon into host and
  // port, while DOWNSERVER, a full URL, stays whole.
  const TEngineSession s = engine().Session();
  EXPECT_EQ(s.userId, "9");
  EXPECT_EQ(s.account, "me@x");
  EXPECT_EQ(s.httpHost, "127.0.0.1");
  EXPECT_EQ(s.httpPort, 8080);
  EXPECT_EQ(s.token, "tok");
  EXPECT_EQ(s.topList, "t1");
  EXPECT_EQ(s.name, "Me");
  EXPECT_EQ(s.version, 12);
  EXPECT_EQ(s.allowRecommend, 0);
  EXPECT_EQ(s.upHost, "10.0.0.1");
  EXPECT_EQ(s.upPort, 22122);
  EXPECT_EQ(s.downServer, "http://down:81");
  EXPECT_EQ(s.proxyPort, 3294);
  EXPECT_EQ(engine().GetServerAddress("GROUPSERVER"), "127.0.0.1:9000");

  // Asserted first because the next line dereferences the result.
  ASSERT_TRUE(engine().ContactCache().GetContact("7@x"));
  EXPECT_EQ(engine().ContactCache().GetContact("7@x")->name, "Seven");
  EXPECT_NE(engine().GroupCache().GetGroupBasic("g1"), "");
  EXPECT_EQ(engine().GroupCache().LookupGroup("g1")->changed, 1) << "loaded groups are fetched on first use";
}

TEST_F(FacadeDatabase, SavedValuesFollowTheirGates) {
  // Each case gives the values saved in the info file and what the session must hold after the
  // load. The first two differ in LOGINSTATE: without it the saved name and ALLOWRECOMMAND are
  // ignored.
  struct Case {
    const char* name;
    std::vector<std::string> rows;  // (Key, Content) inserts of type 1
    std::string wantName;
    int wantAllow;
    std::string wantToken;  // the session's token before the load is "kept"
  } cases[] = {
      {"profile without LOGINSTATE stays empty", {"('NAME','Me')", "('ALLOWRECOMMAND','0')"}, "", 1, "kept"},
      {"empty ALLOWRECOMMAND counts as 1", {"('LOGINSTATE','1')", "('NAME','Me')", "('ALLOWRECOMMAND','')"}, "Me", 1,
       "kept"},
      {"saved token does not replace a set one", {"('TOKEN','saved')"}, "", 1, "kept"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File("case" + std::to_string(n++) + ".db");
    InfoDBManager info;
    // Dropping the three characters of ".db" turns case0.db into case0_info.db, the companion that
    // SetDatabase derives from the same path.
    ASSERT_EQ(info.Open(path.substr(0, path.size() - 3) + "_info.db"), 1);
    for (const std::string& row : c.rows) {
      // The row's own opening bracket is cut off so that the type can go first: "('NAME','Me')"
      // becomes "values(1,'NAME','Me')".
      ASSERT_EQ(info.Exec("insert into vd_saveinfo(Type,Key,Content) values(1," + row.substr(1)), 1);
    }
    // Clears the profile between cases. Otherwise the name "Me" loaded by the second case could
    // still be there in the third, which expects an empty one.
    engine().SetUserProfile("", "", "", "", 0, 0, "", 0, 0, 0, 1);
    engine().UpdateSession([](TEngineSession& s) { s.token = "kept"; });
    ASSERT_EQ(host.SetDatabase(path.c_str()), 2);
    const TEngineSession s = engine().Session();
    EXPECT_EQ(s.name, c.wantName);
    EXPECT_EQ(s.allowRecommend, c.wantAllow);
    EXPECT_EQ(s.token, c.wantToken);
  }
}

TEST_F(FacadeDatabase, ACorruptFileIsMovedAsideAndReplaced) {
  // Sixteen bytes of a fixed header start each SQLite file, so a run of x is refused as no
  // database at all.
  const std::string garbage(4096, 'x');
  ASSERT_TRUE(WriteWholeFile(AccountPath(), garbage));
  EXPECT_EQ(host.SetDatabase(AccountPath().c_str()), 2);
  EXPECT_EQ(engine().GetDBManager()->QueryString("select count(*) from vd_message"), "0");
  const auto aside = FilesStartingWith("VordaChat.db.corrupt-");
  ASSERT_EQ(aside.size(), 1u) << "the damaged file is kept for recovery";
  // The bytes must be unchanged: the file is renamed or copied aside as it was, not repaired or
  // cut.
  EXPECT_EQ(ReadWholeFile(dir.File(aside[0])), garbage);
}

// A database whose header is sound but a table's pages are garbage: either
// the table probe fails as corrupt, or (when the probe reads only the intact
// index) the quick check finds it. Either way the opener must hear of it.
TEST_F(FacadeDatabase, ADamagedTablePageIsMovedAsideAndReplaced) {
  struct Case {
    const char* name;
    std::vector<std::string> damaged;  // tables and indexes whose root page is overwritten
  } cases[] = {
      {"the table and its index: counting rows reads one of them", {"vd_groupuser", "groupuser_member"}},
      {"the table only: counting rows reads the index", {"vd_groupuser"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both cases use the same file name and expect exactly one file set aside, so each needs its
    // own folder.
    TempDir caseDir;
    const std::string path = caseDir.File("VordaChat.db");
    Prepare<TDBManager>(path, {"insert into vd_groupuser(groupid,account) values('g1','alice')",
                               "insert into vd_message(id,content) values(1,'old')"});
    const std::string bytes = DamageRootPages(path, c.damaged);

    EXPECT_EQ(host.SetDatabase(path.c_str()), 2);
    const auto aside = FilesStartingWith(caseDir, "VordaChat.db.corrupt-");
    ASSERT_EQ(aside.size(), 1u) << "the damaged file is moved aside, not used";
    EXPECT_EQ(ReadWholeFile(caseDir.File(aside[0])), bytes);
    EXPECT_EQ(Query("select count(*) from vd_groupuser"), "0");
    // The message table was not damaged, yet it is empty as well: the whole file is replaced, not
    // just the broken table.
    EXPECT_EQ(Query("select count(*) from vd_message"), "0");
    EXPECT_EQ(engine().GetDBManager()->Exec("insert into vd_groupuser(groupid,account) values('g2','bob')"), 1);
    EXPECT_EQ(Query("select account from vd_groupuser"), "bob");
  }
}

// Damage that shows only later, in a statement: the manager is marked, and
// the next SetDatabase of the same account opens a new database (2) with the
// damaged file kept aside, instead of keeping the broken one as open already.
TEST_F(FacadeDatabase, DamageFoundByAStatementReplacesTheFileAtTheNextOpen) {
  ASSERT_EQ(host.SetDatabase(AccountPath().c_str()), 2);
  // Holding the old manager lets the test look at it after the switch. It also keeps its address
  // from being reused, so the later comparison with the new manager means something.
  std::shared_ptr<TDBManager> broken = engine().GetDBManager();
  ASSERT_EQ(broken->Exec("insert into vd_groupuser(groupid,account) values('g1','alice')"), 1);
  ASSERT_EQ(broken->Exec("insert into vd_message(id,content) values(1,'old')"), 1);
  const std::string bytes = DamageRootPages(AccountPath(), {"vd_groupuser"});

  // The insert has to read the overwritten root page of the table, which is where the damage comes
  // to light.
  EXPECT_EQ(broken->Exec("insert into vd_groupuser(groupid,account) values('g2','bob')"), 0);
  EXPECT_TRUE(broken->IsDamaged());
  EXPECT_EQ(access(DamageMarkPath(AccountPath()).c_str(), F_OK), 0) << "the mark outlives the process";
  EXPECT_TRUE(FilesStartingWith(dir, "VordaChat.db.corrupt-").empty()) << "nothing moves under the running account";

  // The same path would normally answer 1, as already open. The mark on the current manager makes
  // this call open anew.
  EXPECT_EQ(host.SetDatabase(AccountPath().c_str()), 2);
  const auto aside = FilesStartingWith(dir, "VordaChat.db.corrupt-");
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(ReadWholeFile(dir.File(aside[0])), bytes);
  EXPECT_NE(access(DamageMarkPath(AccountPath()).c_str(), F_OK), 0) << "the new file starts unmarked";
  EXPECT_NE(engine().GetDBManager(), broken);
  // A replaced manager in good order stays open for its holders. A damaged one is closed even
  // though this test still holds it.
  EXPECT_FALSE(broken->IsOpen()) << "the damaged manager let go of the file before it moved";
  EXPECT_EQ(engine().GetDBManager()->Exec("insert into vd_groupuser(groupid,account) values('g3','carol')"), 1);
  EXPECT_EQ(Query("select account from vd_groupuser"), "carol");
  EXPECT_EQ(Query("select count(*) from vd_message"), "0") << "the history comes again from the server";
  EXPECT_EQ(host.SetDatabase(AccountPath().c_str()), 1) << "a sound database stays open";
}

TEST_F(FacadeDatabase, ABusyFileIsKeptNotDeleted) {
  Prepare<TDBManager>(AccountPath(), {"insert into vd_message(id,content) values(1,'keep me')"});
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(AccountPath().c_str(), &other), SQLITE_OK);
  // A second connection takes the exclusive lock, standing in for another program that is using
  // the file.
  ASSERT_EQ(sqlite3_exec(other, "begin exclusive", nullptr, nullptr, nullptr), SQLITE_OK);

  // Past the busy time-out the open fails and the file stays as it was.
  EXPECT_FALSE(OpenAccountDatabase(AccountPath(), 50));
  // A lock is not damage, so a failed open must not set the file aside.
  EXPECT_TRUE(FilesStartingWith("VordaChat.db.corrupt-").empty());

  // Within it, SetDatabase waits for the other program and keeps the data.
  std::thread release([&] {
    // Long enough for SetDatabase to meet the lock as a rule, and the open must be willing to wait
    // longer than these 200 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    sqlite3_exec(other, "commit", nullptr, nullptr, nullptr);
  });
  EXPECT_EQ(host.SetDatabase(AccountPath().c_str()), 2);
  // Joined before the close, because the thread still uses the connection for its commit.
  release.join();
  sqlite3_close(other);
  EXPECT_EQ(Query("select content from vd_message where id=1"), "keep me");
}

TEST_F(FacadeDatabase, ReplacedManagersStayUsableByTheirHolders) {
  ASSERT_EQ(host.SetDatabase(AccountPath().c_str()), 2);
  std::atomic<bool> stop{false};
  std::atomic<int> failures{0};
  // A worker that keeps using whichever manager is current, as HTTP workers do.
  std::thread worker([&] {
    // Each round takes its own shared pointer, so the manager cannot be freed between the two
    // statements even when the account is switched in that moment.
    while (!stop) {
      if (auto db = engine().GetDBManager()) {
        // The conflict clause lets the same row be inserted again without an error, so repeated
        // rounds succeed and the count stays at 1.
        if (!db->Exec("insert into vd_remark(account,name) values('a','b') on conflict do nothing")) ++failures;
        if (db->QueryString("select count(*) from vd_remark").empty()) ++failures;
      }
    }
  });
  std::shared_ptr<TDBManager> held = engine().GetDBManager();
  // The row the holder reads back at the end, whether or not the worker got
  // to this manager before it was replaced.
  ASSERT_TRUE(held->Exec("insert into vd_remark(account,name) values('a','b') on conflict do nothing"));
  for (int i = 0; i < 5; ++i) {
    const std::string path = dir.File("acct" + std::to_string(i) + ".db");
    EXPECT_EQ(host.SetDatabase(path.c_str()), 2);
  }
  stop = true;
  // The worker must have ended before the expiry check below, since its own copy of the pointer
  // could keep the first manager alive.
  worker.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_TRUE(held->IsOpen()) << "a replaced manager lives on while someone holds it";
  EXPECT_EQ(held->QueryString("select count(*) from vd_remark"), "1");
  // A weak pointer does not keep the manager alive, so it can tell whether held was the last
  // owner.
  std::weak_ptr<TDBManager> weak = held;
  held.reset();
  EXPECT_TRUE(weak.expired()) << "and is freed by its last holder";
}

TEST_F(FacadeDatabase, TwoCallsAtOnceOpenTheAccountOnceAndBothSeeIt) {
  std::atomic<int> ready{0};
  int results[2] = {0, 0};
  std::shared_ptr<TDBManager> seen[2];
  int usable[2] = {0, 0};
  auto open = [&](int i) {
    // Each thread reports in and spins until both have, so that the two SetDatabase calls start as
    // close together as possible.
    ++ready;
    while (ready.load() < 2) std::this_thread::yield();
    // Each thread writes only the slots of its own index, and they are read after both joins, so
    // the arrays need no lock.
    results[i] = host.SetDatabase(AccountPath().c_str());
    seen[i] = engine().GetDBManager();
    usable[i] = seen[i] && seen[i]->Exec("insert into vd_remark(account,name) values('a" + std::to_string(i) +
                                         "','n')");
  };
  std::thread first(open, 0), second(open, 1);
  first.join();
  second.join();
  // Either thread may win, so the smaller and the larger answer are checked instead of a fixed
  // order.
  EXPECT_EQ(std::min(results[0], results[1]), 1) << "one call finds the account open already";
  EXPECT_EQ(std::max(results[0], results[1]), 2) << "one call opens it";
  EXPECT_EQ(seen[0], seen[1]) << "both work on the one manager";
  EXPECT_EQ(usable[0], 1);
  EXPECT_EQ(usable[1], 1);
  // The threads insert a0 and a1, so two rows show that both writes reached the same database.
  EXPECT_EQ(Query("select count(*) from vd_remark"), "2");
}

TEST_F(FacadeDatabase, CreateDatabaseAndSaveInfoFile) {
  EXPECT_EQ(host.CreateDatabase(dir.File("new.db").c_str()), 1);
  EXPECT_EQ(access(dir.File("new.db").c_str(), F_OK), 0);
  // A missing folder is not created here, unlike in the sign-in path, which makes new/account
  // itself.
  EXPECT_EQ(host.CreateDatabase(dir.File("missing/new.db").c_str()), 0);
  EXPECT_EQ(host.CreateDatabase(""), 0);

  const std::string save = dir.File("save.txt");
  // The number after the underscore is the type: LANG_1 becomes key LANG of type 1 once an account
  // is opened.
  ASSERT_TRUE(WriteWholeFile(save, "LANG_1,en\n"));
  EXPECT_EQ(host.SetSaveInfoFile(save.c_str()), 1);
  EXPECT_EQ(host.SetSaveInfoFile(save.c_str()), 0) << "the same file is held already";
  ASSERT_EQ(host.SetDatabase(AccountPath().c_str()), 2);
  EXPECT_EQ(engine().GetInfoDBManager()->GetSaveInfo(1, "LANG"), "en") << "its entries were migrated";
  // An empty path lets go of the file held so far, and that counts as a change.
  EXPECT_EQ(host.SetSaveInfoFile(""), 1);
  EXPECT_FALSE(host.State().saveInfoFile);
}

}  // namespace
