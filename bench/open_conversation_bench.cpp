// The open conversation: entrySession of a conversation of 10,000 messages
// and paging it to its end without a network (each request for more is
// answered at once by the next stored page of 30), against a raw prepared
// sqlite3 select of the same page statement stepped page by page into
// QVariantMaps on a connection of its own. The core is initialised but not
// run: nothing connects. The program's debug lines are off, as in a
// production build; it runs itself again through the program tests'
// isolation script, so what it writes goes to a folder of its own.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QList>
#include <QVariantMap>

#include "bench_inserter.h"
#include "conversations/im_session_manager.h"
#include "core/singletons.h"
#include "app_bench_account.h"
#include "isolated_app_bench.h"
#include "raw_select_maps.h"
#include "login/im_login_manager.h"
#include "support/temp_dir.h"

namespace {

constexpr int kMessages = 10000;
constexpr int kPage = 30;
const QString kMe = "100000@vorda.test";
const QString kPeer = "100001@vorda.test";

// The account database with one conversation of 10,000 texts, a third of
// them sent, ten to a second; opened in the core once.
struct TConversation : TBenchAccountFolder {
  TConversation() {
    ok = OpenBenchAccount(path(), kMe);
    TBenchInserter rows(path(),
                        "insert into vd_message(msgid,msgtype,fromuser,touser,totype,content,remark,sendtime,sendflag,"
                        "sendstate) values(?,0,?,?,0,?,?,?,?,1)");
    ok = ok && rows.ok();
    sqlite3_stmt* insert = rows.row();
    const QDateTime start(QDate(2026, 1, 1), QTime(0, 0));
    for (int i = 0; ok && i < kMessages; ++i) {
      const bool sent = i % 3 == 0;
      const QByteArray from = (sent ? kMe : kPeer).toUtf8(), to = (sent ? kPeer : kMe).toUtf8();
      const QByteArray content = ("hello " + QString::number(i)).toUtf8();
      const QByteArray remark = R"({"from":{"logo":"l","nick":"n"},"to":{},"atAll":false,"atUsers":[]})";
      const QByteArray time = start.addSecs(i / 10).toString("yyyy-MM-dd hh:mm:ss").toUtf8();
      sqlite3_bind_int(insert, 1, 10000 + i);
      sqlite3_bind_text(insert, 2, from.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 3, to.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 4, content.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 5, remark.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 6, time.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(insert, 7, sent ? 1 : 0);
      ok = rows.Step();
    }
    ok = rows.Commit() && ok;
  }
};

TConversation& Conversation() {
  static TConversation* const conversation = new TConversation;
  return *conversation;
}

void BM_EntrySessionAndPageToEnd(benchmark::State& state) {
  if (!Conversation().ok) return state.SkipWithError("no database");
  ImSessionManager* model = ImSessionManager::instance();
  model->setMyAccount(kMe);
  int rows = 0;
  for (auto _ : state) {
    // Without a network each request for more loads the next stored page.
    ImLoginManager::instance()->setIsRelogin(true);
    model->entrySession(kPeer, 0);
    while (!model->noMoreMsg()) model->loadMoreMsg();
    rows = model->rowCount();
    model->wipeData();
  }
  if (rows != kMessages) state.SkipWithError("not every message was shown");
  state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_EntrySessionAndPageToEnd)->Unit(benchmark::kMillisecond);

// The same page statement, prepared once, stepped page by page into maps.
void BM_RawPagesIntoMaps(benchmark::State& state) {
  if (!Conversation().ok) return state.SkipWithError("no database");
  const QByteArray sql =
      "SELECT id,msgid,msgtype,fromuser,fromgroup,fromver,device,touser,totype,content,remark,localpath,fileurl,"
      "sendflag,sendstate,localsend,seeflag,atflag,cancelflag,sendtime,deleted,revokeflag,orilocalpath FROM "
      "vd_message WHERE (fromuser=?1 or touser=?1) and totype=0 and deleted=0 ORDER BY sendtime DESC, id DESC "
      "LIMIT ?2,?3";
  const QByteArray peer = kPeer.toUtf8();
  sqlite3* db = nullptr;
  sqlite3_open(Conversation().path().c_str(), &db);
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(db, sql.constData(), -1, &select, nullptr);
  int total = 0;
  for (auto _ : state) {
    const QList<QVariantMap> maps =
        RawPagesIntoMaps(select, kPage, [&] { sqlite3_bind_text(select, 1, peer.constData(), -1, SQLITE_STATIC); });
    total = maps.size();
    benchmark::DoNotOptimize(maps);
  }
  sqlite3_finalize(select);
  sqlite3_close(db);
  if (total != kMessages) state.SkipWithError("not every message was read");
  state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_RawPagesIntoMaps)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return RunIsolatedAppBenchmarks(argc, argv, [] { HSingletons::DeleteAll(); });
}
