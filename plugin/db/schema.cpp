/*
 * Keeps the SQL text of the layout and hands it out as four lists: tables, the companion's table,
 * indexes and column additions. A fresh database gets its columns from the creation statements, an
 * older one from the additions, so a new column belongs in both places. An index on an added
 * column, such as accountid, can be made on an older table only after that column's addition has
 * run.
 */
#include "db/schema.h"

namespace {

// Both databases use this table. The key (Type, Key) is the conflict that turns a second store of
// a value into an update. MigrateSaveInfo reads the columns by position, so their order here must
// stay. SQLite does not enforce the declared lengths: a key longer than 128 characters is stored
// whole.
const char kSaveInfoTable[] =
    "create table vd_saveinfo(Type INTEGER(4) default 0,Key Varchar(128),Content text,"
    "primary key (Type, Key))";

// The type must be exactly "integer" for id to be the row id, which SQLite then assigns. Datetime
// gets numeric affinity in SQLite: a text such as "2001-02-03 04:05:06" stays text, while one of
// digits only is stored as a number.
const char kGroupNotifyTable[] =
    "create table vd_groupnotifymessage(id integer PRIMARY KEY autoincrement,"
    "msgid integer(10) default 0,groupaccount varchar(32),content text,"
    "seeflag INTEGER(2) default 0,sendtime Datetime,serialid bigint(20) default 0,"
    "deleted integer default 0)";

// One row per conversation, keyed by account, with a copy of its last message's columns so that a
// list needs no join. msgid points at vd_message.id, and lastid holds that message's msgid. touser
// has no default on purpose of the data rules: MigrateConversationInfo takes NULL there as "not
// filled yet", so a default would hide such rows from it. In the same way accountid 0 means that
// no id has been worked out.
const char kMessageNewTable[] =
    "create table vd_messagenew(account varchar(32),accountid integer(20) default 0,"
    "msgid INTEGER(20) default 0,isservice INTEGER(2) default 0,servtype INTEGER(2) default 0,"
    "lastid INTEGER(10) default 0,msgtype INTEGER(10) default 0,fromuser varchar(64),"
    "fromgroup varchar(64),fromver integer(10),device integer(2),touser varchar(64),"
    "totype integer(2),content TEXT,remark varchar(1024),localpath varchar(512),"
    "orilocalpath varchar(512),fileurl varchar(512),sendflag INTEGER(2) default 0,"
    "sendstate INTEGER(2) default 0,localsend INTEGER(2) default 0,seeflag INTEGER(2) default 0,"
    "unread INTEGER(10) default 0,atflag INTEGER(2) default 0,cancelflag INTEGER(2) default 0,"
    "crtime Datetime,deleted integer default 0,serialid bigint(20) default 0,"
    "maxreadsid bigint(20) default 0,revokeflag integer(2) default 0,primary key (account))";

// With autoincrement SQLite does not hand out the id of a deleted row again, so a
// vd_messagenew.msgid left behind cannot come to point at a different message. msgid has no unique
// constraint, so the table itself accepts two rows with the same one.
const char kMessageTable[] =
    "create table vd_message(id integer PRIMARY KEY autoincrement,msgid integer(10) default 0,"
    "accountid integer(20) default 0,msgtype integer(2),fromuser varchar(64),"
    "fromgroup varchar(64),fromver integer(10),device integer(2),touser varchar(64),"
    "totype integer(2),content text,remark varchar(1024),localpath varchar(512),"
    "orilocalpath varchar(512),fileurl varchar(512),sendflag INTEGER(2) default 0,"
    "sendstate INTEGER(2) default 0,localsend INTEGER(2) default 0,seeflag INTEGER(2) default 0,"
    "atflag INTEGER(2) default 0,cancelflag INTEGER(2) default 0,sendtime Datetime,"
    "serialid bigint(20) default 0,deleted integer default 0,fwflag integer(2) default 0,"
    "peerread integer(2) default 0,revokeflag integer(2) default 0)";

// Several columns are declared int here and integer(2) in the additions. Both give integer
// affinity, so fresh and older databases store the same values.
const char kGroupTable[] =
    "create table vd_group(groupid varchar(128),parentid varchar(128),parentname varchar(128),"
    "parentlogo varchar(512),path varchar(2048),craccount varchar(64),admins varchar(256),"
    "groupname varchar(128),grouplogo varchar(512),groupinfo varchar(512),gboard varchar(2048),"
    "gmsg varchar(2048),usercount int(4),entrytime Datetime,version int default 0,"
    "userversion int default 0,groupstate INTEGER(2) default 0,type int default 0,"
    "banall int default 0,banurl int default 0,banpic int default 0,banchat int default 0,"
    "banchild int default 0,banmsg int default 0,banscreenshot int default 0,"
    "banuser int default 0,surl varchar(64),title int default 0,role int default 0,"
    "maxmember int default 0,modifytime datetime,fullspell varchar(256),initspell varchar(256),"
    "detail varchar(2048),primary key (groupid))";

// Without a primary key or unique constraint an "on conflict" clause has nothing to act on, and
// "insert or replace" adds a second row for the same member. A row inserted without a role gets 3,
// unlike the other numbers, which start at 0.
const char kGroupUserTable[] =
    "create table vd_groupuser(groupid varchar(128),account varchar(128),nick varchar(128),"
    "role int(2) default 3,champflag int(2) default 0,entrytime Datetime,msgid int default 0,"
    "msgtime bigint(20) default 0,userversion int default 0)";

// userid is declared integer(10), not plain integer, so it is not the row id: an insert that
// leaves it out stores NULL instead of receiving a number.
const char kContactTable[] =
    "create table vd_contact(userid integer(10),account varchar(128),mobile varchar(64),"
    "email varchar(128),name varchar(64),fullspell varchar(64),initspell varchar(64),"
    "summary varchar(512),logo varchar(512),biglogo varchar(512),isfriend int(2) default 0,"
    "version int(4) default 0,modifytime datetime,champflag int(2) default 0,"
    "legalizetag varchar(256),crowntype int(2) default 0,authtype int(2) default 0,"
    "primary key (userid))";

// amount is text, so it keeps its written form: "0.10" stays "0.10", where a numeric column would
// give back 0.1.
const char kRedListTable[] =
    "create table vd_redlist(redkey varchar(128),userid integer(10),redtype integer(2) default 0,"
    "state int(2) default 0,finish int(2) default 0,reason int(2) default 0,amount varchar(32),"
    "crtime Datetime,primary key (redkey))";

// One remark per account: a plain second insert for the same account fails on the key, so a change
// needs an update or a replace.
const char kRemarkTable[] =
    "create table vd_remark(account varchar(64),name varchar(128),crtime datetime,"
    "primary key (account))";

}  // namespace

const std::vector<const char*>& AccountTableStatements() {
  // Built at the first call, which C++ guards against concurrent callers. The entries point at
  // constants that live as long as the program, so callers may keep the pointers.
  static const std::vector<const char*> tables = {
      kSaveInfoTable, kGroupNotifyTable, kMessageNewTable, kMessageTable, kGroupTable,
      kGroupUserTable, kContactTable, kRedListTable, kRemarkTable};
  return tables;
}

const std::vector<const char*>& InfoTableStatements() {
  static const std::vector<const char*> tables = {kSaveInfoTable};
  return tables;
}

// The statements have no "if not exists", so they are refused once the index is there. SQLite
// compares only the name: changing the columns under an old name leaves existing databases with
// the old index, so a changed index needs a new name.
const std::vector<const char*>& AccountIndexStatements() {
  static const std::vector<const char*> indexes = {
      "create index friend_index1 on vd_contact(mobile)",
      "create index msg_index1 on vd_message(msgid)",
      "create index msg_index3 on vd_message(accountid)",
      "create index msg_index4 on vd_message(sendtime)",
      "create index msgnew_accountid on vd_messagenew(accountid)",
      "create index msg_groupnotify_msgid on vd_groupnotifymessage(msgid)",
      // Member rows are found by group and account (read positions, roles);
      // nothing makes the pair unique but the writers.
      "create index groupuser_member on vd_groupuser(groupid,account)",
  };
  return indexes;
}

// Each entry adds one column and stands alone, because "duplicate column name" on one of them must
// not keep the rest from running. SQLite puts an added column at the end of the table, so the
// order differs between older and fresh databases: read these tables by column name, not by
// position of a "select *". Existing rows show the default at once; an older vd_message row, for
// example, reads accountid 0 and is thereby picked up by MigrateConversationIds.
const std::vector<const char*>& AccountColumnAdditions() {
  static const std::vector<const char*> additions = {
      "alter table vd_message add column fwflag integer(2) default 0",
      "alter table vd_message add column peerread integer(2) default 0",
      "alter table vd_message add column revokeflag integer(2) default 0",
      "alter table vd_message add column accountid integer(10) default 0",
      "alter table vd_message add column orilocalpath varchar(512)",
      "alter table vd_message add column serialid bigint(20) default 0",
      "alter table vd_messagenew add column accountid integer(10) default 0",
      "alter table vd_messagenew add column revokeflag integer(2) default 0",
      "alter table vd_messagenew add column serialid bigint(20) default 0",
      "alter table vd_messagenew add column maxreadsid bigint(20) default 0",
      "alter table vd_messagenew add column orilocalpath varchar(512)",
      "alter table vd_groupuser add column msgid integer default 0",
      "alter table vd_groupuser add column msgtime bigint(20) default 0",
      "alter table vd_group add column banall integer(2) default 0",
      "alter table vd_group add column banuser integer(2) default 0",
      "alter table vd_group add column detail varchar(2048)",
      "alter table vd_groupnotifymessage add column deleted integer default 0",
      "alter table vd_groupnotifymessage add column serialid bigint(20) default 0",
      "alter table vd_contact add column champflag integer(2) default 0",
      "alter table vd_contact add column legalizetag varchar(256)",
      "alter table vd_contact add column crowntype integer(2) default 0",
      "alter table vd_contact add column authtype integer(2) default 0",
      "alter table vd_groupuser add column champflag integer(2) default 0",
      "alter table vd_group add column surl varchar(64)",
      "alter table vd_group add column title integer(2) default 0",
      "alter table vd_group add column banurl integer(2) default 0",
      "alter table vd_group add column banpic integer(2) default 0",
      "alter table vd_group add column banchat integer(2) default 0",
      "alter table vd_group add column banmsg integer(2) default 0",
      "alter table vd_group add column banscreenshot integer(2) default 0",
      "alter table vd_group add column type integer(2) default 0",
      "alter table vd_group add column role integer(2) default 0",
      "alter table vd_group add column maxmember integer default 0",
      "alter table vd_group add column modifytime datetime default null",
      "alter table vd_group add column banchild integer(2) default 0",
      "alter table vd_group add column parentname varchar(128) default null",
      "alter table vd_group add column parentlogo varchar(512) default null",
      "alter table vd_group add column admins varchar(256) default null",
      "alter table vd_group add column fullspell varchar(256) default null",
      "alter table vd_group add column initspell varchar(256) default null",
      "alter table vd_group add column gboard varchar(2048) default null",
      "alter table vd_group add column gmsg varchar(2048) default null",
      "alter table vd_messagenew add column fromuser varchar(64) default null",
      "alter table vd_messagenew add column fromgroup varchar(64) default null",
      "alter table vd_messagenew add column fromver integer(10) default 0",
      "alter table vd_messagenew add column device integer(2) default 0",
      "alter table vd_messagenew add column touser varchar(64) default null",
      "alter table vd_messagenew add column totype integer(2) default 0",
      "alter table vd_messagenew add column remark varchar(1024) default null",
      "alter table vd_messagenew add column localpath varchar(512) default null",
      "alter table vd_messagenew add column fileurl varchar(512) default null",
      "alter table vd_messagenew add column sendflag INTEGER(2) default 0",
      "alter table vd_messagenew add column sendstate INTEGER(2) default 0",
      "alter table vd_messagenew add column localsend INTEGER(2) default 0",
      "alter table vd_messagenew add column atflag INTEGER(2) default 0",
      "alter table vd_messagenew add column cancelflag INTEGER(2) default 0",
      "alter table vd_messagenew add column seeflag INTEGER(2) default 0",
  };
  return additions;
}
