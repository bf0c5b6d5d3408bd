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
#include "conversation_store.h"
#include "isolated_app_bench.h"
#include "raw_select_maps.h"

namespace {

using namespace conversation_store;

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
