/*
 * Pins down the layout that opening a database produces: tables, columns, defaults, keys and
 * indexes of a new account file, the single table of the companion, and what an older file gains.
 * The helpers read the layout back from SQLite's own catalogue, and Normalised brings expected and
 * reported columns to one spelling before they are compared. For old files a test first builds the
 * tables through an InfoDBManager, lets it go out of scope, and then opens the same path with
 * TDBManager, so the upgrade comes from that one opening. Columns are compared in order, so a new
 * one must go into the expected list at its exact position.
 */
#include "db/db_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

// "name TYPE default" with the type in capitals: the table_info pragma
// reports bare standard type names (int, text, integer) in capitals, while the
// creation statements keep them as written.
std::string Normalised(const std::string& column) {
  // The type is what lies between the first and the last space: "msgid integer(10) 0" becomes
  // "msgid INTEGER(10) 0". Name and default keep their case, so a changed spelling there still
  // fails a test. The text must contain at least one space, otherwise the loop bounds below are
  // meaningless.
  const size_t a = column.find(' ');
  const size_t b = column.rfind(' ');
  std::string out = column;
  // toupper is undefined for negative values, which a plain char may hold, hence the cast to
  // unsigned char first.
  for (size_t i = a + 1; i < b; ++i) out[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[i])));
  return out;
}

std::vector<std::string> Normalised(const std::vector<std::string>& columns) {
  std::vector<std::string> out;
  for (const std::string& c : columns) out.push_back(Normalised(c));
  return out;
}

// Columns as "name TYPE default" ("-" for a NULL default), in table order.
std::vector<std::string> Columns(BaseDBManager& db, const std::string& table) {
  TQueryResult rows;
  EXPECT_EQ(db.Exec("select name,type,ifnull(dflt_value,'-') from pragma_table_info('" + table + "')", &rows), 1);
  std::vector<std::string> out;
  for (int r = 0; r < rows.RowCount(); ++r) {
    out.push_back(Normalised(rows.GetString(r, 0) + " " + rows.GetString(r, 1) + " " + rows.GetString(r, 2)));
  }
  return out;
}

std::string PrimaryKey(BaseDBManager& db, const std::string& table) {
  return db.QueryString("select group_concat(name) from (select name from pragma_table_info('" + table +
                        "') where pk>0 order by pk)");
}

// Every index that a statement created, as "name table(column)".
std::vector<std::string> Indexes(BaseDBManager& db) {
  TQueryResult rows;
  EXPECT_EQ(db.Exec("select m.name,m.tbl_name,i.name from sqlite_master m, pragma_index_info(m.name) i "
                    "where m.type='index' and m.sql is not null order by m.name",
                    &rows),
            1);
  std::vector<std::string> out;
  for (int r = 0; r < rows.RowCount(); ++r) {
    out.push_back(rows.GetString(r, 0) + " " + rows.GetString(r, 1) + "(" + rows.GetString(r, 2) + ")");
  }
  return out;
}

// The whole layout: table statements as SQLite keeps them, plus the indexes.
std::string Layout(BaseDBManager& db) {
  // SQLite rewrites a table's stored statement when a column is added, so comparing this text
  // before and after reveals added columns as well as new tables and indexes.
  TQueryResult rows;
  EXPECT_EQ(db.Exec("select type,name,sql from sqlite_master order by type,name", &rows), 1);
  std::string out;
  for (int r = 0; r < rows.RowCount(); ++r) {
    out += rows.GetString(r, 0) + "|" + rows.GetString(r, 1) + "|" + rows.GetString(r, 2) + "\n";
  }
  return out;
}

// What one table should look like: columns as "name type default" in table order, with "-" for no
// default, and the key in the form PrimaryKey returns, empty when there is none.
struct TableLayout {
  std::vector<std::string> columns;
  std::string primaryKey;
};

// Built once at the first call and returned by reference. The types are spelled in mixed case
// here, so a comparison has to pass the columns through Normalised first. The map sorts by table
// name, so it says nothing about the order of creation, which the test of new files checks
// separately.
const std::map<std::string, TableLayout>& ExpectedAccountTables() {
  static const std::map<std::string, TableLayout> tables = {
      {"vd_saveinfo", {{"Type INTEGER(4) 0", "Key Varchar(128) -", "Content text -"}, "Type,Key"}},
      {"vd_groupnotifymessage",
       {{"id integer -", "msgid integer(10) 0", "groupaccount varchar(32) -", "content text -",
         "seeflag INTEGER(2) 0", "sendtime Datetime -", "serialid bigint(20) 0", "deleted integer 0"},
        "id"}},
      {"vd_messagenew",
       {{"account varchar(32) -",     "accountid integer(20) 0", "msgid INTEGER(20) 0",
         "isservice INTEGER(2) 0",    "servtype INTEGER(2) 0",   "lastid INTEGER(10) 0",
         "msgtype INTEGER(10) 0",     "fromuser varchar(64) -",  "fromgroup varchar(64) -",
         "fromver integer(10) -",     "device integer(2) -",     "touser varchar(64) -",
         "totype integer(2) -",       "content TEXT -",          "remark varchar(1024) -",
         "localpath varchar(512) -",  "orilocalpath varchar(512) -", "fileurl varchar(512) -",
         "sendflag INTEGER(2) 0",     "sendstate INTEGER(2) 0",  "localsend INTEGER(2) 0",
         "seeflag INTEGER(2) 0",      "unread INTEGER(10) 0",    "atflag INTEGER(2) 0",
         "cancelflag INTEGER(2) 0",   "crtime Datetime -",       "deleted integer 0",
         "serialid bigint(20) 0",     "maxreadsid bigint(20) 0", "revokeflag integer(2) 0"},
        "account"}},
      {"vd_message",
       {{"id integer -",           "msgid integer(10) 0",     "accountid integer(20) 0",
         "msgtype integer(2) -",   "fromuser varchar(64) -",  "fromgroup varchar(64) -",
         "fromver integer(10) -",  "device integer(2) -",     "touser varchar(64) -",
         "totype integer(2) -",    "content text -",          "remark varchar(1024) -",
         "localpath varchar(512) -", "orilocalpath varchar(512) -", "fileurl varchar(512) -",
         "sendflag INTEGER(2) 0",  "sendstate INTEGER(2) 0",  "localsend INTEGER(2) 0",
         "seeflag INTEGER(2) 0",   "atflag INTEGER(2) 0",     "cancelflag INTEGER(2) 0",
         "sendtime Datetime -",    "serialid bigint(20) 0",   "deleted integer 0",
         "fwflag integer(2) 0",    "peerread integer(2) 0",   "revokeflag integer(2) 0"},
        "id"}},
      {"vd_group",
       {{"groupid varchar(128) -",   "parentid varchar(128) -",  "parentname varchar(128) -",
         "parentlogo varchar(512) -", "path varchar(2048) -",    "craccount varchar(64) -",
         "admins varchar(256) -",    "groupname varchar(128) -", "grouplogo varchar(512) -",
         "groupinfo varchar(512) -", "gboard varchar(2048) -",   "gmsg varchar(2048) -",
         "usercount int(4) -",       "entrytime Datetime -",     "version int 0",
         "userversion int 0",        "groupstate INTEGER(2) 0",  "type int 0",
         "banall int 0",             "banurl int 0",             "banpic int 0",
         "banchat int 0",            "banchild int 0",           "banmsg int 0",
         "banscreenshot int 0",      "banuser int 0",            "surl varchar(64) -",
         "title int 0",              "role int 0",               "maxmember int 0",
         "modifytime datetime -",    "fullspell varchar(256) -", "initspell varchar(256) -",
         "detail varchar(2048) -"},
        "groupid"}},
      {"vd_groupuser",
       {{"groupid varchar(128) -", "account varchar(128) -", "nick varchar(128) -", "role int(2) 3",
         "champflag int(2) 0", "entrytime Datetime -", "msgid int 0", "msgtime bigint(20) 0",
         "userversion int 0"},
        ""}},
      {"vd_contact",
       {{"userid integer(10) -",     "account varchar(128) -",  "mobile varchar(64) -",
         "email varchar(128) -",     "name varchar(64) -",      "fullspell varchar(64) -",
         "initspell varchar(64) -",  "summary varchar(512) -",  "logo varchar(512) -",
         "biglogo varchar(512) -",   "isfriend int(2) 0",       "version int(4) 0",
         "modifytime datetime -",    "champflag int(2) 0",      "legalizetag varchar(256) -",
         "crowntype int(2) 0",       "authtype int(2) 0"},
        "userid"}},
      {"vd_redlist",
       {{"redkey varchar(128) -", "userid integer(10) -", "redtype integer(2) 0", "state int(2) 0",
         "finish int(2) 0", "reason int(2) 0", "amount varchar(32) -", "crtime Datetime -"},
        "redkey"}},
      {"vd_remark", {{"account varchar(64) -", "name varchar(128) -", "crtime datetime -"}, "account"}},
  };
  return tables;
}

class DbSchemaTest : public ::testing::Test {
 protected:
  TempDir dir_;
  // The initialiser uses dir_, so dir_ has to stay declared above it.
  std::string path_ = dir_.File("VordaChat.db");
};

TEST_F(DbSchemaTest, NewAccountDatabaseHasExactlyTheNineTablesColumnsAndIndexes) {
  TDBManager db;
  ASSERT_EQ(db.Open(path_), 1);
  // Rowid order in sqlite_master is the order in which the tables were created in this new file,
  // so a reordering of the creation statements shows up here. The name pattern keeps out tables
  // that SQLite adds for itself.
  EXPECT_EQ(db.QueryString("select group_concat(name) from (select name from sqlite_master "
                           "where type='table' and name like 'vd_%' order by rowid)"),
            "vd_saveinfo,vd_groupnotifymessage,vd_messagenew,vd_message,vd_group,vd_groupuser,"
            "vd_contact,vd_redlist,vd_remark");
  for (const auto& [table, layout] : ExpectedAccountTables()) {
    EXPECT_EQ(Columns(db, table), Normalised(layout.columns)) << table;
    EXPECT_EQ(PrimaryKey(db, table), layout.primaryKey) << table;
  }
  // Sorted by index name, as Indexes returns them. groupuser_member is a single index over groupid
  // and then account, hence its two entries.
  EXPECT_EQ(Indexes(db), (std::vector<std::string>{
                             "friend_index1 vd_contact(mobile)",
                             "groupuser_member vd_groupuser(groupid)",
                             "groupuser_member vd_groupuser(account)",
                             "msg_groupnotify_msgid vd_groupnotifymessage(msgid)",
                             "msg_index1 vd_message(msgid)",
                             "msg_index3 vd_message(accountid)",
                             "msg_index4 vd_message(sendtime)",
                             "msgnew_accountid vd_messagenew(accountid)",
                         }));
}

TEST_F(DbSchemaTest, ReopeningChangesNothing) {
  std::string before;
  {
    TDBManager db;
    ASSERT_EQ(db.Open(path_), 1);
    ASSERT_EQ(db.Exec("insert into vd_contact(userid,account,name) values(7,'7@x','Ann')"), 1);
    before = Layout(db);
  }
  TDBManager db;
  ASSERT_EQ(db.Open(path_), 1) << "the failing index and column statements are ignored";
  EXPECT_EQ(Layout(db), before);
  EXPECT_EQ(db.QueryString("select name from vd_contact where userid=7"), "Ann");
}

TEST_F(DbSchemaTest, CompanionDatabaseHoldsOnlySavedValues) {
  InfoDBManager db;
  ASSERT_EQ(db.Open(dir_.File("VordaChat_info.db")), 1);
  // The table's primary key brings along an automatic index, which has no statement of its own;
  // without the sql condition its name would join the list.
  EXPECT_EQ(db.QueryString("select group_concat(name) from sqlite_master where sql is not null"), "vd_saveinfo");
  EXPECT_EQ(Columns(db, "vd_saveinfo"), Normalised(ExpectedAccountTables().at("vd_saveinfo").columns));
}

TEST_F(DbSchemaTest, OldLayoutGainsTheAddedColumnsAndKeepsItsRows) {
  {
    InfoDBManager raw;  // any manager runs plain statements
    // Opening with this class already puts vd_saveinfo into the file, so the later opening meets
    // three existing tables: that one and the two old ones created next.
    ASSERT_EQ(raw.Open(path_), 1);
    ASSERT_EQ(raw.ExecListBatch(std::vector<std::string>{
                  "create table vd_group(groupid varchar(128),groupname varchar(128),primary key (groupid))",
                  "insert into vd_group values('g1','Old ''friends''')",
                  "create table vd_message(id integer PRIMARY KEY autoincrement,msgid integer(10) default 0,"
                  "content text)",
                  "insert into vd_message(msgid,content) values(42,'hello')",
              }),
              1);
  }
  // The tables exist, so their creation adds nothing to them; the missing columns have to come
  // from the separate column additions.
  TDBManager db;
  ASSERT_EQ(db.Open(path_), 1);

  const std::vector<std::string> group = Columns(db, "vd_group");
  // Stops the test before group[2] is read from a list that may be too short.
  ASSERT_GE(group.size(), 3u);
  EXPECT_EQ(group[2], Normalised("banall integer(2) 0")) << "the first addition sits right after the old columns";
  // "null" and "-" differ: a column declared with an explicit null default reports that word as
  // its default, while one declared without a default reports NULL, which Columns turns into "-".
  const std::vector<std::string> added = {"banall integer(2) 0", "banuser integer(2) 0", "detail varchar(2048) -",
                                          "surl varchar(64) -", "modifytime datetime null", "gmsg varchar(2048) null"};
  for (const std::string& column : added) {
    EXPECT_NE(std::find(group.begin(), group.end(), Normalised(column)), group.end()) << column;
  }
  // Two old columns plus 22 added ones make 24, while a new file's vd_group has 34. An upgraded
  // table is therefore not a copy of the new layout: it lacks columns, has others in different
  // places, and some types differ, such as banall, integer(2) here and int in a new file.
  // Statements should name their columns instead of relying on position.
  EXPECT_EQ(group.size(), 2u + 22u) << "every vd_group addition applied once";
  // SQLite gives rows that existed before an added column its declared default: banall reads 0,
  // and detail, which has none, reads null.
  EXPECT_EQ(db.QueryString("select groupname||'|'||banall||'|'||ifnull(detail,'null') from vd_group"),
            "Old 'friends'|0|null");

  const std::vector<std::string> message = Columns(db, "vd_message");
  // Skips the three original columns (id, msgid, content); the rest must be the additions in the
  // order in which they are applied. A new addition to vd_message belongs at the matching place in
  // this list.
  EXPECT_EQ(std::vector<std::string>(message.begin() + 3, message.end()),
            Normalised(std::vector<std::string>{"fwflag integer(2) 0", "peerread integer(2) 0", "revokeflag integer(2) 0",
                                      "accountid integer(10) 0", "orilocalpath varchar(512) -",
                                      "serialid bigint(20) 0"}));
  EXPECT_EQ(db.QueryString("select msgid||'|'||content||'|'||accountid from vd_message"), "42|hello|0");
}

// A file from before conversation ids: the indexes on them are made in the
// same first opening that adds the columns, and no statement fails.
TEST_F(DbSchemaTest, AFileWithoutConversationIdsGetsItsIndexesAtTheFirstOpening) {
  {
    InfoDBManager raw;
    ASSERT_EQ(raw.Open(path_), 1);
    // Neither table has accountid, the column that msg_index3 and msgnew_accountid need. SQLite
    // refuses an index on a missing column, so the opening must add columns before it creates
    // indexes. The old vd_message does have msgid and sendtime, which its other indexes use, and
    // has none of the columns that the opening adds, since adding an existing column would fail
    // too.
    ASSERT_EQ(raw.ExecListBatch(std::vector<std::string>{
                  "create table vd_message(id integer PRIMARY KEY autoincrement,msgid integer(10) default 0,"
                  "msgtype integer(2),fromuser varchar(64),fromgroup varchar(64),fromver integer(10),"
                  "device integer(2),touser varchar(64),totype integer(2),content text,remark varchar(1024),"
                  "localpath varchar(512),fileurl varchar(512),sendflag INTEGER(2) default 0,"
                  "sendstate INTEGER(2) default 0,localsend INTEGER(2) default 0,seeflag INTEGER(2) default 0,"
                  "atflag INTEGER(2) default 0,cancelflag INTEGER(2) default 0,sendtime Datetime,"
                  "deleted integer default 0)",
                  "create table vd_messagenew(account varchar(32),msgid INTEGER(20) default 0,"
                  "isservice INTEGER(2) default 0,servtype INTEGER(2) default 0,lastid INTEGER(10) default 0,"
                  "msgtype INTEGER(10) default 0,content TEXT,unread INTEGER(10) default 0,crtime Datetime,"
                  "deleted integer default 0,primary key (account))",
                  "insert into vd_message(msgid,touser,content) values(42,'20001@x','hello')",
                  "insert into vd_messagenew(account,msgid,content) values('20001@x',1,'hello')",
              }),
              1);
  }
  TDBManager db;
  // Open returns 1 even when single statements fail, so the result alone proves nothing here; the
  // test looks at what was printed instead. The capture surrounds Open only, and the result is
  // checked after the capture has ended, so a failing assertion can't leave the output redirected.
  testing::internal::CaptureStdout();
  const int opened = db.Open(path_);
  const std::string printed = testing::internal::GetCapturedStdout();
  ASSERT_EQ(opened, 1);
  EXPECT_EQ(printed, "") << "no statement of the opening failed";
  const std::vector<std::string> indexes = Indexes(db);
  for (const char* index : {"msg_index3 vd_message(accountid)", "msgnew_accountid vd_messagenew(accountid)"}) {
    EXPECT_NE(std::find(indexes.begin(), indexes.end(), index), indexes.end()) << index;
  }
  // The opening creates the id column with its default but does not work out ids: 20001@x still
  // has 0 here. Filling them in is the job of MigrateConversationIds.
  EXPECT_EQ(db.QueryString("select content||'|'||accountid from vd_message"), "hello|0");
  EXPECT_EQ(db.QueryString("select content||'|'||accountid from vd_messagenew"), "hello|0");
}

}  // namespace
