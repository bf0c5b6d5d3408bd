/*
 * Calls the host's query methods over a real account database and checks their answers, including
 * the ones for bad handles, missing data and a missing engine. Data goes in through the message
 * store, the contact and group caches or plain SQL, and comes back as numbers, texts or rows.
 * DBSelectSql keeps a result under a handle until DBRelease, while DBSelectRows passes rows to a
 * callback as they are read. Non-empty texts from handles live in a pool of the calling thread,
 * and missing or empty ones are the shared EmptyText(). EXPECT_EQ on such texts therefore compares
 * addresses, and EXPECT_STREQ compares characters.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <json/json.h>

#include "api/query_handles.h"
#include "api/string_pool.h"
#include "core/plugin_state.h"
#include "db/db_manager.h"
#include "engine/engine.h"
#include "logic/contact_cache.h"
#include "logic/group_cache.h"
#include "logic/msg_handler.h"
#include "net/http_task_manager.h"
#include "support/temp_dir.h"
#include "support/test_host.h"

namespace {

// Each account is a number, an @ and a domain. Some lookups use only the number, so the numbers of
// these accounts differ as well as their domains.
constexpr char kOwn[] = "10001@vorda.test";
constexpr char kFriend[] = "20001@vorda.test";
constexpr char kStranger[] = "20002@vorda.test";
constexpr char kGroup[] = "30001@group.vorda.test";

// A member of a JSON object text as text; "" when the text is no object or lacks it.
std::string Member(const std::string& json, const char* key) {
  Json::Value root;
  std::string errors;
  std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
  // The object check is needed as well as the parse: an array or a bare number is valid JSON too,
  // but has no members to ask for by name.
  if (!reader->parse(json.data(), json.data() + json.size(), &root, &errors) || !root.isObject()) return "";
  return root.get(key, "").asString();
}

// A host with its account database open, as the program has it after login.
// The own session as the message store reads it, over the engine's database.
TMsgSession OwnSession(TAPIEngine& engine) {
  TMsgSession session;
  // Takes the manager that is current at the time of the call, so a session built before a switch
  // of account must not be used after it.
  session.db = engine.GetDBManager();
  session.account = kOwn;
  session.deviceType = 3;
  session.version = 7;
  return session;
}

// Each test starts with a new, empty account database in its own folder and adds the rows it
// needs.
class FacadeQueries : public ::testing::Test {
 protected:
  void SetUp() override {
    host.Init();
    ASSERT_EQ(host.SetDatabase(dir.File("VordaChat.db").c_str()), 2);
    // A new database has no saved sign-in to load, so the own account is put into the session by
    // hand.
    engine().UpdateSession([](TEngineSession& s) { s.account = kOwn; });
  }

  TAPIEngine& engine() { return *GetAPIEngine(); }
  // The reference does not keep the manager alive, so it is meant for use within one statement
  // while the account stays open.
  TDBManager& db() { return *engine().GetDBManager(); }

  // Stores a received message the way the message store does; returns its row id.
  int Receive(int64_t msgid, const std::string& from, const std::string& group, const std::string& to,
              int atflag) {
    // An empty group makes a one-to-one message. A result above 0 is the id of the stored row,
    // which the tests use to look the row up again.
    TMsgHandler handler(engine().HttpTaskManager(), OwnSession(engine()));
    // The call needs somewhere to write this flag; the tests read the stored row instead.
    int atflagOut = 0;
    return handler.InsertIncomingMsg(msgid, from, group, 1, 2, to, 0, "hello", "", "2026-03-01 10:00:00", atflag,
                                     0, atflagOut);
  }
  // A group message names the group both as the group and as the receiver.
  int ReceiveInGroup(int64_t msgid, const std::string& group, int atflag) {
    return Receive(msgid, kFriend, group, group, atflag);
  }

  TempDir dir;
  TestHost host;
};

// One call of every method of the family, read as text: its answer before
// Init, after Release and without a database ("0" or ""), and its answer
// while the engine and the database are there.
struct FamilyCall {
  const char* name;
  std::function<std::string(TestHost&)> call;
  const char* off;
  const char* live;
};

// The calls run in table order over one database, so the order matters: SearchAtMsg must find the
// mention before ClearAtFlag removes it. The two deletions name an account with no messages, so
// "hello" stays readable, and their answer 1 shows that the call succeeded, not that a row was
// changed.
std::vector<FamilyCall> FamilyCalls() {
  auto number = [](long n) { return std::to_string(n); };
  return {
      {"SearchAtMsg", [=](TestHost& h) { return number(h.SearchAtMsg(kGroup, 1)); }, "0", "1"},
      {"ClearAtFlag", [=](TestHost& h) { return number(h.ClearAtFlag(kGroup)); }, "0", "1"},
      {"DBSelectSql",
       [](TestHost& h) {
         // The text is copied before the release. With no database the handle is 0, which reads as
         // the empty text, so the last line turns that case into "0".
         long handle = h.DBSelectSql("select content from vd_message");
         std::string text = h.DBGetStrValue(handle, 0, 0);
         h.DBRelease(handle);
         return handle ? text : "0";
       },
       "0", "hello"},
      {"DBSelectRows",
       [](TestHost& h) {
         std::string text = "0";
         // The lambda captures nothing, so it converts to the plain function pointer the method
         // takes; the string to fill travels through the context pointer.
         auto keep = [](void* context, const char* const* values, int) { *static_cast<std::string*>(context) = values[0]; };
         return h.DBSelectRows("select content from vd_message", keep, &text) ? text : "0";
       },
       "0", "hello"},
      {"DBExecSql", [=](TestHost& h) { return number(h.DBExecSql("update vd_contact set mobile=''")); }, "0", "1"},
      {"ExistUser", [=](TestHost& h) { return number(h.ExistUser(kFriend)); }, "0", "1"},
      {"GetUserInfo", [](TestHost& h) { return std::string(h.GetUserInfo(kFriend, 0)); }, "", "Ann"},
      {"GetGroupBasic",
       [](TestHost& h) { return Member(h.GetGroupBasic(kGroup), "groupname"); },
       "", "Team"},
      {"GetGroupInfo",
       [](TestHost& h) { return Member(h.GetGroupInfo(kGroup, 1), "groupname"); },
       "", "Team"},
      {"GetGroupInfobytype", [](TestHost& h) { return std::string(h.GetGroupInfobytype(kGroup, 0)); }, "", "Team"},
      {"GetGroupBasicFields",
       [](TestHost& h) {
         // The fields are read only when the call reports success; on 0 the answer is "0" and the
         // struct is ignored.
         TAPIGroupBasic basic{"", "", 0, 0, 0};
         return h.GetGroupBasicFields(kGroup, &basic) ? std::string(basic.groupname) : "0";
       },
       "0", "Team"},
      {"DeleteMessages", [=](TestHost& h) { return number(h.DeleteMessages(kStranger, "999")); }, "0", "1"},
      {"DeleteAllMessagesOfUser", [=](TestHost& h) { return number(h.DeleteAllMessagesOfUser(kStranger)); }, "0",
       "1"},
  };
}

TEST(FacadeQueriesLifecycle, EveryMethodAnswersNothingBeforeInitWithoutADatabaseAndAfterRelease) {
  TempDir dir;
  TestHost host;
  // The account database may be opened before Init; the methods still wait for the engine.
  ASSERT_EQ(host.SetDatabase(dir.File("VordaChat.db").c_str()), 2);
  // A database is open at this point, so these answers show that the missing engine alone is
  // enough to turn the methods off.
  for (const FamilyCall& c : FamilyCalls()) EXPECT_EQ(c.call(host), c.off) << c.name << " before Init";

  host.Init();
  // Used only up to Release; the last loop goes through the host alone.
  TAPIEngine& engine = *GetAPIEngine();
  TContactInfo ann;
  ann.account = kFriend;
  ann.name = "Ann";
  // Contact and group are put straight into the caches, so the user and group calls have something
  // to answer without a server.
  engine.ContactCache().Insert(ann);
  TGroupInfo team;
  team.groupid = kGroup;
  team.groupname = "Team";
  engine.GroupCache().MergeRecord(team);
  TMsgHandler handler(engine.HttpTaskManager(), OwnSession(engine));
  int atflag = 0;
  // The mention flag passed here is 1, which is what SearchAtMsg in the table looks for.
  ASSERT_GT(handler.InsertIncomingMsg(1, kFriend, kGroup, 1, 2, kGroup, 0, "hello", "", "2026-03-01 10:00:00", 1, 0,
                                      atflag),
            0);
  for (const FamilyCall& c : FamilyCalls()) EXPECT_EQ(c.call(host), c.live) << c.name << " with engine and database";

  host.Release();
  for (const FamilyCall& c : FamilyCalls()) EXPECT_EQ(c.call(host), c.off) << c.name << " after Release";
}

TEST(FacadeQueriesLifecycle, WithoutAnAccountDatabaseNoHandleIsMade) {
  TestHost host;
  host.Init();
  // The handle table is shared by the whole process, so the count is compared with its value at
  // the start and not with zero.
  const size_t live = QueryHandles().LiveCount();
  EXPECT_EQ(host.DBSelectSql("select 1"), 0);
  EXPECT_EQ(host.DBExecSql("select 1"), 0);
  EXPECT_EQ(host.ClearAtFlag(kGroup), 0);
  EXPECT_EQ(host.SearchAtMsg(kGroup, 0), 0);
  EXPECT_EQ(host.DBGetRecordCount(0), 0);
  EXPECT_EQ(host.DBGetFieldCount(0), 0);
  EXPECT_EQ(host.DBGetIntValue(0, 0, 0), 0);
  EXPECT_EQ(host.DBGetStrValue(0, 0, 0), EmptyText());
  // Releasing 0, the answer of a failed select, must be harmless, so that callers can release
  // without checking.
  host.DBRelease(0);
  EXPECT_EQ(QueryHandles().LiveCount(), live);
}

TEST_F(FacadeQueries, AHandleReadsItsRowsInsideTheBoundsAndNothingOutside) {
  // The answer is 1 for success, not the number of rows, as two are inserted.
  ASSERT_EQ(host.DBExecSql("insert into vd_contact(account,name,version,summary) values"
                           "('20001@vorda.test','Ann',12,'5000000000 stars'),"
                           "('20002@vorda.test','Bob',-3,null)"),
            1);
  // The order clause fixes which row is 0 and which is 1; without it the reads below would depend
  // on storage order.
  const long handle = host.DBSelectSql("select account,name,version,summary from vd_contact order by account");
  ASSERT_NE(handle, 0);
  EXPECT_EQ(host.DBGetRecordCount(handle), 2);
  EXPECT_EQ(host.DBGetFieldCount(handle), 4);
  EXPECT_STREQ(host.DBGetStrValue(handle, 0, 1), "Ann");
  EXPECT_STREQ(host.DBGetStrValue(handle, 1, 0), "20002@vorda.test");
  EXPECT_EQ(host.DBGetIntValue(handle, 0, 2), 12);
  EXPECT_EQ(host.DBGetIntValue(handle, 1, 2), -3);
  EXPECT_EQ(host.DBGetIntValue(handle, 0, 1), 0) << "a text that is no number reads 0";
  EXPECT_EQ(host.DBGetStrValue(handle, 1, 3), EmptyText()) << "NULL reads as the shared empty text";

  struct Cell {
    int row;
    // Valid rows are 0 and 1 and valid columns 0 to 3, so {2, 0} and {0, 4} are the first places
    // outside. The extreme values catch an index computed before the check: INT_MAX times 4
    // columns overflows an int.
    int column;
  } outside[] = {{2, 0}, {-1, 0}, {0, 4}, {0, -1}, {INT_MAX, 0}, {0, INT_MAX}, {INT_MIN, INT_MIN}};
  for (const Cell& c : outside) {
    EXPECT_EQ(host.DBGetIntValue(handle, c.row, c.column), 0) << c.row << "," << c.column;
    EXPECT_EQ(host.DBGetStrValue(handle, c.row, c.column), EmptyText()) << c.row << "," << c.column;
  }
  host.DBRelease(handle);
}

// A whole row at once reads as its cells one by one; the values of a row
// as wide as the pool all stay valid together.
TEST_F(FacadeQueries, ARowReadAtOnceGivesEachCellAsTheCellReadDoes) {
  std::string first = "select 'Ann', null, 12, ''";
  std::string second = " union all select 'Bob', 'x', -3, 'y'";
  // Adds columns 4 to 31 to the four written out above. That makes 32 in both halves, and union
  // all needs the same number on each side.
  for (int column = 4; column < 32; ++column) {
    first += ", 'column " + std::to_string(column) + "'";
    second += ", 'b" + std::to_string(column) + "'";
  }
  const long handle = host.DBSelectSql((first + second).c_str());
  ASSERT_NE(handle, 0);
  ASSERT_EQ(host.DBGetFieldCount(handle), 32);
  for (int row = 0; row < 2; ++row) {
    const char* values[32] = {};
    ASSERT_EQ(host.DBGetRowValues(handle, row, values, 32), 1) << row;
    // Copied before any other call stores a text in the pool.
    const std::vector<std::string> texts(values, values + 32);
    // Both reads must agree for all 64 cells, with NULL and '' included in the first row.
    for (int column = 0; column < 32; ++column)
      EXPECT_EQ(texts[column], host.DBGetStrValue(handle, row, column)) << row << "," << column;
  }
  const char* values[32] = {};
  // The row has 32 columns but only 4 places are offered. A shorter array is allowed and receives
  // the first columns.
  ASSERT_EQ(host.DBGetRowValues(handle, 0, values, 4), 1);
  EXPECT_STREQ(values[0], "Ann");
  EXPECT_EQ(values[1], EmptyText()) << "NULL reads as the shared empty text";
  EXPECT_STREQ(values[2], "12");
  EXPECT_EQ(values[3], EmptyText());

  // Rows outside the result and handles that read nothing give 0 and the
  // empty text in every place asked for.
  struct Outside {
    long handle;
    int row;
  } outside[] = {{handle, 2}, {handle, -1}, {handle, INT_MAX}, {0, 0}, {handle + 1000, 0}};
  for (const Outside& o : outside) {
    // Filled beforehand with other texts, so a place the call forgot to write would show.
    const char* read[3] = {"a", "b", "c"};
    EXPECT_EQ(host.DBGetRowValues(o.handle, o.row, read, 3), 0) << o.handle << "," << o.row;
    for (const char* value : read) EXPECT_EQ(value, EmptyText()) << o.handle << "," << o.row;
  }
  // More places than the pool keeps, none, or no array: nothing written.
  for (int count : {33, 0, -1}) {
    // The array really has 33 places, so a count of 33 is refused for the pool's sake and not
    // because the memory is too short.
    const char* read[33] = {"untouched"};
    EXPECT_EQ(host.DBGetRowValues(handle, 0, read, count), 0) << count;
    EXPECT_STREQ(read[0], "untouched") << count;
  }
  EXPECT_EQ(host.DBGetRowValues(handle, 0, nullptr, 4), 0);
  host.DBRelease(handle);
  // Release must take effect for row reads as well: the same handle and row were good a moment
  // ago.
  const char* read[1] = {"a"};
  EXPECT_EQ(host.DBGetRowValues(handle, 0, read, 1), 0) << "a released handle";
  EXPECT_EQ(read[0], EmptyText());
}

TEST_F(FacadeQueries, AnEmptyValueTakesNoSlotOfTheCallersPool) {
  const long handle = host.DBSelectSql("select 'kept', ''");
  ASSERT_NE(handle, 0);
  // A thread of its own starts with an empty pool, so every stored text counts.
  std::thread reader([&] {
    // The field count is 2 and the columns are 0 and 1, so this asks for the first column past the
    // end.
    EXPECT_EQ(host.DBGetStrValue(handle, 0, host.DBGetFieldCount(handle)), EmptyText());
    EXPECT_EQ(host.DBGetStrValue(handle, 0, 1), EmptyText());
    EXPECT_EQ(host.DBGetStrValue(handle + 1000, 0, 0), EmptyText());
    // Three reads that gave the empty text have stored nothing. If each took a slot, empty cells
    // would push out texts the caller still uses.
    EXPECT_EQ(ThreadStringPool().Count(), 0u);
    EXPECT_STREQ(host.DBGetStrValue(handle, 0, 0), "kept");
    // The one real text takes exactly one slot, which also shows that the count above was able to
    // move.
    EXPECT_EQ(ThreadStringPool().Count(), 1u);
  });
  reader.join();
  host.DBRelease(handle);
}

TEST_F(FacadeQueries, ReleasedRepeatedAndMadeUpHandlesReadNothingAndFreeNothing) {
  const size_t live = QueryHandles().LiveCount();
  const long first = host.DBSelectSql("select 'first'");
  ASSERT_NE(first, 0);
  host.DBRelease(first);
  // The next result set may well sit where the first one was.
  const long second = host.DBSelectSql("select 'second', 2");
  ASSERT_NE(second, 0);
  EXPECT_NE(second, first) << "a handle is never given out twice";

  // Its address stands for a handle that is really a pointer. Handles must be looked up, never
  // dereferenced, or such a value would read foreign memory.
  int local = 0;
  // first appears twice to repeat the release of a released handle, second + 1 has not been given
  // out yet, and the rest are extremes.
  const long madeUp[] = {first, first, second + 1, -1, LONG_MIN, LONG_MAX, reinterpret_cast<long>(&local)};
  for (long handle : madeUp) {
    EXPECT_EQ(host.DBGetRecordCount(handle), 0) << handle;
    EXPECT_EQ(host.DBGetFieldCount(handle), 0) << handle;
    EXPECT_EQ(host.DBGetIntValue(handle, 0, 0), 0) << handle;
    EXPECT_EQ(host.DBGetStrValue(handle, 0, 0), EmptyText()) << handle;
    host.DBRelease(handle);
  }
  EXPECT_STREQ(host.DBGetStrValue(second, 0, 0), "second") << "the live result set was not touched";
  EXPECT_EQ(host.DBGetIntValue(second, 0, 1), 2);
  // Exactly one more than at the start: the releases of the made-up values neither freed the
  // second result nor changed the count.
  EXPECT_EQ(QueryHandles().LiveCount(), live + 1);

  host.DBRelease(second);
  // The second release of the same handle must do nothing. The count checked below would otherwise
  // fall under its starting value.
  host.DBRelease(second);
  EXPECT_EQ(host.DBGetRecordCount(second), 0);
  EXPECT_EQ(QueryHandles().LiveCount(), live);
}

// The rows DBSelectRows hands over, each as its texts joined by "|".
struct TVisitedRows {
  // Each text is copied into a string at once, so the collected rows do not depend on the pointers
  // after the callback returns.
  static void Visit(void* context, const char* const* values, int count) {
    std::string row;
    // The separator goes before each column but the first, and an empty or NULL cell adds nothing
    // between two bars.
    for (int column = 0; column < count; ++column) row += (column ? "|" : "") + std::string(values[column]);
    static_cast<TVisitedRows*>(context)->rows.push_back(row);
  }
  std::vector<std::string> rows;
};

// Rows handed over as they are read give the texts the kept result gives;
// a failure part way is reported after the rows read before it, and never
// run again; anything but one select (a pragma, a transaction, an
// attachment, a write, a second statement) is refused without running.
TEST_F(FacadeQueries, RowsHandedOverAsTheyAreReadMatchTheKeptResult) {
  const char* sql = "select 'Ann', null, 12, '', -3.5 union all select 'Bob', 'x', 7, 'y', 0";
  TVisitedRows visited;
  ASSERT_EQ(host.DBSelectRows(sql, &TVisitedRows::Visit, &visited), 1);
  const long handle = host.DBSelectSql(sql);
  // A fatal check, because the loop below uses the kept result's row numbers as indexes into the
  // visited rows.
  ASSERT_EQ(visited.rows.size(), static_cast<size_t>(host.DBGetRecordCount(handle)));
  for (int row = 0; row < host.DBGetRecordCount(handle); ++row) {
    std::string kept;
    for (int column = 0; column < host.DBGetFieldCount(handle); ++column)
      kept += (column ? "|" : "") + std::string(host.DBGetStrValue(handle, row, column));
    EXPECT_EQ(visited.rows[row], kept) << row;
  }
  host.DBRelease(handle);
  // The NULL in column 1 and the empty text in column 3 both come out as nothing between the bars.
  EXPECT_EQ(visited.rows[0], "Ann||12||-3.5");

  // Each case gives the answer and the rows the visitor must have seen. The abs call fails because
  // 9223372036854775808 is one more than the largest 64-bit integer, so the first row is handed
  // over and then 0 is returned. With a second statement behind it the same text must give no rows
  // at all, which shows the refusal comes before anything runs.
  const struct {
    const char* sql;
    int result;
    std::vector<std::string> rows;
  } cases[] = {
      {"select 1 where 0", 1, {}},
      {"select nothing from nowhere", 0, {}},
      {"select 1 union all select abs(-9223372036854775808)", 0, {"1"}},
      {"", 0, {}},
      {nullptr, 0, {}},
      {"delete from vd_remark", 0, {}},
      {"insert into vd_remark(account,name) values('20001@vorda.test','Annie') returning name", 0, {}},
      {"with t(x) as (select 7) select x from t", 1, {"7"}},
      {"with t(x) as (select 7) delete from vd_remark", 0, {}},
      {"select 1 union all select abs(-9223372036854775808); delete from vd_remark", 0, {}},
      {"select 1; delete from vd_remark", 0, {}},
      {"select 1; select 2", 0, {}},
      {"pragma query_only=1", 0, {}},
      {"pragma writable_schema=on", 0, {}},
      {"begin", 0, {}},
      {"attach database ':memory:' as other", 0, {}},
  };
  // A row for the refused writes to act on: a delete that ran would bring the count to 0, the
  // insert would bring it to 2.
  ASSERT_TRUE(db().Exec("insert into vd_remark(account,name) values('20002@vorda.test','Bo')"));
  for (const auto& c : cases) {
    TVisitedRows rows;
    EXPECT_EQ(host.DBSelectRows(c.sql, &TVisitedRows::Visit, &rows), c.result) << (c.sql ? c.sql : "null");
    EXPECT_EQ(rows.rows, c.rows) << (c.sql ? c.sql : "null");
  }
  EXPECT_EQ(db().QueryInt("select count(*) from vd_remark", -1), 1) << "nothing but reading ran";
  EXPECT_TRUE(db().Exec("insert into vd_remark(account,name) values('20003@vorda.test','Cy')"))
      << "the database still takes writes";
  EXPECT_EQ(db().QueryInt("select count(*) from pragma_database_list where name='other'", -1), 0) << "nothing attached";
  EXPECT_EQ(host.DBSelectRows("select 1", nullptr, nullptr), 0) << "no visitor";
}

// Covers an unknown table, a misspelt keyword, an empty text and a null pointer. None may leave a
// handle behind, since the caller gets 0 and has nothing to release.
TEST_F(FacadeQueries, FailedSelectsKeepNothingAndExecDiscardsRows) {
  const size_t live = QueryHandles().LiveCount();
  const char* const failing[] = {"select nothing from nowhere", "selec 1", "", nullptr};
  for (const char* sql : failing) {
    EXPECT_EQ(host.DBSelectSql(sql), 0) << (sql ? sql : "null");
  }
  EXPECT_EQ(QueryHandles().LiveCount(), live);

  EXPECT_EQ(host.DBExecSql("select * from vd_message"), 1L) << "a select runs; its rows are dropped";
  EXPECT_EQ(QueryHandles().LiveCount(), live);
  EXPECT_EQ(host.DBExecSql("insert into vd_remark(account,name) values('20001@vorda.test','Annie')"), 1L);
  // Read back through the manager, so the answer 1 is shown to mean a stored row.
  EXPECT_EQ(db().QueryString("select name from vd_remark where account='20001@vorda.test'"), "Annie");
  EXPECT_EQ(host.DBExecSql("update nowhere set x=1"), 0L);
  EXPECT_EQ(host.DBExecSql(nullptr), 0L);
}

// Group ids that a 32-bit reading of the account would confuse: 2^32+5 with
// 5, and 2^31 with INT_MAX (where atoi saturates).
TEST_F(FacadeQueries, MentionFlagsFollowTheWholeGroupIdAndOnlyGroupMessages) {
  // Cut to 32 bits, 4294967301 is 5, the id of the next group. The other pair differs by one at
  // the edge of a signed int.
  const std::string big = "4294967301@group.vorda.test";
  const std::string small = "5@group.vorda.test";
  const std::string above = "2147483648@group.vorda.test";
  const std::string top = "2147483647@group.vorda.test";
  // In each confusable pair one group has a mention and the other has none, so mixing them up
  // changes a search result.
  ASSERT_GT(ReceiveInGroup(1, big, 1), 0);
  ASSERT_GT(ReceiveInGroup(2, small, 0), 0);
  ASSERT_GT(ReceiveInGroup(3, above, 1), 0);
  ASSERT_GT(ReceiveInGroup(4, top, 0), 0);
  // A one-to-one message of the same conversation id with the flag set.
  const int direct = Receive(5, "4294967301@vorda.test", "", kOwn, 1);
  ASSERT_GT(direct, 0);

  // The flag must match exactly: big holds 1 and is not found with 2, while small holds 0 and is
  // found with 0. An empty account finds nothing.
  struct Search {
    std::string account;
    int atflag;
    int found;
  } before[] = {{big, 1, 1}, {small, 1, 0}, {above, 1, 1}, {top, 1, 0}, {big, 2, 0}, {small, 0, 1}, {"", 1, 0}};
  for (const Search& s : before) EXPECT_EQ(host.SearchAtMsg(s.account.c_str(), s.atflag), s.found) << s.account;

  // Clears the two groups without a mention first. If ids were compared in 32 bits, this would
  // wipe the flags of the other two.
  EXPECT_EQ(host.ClearAtFlag(small.c_str()), 1);
  EXPECT_EQ(host.ClearAtFlag(top.c_str()), 1);
  // Pasted into the statement, this text would match every row and clear all flags. Bound as a
  // value it matches no group, and the call still answers 1.
  EXPECT_EQ(host.ClearAtFlag("5' or '1'='1"), 1) << "the text is a value, not SQL";
  EXPECT_EQ(host.SearchAtMsg(big.c_str(), 1), 1) << "group 5 is not group 2^32+5";
  EXPECT_EQ(host.SearchAtMsg(above.c_str(), 1), 1) << "group INT_MAX is not group 2^31";

  EXPECT_EQ(host.ClearAtFlag(big.c_str()), 1);
  EXPECT_EQ(host.SearchAtMsg(big.c_str(), 1), 0);
  EXPECT_EQ(host.SearchAtMsg(above.c_str(), 1), 1);
  // The default -1 would mean that the row is gone, so 1 confirms both the row and its flag.
  EXPECT_EQ(db().QueryInt("select atflag from vd_message where id=?", -1, {int64_t{direct}}), 1)
      << "one-to-one messages keep their flag";
}

// The facade's deletions reach the stored rows of the signed-in account.
TEST_F(FacadeQueries, DeletionsMarkTheChosenRowsOfTheConversation) {
  const int first = Receive(11, kFriend, "", kOwn, 0);
  const int second = Receive(12, kFriend, "", kOwn, 0);
  const int third = Receive(13, kFriend, "", kOwn, 0);
  const int other = Receive(14, kStranger, "", kOwn, 0);
  ASSERT_GT(first, 0);
  ASSERT_GT(other, 0);
  // Deletion only marks a row, so the row is still there to be read; -1 would mean that it is
  // missing.
  auto deleted = [&](int row) { return db().QueryInt("select deleted from vd_message where id=?", -1, {row}); };

  // The list reads "first,x,third": the entry that is no number is skipped, and the ids on both
  // sides of it still take effect.
  EXPECT_EQ(host.DeleteMessages(kFriend, (std::to_string(first) + ",x," + std::to_string(third)).c_str()), 1);
  EXPECT_EQ(deleted(first), 1);
  EXPECT_EQ(deleted(second), 0);
  EXPECT_EQ(deleted(third), 1);

  EXPECT_EQ(host.DeleteAllMessagesOfUser(kFriend), 1);
  // The message the first call passed over is now marked too, since this one takes the whole
  // conversation.
  EXPECT_EQ(deleted(second), 1);
  EXPECT_EQ(deleted(other), 0) << "another conversation keeps its rows";
}

TEST_F(FacadeQueries, UserInfoGivesEachFieldOfACachedUserByType) {
  TContactInfo ann;
  ann.account = kFriend;
  ann.name = "Ann";
  ann.summary = "Hi";
  ann.logo = "http://logo/a";
  ann.biglogo = "http://logo/A";
  ann.champflag = 2;
  ann.legalizetag = "tag";
  ann.crowntype = 3;
  ann.authtype = -1;
  ann.isfriend = 1;
  engine().ContactCache().Insert(ann);
  // Only name is set, so the other fields show what an untouched contact gives: empty texts and
  // "0" for numbers.
  TContactInfo bob;
  bob.account = kStranger;
  bob.name = "Bob";
  engine().ContactCache().Insert(bob);

  // The position in the array is the type asked for: 0 is the name, 4 the champflag, 7 the
  // authtype. Numbers come back as decimal text, negative ones included, and type 9 lies past the
  // last field and gives the empty text.
  const char* const friendFields[] = {"Ann", "Hi", "http://logo/a", "http://logo/A", "2", "tag", "3", "-1", "1", ""};
  const char* const strangerFields[] = {"Bob", "", "", "", "0", "", "0", "0", "0", ""};
  for (int type = 0; type <= 9; ++type) {
    EXPECT_STREQ(host.GetUserInfo(kFriend, type), friendFields[type]) << "type " << type;
    EXPECT_STREQ(host.GetUserInfo("20001", type), friendFields[type]) << "the key is the part before @";
    EXPECT_STREQ(host.GetUserInfo(kStranger, type), strangerFields[type]) << "type " << type;
    EXPECT_EQ(host.GetUserInfo("29999@vorda.test", type), EmptyText()) << "type " << type;
  }
  EXPECT_EQ(host.GetUserInfo(kFriend, -1), EmptyText());
  EXPECT_EQ(host.GetUserInfo(kStranger, 1), EmptyText()) << "an empty field is the shared empty text";
  // Null is treated like an unknown user, here and in ExistUser.
  EXPECT_EQ(host.GetUserInfo(nullptr, 0), EmptyText());

  EXPECT_EQ(host.ExistUser(kFriend), 1);
  EXPECT_EQ(host.ExistUser(kStranger), 1);
  EXPECT_EQ(host.ExistUser("29999@vorda.test"), 0);
  EXPECT_EQ(host.ExistUser(nullptr), 0);
}

// The fields a host reads in place are the members of the group's short
// JSON text, for a cached group and for one only stored (which the read
// caches, as the text's read does), with texts that JSON must escape and
// numbers never set.
TEST_F(FacadeQueries, GroupBasicFieldsAreTheShortTextsMembers) {
  // cached tells whether the group stays in the cache or must be read from its stored row. The
  // number -1 stands for one that was never set.
  struct Case {
    const char* name;
    const char* groupid;
    const char* groupname;
    int groupstate;
    int role;
    int title;
    bool cached;
  } cases[] = {
      {"cached", "30011@group.vorda.test", "Team", 0, 1, 2, true},
      {"only stored", "30012@group.vorda.test", "Stored", 1, 0, 0, false},
      {"texts JSON escapes", "30013@group.vorda.test", "a \"b\"\\ \xe4\xb8\xad\n", 2, 3, 1, true},
      {"numbers never set", "30014@group.vorda.test", "", -1, -1, -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TGroupInfo group;
    group.groupid = c.groupid;
    group.groupname = c.groupname;
    group.grouplogo = std::string("http://logo/") + c.name;
    group.groupstate = c.groupstate;
    group.role = c.role;
    group.title = c.title;
    // Fills both the cache and the database, which the next step relies on.
    ASSERT_EQ(engine().GroupCache().UpsertGroup(group), 1);
    // Empties the cache but not the database, so the read below has to find the stored row.
    if (!c.cached) engine().GroupCache().Clear();
    TAPIGroupBasic basic{};
    ASSERT_EQ(host.GetGroupBasicFields(c.groupid, &basic), 1);
    // Called after the fields were read, so the texts in basic must still be valid once this
    // second text has been returned.
    const std::string json = host.GetGroupBasic(c.groupid);
    Json::Value root;
    ASSERT_TRUE(Json::Reader().parse(json, root)) << json;
    EXPECT_EQ(basic.groupname, root["groupname"].asString());
    EXPECT_EQ(basic.grouplogo, root["grouplogo"].asString());
    EXPECT_EQ(basic.groupstate, root["groupstate"].asInt());
    EXPECT_EQ(basic.role, root["role"].asInt());
    EXPECT_EQ(basic.title, root["title"].asInt());
    // Compared with the input as well, because the two reads could agree with each other and both
    // be wrong.
    EXPECT_EQ(std::string(basic.groupname), c.groupname);
  }
}

TEST_F(FacadeQueries, GroupTextsComeFromTheGroupCache) {
  TGroupInfo team;
  team.groupid = kGroup;
  team.groupname = "Team";
  team.grouplogo = "http://logo/g";
  team.groupstate = 0;
  team.role = 1;
  team.title = 2;
  ASSERT_EQ(engine().GroupCache().UpsertGroup(team), 1);

  // The host must return the cache's own text unchanged, so whole texts are compared here and
  // single members below.
  EXPECT_EQ(std::string(host.GetGroupBasic(kGroup)), engine().GroupCache().GetGroupBasic(kGroup));
  EXPECT_EQ(Member(host.GetGroupBasic(kGroup), "grouplogo"), "http://logo/g");
  EXPECT_EQ(Member(host.GetGroupInfo(kGroup, 1), "groupname"), "Team");
  EXPECT_STREQ(host.GetGroupInfobytype(kGroup, 0), "Team");
  EXPECT_STREQ(host.GetGroupInfobytype(kGroup, 1), "http://logo/g");
  // An unknown type gives the same shared text as an empty field, so a caller cannot tell the two
  // apart.
  EXPECT_EQ(host.GetGroupInfobytype(kGroup, 25), EmptyText());
  EXPECT_EQ(host.GetGroupInfobytype(kGroup, 2), EmptyText()) << "an empty field";

  const char* missing = "39999@group.vorda.test";
  // Filled beforehand to show that a failed read leaves the struct alone. DBGetRowValues differs:
  // there a failed row read fills the places with the empty text.
  TAPIGroupBasic untouched{"kept", "kept", 7, 7, 7};
  EXPECT_EQ(host.GetGroupBasicFields(missing, &untouched), 0);
  EXPECT_STREQ(untouched.groupname, "kept");
  EXPECT_EQ(untouched.groupstate, 7);
  EXPECT_EQ(host.GetGroupBasic(missing), EmptyText());
  EXPECT_EQ(host.GetGroupInfo(missing, 1), EmptyText());
  EXPECT_EQ(host.GetGroupInfobytype(missing, 0), EmptyText());
}

// Threads select, read and release at once, and release each other's handles
// again while they are being read: every read is the right value or nothing.
TEST_F(FacadeQueries, HandlesStaySoundUnderThreadsReleasingEachOthersHandles) {
  const size_t live = QueryHandles().LiveCount();
  constexpr int kThreads = 6;
  constexpr int kRounds = 150;
  // One slot per thread, each starting at 0, which reads as no handle until that thread has stored
  // its first.
  std::vector<std::atomic<long>> lastHandle(kThreads);
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const std::string value = "thread " + std::to_string(t);
      for (int i = 0; i < kRounds; ++i) {
        const long handle = host.DBSelectSql(("select '" + value + "', " + std::to_string(i)).c_str());
        // Each select here is valid, so a handle of 0 counts as an error. The round ends there, as
        // there is nothing to read.
        if (handle == 0) {
          ++wrong;
          continue;
        }
        lastHandle[t] = handle;
        // A neighbour's handle: live, released, or released while we read it.
        const long other = lastHandle[(t + 1) % kThreads];
        // May be empty if the neighbour's handle is already gone. Otherwise it must be a whole
        // text of the form "thread N", never part of something freed.
        const std::string otherText = host.DBGetStrValue(other, 0, 0);
        if (!otherText.empty() && otherText.rfind("thread ", 0) != 0) ++wrong;
        host.DBRelease(other);
        // The neighbour on the other side may release this handle at any moment, so a wrong number
        // is accepted if the handle then has no records. The number must be read first: with the
        // count first, a release between the two reads would look like an error.
        if (host.DBGetIntValue(handle, 0, 1) != i && host.DBGetRecordCount(handle) != 0) ++wrong;
        host.DBRelease(handle);
        // Released twice on purpose, and perhaps a third time by a neighbour; only the first may
        // have an effect.
        host.DBRelease(handle);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  // However the releases fell among the threads, each result must have been freed exactly once,
  // which brings the count back to its start.
  EXPECT_EQ(QueryHandles().LiveCount(), live);
}

}  // namespace
