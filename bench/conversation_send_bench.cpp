// Sending from the open conversation, with a conversation of 10,000
// messages open and a conversation list of 5,000 rows loaded:
// 1. the GUI thread's time per sendTextMsg (the message prepared, stored
//    through the core, shown in the open conversation and moved to the top
//    of the list) against a raw SendMsgIM of the same text and extension,
//    and against one raw prepared sqlite3 insert of the row on a connection
//    of its own to the same database;
// 2. forwarding 10 selected messages to 10 conversations on the message
//    worker until the 100th copy shows in the list, against 100 raw
//    FwSendMsg.
// The core is initialised but not run: nothing connects. The program's debug
// lines are off, as in a production build; it runs itself again through the
// program tests' isolation script, so what it writes goes to a folder of
// its own.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QStringList>
#include <string>

#include "app_bench_account.h"
#include "conversations/im_msg_entity.h"
#include "conversations/im_session_list_manager.h"
#include "conversations/im_session_manager.h"
#include "core/singletons.h"
#include "core/ui_message.h"
#include "isolated_app_bench.h"
#include "login/im_login_manager.h"

namespace {

constexpr int kMessages = 10000;
constexpr int kConversations = 5000;
constexpr int kForwarded = 10;
const QString kMe = "100000@vorda.test";
const QString kPeer = "100001@vorda.test";
const char kText[] = "It's an ordinary chat message, with some words in it.";
const char kRemark[] =
    "{\n    \"atAll\": false,\n    \"atUsers\": [\n    ],\n    \"from\": {\n        \"logo\": \"\",\n        \"nick\": "
    "\"\"\n    },\n    \"to\": {\n    }\n}\n";

std::string Account(int i) { return std::to_string(200000 + i) + "@vorda.test"; }

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// The account: one conversation of 10,000 texts and 5,000 list rows, the
// list loaded and the conversation open with every row shown.
struct TAccount : TBenchAccountFolder {
  TAccount() {
    ok = OpenBenchAccount(path(), kMe) && Seed();
    if (!ok) return;
    ImSessionListManager* list = ImSessionListManager::instance();
    UIMessage finished;
    finished.m_Method = 100013;
    list->onNotify(&finished);
    while (list->itemCount() < kConversations) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ImSessionManager* model = ImSessionManager::instance();
    model->setMyAccount(kMe);
    ImLoginManager::instance()->setIsRelogin(true);
    model->entrySession(kPeer, 0);
    while (!model->noMoreMsg()) model->loadMoreMsg();
    ok = model->rowCount() == kMessages;
  }
  bool Seed() {
    sqlite3* db = nullptr;
    bool done = sqlite3_open(path().c_str(), &db) == SQLITE_OK && Exec(db, "begin");
    sqlite3_stmt* message = nullptr;
    sqlite3_stmt* conversation = nullptr;
    done = done &&
           sqlite3_prepare_v2(db,
                              "insert into vd_message(msgid,msgtype,fromuser,touser,totype,content,remark,sendtime,"
                              "sendflag,sendstate) values(?,0,?,?,0,?,?,?,?,1)",
                              -1, &message, nullptr) == SQLITE_OK &&
           sqlite3_prepare_v2(db,
                              "insert into vd_messagenew(account,fromuser,touser,content,crtime,accountid,lastid,"
                              "totype,unread) values(?,?,?,'last words',?,?,?,0,0)",
                              -1, &conversation, nullptr) == SQLITE_OK;
    const QDateTime start(QDate(2026, 1, 1), QTime(0, 0));
    for (int i = 0; done && i < kMessages; ++i) {
      const bool sent = i % 3 == 0;
      const QByteArray from = (sent ? kMe : kPeer).toUtf8(), to = (sent ? kPeer : kMe).toUtf8();
      const QByteArray content = ("hello " + QString::number(i)).toUtf8();
      const QByteArray time = start.addSecs(i / 10).toString("yyyy-MM-dd hh:mm:ss").toUtf8();
      sqlite3_bind_int(message, 1, 10000 + i);
      sqlite3_bind_text(message, 2, from.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(message, 3, to.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(message, 4, content.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(message, 5, kRemark, -1, SQLITE_STATIC);
      sqlite3_bind_text(message, 6, time.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(message, 7, sent ? 1 : 0);
      done = sqlite3_step(message) == SQLITE_DONE;
      sqlite3_reset(message);
    }
    for (int i = 0; done && i < kConversations; ++i) {
      const std::string account = Account(i);
      const std::string time = start.addSecs(i).toString("yyyy-MM-dd hh:mm:ss").toStdString();
      sqlite3_bind_text(conversation, 1, account.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(conversation, 2, account.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(conversation, 3, kMe.toUtf8().constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(conversation, 4, time.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int64(conversation, 5, std::stoll(account));
      sqlite3_bind_int(conversation, 6, i + 1);
      done = sqlite3_step(conversation) == SQLITE_DONE;
      sqlite3_reset(conversation);
    }
    sqlite3_finalize(message);
    sqlite3_finalize(conversation);
    done = done && Exec(db, "commit");
    sqlite3_close(db);
    return done;
  }
};

TAccount& Account() {
  static TAccount* const account = new TAccount;
  return *account;
}

void BM_SendTextMsg(benchmark::State& state) {
  if (!Account().ok) return state.SkipWithError("no account");
  ImSessionManager* model = ImSessionManager::instance();
  const int before = model->rowCount();
  for (auto _ : state) model->sendTextMsg(kPeer, kText);
  if (model->rowCount() != before + static_cast<int>(state.iterations())) state.SkipWithError("a row is missing");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SendTextMsg)->Unit(benchmark::kMicrosecond);

void BM_RawSendMsgIM(benchmark::State& state) {
  if (!Account().ok) return state.SkipWithError("no account");
  ImUiInterface* core = ImUiInterface::instance();
  const QByteArray peer = kPeer.toUtf8();
  for (auto _ : state) benchmark::DoNotOptimize(core->SendMsgIM(peer.constData(), 0, kText, kRemark));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RawSendMsgIM)->Unit(benchmark::kMicrosecond);

// One prepared insert of the stored row per call, autocommit, on a
// connection of its own to the same database.
void BM_RawPreparedInsert(benchmark::State& state) {
  if (!Account().ok) return state.SkipWithError("no account");
  sqlite3* db = nullptr;
  sqlite3_open(Account().path().c_str(), &db);
  sqlite3_busy_timeout(db, 5000);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db,
                     "insert into vd_message(msgtype,fromuser,touser,totype,content,remark,sendtime,sendflag,sendstate,"
                     "localsend,accountid) values(0,?,?,0,?,?,?,1,2,1,?)",
                     -1, &insert, nullptr);
  const QByteArray me = kMe.toUtf8(), peer = kPeer.toUtf8();
  bool ok = true;
  for (auto _ : state) {
    const QByteArray time = QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss").toUtf8();
    sqlite3_bind_text(insert, 1, me.constData(), -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 2, peer.constData(), -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 3, kText, -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 4, kRemark, -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 5, time.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(insert, 6, 100001);
    ok = ok && sqlite3_step(insert) == SQLITE_DONE;
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_close(db);
  if (!ok) state.SkipWithError("insert failed");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RawPreparedInsert)->Unit(benchmark::kMicrosecond);

// Nine conversations of the list, then the open one: the 100th copy is the
// open conversation's tenth new row.
QStringList Targets() {
  QStringList targets;
  for (int i = 0; i < kForwarded - 1; ++i) targets << QString::fromStdString(Account(i * 7));
  targets << kPeer;
  return targets;
}

// Ten shown messages selected, forwarded to ten conversations; timed until
// the 100th copy shows.
void BM_ForwardTenToTen(benchmark::State& state) {
  if (!Account().ok) return state.SkipWithError("no account");
  ImSessionManager* model = ImSessionManager::instance();
  // Stored messages from the database's rows (sent texts are not selected,
  // so the selection stays on the seeded rows).
  for (int i = 0; i < kForwarded; ++i) model->setSelected(100 + i * 3, true);
  const QStringList targets = Targets();
  for (auto _ : state) {
    const int rows = model->rowCount() + kForwarded;
    model->forwardOneByOne(targets, 0, true);
    while (model->rowCount() < rows) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  model->reselect();
  state.SetItemsProcessed(state.iterations() * kForwarded * kForwarded);
}
BENCHMARK(BM_ForwardTenToTen)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawFwSendMsg(benchmark::State& state) {
  if (!Account().ok) return state.SkipWithError("no account");
  ImUiInterface* core = ImUiInterface::instance();
  QList<QByteArray> targets;
  for (const QString& target : Targets()) targets << target.toUtf8();
  for (auto _ : state) {
    for (int i = 0; i < kForwarded; ++i)
      for (const QByteArray& target : targets) benchmark::DoNotOptimize(core->FwSendMsg(target.constData(), 100 + i * 3));
  }
  state.SetItemsProcessed(state.iterations() * kForwarded * kForwarded);
}
BENCHMARK(BM_RawFwSendMsg)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return RunIsolatedAppBenchmarks(argc, argv, [] { HSingletons::DeleteAll(); });
}
