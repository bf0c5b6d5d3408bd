/*
 * Exercises the copies that run once over the account database and its companion: saved values,
 * entries of a key and value text file, missing conversation details, and numeric conversation
 * ids. The fixture opens both databases for each test; a migration works on one or both, then
 * stores a flag in the companion. Once that flag is "1" a later call does nothing, so the tests
 * change the source after a first run and check that the target stays as it was. The text file
 * reader is tested first, on its own, because its entries feed one of the migrations.
 */
#include "db/migrations.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <string>
#include <vector>

#include "db/db_manager.h"
#include "db/save_info_file.h"
#include "support/temp_dir.h"

namespace {

using Entries = std::map<std::string, std::string>;

TEST(SaveInfoFile, ReadsKeyValueLines) {
  // The limit counts the bytes of a line without its line ending: "L_1," is 4 bytes, so
  // kMaxLineBytes - 4 letters reach the limit exactly and the line is read although "\r\n"
  // follows. One byte more stops the reading there: a_1 from before the long line stays, b_1 after
  // it is lost. A lone comma yields no entry, while "k_1,,x" yields an entry with an empty value.
  struct Case {
    const char* name;
    std::string text;
    Entries entries;
  } cases[] = {
      {"plain", "x_1,hello\ny,val\n", {{"x_1", "hello"}, {"y", "val"}}},
      {"crlf", "a_2,b\r\nc_3,d\r\n", {{"a_2", "b"}, {"c_3", "d"}}},
      {"no final newline", "k_1,v", {{"k_1", "v"}}},
      {"later line wins", "k_1,v1\nk_1,v2\n", {{"k_1", "v2"}}},
      {"extra pieces ignored", "k_1,v,more,pieces\n", {{"k_1", "v"}}},
      {"short lines skipped", "lonely\n\n,\nk_1,v\n", {{"k_1", "v"}}},
      {"empty value kept", "k_1,,x\n", {{"k_1", ""}}},
      {"overlong line ends reading",
       "a_1,x\n" + std::string(TSaveInfoFile::kMaxLineBytes + 1, 'z') + ",v\nb_1,y\n",
       {{"a_1", "x"}}},
      {"longest line read", std::string("L_1,") + std::string(TSaveInfoFile::kMaxLineBytes - 4, 'v') + "\r\n",
       {{"L_1", std::string(TSaveInfoFile::kMaxLineBytes - 4, 'v')}}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const std::string path = dir.File("save.txt");
    ASSERT_TRUE(WriteWholeFile(path, c.text));
    // A new reader for each case, so no entries of an earlier case can show up in the comparison;
    // the file itself is rewritten under the same path.
    TSaveInfoFile file;
    EXPECT_EQ(file.Load(path), 1);
    EXPECT_EQ(file.Entries(), c.entries) << c.name;
    EXPECT_EQ(file.Path(), path);
  }
  // An absent file also reports 1, so the result of Load can't tell a missing file from an empty
  // one. Both leave no entries.
  TSaveInfoFile missing;
  EXPECT_EQ(missing.Load(dir.File("absent.txt")), 1);
  EXPECT_TRUE(missing.Entries().empty());
}

class MigrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(account_.Open(dir_.File("VordaChat.db")), 1);
    ASSERT_EQ(info_.Open(dir_.File("VordaChat_info.db")), 1);
  }
  // Flags are ordinary saved values of type 1 in the companion, so they share a table with the
  // migrated data and appear in its dumps. A flag that was never written reads as "".
  std::string Flag(const char* key) { return info_.GetSaveInfo(1, key); }
  // All rows of a table, one line each, in rowid order.
  std::string Dump(BaseDBManager& db, const std::string& table) {
    TQueryResult rows;
    EXPECT_EQ(db.Exec("select * from " + table + " order by rowid", &rows), 1);
    std::string out;
    for (int r = 0; r < rows.RowCount(); ++r) {
      // Each value is followed by "|", the last one too, so an expected line ends in "|" before
      // its newline.
      for (int c = 0; c < rows.ColumnCount(); ++c) out += rows.GetString(r, c) + "|";
      out += "\n";
    }
    return out;
  }

  // Declared before the managers because members are destroyed in reverse order: the directory has
  // to outlive the databases opened inside it.
  TempDir dir_;
  TDBManager account_;
  InfoDBManager info_;
  // The user's own account. MigrateConversationIds needs it to tell which side of a message is the
  // other party.
  const std::string own_ = "1000@vorda.com";
};

TEST_F(MigrationTest, SaveInfoCopiesIntoTheCompanionOnceAndOverwrites) {
  ASSERT_EQ(account_.SetSaveInfo(1, "TOKEN", "tok'en"), 1);
  // Quotes in both the key and the value: a copy that pasted them into SQL text unescaped would
  // fail or alter them.
  ASSERT_EQ(account_.SetSaveInfo(4, "it's", "a \"b\" 'c'"), 1);
  ASSERT_EQ(info_.SetSaveInfo(1, "TOKEN", "older"), 1);

  MigrateSaveInfo(account_, info_);
  EXPECT_EQ(info_.GetSaveInfo(1, "TOKEN"), "tok'en") << "the account database's copy wins";
  EXPECT_EQ(info_.GetSaveInfo(4, "it's"), "a \"b\" 'c'");
  EXPECT_EQ(Flag(kFlagSaveInfo), "1");

  // The source now differs from the companion again, so only the flag can keep the second call
  // from copying "changed later".
  ASSERT_EQ(account_.SetSaveInfo(1, "TOKEN", "changed later"), 1);
  MigrateSaveInfo(account_, info_);
  EXPECT_EQ(info_.GetSaveInfo(1, "TOKEN"), "tok'en") << "runs once";
}

TEST_F(MigrationTest, SaveInfoFlagWaitsForASuccessfulRead) {
  // A manager that was never opened makes the read of the old values fail. If the flag were set
  // anyway, the values would never be copied; left unset, the next call with a working database
  // still does the job.
  TDBManager unopened;
  MigrateSaveInfo(unopened, info_);
  EXPECT_EQ(Flag(kFlagSaveInfo), "") << "a failed query must not mark the copy done";

  ASSERT_EQ(account_.SetSaveInfo(2, "k", "v"), 1);
  MigrateSaveInfo(account_, info_);
  EXPECT_EQ(info_.GetSaveInfo(2, "k"), "v");
  EXPECT_EQ(Flag(kFlagSaveInfo), "1");
}

// An entry's key is split at its last underscore into name and numeric type: "name_with_parts_2"
// becomes type 2, name "name_with_parts". "y" has no type and "bad_t" has one that is no number,
// so neither is stored. Unlike the copy between the databases, a value already in the companion
// wins over the file's.
TEST_F(MigrationTest, SaveFileEntriesAreCopiedOnceKeepingStoredValues) {
  MigrateSaveInfoFromFile(info_, nullptr);
  EXPECT_EQ(Flag(kFlagSaveInfoFromFile), "") << "no file: nothing done, flag unset";

  ASSERT_EQ(info_.SetSaveInfo(1, "kept", "database value"), 1);
  const std::string path = dir_.File("save.txt");
  ASSERT_TRUE(WriteWholeFile(path, "x_1,hello\r\ny,no type\r\nkept_1,file value\r\nq_4,it's \"q\"\r\n"
                                   "bad_t,v\r\nname_with_parts_2,v2\r\n"));
  TSaveInfoFile file;
  file.Load(path);
  MigrateSaveInfoFromFile(info_, &file);

  // Rowid order shows the order of insertion. "kept" was there beforehand; the others arrive
  // sorted by key, not in file order (x comes first in the file but is stored after q), and the
  // flag is written last.
  EXPECT_EQ(Dump(info_, "vd_saveinfo"),
            "1|kept|database value|\n"
            "2|name_with_parts|v2|\n"
            "4|q|it's \"q\"|\n"
            "1|x|hello|\n"
            "1|UPDATESAVEINFOFROMLOCALFILEONCE|1|\n");

  ASSERT_TRUE(WriteWholeFile(path, "z_1,later\n"));
  TSaveInfoFile later;
  later.Load(path);
  MigrateSaveInfoFromFile(info_, &later);
  // A value that isn't stored reads as "", so this shows that z was not imported.
  EXPECT_EQ(info_.GetSaveInfo(1, "z"), "") << "runs once";
}

TEST_F(MigrationTest, ConversationInfoFillsRowsWithoutTouser) {
  // The conversation's msgid refers to vd_message.id, not to vd_message.msgid: the first message
  // inserted gets id 1, which the row for 22@x names. Its own msgid, 5000000000, is too large for
  // 32 bits and must end up in lastid whole.
  ASSERT_EQ(account_.ExecListBatch(std::vector<TSqlStatement>{
                {"insert into vd_message(msgid,fromuser,fromgroup,fromver,device,touser,totype,remark,localpath,"
                 "fileurl,sendflag,sendstate,localsend,atflag,cancelflag) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                 {int64_t{5000000000}, std::string("22@x"), std::string(""), 3, 1, own_, 0,
                  std::string("{\"n\":\"O'Brien\"}"), std::string("C:\\it's\\a.png"), std::string("http://f/'x'"),
                  1, 1, 0, 1, 0}},
                {"insert into vd_messagenew(account,msgid) values('22@x',1)", {}},
                {"insert into vd_messagenew(account,msgid,touser,remark) values('33@x',2,'33@x','keep')", {}},
            }),
            1);
  MigrateConversationInfo(account_, info_);
  // Joining with || gives null as soon as one part is null, so fromgroup goes through ifnull; the
  // empty field in the result proves that an empty string was copied as such. The closing 11010 is
  // sendflag 1, sendstate 1, localsend 0, atflag 1, cancelflag 0.
  EXPECT_EQ(account_.QueryString("select lastid||'|'||fromuser||'|'||ifnull(fromgroup,'null')||'|'||fromver||'|'||"
                                 "touser||'|'||device||'|'||totype||'|'||remark||'|'||localpath||'|'||fileurl||'|'||"
                                 "sendflag||sendstate||localsend||atflag||cancelflag from vd_messagenew "
                                 "where account='22@x'"),
            "5000000000|22@x||3|" + own_ + "|1|0|{\"n\":\"O'Brien\"}|C:\\it's\\a.png|http://f/'x'|11010");
  EXPECT_EQ(account_.QueryString("select remark from vd_messagenew where account='33@x'"), "keep");
  EXPECT_EQ(Flag(kFlagConversationInfo), "1");

  // With touser null again the rows would qualify for filling, so an unchanged remark can only
  // come from the flag.
  ASSERT_EQ(account_.Exec("update vd_messagenew set touser=null,remark='x'"), 1);
  MigrateConversationInfo(account_, info_);
  EXPECT_EQ(account_.QueryString("select remark from vd_messagenew where account='22@x'"), "x") << "runs once";
}

TEST_F(MigrationTest, ConversationIdsAreFilledWithSixtyFourBitNumbers) {
  // For a conversation, the id is the number before "@", or the whole account when there is no
  // "@"; text that is no number gives 0. For a message, a group comes first (7000000001), then the
  // sender if the message is addressed to own_ (22), and otherwise the receiver (8000000000). The
  // last message, from 22@x to bot@x, therefore ends as 0 and not as 22.
  ASSERT_EQ(account_.ExecListBatch(std::vector<std::string>{
                "insert into vd_messagenew(account) values('12345@vorda.com')",
                "insert into vd_messagenew(account) values('9876543210123@vorda.com')",
                "insert into vd_messagenew(account) values('777')",
                "insert into vd_messagenew(account) values('abc@x')",
                "insert into vd_messagenew(account) values('O''Hara@x')",
                "insert into vd_message(fromuser,fromgroup,touser) values('22@x','','1000@vorda.com')",
                "insert into vd_message(fromuser,fromgroup,touser) values('1000@vorda.com','','8000000000@x')",
                "insert into vd_message(fromuser,fromgroup,touser) "
                "values('22@x','7000000001@group.x','1000@vorda.com.group')",
                "insert into vd_message(fromuser,fromgroup,touser) values('22@x','','bot@x')",
            }),
            1);
  MigrateConversationIds(account_, info_, own_);
  EXPECT_EQ(account_.QueryString("select group_concat(account||'='||accountid,' ') from vd_messagenew"),
            "12345@vorda.com=12345 9876543210123@vorda.com=9876543210123 777=777 abc@x=0 O'Hara@x=0");
  EXPECT_EQ(account_.QueryString("select group_concat(accountid) from (select accountid from vd_message order by id)"),
            "22,8000000000,7000000001,0");
  EXPECT_EQ(Flag(kFlagConversationIds), "1");
}

TEST_F(MigrationTest, LongMigrationsCommitInChunksOfAThousand) {
  std::vector<std::string> rows;
  for (int i = 1; i <= 2500; ++i) rows.push_back("insert into vd_messagenew(account) values('" + std::to_string(i) + "@x')");
  ASSERT_EQ(account_.ExecListBatch(rows), 1);

  int commits = 0;
  // SQLite calls the hook at each commit on this connection. The comma expression counts and then
  // returns 0, since any other result would turn the commit into a rollback. It is installed after
  // the inserts, and the flag goes through the companion's own connection, so neither is counted.
  sqlite3_commit_hook(
      account_.Connection().Handle(), [](void* n) { return ++*static_cast<int*>(n), 0; }, &commits);
  MigrateConversationIds(account_, info_, own_);
  // The hook holds a pointer to the local counter, while the connection lives on in the fixture;
  // it has to go before the test returns.
  sqlite3_commit_hook(account_.Connection().Handle(), nullptr, nullptr);

  EXPECT_EQ(commits, 3) << "2,500 updates in transactions of 1,000, 1,000 and 500";
  EXPECT_EQ(account_.QueryInt("select count(*) from vd_messagenew where accountid=cast(account as integer)", -1), 2500);
}

TEST_F(MigrationTest, RunningEverythingTwiceChangesNothingTheSecondTime) {
  ASSERT_EQ(account_.SetSaveInfo(1, "BLACK", "1@x,2@x"), 1);
  ASSERT_EQ(account_.ExecListBatch(std::vector<std::string>{
                "insert into vd_message(msgid,fromuser,touser,remark) values(9,'55@x','1000@vorda.com','r')",
                "insert into vd_messagenew(account,msgid) values('55@x',1)",
            }),
            1);
  TSaveInfoFile file;
  ASSERT_TRUE(WriteWholeFile(dir_.File("save.txt"), "LANG_3,en\n"));
  file.Load(dir_.File("save.txt"));

  auto runAll = [&] {
    MigrateSaveInfo(account_, info_);
    MigrateSaveInfoFromFile(info_, &file);
    MigrateConversationInfo(account_, info_);
    MigrateConversationIds(account_, info_, own_);
  };
  runAll();
  for (const char* flag : {kFlagSaveInfo, kFlagSaveInfoFromFile, kFlagConversationInfo, kFlagConversationIds}) {
    EXPECT_EQ(Flag(flag), "1") << flag;
  }
  const std::string before = Dump(account_, "vd_message") + Dump(account_, "vd_messagenew") +
                             Dump(account_, "vd_saveinfo") + Dump(info_, "vd_saveinfo");
  // Proves that the first run did real work, as two runs that did nothing would also compare
  // equal. In vd_messagenew accountid follows account, so the filled row contains "55@x|55|".
  EXPECT_NE(before.find("55@x|55|"), std::string::npos) << before;
  runAll();
  EXPECT_EQ(Dump(account_, "vd_message") + Dump(account_, "vd_messagenew") + Dump(account_, "vd_saveinfo") +
                Dump(info_, "vd_saveinfo"),
            before);
}

}  // namespace
