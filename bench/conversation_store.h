// The conversation list benchmarks' account database: 5,000 conversations
// (2,500 groups the core knows, 20 of them pinned) over 200,000 stored
// messages, written once per process beside a core that is initialised but
// not run, then opened again so the core loads its group cache and pinned
// list.
#pragma once

#include <sqlite3.h>

#include <QDate>
#include <QDateTime>
#include <QString>
#include <string>
#include <vector>

#include "core/h_config.h"
#include "core/h_translator.h"
#include "core/im_ui_interface.h"
#include "support/temp_dir.h"

namespace conversation_store {

constexpr int kConversations = 5000;
constexpr int kGroups = 2500;
constexpr int kPins = 20;
// Spread evenly over the conversations, this makes 200,000 / 5,000 = 40 messages in each.
constexpr int kMessages = 200000;
inline const QString kMe = "100000@vorda.test";

// Conversation i: a group for i < kGroups, else a one-to-one peer; every
// one has i % 7 + 1 unread messages.
inline std::string Account(int i) {
  return i < kGroups ? std::to_string(i + 1) + "@group.vorda.test" : std::to_string(200000 + i) + "@vorda.test";
}
inline int Unread(int i) { return i % 7 + 1; }

// Adds up what Seed stores as unread: 714 full rounds of 1 to 7 make 19,992, and the last two
// conversations add 1 and 2, so 19,995.
inline int ExpectedTotal() {
  int total = 0;
  for (int i = 0; i < kConversations; ++i) total += Unread(i);
  return total;
}

inline bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// Binds texts and integers in order, steps once and resets.
inline bool Insert(sqlite3_stmt* statement, const std::vector<std::string>& texts, const std::vector<sqlite3_int64>& numbers) {
  // One index runs through both lists, so a statement used here must have all its text parameters
  // before its integer ones. SQLITE_TRANSIENT makes SQLite copy each text. The reset also runs
  // after a failed step, which leaves the statement ready for reuse.
  int index = 0;
  for (const std::string& text : texts) sqlite3_bind_text(statement, ++index, text.c_str(), -1, SQLITE_TRANSIENT);
  for (sqlite3_int64 number : numbers) sqlite3_bind_int64(statement, ++index, number);
  const bool ok = sqlite3_step(statement) == SQLITE_DONE;
  sqlite3_reset(statement);
  return ok;
}

// Time(60) is "2026-01-01 00:01:00". With this fixed-width form, comparing the texts also compares
// the times.
inline std::string Time(int second) {
  return QDateTime(QDate(2026, 1, 1), QTime(0, 0)).addSecs(second).toString("yyyy-MM-dd hh:mm:ss").toStdString();
}

// The account database, written while another one is open and then opened
// again, so the core loads its group cache and the pinned list.
struct TStore {
  TStore() {
    ImUiInterface* core = ImUiInterface::instance();
    core->Init();
    // The order matters. The first SetDatabase comes before Seed because Seed inserts into tables
    // it does not create; the second moves the core to other.db, so Seed writes to a file the core
    // no longer has open; the last one loads what was written. A result of 2 counts as success,
    // and the first failure stops the chain.
    ok = core->SetDatabase(path().c_str()) == 2 && core->SetDatabase(dir.File("other.db").c_str()) == 2 && Seed() &&
         core->SetDatabase(path().c_str()) == 2;
    HConfig::instance()->setValue("LastloginAccount", kMe);
    HConfig::instance()->setValue("MY_ACCOUNT", kMe);
    HTranslator::instance()->setCurrentLanguage(HTranslator::EN_US);
  }
  bool Seed() {
    sqlite3* db = nullptr;
    // This local ok hides the member of the same name; the constructor sets the member from the
    // returned value.
    bool ok = sqlite3_open(path().c_str(), &db) == SQLITE_OK && Exec(db, "begin");
    sqlite3_stmt* group = nullptr;
    sqlite3_stmt* conversation = nullptr;
    sqlite3_stmt* message = nullptr;
    ok = ok &&
         sqlite3_prepare_v2(db, "insert into vd_group(groupid,groupname,grouplogo,usercount,role) values(?,?,?,?,3)", -1,
                            &group, nullptr) == SQLITE_OK &&
         sqlite3_prepare_v2(db,
                            "insert into vd_messagenew(account,fromuser,fromgroup,touser,content,crtime,accountid,"
                            "lastid,totype,unread) values(?,?,?,?,?,?,?,?,?,?)",
                            -1, &conversation, nullptr) == SQLITE_OK &&
         sqlite3_prepare_v2(db,
                            "insert into vd_message(fromuser,fromgroup,touser,content,sendtime,accountid,totype,"
                            "atflag,msgtype) values(?,?,?,?,?,?,?,?,0)",
                            -1, &message, nullptr) == SQLITE_OK;
    for (int i = 0; ok && i < kConversations; ++i) {
      const std::string account = Account(i);
      const bool isGroup = i < kGroups;
      const sqlite3_int64 id = std::stoll(account);
      if (isGroup) ok = Insert(group, {account, "Group " + std::to_string(i), "http://127.0.0.1:9/g.png"}, {12});
      ok = ok && Insert(conversation,
                        {account, isGroup ? "300000@vorda.test" : account, isGroup ? account : "",
                         isGroup ? account : kMe.toStdString(), "last words", Time(i * 11)},
                        {id, i + 1, isGroup ? 1 : 0, Unread(i)});
    }
    // Messages go round the conversations in turn: 0, 5000, 10000 and so on belong to conversation
    // 0. The atflag needs both a group and a multiple of 97, so message 97 gets it, while 2522
    // falls to a one-to-one peer and does not.
    for (int m = 0; ok && m < kMessages; ++m) {
      const int i = m % kConversations;
      const std::string account = Account(i);
      const bool isGroup = i < kGroups;
      ok = Insert(message,
                  {isGroup ? "300000@vorda.test" : account, isGroup ? account : "", isGroup ? account : kMe.toStdString(),
                   "message " + std::to_string(m), Time(m)},
                  {std::stoll(account), isGroup ? 1 : 0, isGroup && m % 97 == 0 ? 1 : 0});
    }
    // Finalizing a null statement does nothing, so this also works when a prepare failed. After a
    // failure the commit is skipped, and closing the connection rolls the open transaction back.
    for (sqlite3_stmt* statement : {group, conversation, message}) sqlite3_finalize(statement);
    ok = ok && Exec(db, "commit");
    sqlite3_close(db);
    std::string pins;
    for (int i = 0; i < kPins; ++i) pins += (i ? "," : "") + Account(i * 97);
    // Cuts the three characters of ".db", so VordaChat.db becomes VordaChat_info.db in the same
    // folder. A new file name in path() must keep an ending of that length.
    const std::string companion = path().substr(0, path().size() - 3) + "_info.db";
    sqlite3* info = nullptr;
    ok = ok && sqlite3_open(companion.c_str(), &info) == SQLITE_OK &&
         Exec(info,
              "create table if not exists vd_saveinfo(Type INTEGER(4) default 0,Key Varchar(128),Content text,"
              "primary key (Type, Key))") &&
         Exec(info, ("insert or replace into vd_saveinfo(Type,Key,Content) values(1,'TOP','" + pins + "')").c_str());
    sqlite3_close(info);
    return ok;
  }
  std::string path() const { return dir.File("VordaChat.db"); }

  TempDir dir;
  bool ok = false;
};

inline TStore& Store() {
  // Built on the first call and shared by all later ones. It is never deleted, so TempDir's
  // destructor does not run at exit. A failed build stays failed, so callers should look at ok.
  static TStore* const store = new TStore;
  return *store;
}

}  // namespace conversation_store
