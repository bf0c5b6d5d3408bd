// The conversation list: initData of 5,000 conversations (2,500 groups the
// core knows, 20 of them pinned) over 200,000 stored messages, timed to
// dataComplete and to the last unread count the worker reports, against a
// raw prepared sqlite3 run of the same statements on a connection of its
// own: the load select into maps, then one unread select per conversation
// and the two @ selects per group. The core is initialised but not run:
// nothing connects. The program's debug lines are off, as in a production
// build. It runs itself again through the program tests' isolation script,
// so what it writes goes to a folder of its own.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QVariantMap>
#include <string>

#include "conversations/im_session_list_manager.h"
#include "conversations/im_session_manager.h"
#include "core/h_config.h"
#include "core/h_translator.h"
#include "core/im_ui_interface.h"
#include "core/singletons.h"
#include "core/ui_message.h"
#include "support/temp_dir.h"
#include "isolated_app_bench.h"
#include "raw_select_maps.h"

namespace {

constexpr int kConversations = 5000;
constexpr int kGroups = 2500;
constexpr int kPins = 20;
constexpr int kMessages = 200000;
const QString kMe = "100000@vorda.test";

// Conversation i: a group for i < kGroups, else a one-to-one peer; every
// one has i % 7 + 1 unread messages.
std::string Account(int i) {
  return i < kGroups ? std::to_string(i + 1) + "@group.vorda.test" : std::to_string(200000 + i) + "@vorda.test";
}
int Unread(int i) { return i % 7 + 1; }

int ExpectedTotal() {
  int total = 0;
  for (int i = 0; i < kConversations; ++i) total += Unread(i);
  return total;
}

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// Binds texts and integers in order, steps once and resets.
bool Insert(sqlite3_stmt* statement, const std::vector<std::string>& texts, const std::vector<sqlite3_int64>& numbers) {
  int index = 0;
  for (const std::string& text : texts) sqlite3_bind_text(statement, ++index, text.c_str(), -1, SQLITE_TRANSIENT);
  for (sqlite3_int64 number : numbers) sqlite3_bind_int64(statement, ++index, number);
  const bool ok = sqlite3_step(statement) == SQLITE_DONE;
  sqlite3_reset(statement);
  return ok;
}

std::string Time(int second) {
  return QDateTime(QDate(2026, 1, 1), QTime(0, 0)).addSecs(second).toString("yyyy-MM-dd hh:mm:ss").toStdString();
}

// The account database, written while another one is open and then opened
// again, so the core loads its group cache and the pinned list.
struct TStore {
  TStore() {
    ImUiInterface* core = ImUiInterface::instance();
    core->Init();
    ok = core->SetDatabase(path().c_str()) == 2 && core->SetDatabase(dir.File("other.db").c_str()) == 2 && Seed() &&
         core->SetDatabase(path().c_str()) == 2;
    HConfig::instance()->setValue("LastloginAccount", kMe);
    HConfig::instance()->setValue("MY_ACCOUNT", kMe);
    HTranslator::instance()->setCurrentLanguage(HTranslator::EN_US);
  }
  bool Seed() {
    sqlite3* db = nullptr;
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
    for (int m = 0; ok && m < kMessages; ++m) {
      const int i = m % kConversations;
      const std::string account = Account(i);
      const bool isGroup = i < kGroups;
      ok = Insert(message,
                  {isGroup ? "300000@vorda.test" : account, isGroup ? account : "", isGroup ? account : kMe.toStdString(),
                   "message " + std::to_string(m), Time(m)},
                  {std::stoll(account), isGroup ? 1 : 0, isGroup && m % 97 == 0 ? 1 : 0});
    }
    for (sqlite3_stmt* statement : {group, conversation, message}) sqlite3_finalize(statement);
    ok = ok && Exec(db, "commit");
    sqlite3_close(db);
    std::string pins;
    for (int i = 0; i < kPins; ++i) pins += (i ? "," : "") + Account(i * 97);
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

TStore& Store() {
  static TStore* const store = new TStore;
  return *store;
}

// The history-finished event, which loads the list and asks for every
// count; the total of the counts is reached when the last one is in.
void BM_InitDataToLastCount(benchmark::State& state) {
  if (!Store().ok) return state.SkipWithError("no database");
  ImSessionListManager* list = ImSessionListManager::instance();
  ImSessionManager* session = ImSessionManager::instance();
  const int expected = ExpectedTotal();
  UIMessage finished;
  finished.m_Method = 100013;
  double toComplete = 0;
  for (auto _ : state) {
    list->wipeData();
    QCoreApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    list->onNotify(&finished);
    toComplete += timer.nsecsElapsed() / 1e6;
    while (session->unReadMsgCount() != expected) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (list->itemCount() != kConversations || list->toppedSessionCount() != kPins)
      return state.SkipWithError("wrong list");
  }
  state.counters["to_dataComplete_ms"] = toComplete / state.iterations();
  state.SetItemsProcessed(state.iterations() * kConversations);
}
BENCHMARK(BM_InitDataToLastCount)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The same statements on a raw connection: the load select into maps, then
// each conversation's unread select and each group's two @ selects.
void BM_RawSameStatements(benchmark::State& state) {
  if (!Store().ok) return state.SkipWithError("no database");
  sqlite3* db = nullptr;
  sqlite3_open(Store().path().c_str(), &db);
  sqlite3_stmt* load = nullptr;
  sqlite3_stmt* unread = nullptr;
  sqlite3_stmt* at = nullptr;
  sqlite3_prepare_v2(db,
                     "select msgid, lastid, msgtype, fromuser, fromgroup, fromver, device, touser, totype, content, "
                     "remark, localpath, fileurl, sendflag, sendstate, localsend, unread, atflag, cancelflag, crtime, "
                     "deleted, account, revokeflag from vd_messagenew order by crtime desc",
                     -1, &load, nullptr);
  sqlite3_prepare_v2(db, "select unread from vd_messagenew where account=?", -1, &unread, nullptr);
  sqlite3_prepare_v2(db, "select atflag from vd_message where atflag=? and accountid=?  and totype=1", -1, &at,
                     nullptr);
  double toComplete = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    const QList<QVariantMap> rows = RawRowsAsMaps(load);
    toComplete += timer.nsecsElapsed() / 1e6;
    int total = 0;
    for (const QVariantMap& row : rows) {
      const QByteArray account = row.value("account").toString().toUtf8();
      sqlite3_bind_text(unread, 1, account.constData(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(unread) == SQLITE_ROW) total += sqlite3_column_int(unread, 0);
      sqlite3_reset(unread);
      if (row.value("totype").toInt() != 1) continue;
      for (int flag : {2, 1}) {
        sqlite3_bind_int(at, 1, flag);
        sqlite3_bind_int64(at, 2, account.split('@').first().toLongLong());
        benchmark::DoNotOptimize(sqlite3_step(at));
        sqlite3_reset(at);
      }
    }
    if (rows.size() != kConversations || total != ExpectedTotal()) return state.SkipWithError("wrong rows");
  }
  for (sqlite3_stmt* statement : {load, unread, at}) sqlite3_finalize(statement);
  sqlite3_close(db);
  state.counters["to_dataComplete_ms"] = toComplete / state.iterations();
  state.SetItemsProcessed(state.iterations() * kConversations);
}
BENCHMARK(BM_RawSameStatements)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  return RunIsolatedAppBenchmarks(argc, argv, [] { HSingletons::DeleteAll(); });
}
