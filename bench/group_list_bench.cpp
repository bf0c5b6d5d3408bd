// The group list model: initData of 5,000 groups (entities with their
// pinyin, the map, the rows) against a raw sqlite3 select of the same 25
// columns into QVariantMaps; and typing "z" ... "zhang" into the search
// view over those groups against setFilterFixedString on a
// QStringListModel of the same names. The core is initialised but not run:
// nothing connects. The program's debug lines are off, as in a production
// build. It runs itself again through the program tests' isolation script,
// so what it writes goes to a folder of its own.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QSortFilterProxyModel>
#include <QStringListModel>
#include <QVariantMap>
#include <string>

#include "bench_inserter.h"
#include "contact_names.h"
#include "core/im_ui_interface.h"
#include "core/singletons.h"
#include "groups/im_group_manager.h"
#include "groups/im_group_manager_proxy.h"
#include "isolated_app_bench.h"
#include "raw_select_maps.h"
#include "support/temp_dir.h"

namespace {

constexpr int kGroups = 5000;
const char kSelect[] =
    "SELECT groupid, parentid, path, craccount, groupname, grouplogo, groupinfo, usercount, entrytime, version, "
    "userversion, groupstate, banall, banuser, title, banurl, banpic, banchat, banscreenshot, type, gmsg, role, "
    "admins, maxmember, surl FROM vd_group;";
const char* const kTyped[] = {"z", "zh", "zha", "zhan", "zhang"};

// The account database with 5,000 groups, opened in the core once.
struct TGroupTable {
  TGroupTable() {
    ImUiInterface* core = ImUiInterface::instance();
    core->Init();
    ok = core->SetDatabase(path().c_str()) == 2;
    TBenchInserter rows(path(),
                        "insert into vd_group (groupid, groupname, craccount, grouplogo, admins, role, usercount, "
                        "groupstate, gmsg) values (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    ok = ok && rows.ok();
    sqlite3_stmt* insert = rows.row();
    for (int i = 0; ok && i < kGroups; ++i) {
      const std::string id = std::to_string(100000 + i) + "@group.vorda.test";
      const std::string& name = ContactNames()[i];
      const std::string logo = "http://127.0.0.1:9/g/" + std::to_string(i) + ".png";
      sqlite3_bind_text(insert, 1, id.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 3, "10001@vorda.test", -1, SQLITE_STATIC);
      sqlite3_bind_text(insert, 4, logo.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 5, "10002@vorda.test,10003@vorda.test", -1, SQLITE_STATIC);
      sqlite3_bind_int(insert, 6, i % 3 + 1);
      sqlite3_bind_int(insert, 7, 10 + i % 490);
      sqlite3_bind_int(insert, 8, i % 50 == 49 ? 1 : 0);
      sqlite3_bind_text(insert, 9, "", -1, SQLITE_STATIC);
      ok = rows.Step();
    }
    ok = rows.Commit() && ok;
  }
  std::string path() const { return dir.File("VordaChat.db"); }

  TempDir dir;
  bool ok = false;
};

const TGroupTable& Table() {
  static const TGroupTable table;
  return table;
}

void BM_InitData(benchmark::State& state) {
  if (!Table().ok) return state.SkipWithError("no database");
  ImGroupManager* groups = ImGroupManager::instance();
  for (auto _ : state) {
    groups->initData();
    state.PauseTiming();
    groups->wipeData();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kGroups);
}
BENCHMARK(BM_InitData)->Unit(benchmark::kMillisecond);

// The same columns into maps on a connection of its own.
void BM_RawSelectIntoMaps(benchmark::State& state) {
  if (!Table().ok) return state.SkipWithError("no database");
  sqlite3* db = nullptr;
  sqlite3_open(Table().path().c_str(), &db);
  for (auto _ : state) {
    QList<QVariantMap> maps = RawSelectIntoMaps(db, kSelect);
    benchmark::DoNotOptimize(maps);
  }
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kGroups);
}
BENCHMARK(BM_RawSelectIntoMaps)->Unit(benchmark::kMillisecond);

// Five texts typed one after another, from a view showing every group.
void BM_TypeIntoSearchView(benchmark::State& state) {
  if (!Table().ok) return state.SkipWithError("no database");
  ImGroupManager* groups = ImGroupManager::instance();
  groups->wipeData();
  groups->initData();
  ImGroupManagerProxy* proxy = ImGroupManagerProxy::instance();
  proxy->setSourceModel(groups);
  for (auto _ : state) {
    for (const char* text : kTyped) proxy->startFilter(text);
    benchmark::DoNotOptimize(proxy->rowCount());
    state.PauseTiming();
    proxy->startFilter("");
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * std::size(kTyped));
}
BENCHMARK(BM_TypeIntoSearchView)->Unit(benchmark::kMillisecond);

void BM_TypeIntoFixedStringFilter(benchmark::State& state) {
  QStringList names;
  for (int i = 0; i < kGroups; ++i) names << QString::fromStdString(ContactNames()[i]);
  QStringListModel model(names);
  QSortFilterProxyModel proxy;
  proxy.setSourceModel(&model);
  for (auto _ : state) {
    for (const char* text : kTyped) proxy.setFilterFixedString(text);
    benchmark::DoNotOptimize(proxy.rowCount());
    state.PauseTiming();
    proxy.setFilterFixedString("");
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * std::size(kTyped));
}
BENCHMARK(BM_TypeIntoFixedStringFilter)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return RunIsolatedAppBenchmarks(argc, argv, [] { HSingletons::DeleteAll(); });
}
