// An account database as an earlier run of the program left it: the contact
// and remark tables with the IM core's own column layout, written with
// sqlite3 before the core opens the file (the core keeps tables that exist
// and loads its contact cache from them when the account is opened).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// One row of the contact table.
struct TContactRow {
  int64_t userid = 0;
  std::string account;
  std::string name;
  std::string fullspell;
  std::string initspell;
  int isfriend = 1;
  std::string summary;
  std::string logo;
  int champflag = 0;
  std::string legalizetag;
  int crowntype = 0;
  int authtype = 0;
};

// Creates the tables when missing and appends the rows, in order, in one
// transaction; false when anything fails.
inline bool WriteAccountDatabase(const std::string& path, const std::vector<TContactRow>& contacts,
                                 const std::vector<std::pair<std::string, std::string>>& remarks = {}) {
  sqlite3* db = nullptr;
  bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK;
  auto exec = [&](const char* sql) { ok = ok && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; };
  exec("create table if not exists vd_contact(userid integer(10),account varchar(128),mobile varchar(64),"
       "email varchar(128),name varchar(64),fullspell varchar(64),initspell varchar(64),"
       "summary varchar(512),logo varchar(512),biglogo varchar(512),isfriend int(2) default 0,"
       "version int(4) default 0,modifytime datetime,champflag int(2) default 0,"
       "legalizetag varchar(256),crowntype int(2) default 0,authtype int(2) default 0,"
       "primary key (userid))");
  exec("create table if not exists vd_remark(account varchar(64),name varchar(128),crtime datetime,"
       "primary key (account))");
  exec("begin");
  sqlite3_stmt* contact = nullptr;
  ok = ok && sqlite3_prepare_v2(db,
                                "insert or replace into vd_contact(userid,account,name,fullspell,initspell,isfriend,"
                                "summary,logo,champflag,legalizetag,crowntype,authtype,version) "
                                "values(?,?,?,?,?,?,?,?,?,?,?,?,1)",
                                -1, &contact, nullptr) == SQLITE_OK;
  for (const TContactRow& c : contacts) {
    if (!ok) break;
    sqlite3_bind_int64(contact, 1, c.userid);
    int column = 2;
    for (const std::string* text : {&c.account, &c.name, &c.fullspell, &c.initspell})
      sqlite3_bind_text(contact, column++, text->c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(contact, 6, c.isfriend);
    sqlite3_bind_text(contact, 7, c.summary.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(contact, 8, c.logo.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(contact, 9, c.champflag);
    sqlite3_bind_text(contact, 10, c.legalizetag.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(contact, 11, c.crowntype);
    sqlite3_bind_int(contact, 12, c.authtype);
    ok = sqlite3_step(contact) == SQLITE_DONE;
    sqlite3_reset(contact);
  }
  sqlite3_finalize(contact);
  sqlite3_stmt* remark = nullptr;
  ok = ok && sqlite3_prepare_v2(db, "insert or replace into vd_remark(account,name) values(?,?)", -1, &remark,
                                nullptr) == SQLITE_OK;
  for (const auto& [account, name] : remarks) {
    if (!ok) break;
    sqlite3_bind_text(remark, 1, account.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(remark, 2, name.c_str(), -1, SQLITE_TRANSIENT);
    ok = sqlite3_step(remark) == SQLITE_DONE;
    sqlite3_reset(remark);
  }
  sqlite3_finalize(remark);
  exec("commit");
  sqlite3_close(db);
  return ok;
}

// Runs one statement on the file (the tests' own edits between loads).
inline bool ExecOnAccountDatabase(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK;
  if (ok) sqlite3_busy_timeout(db, 5000);
  ok = ok && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}
