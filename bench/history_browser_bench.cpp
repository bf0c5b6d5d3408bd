// The history browser: one member's 10,000 messages in a group of 30,000,
// opened with grepSession and paged to the end without a network (each
// request for more is answered at once by the next stored page of 30),
// against a raw prepared sqlite3 select of the same page statement stepped
// page by page into QVariantMaps on a connection of its own. The core is
// initialised but not run: nothing connects. The program's debug lines are
// off, as in a production build; it runs itself again through the program
// tests' isolation script, so what it writes goes to a folder of its own.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDateTime>
#include <QList>
#include <QVariantMap>

#include "bench_inserter.h"
#include "app_bench_account.h"
#include "conversations/im_history_manager.h"
#include "core/singletons.h"
#include "isolated_app_bench.h"
#include "login/im_login_manager.h"
#include "raw_select_maps.h"

namespace {

constexpr int kMemberMessages = 10000;
constexpr int kGroupMessages = 30000;
constexpr int kPage = 30;
const QString kMe = "100000@vorda.test";
const QString kMember = "100001@vorda.test";
const QString kGroup = "500@group.vorda.test";

// The account database with a group of 30,000 texts, every third from the
// member, ten to a second; opened in the core once.
struct TGroupHistory : TBenchAccountFolder {
  TGroupHistory() {
    ok = OpenBenchAccount(path(), kMe);
    TBenchInserter rows(path(),
                        "insert into vd_message(msgid,msgtype,fromuser,fromgroup,touser,totype,content,remark,sendtime,"
                        "sendflag,sendstate) values(?,0,?,?,?,1,?,?,?,0,1)");
    ok = ok && rows.ok();
    sqlite3_stmt* insert = rows.row();
    const QDateTime start(QDate(2026, 1, 1), QTime(0, 0));
    const QByteArray group = kGroup.toUtf8();
    for (int i = 0; ok && i < kGroupMessages; ++i) {
      const QByteArray from = i % 3 == 0 ? kMember.toUtf8() : QString("%1@vorda.test").arg(200000 + i % 7).toUtf8();
      const QByteArray content = ("hello " + QString::number(i)).toUtf8();
      const QByteArray remark = R"({"from":{"logo":"l","nick":"n"},"to":{},"atAll":false,"atUsers":[]})";
      const QByteArray time = start.addSecs(i / 10).toString("yyyy-MM-dd hh:mm:ss").toUtf8();
      sqlite3_bind_int(insert, 1, 10000 + i);
      sqlite3_bind_text(insert, 2, from.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 3, group.constData(), -1, SQLITE_STATIC);
      sqlite3_bind_text(insert, 4, group.constData(), -1, SQLITE_STATIC);
      sqlite3_bind_text(insert, 5, content.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 6, remark.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 7, time.constData(), -1, SQLITE_TRANSIENT);
      ok = rows.Step();
    }
    ok = rows.Commit() && ok;
  }
};

TGroupHistory& GroupHistory() {
  static TGroupHistory* const history = new TGroupHistory;
  return *history;
}

void BM_GrepSessionAndPageToEnd(benchmark::State& state) {
  if (!GroupHistory().ok) return state.SkipWithError("no database");
  ImHistoryManager* model = ImHistoryManager::instance();
  int rows = 0;
  for (auto _ : state) {
    // Without a network each request for more loads the next stored page.
    ImLoginManager::instance()->setIsRelogin(true);
    model->resetStatus();
    model->grepSession(kGroup, kMember, 1);
    while (!model->noMoreMsg()) model->grepMoreMsg();
    rows = model->rowCount();
  }
  model->resetStatus();
  if (rows != kMemberMessages) state.SkipWithError("not every message was shown");
  state.SetItemsProcessed(state.iterations() * kMemberMessages);
}
BENCHMARK(BM_GrepSessionAndPageToEnd)->Unit(benchmark::kMillisecond);

// The same page statement, prepared once, stepped page by page into maps.
void BM_RawPagesIntoMaps(benchmark::State& state) {
  if (!GroupHistory().ok) return state.SkipWithError("no database");
  const QByteArray sql =
      "SELECT id,msgid,msgtype,fromuser,fromgroup,fromver,device,touser,totype,content,remark,localpath,fileurl,"
      "sendflag,sendstate,localsend,seeflag,atflag,cancelflag,sendtime,deleted,revokeflag,orilocalpath FROM "
      "vd_message WHERE (fromuser=?1 AND touser=?2) and deleted=0 ORDER BY sendtime DESC, id DESC LIMIT ?3,?4";
  const QByteArray member = kMember.toUtf8(), group = kGroup.toUtf8();
  sqlite3* db = nullptr;
  sqlite3_open(GroupHistory().path().c_str(), &db);
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(db, sql.constData(), -1, &select, nullptr);
  int total = 0;
  for (auto _ : state) {
    const QList<QVariantMap> maps = RawPagesIntoMaps(select, kPage, [&] {
      sqlite3_bind_text(select, 1, member.constData(), -1, SQLITE_STATIC);
      sqlite3_bind_text(select, 2, group.constData(), -1, SQLITE_STATIC);
    });
    total = maps.size();
    benchmark::DoNotOptimize(maps);
  }
  sqlite3_finalize(select);
  sqlite3_close(db);
  if (total != kMemberMessages) state.SkipWithError("not every message was read");
  state.SetItemsProcessed(state.iterations() * kMemberMessages);
}
BENCHMARK(BM_RawPagesIntoMaps)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return RunIsolatedAppBenchmarks(argc, argv, [] { HSingletons::DeleteAll(); });
}
