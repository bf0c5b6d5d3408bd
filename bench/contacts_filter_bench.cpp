// The friends list of 10,000 contacts (the shared generated names, their
// pinyin from the core): typing a name into the contacts filter
// ("z" ... "zhang", "zw", "张", "张伟", each as startFilter(text, true))
// against a QSortFilterProxyModel with a case-insensitive fixed string over
// a QStringListModel of the names; and initData against a raw sqlite3 select
// of the same rows. The core is initialised but not run: nothing connects.
// The program's debug lines are off, as in a production build. It runs
// itself again through the program tests' isolation script, so the settings
// it writes go to a folder of its own.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSortFilterProxyModel>
#include <QStringListModel>
#include <memory>
#include <string>
#include <vector>

#include "bench_isolated.h"
#include "contact_names.h"
#include "contacts/im_contacts_manager.h"
#include "contacts/im_contacts_manager_proxy.h"
#include "core/h_config.h"
#include "core/im_ui_interface.h"
#include "support/account_db.h"
#include "support/temp_dir.h"

namespace {

constexpr int kFriends = 10000;

const QStringList& Typed() {
  static const QStringList typed = {"z", "zh", "zha", "zhan", "zhang", "zw", QString::fromUtf8("张"),
                                    QString::fromUtf8("张伟")};
  return typed;
}

// The account database of 10,000 friends, opened in the core once.
struct TFriendsDatabase {
  TFriendsDatabase() {
    ImUiInterface* core = ImUiInterface::instance();
    core->Init();
    std::vector<TContactRow> rows;
    const std::vector<std::string>& names = ContactNames();
    for (int i = 0; i < kFriends; ++i) {
      TContactRow row;
      row.userid = 100000 + i;
      row.account = std::to_string(row.userid) + "@vorda.test";
      row.name = names[i];
      core->getFullFight(names[i], row.fullspell);
      core->getAbbreviation(names[i], row.initspell);
      rows.push_back(row);
      nameList << QString::fromStdString(names[i]);
    }
    ok = WriteAccountDatabase(path(), rows) && core->SetDatabase(path().c_str()) == 2;
    HConfig::instance()->setValue("MY_ACCOUNT", "100000@vorda.test");
  }
  std::string path() const { return dir.File("VordaChat.db"); }

  TempDir dir;
  QStringList nameList;
  bool ok = false;
};

TFriendsDatabase& Friends() {
  static TFriendsDatabase* const friends = new TFriendsDatabase;
  return *friends;
}

void BM_ContactsFilterTyping(benchmark::State& state) {
  if (!Friends().ok) return state.SkipWithError("no database");
  ImContactsManager* contacts = ImContactsManager::instance();
  ImContactsManagerProxy* proxy = ImContactsManagerProxy::instance();
  contacts->wipeData();
  contacts->initData();
  proxy->setSourceModel(contacts);
  for (auto _ : state) {
    for (const QString& text : Typed()) proxy->startFilter(text, true);
    proxy->startFilter("");
  }
  state.SetItemsProcessed(state.iterations() * Typed().size());
}
BENCHMARK(BM_ContactsFilterTyping)->Unit(benchmark::kMillisecond);

void BM_FixedStringFilterTyping(benchmark::State& state) {
  if (!Friends().ok) return state.SkipWithError("no database");
  QStringListModel names(Friends().nameList);
  QSortFilterProxyModel proxy;
  proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
  proxy.setSourceModel(&names);
  for (auto _ : state) {
    for (const QString& text : Typed()) proxy.setFilterFixedString(text);
    proxy.setFilterFixedString("");
  }
  state.SetItemsProcessed(state.iterations() * Typed().size());
}
BENCHMARK(BM_FixedStringFilterTyping)->Unit(benchmark::kMillisecond);

void BM_ContactsInitData(benchmark::State& state) {
  if (!Friends().ok) return state.SkipWithError("no database");
  ImContactsManager* contacts = ImContactsManager::instance();
  for (auto _ : state) {
    state.PauseTiming();
    contacts->wipeData();
    state.ResumeTiming();
    contacts->initData();
  }
  state.SetItemsProcessed(state.iterations() * kFriends);
}
BENCHMARK(BM_ContactsInitData)->Unit(benchmark::kMillisecond);

// The same query, every column read once, on a connection of its own.
void BM_RawSelectOfTheFriends(benchmark::State& state) {
  if (!Friends().ok) return state.SkipWithError("no database");
  sqlite3* db = nullptr;
  sqlite3_open(Friends().path().c_str(), &db);
  for (auto _ : state) {
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT userid, account, mobile, email, name, summary, logo, biglogo, isfriend, version, "
                       "modifytime, champflag, fullspell, initspell, crowntype, authtype FROM vd_contact where "
                       "isfriend = 1;",
                       -1, &select, nullptr);
    while (sqlite3_step(select) == SQLITE_ROW) {
      for (int column = 0; column < 16; ++column) benchmark::DoNotOptimize(sqlite3_column_text(select, column));
    }
    sqlite3_finalize(select);
  }
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kFriends);
}
BENCHMARK(BM_RawSelectOfTheFriends)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!RunIsolated(argc, argv)) return 1;
  QLoggingCategory::setFilterRules("vorda.app.debug=false");
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  ImContactsManager::instance()->wipeData();
  ImUiInterface::instance()->Release();
  return 0;
}
